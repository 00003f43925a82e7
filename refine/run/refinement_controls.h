// The refinement controls of the run (cycles, relaxation, convergence, background
// points, scattering, resolution) and the global parameters of each pattern, which
// also bring in the pattern's observations (or the grid of a calculated pattern).
#pragma once

namespace rivano {

void Write_Refinement_Controls();
void Setup_Pattern_Global_Parameters(int n);

// The 12-term polynomial background of a pattern at each of its points: Nba 0, and the
// negative kinds -1 and -3 whose further terms the initial background adds.
void Setup_Polynomial_Background(int n);
// The anomalous-dispersion column of every pattern from its first wavelength.
void Set_Anomalous_Columns();
// The column for a first wavelength lambda1 of an X-ray or electron pattern.
int Anomalous_Column_For(float lambda1);

}  // namespace rivano
