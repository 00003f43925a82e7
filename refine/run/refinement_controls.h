// The refinement controls of the run (cycles, relaxation, convergence, background
// points, scattering, resolution) and the global parameters of each pattern, which
// also bring in the pattern's observations (or the grid of a calculated pattern).
#pragma once

namespace rivano {

void Write_Refinement_Controls();
void Setup_Pattern_Global_Parameters(int n);

}  // namespace rivano
