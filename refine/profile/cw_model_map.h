// Cw_Model_Map: the prepared records of the constant-wavelength profile filled from the
// decoded control-file model (values, parameter numbers and multipliers of the phase-pattern
// and pattern parameters), and the factor class of every refined parameter of a phase in a
// pattern, fixed once per cycle.
#pragma once

#include <vector>

#include "refine/profile/cw_profile.h"

namespace rivano {

// The phase-pattern slot (1-based) of a profile value.
int Phase_Pattern_Slot(Cw_Slot s);

// The phase's values in the pattern from the decoded model (phase 1..16, pattern 1..80):
// shape code, phase shifts, the refinable values with their numbers and multipliers. The
// size and shift models, axial size and propagation vectors are left to the caller (the
// model does not hold them).
Cw_Phase Cw_Phase_From_Model(int phase, int pattern);

// The pattern's wavelengths, window, asymmetry limit and global parameters (zero, sycos,
// sysin, wavelength).
Cw_Pattern Cw_Pattern_From_Model(int pattern);


}  // namespace rivano
