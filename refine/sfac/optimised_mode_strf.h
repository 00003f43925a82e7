// The structure factors of the optimised calculation modes from the structure-factor family:
// the peak routines of the basic and pseudo-Voigt modes ask for their members one by one
// (Strf_Function); this gives them the job of the phase as every other road computes it,
// with its results stored in the run's arrays and its derivatives carrying the slots'
// multipliers.
#pragma once

#include "refine/profile/peak_positions.h"

namespace rivano {

struct Strf_Phase_Model;

// The function for one phase in pattern ipat. The first member of a reflection computes the
// whole job (a nuclear part and the magnetic part added to it in one pass, as
// Calc_Reflection_Strf does); the magnetic member that follows for the same reflection
// returns the magnetic part of that pass, with no further derivatives. The model must
// outlive the function.
Strf_Function Model_Strf_Function(Strf_Phase_Model& model, int ipat);

}  // namespace rivano
