// Write_Refinement_Analysis: the closing judgement of one powder pattern in the summary
// (.sum, unit 8): range of the reflections, mean width, residuals in four regions, expected
// against observed profile R-factors, weighted Bragg and RF-factors, the numbers of
// reflections (counted and effective once peak overlap is accounted for) and of refined
// parameters by kind, and their ratios; the keyword records of the run-parameter file
// (.rpa, unit 2) when asked.
//
// The end-of-run step fills an Analysis_Pattern from the last cycle (points, reflections,
// statistics, per-phase sums); the refinement codes (which parameter each slot holds) are
// read from the control-file model. The analysis record is handed to the phase
// indicators, the standard-deviation analysis, the correlations and the advice, which
// continue the listing.
#pragma once

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace rivano {

struct Analysis_Reflection {
  int Phase = 1;         // 1..16, decoded from the reflection code
  int Component = 1;     // 1 first wavelength, 2 the second
  float H = 0.0f;        // FWHM
  float T = 0.0f;        // stored position
  float d = 0.0f;        // d-spacing
};

struct Analysis_Phase {
  int Irf = 0;                  // 4: integrated intensities in this pattern
  bool Idle = false;            // contributes to no pattern in use
  int Reflection_Count = 0;     // Phase_Reflection_Count in this pattern
  float Zero_Ph = 0.0f, SyCos_Ph = 0.0f, SySin_Ph = 0.0f;
  // Sums of the end-of-run step: chi-square of its integrated intensities, Bragg R, RF
  // (percent) and total observed integrated intensity.
  float A = 0.0f, B = 0.0f, C = 0.0f, D = 0.0f;
};

struct Analysis_Pattern {
  int n = 1;                    // pattern number
  int NPAR = 0;                 // refined parameters of the run
  int Uni = 0;                  // 0 2theta, 1 time of flight, 2 energy
  bool Constant_Step = true;
  float Thmin = 0.0f, Step = 0.0f;
  std::vector<float> TXV;       // abscissae when the step is not constant
  float Lambda1 = 1.5406f;
  std::vector<std::pair<float, float>> Excluded;
  float Wdt = 8.0f;
  int Dum = 0;                  // 3: a peak range reaching an excluded region leaves it out
  float Zero = 0.0f, SyCos = 0.0f, SySin = 0.0f;
  bool Cos_Two_Theta = false;   // the SyCos term goes with cos(2theta)
  float G = 0.0f, Dc = 0.0f, Zero_i = 0.0f;   // calibration (Dtt1 or StE1, Dtt2 or StE2, T0)
  bool Recompute_Bkg = false;
  int Rpa = 0;
  int MaxREFLX = 20000;
  // Per point (index i - 1): observed, variance, calculated net Bragg, background and
  // the packed first + MaxREFLX * last contributing reflection.
  std::vector<float> Y, VAR, YC, BK;
  std::vector<int> KR;
  std::vector<Analysis_Reflection> Refl;   // in the pattern's order
  std::vector<Analysis_Phase> Phases;      // phase k at [k - 1]
  // Statistics of the last cycle.
  float SumY = 0.0f, SumYnet = 0.0f, Rp = 0.0f, cRp = 0.0f, chi2nu = 0.0f, chi2B = 0.0f, Scor = 0.0f;
  int Npts_Bragg = 0;
};

// What the analysis found; read by the blocks that continue the listing.
struct Analysis_Record {
  std::vector<float> frac;              // phase k at [k - 1]
  float wR = 0.0f, wRF = 0.0f;
  float dev = 0.0f, ExpRp = 0.0f, ExpcRp = 0.0f;
  std::array<float, 4> U{};
  int Simulated_Points = 0;             // points that entered the expected R-factors
  int Points_Without_Variance = 0;      // VAR <= 0: left out of the simulation
  // Per refined parameter W at [W]: 0 none, 1 global, 2 profile, 3 propagation vector,
  // 4 intensity-affecting; the slots holding W, and those of another kind.
  std::vector<int> Class, Nocc, Ndist;
  int Nglob = 0, Nprof = 0, Nint = 0;
  bool PO = false;
  std::vector<int> Nprofp, Nintdp, Nref;          // per phase
  std::vector<std::array<float, 3>> Enref;        // per phase, levels 1, 0.5, 0.25
  std::vector<float> Hmin, Tmin;                  // per phase
  int N = 0, jfirst = 0, jlast = 0;               // 1-based reflections
  float Hsum = 0.0f, Havg = 0.0f, Hstep = 0.0f;
  std::array<float, 3> E{};                       // levels 1, 0.5, 0.25
  std::array<float, 3> Ratio{};                   // E(p) / max(Nint, 1)
};

// The statistics of the last cycle from the pattern's stored statistics: SumY, SumYnet,
// Rp and cRp of all the points in use, the reduced chi-square of the points with Bragg
// contributions and their chi-square sum, and Scor.
void Take_Pattern_Statistics(Analysis_Pattern& p);

// Fills the record (D of each phase becomes its fraction), writes the block of global
// indicators to unit 8 and its records to unit 2 (Rpa > 0), then calls `more` (the phase
// indicators and the later blocks) when given. The expected R-factors come from Poisson
// draws seeded from the pattern, so two runs on the same data write the same summary.
Analysis_Record Write_Refinement_Analysis(Analysis_Pattern& p,
                                          const std::function<void(const Analysis_Pattern&,
                                                                   const Analysis_Record&)>& more = {});

}  // namespace rivano
