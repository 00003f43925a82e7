// The closing checks of the run set-up: holes of the normal matrix, zero-count points,
// the budget of points and reflections in the shared arrays, the flipping-ratio
// simulation, the closing of the symmetry file, the release of the scattering tables and
// the calculation modes.
#pragma once

#include <array>

#include "refine/dims/dimension_limits.h"

namespace rivano {

void Final_Setup_Checks();

// Scales the intensity parameters of the integrated-intensity phases of pattern p by
// their flipping-ratio factors (factors within 50 % of 1, and factors that are not
// positive, change nothing); npar is the number of refined parameters.
void Rescale_After_Flipping(int p, int npar);

// Refined parameters found among the atom parameters of each phase (hole check).
std::array<int, NPHT>& Phase_Refined_Atom_Counts();
// Ratio from the flipping-ratio simulation per phase.
std::array<float, NPHT>& Phase_Flip_Factors();

}  // namespace rivano
