// The closing stages of the analysis of a powder pattern at the end of a run, on the
// summary (unit 8): the phase-dependent indicators (sharpest reflection in Q, share of the
// intensity, parameters, reflections and solvability), the analysis of the standard
// deviations (degrees of freedom, Scott's estimate, the SCOR factors, with their records on
// unit 2), the correlated parameters and the advice on the refinement.
#pragma once

#include <array>
#include <vector>

namespace rivano {

// Per phase of the analysis record; levels p = 1, 1/2, 1/4 in that order.
struct Phase_Analysis {
  int Contribution = 0;         // contribution flag of the phase to the pattern
  int Irf = 0;
  int Nsym = 0;
  float Volume = 0.0f;          // cubic angstroms
  float Frac = 0.0f;
  int Nintdp = 0, Nprofp = 0, Nref = 0;
  std::array<float, 3> Enref{};
  float Hmin = 1000.0f, Tmin = 0.0f;
  float A = 0.0f;               // chi-square of the integrated intensities
};

struct Pattern_Analysis {
  int Uni = 0;
  float Lambda1 = 0.0f, G = 0.0f;
  int Rpa = 0;
  float Scor = 0.0f;
  int Npts_Bragg = 0;
  float Chi2nu = 0.0f, Chi2B = 0.0f;
  int Nglob = 0, Nprof = 0, Nint = 0;
  std::array<float, 3> E{};     // effective numbers of reflections E(p)
  float Hstep = 0.0f;
  std::vector<Phase_Analysis> Phases;
  // Correlations and advice.
  std::vector<int> Nocc, Ndist;  // per refined parameter W = 1..NPAR at [W - 1]
  bool PO = false;
  float wR = 0.0f;              // weighted average Bragg R-factor (percent)
  int Job = 0;
};

// What the standard-deviation analysis leaves per phase (for the tests and later lines).
struct Phase_Indicators {
  std::array<float, 3> R{}, Dof{}, X{}, S{};
};

void Write_Phase_Indicators(const Pattern_Analysis& a, std::vector<Phase_Indicators>& out);
void Write_Standard_Deviation_Analysis(const Pattern_Analysis& a, std::vector<Phase_Indicators>& ind);
// Scott's estimate for the three levels.
std::array<float, 3> Scott_Estimates(const Pattern_Analysis& a);

// Returns the warning score of the correlations.
int Write_Correlated_Parameters(const Pattern_Analysis& a);
void Write_Refinement_Advice(const Pattern_Analysis& a, int wsc);

}  // namespace rivano
