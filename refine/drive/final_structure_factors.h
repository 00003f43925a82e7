// The structure factors of the final model, for the files that other programs read: after
// the last profile of a run every reflection of a refined powder pattern gets the real and
// imaginary parts of its structure factor (ASFA, BSFA) and their phase (FHASEN, radians in
// [0, 2 pi)) from the model the outputs write. The cycles themselves keep only F^2, but a
// pass without derivatives whose model the run ends with (a calculation, the final profile)
// forms the nuclear ones beside the intensities (Cycle_Pattern_Data::Final_Strf), and those
// are taken as they are.
#pragma once

#include "refine/drive/cycle_records.h"

namespace rivano {

// The phase of F = A + iB in [0, 2 pi): 0 for a vanishing F.
double Structure_Factor_Phase(double A, double B);

// Fills ASFA, BSFA and FHASEN of every reflection of the run's refined powder patterns from
// the phases' structure factors at the reflections' final d-spacings. A phase whose
// reflection list carries a fixed contribution (Irf 3 or -4) keeps its ASFA and BSFA.
// FF and the other arrays are left as they are. Call after Store_Cycle_Results.
void Store_Final_Structure_Factors(Cycle_Run& run);

}  // namespace rivano
