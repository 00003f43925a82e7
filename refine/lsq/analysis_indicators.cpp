/*
 * Computes and prints the closing indicators from a Pattern_Analysis that stays unchanged, passing
 * results between stages through one Phase_Indicators entry per phase. Write_Phase_Indicators has
 * to come first: it resets those entries and fills R, from which Write_Standard_Deviation_Analysis
 * derives Dof, X and S. Write_Correlated_Parameters returns a warning score of the kind
 * Write_Refinement_Advice takes as wsc; the advice adds its own warnings to it and lets the total
 * decide whether a verdict is printed.
 */
#include "refine/lsq/analysis_indicators.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/units/units.h"
#include "refine/lsq/report_common.h"

namespace rivano {
namespace {

// Phases failing this test are left out of the tables but keep their index, so the printed phase
// numbers still match their position in Phases.
bool Reported(const Phase_Analysis& p) { return p.Contribution != 0 && p.Irf != 4; }

constexpr float Pi = 3.14159265358979f;

}  // namespace

void Write_Phase_Indicators(const Pattern_Analysis& a, std::vector<Phase_Indicators>& out) {
  const int u = Summary_Unit;
  // Drops earlier results and gives skipped phases a zeroed entry too, so out[i] belongs to
  // Phases[i].
  out.assign(a.Phases.size(), Phase_Indicators{});
  units::Write(u, "(/,A,/)", " => PHASE DEPENDENT INDICATORS:");
  units::Write(u, "(A)", " => Positions and FWHM of the sharpest reflection");
  units::Write(u, "(/,A,/)", "     Phase  2Theta/TOF  FWHM     Q       DQ      Delta   Dd/d(%)");
  for (std::size_t i = 0; i < a.Phases.size(); ++i) {
    const Phase_Analysis& p = a.Phases[i];
    if (!Reported(p)) continue;
    const float t = p.Tmin, h = p.Hmin;
    float q = 0.0f, dq = 0.0f, ddd = 0.0f;
    if (a.Uni == 0) {
      // t is a full scattering angle in degrees, halved and turned into radians. With t 60 and
      // Lambda1 1.5, half is 30 degrees and q is 4.189.
      const float half = t * 0.5f * Pi / 180.0f;
      q = 4.0f * Pi * std::sin(half) / a.Lambda1;
      // Derivative of q with respect to the angle, times the width h in degrees; Pi * Pi / 90
      // gathers 4 Pi, the halving and the degree conversion. Continuing the example, h 0.1 gives
      // dq 0.00633 and ddd 0.151 percent.
      dq = (Pi * Pi / 90.0f) * h * std::cos(half) / a.Lambda1;
      ddd = 100.0f * dq / q;
    } else if (a.Uni == 1 || a.Uni == 2) {
      // q falls with t for Uni 1 and rises with it for Uni 2. The relative width is h / t in both
      // cases, so dq and ddd need no separate formulas.
      q = a.Uni == 1 ? 2.0f * Pi * a.G / t : 2.0f * Pi * t / a.G;
      dq = h * q / t;
      ddd = 100.0f * h / t;
    }
    // Thickness of the shell at q that holds one reflection, counting Nsym lattice points as one;
    // the factor is 2 Pi squared. Nsym 8, Volume 1000 and q 2 give about 0.0395.
    const float delta = 19.73921f * static_cast<float>(p.Nsym) / (p.Volume * q * q);
    units::Write(u, "(I8,2X,F9.2,F9.4,F9.4,2F9.5,F7.3)", static_cast<int>(i + 1), t, h, q, dq, delta, ddd);
  }
  units::Write(u, "(/,A,/,A,/)", "   Q ,DQ(FWHM in Q-space) and Delta are given in 1/angstroms",
               " Delta is the expected step between consecutive reflections at Q");
  units::Write(u, "(A)", " Phase    %Cont  Nintdp  Nprofp   Nref      Enref(Effective)");
  units::Write(u, "(A)", "                                         R:p=1  R:p=1/2  R:p=1/4");
  for (std::size_t i = 0; i < a.Phases.size(); ++i) {
    const Phase_Analysis& p = a.Phases[i];
    if (!Reported(p)) continue;
    units::Write(u, "(1X,I5,F8.2,3I8,3F8.2)", static_cast<int>(i + 1), 100.0f * p.Frac, p.Nintdp, p.Nprofp, p.Nref,
                 p.Enref);
    // The divisor is held at 1 or more, so a phase with no intensity-affecting parameters gets R
    // equal to Enref. Enref 120 with Nintdp 10 gives 12.
    for (std::size_t l = 0; l < 3; ++l)
      out[i].R[l] = p.Enref[l] / static_cast<float>(std::max(p.Nintdp, 1));
    // The 38 blanks equal the width of the columns before Enref (1 + 5 + 8 + 24), which puts each
    // ratio under its own level.
    units::Write(u, "(38X,3F8.2)", out[i].R);
  }
  const std::string dq = "\"";
  const std::string nref = "   Nref: Number " + dq + "independent" + dq + " contributing reflections";
  const std::string ratio = "R:p=1/n: Ratio Enref(Effective)/Nintdp <- " + dq + "Solvability Index" + dq + " ";
  units::Write(u, "(7(A,/))", "  Where:", "  %Cont: percentage of the total integrated intensity (100x)",
               " Nintdp: Number of intensity-affecting refined parameters", " Nprofp: Number of profile refined parameters",
               nref, "  Enref: Effective Number of reflections for each p-value", ratio);
}

std::array<float, 3> Scott_Estimates(const Pattern_Analysis& a) {
  // K in integers, then truncated toward zero after adding chi2B; held as a whole number.
  const long long k0 = static_cast<long long>(a.Nglob) + a.Nprof - a.Npts_Bragg;
  const float sum = static_cast<float>(k0) + a.Chi2B;
  const float k = std::isfinite(sum) ? std::trunc(sum) : sum;
  std::array<float, 3> s{};
  // With k0 -980 and Chi2B 1500.7, k is 520; E 100 and Nint 20 then give 1 + 520 / 80 = 7.5.
  for (std::size_t l = 0; l < 3; ++l) s[l] = std::fabs(1.0f + k / (a.E[l] - static_cast<float>(a.Nint)));
  return s;
}

void Write_Standard_Deviation_Analysis(const Pattern_Analysis& a, std::vector<Phase_Indicators>& ind) {
  const int u = Summary_Unit;
  // Unlike assign, resize keeps the R values already stored for the phases.
  ind.resize(a.Phases.size());
  units::Write(u, "(/,A,/)", " => ANALYSIS OF STANDARD DEVIATIONS");
  for (std::size_t i = 0; i < a.Phases.size(); ++i) {
    const Phase_Analysis& p = a.Phases[i];
    if (!Reported(p)) continue;
    Phase_Indicators& x = ind[i];
    // Must be the same clamped count that R was divided by, so that R * n gives back Enref.
    const float n = static_cast<float>(std::max(p.Nintdp, 1));
    for (std::size_t l = 0; l < 3; ++l) {
      // The floor of 1 keeps the division below defined. Enref 120 with Nintdp 10 leaves 110
      // degrees of freedom, while Enref 8 would leave -2 and is raised to 1.
      x.Dof[l] = std::max(1.0f, x.R[l] * n - static_cast<float>(p.Nintdp));
      x.X[l] = p.A / x.Dof[l];
    }
    units::Write(u, "(A,I2,A,3F8.2)", "    Phase: ", static_cast<int>(i + 1), " Degrees of freedom for p=1, 1/2, 1/4: ",
                 x.Dof);
    units::Write(u, "(A,A,3F8.2)", "             ", " Chi2 based on integrated intensities: ", x.X);
  }
  const std::array<float, 3> scott = Scott_Estimates(a);
  units::Write(u, "(A,A,3F8.2)", "             ", " Calculated with Scott'S FORMULA     : ", scott);
  units::Write(u, "(/,A,/,A,/,A,/,A)", " => Standard deviations concern the PRECISION of parameters and",
               "    represent ACCURACY only if there is no systematic errors",
               "    A better estimate of the accuracy of structural parameters",
               "    is obtained multiplying sigmas by the parameter SCOR");
  units::Write(u, "(A,F8.4,A)", " -> SCOR = ", a.Scor, " { Berar'S FORMULA}");
  units::Write(u, "(A,F8.4,A)", " -> SCOR = ", std::sqrt(a.Hstep), " {Pawley'S FORMULA}");
  if (a.Rpa > 0) units::Write(Records_Unit, "(A,F10.4)", "SCOR ", a.Scor);
  units::Write(u, "(A)", " -> Application of modified Scott'S FORMULA");
  for (std::size_t i = 0; i < a.Phases.size(); ++i) {
    const Phase_Analysis& p = a.Phases[i];
    // A weaker test than Reported: a phase with zero Contribution still gets a SCOR line, though
    // it had no degrees of freedom printed above.
    if (p.Irf == 4) continue;
    Phase_Indicators& x = ind[i];
    // A phase that does not contribute was skipped above: its chi-square keeps the
    // effective numbers of reflections it shares storage with.
    for (std::size_t l = 0; l < 3; ++l) {
      const float under = Reported(p) ? x.X[l] : p.Enref[l];
      // Sigma multiplier relative to the pattern's reduced chi-square: under 8 with Chi2nu 2 gives
      // 2.
      x.S[l] = std::sqrt(under / a.Chi2nu);
    }
    units::Write(u, "(A,3F8.4)", "    SCOR(p=1,1/2,1/4) = ", x.S);
    if (a.Rpa > 0) units::Write(Records_Unit, "(A,I1,2X,3F8.2)", "SCOR", static_cast<int>(i + 1), x.S);
  }
  units::Write(u, "(A,3F8.4)", "    SCOR(expected Si) = ", std::sqrt(scott[0] / a.Chi2nu), std::sqrt(scott[1] / a.Chi2nu),
               std::sqrt(scott[2] / a.Chi2nu));
  units::Write(u, "(A,/,A)", "   Warning! Do not take into account Scott'S SCOR",
               "            These indicators are under test....");
}

int Write_Correlated_Parameters(const Pattern_Analysis& a) {
  const int u = Summary_Unit;
  units::Write(u, "(/,A,/)", " => ANALYSIS OF CORRELATED PARAMETERS ");
  int count = 0;
  for (std::size_t w = 0; w < a.Nocc.size(); ++w)
    if (a.Nocc[w] > 1) {
      // This count is printed but does not enter the returned score.
      ++count;
      units::Write(u, "(A,I4,A,I4,A)", "  -> The parameter: ", static_cast<int>(w + 1), " appears", a.Nocc[w], " times");
    }
  units::Write(u, "(A,I4,/)", "  -> The number of correlated parameters is :", count);
  int wsc = 0;
  for (std::size_t w = 0; w < a.Ndist.size(); ++w)
    if (a.Ndist[w] > 0) {
      units::Write(u, "(A,I4,A)", " => WARNING!!!  Parameter: ", static_cast<int>(w + 1), " -> correlation of distinct kind");
      // One such parameter is enough to reach the limit of 4 at which Write_Refinement_Advice
      // withholds its verdict.
      wsc += 4;
    }
  return wsc;
}

void Write_Refinement_Advice(const Pattern_Analysis& a, int wsc) {
  const int u = Summary_Unit;
  const float chi2 = a.Chi2nu, rb = a.wR;
  if (chi2 < 0.9f) {
    units::Write(u, "(A,/,A,/,A,/,A)", " => WARNING!:", "  Reduced Chi-square  TOO LOW, probably the standard deviations",
                 "  of the data are not correct and/or you are using an excessive", "  number of parameters");
    ++wsc;
  }
  if (a.PO && std::abs(a.Job) == 1) {
    units::Write(u, "(A,/,A)", " => WARNING!:", "  Are you really dealing with a preferred orientation problem?");
    ++wsc;
  }
  // Verdict codes: g for a good model (10, 5 or 1), b for a doubtful one (5 or 1). At most one is
  // set, and both stay 0 when chi2 exceeds 10.
  int g = 0, b = 0;
  if (chi2 > 10.0f) {
    if (rb < 8.0f) {
      units::Write(u, "(A,/,A,/,A)", " => WARNING!:", "  Reduced Chi-square  TOO HIGH, the model is probably good but",
                   "  the residuals are dominated by systematic errors in profile.");
      // A hint on the profile; this branch leaves wsc unchanged, unlike the one for a high
      // R-Bragg.
      if (rb > 5.0f) units::Write(u, "(A)", "  Try to improve the peak shape model!");
    } else {
      units::Write(u, "(A,/,A,/,A)", " => WARNING!:", "  Reduced Chi-square and average R-Bragg are TOO HIGH",
                   "  the model should be improved  ");
      ++wsc;
    }
  } else if (rb < 5.0f) {
    // Below 3 the code is 10, between 3 and 10 it is 5, and exactly 3 falls to 1.
    g = chi2 < 3.0f ? 10 : chi2 > 3.0f ? 5 : 1;
  } else if (rb < 8.0f) {
    g = 1;
  } else if (rb < 15.0f) {
    b = chi2 < 3.0f ? 5 : 1;
  } else {
    b = 1;
  }
  // Uses the p = 1/2 level. E[1] 90 with Nint 30 gives 3 and so a warning.
  const float eclectic = a.E[1] / static_cast<float>(std::max(a.Nint, 1));
  if (eclectic < 4.0f) {
    units::Write(u, "(A,/,A)", " => WARNING!:", "  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint",
                 "  your intensity-affecting parameters could be rather inaccurate !");
    ++wsc;
  }
  if (wsc >= 4) {
    units::Write(u, "(A)", " => Please, check carefully what are you doing!");
    return;
  }
  // Two or three warnings end the advice silently. A single one still lets a verdict through,
  // except the best: chi2 0.8 with rb 4 sets g to 10 but wsc to 1, and nothing more is printed.
  if (wsc >= 2) return;
  if (g == 1) units::Write(u, "(A)", " => Your refinement could still be improved!");
  if (g == 5) units::Write(u, "(A)", " => Your refinement seems to be rather good!");
  if (g == 10 && wsc == 0) units::Write(u, "(A)", " => Your refinement seems to be very good!");
  if (b == 1)
    units::Write(u, "(A,/,A)", " => Your Chi-square is NOT HIGH but the model could be improved",
                 "    if the statistic is good enough!");
  if (b == 5)
    units::Write(u, "(A,/,A)", " => Chi-square is LOW but the HIGH R-Bragg factor can be due to",
                 "    a bad structural model and/or a rather poor statistic");
}

}  // namespace rivano
