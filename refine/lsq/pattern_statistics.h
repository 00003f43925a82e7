// Agreement statistics of a powder pattern after its profile has been calculated: the sums
// and R-factors of all non-excluded points (set A) and of the points with Bragg
// contributions (set B), the derived statistics (expected R-factor, Chi2, Durbin-Watson,
// deviance, N-sigma of the goodness of fit), and the Scor factor by which the standard
// deviations have to be multiplied when successive residuals are correlated.
//
// The points come from the cycle that calculated the profile (a record the caller fills);
// the results stay per pattern until the next call for that pattern.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace rivano {

inline constexpr int kMax_Stat_Patterns = 80;

// The points of one pattern as the last profile calculation left them.
struct Pattern_Points {
  std::span<const float> x, yo, yb, var, bk;   // abscissa, observed, Bragg part, variance, background
  // Reflection index per point; 0 or No_Bragg_Index when no reflection contributes.
  std::span<const int> refl;
  int No_Bragg_Index = 0;                       // MaxREFLT of the run
  std::vector<std::array<float, 2>> Excluded;   // lower and upper bound of each region
  bool Equal_Step = false;                      // excluded bounds found by the step, not a search
  float First_X = 0.0f, Step = 0.0f;
  int NCY = 1;                                  // cycles of the control file
  int npar = 0;                                 // refined parameters of the run
  int NPATT = 1;
};

// The quantities of one point set, single precision.
struct Point_Set_Statistics {
  int N = 0;
  float SumYdif = 0, SumYobs = 0, SumYcal = 0, SumwYobsSQ = 0, Residual = 0, SumYnet = 0,
        SumwYnetSQ = 0;
  float Deviance = 0, C = 0, DW = 0;
  float Rp = 0, Rwp = 0, cRp = 0, cRwp = 0;     // cRp, cRwp: conventional (net intensities)
  float dof = 0, Rexp = 0, cRexp = 0, Chi2 = 0, cChi2 = 0, Dev_Star = 0, DW_exp = 0, N_sigma = 0;
};

struct Pattern_Statistics {
  Point_Set_Statistics A, B;
  float Scor = 0.0f;
};

// The stored statistics of pattern p (1..80).
Pattern_Statistics& Pattern_Stats(int p);

// The sums, Durbin-Watson statistic, deviance and R-factors of both sets of pattern p, and
// the Scor factor (written at once to the summary, unit 8, and the listing, unit 7) when
// cycle equals NCY or code is 123. N of both sets is counted on the way.
void Calc_Scor_Factor(int p, int cycle, int code, const Pattern_Points& pts);

// dof, Rexp, Chi2, Dev*, DW-exp and N-sigma of both sets of pattern p from the sums.
void Calc_Pattern_Statistics(int p, const Pattern_Points& pts);

}  // namespace rivano
