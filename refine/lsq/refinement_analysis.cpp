/*
 * Measures how well a pattern's data support the refinement and prints the result as a report.
 * Write_Refinement_Analysis turns phase intensities into fractions, simulates counting noise for
 * the expected R-factors, classifies the refined parameters, and weighs each counted reflection by
 * its overlaps. The fractions must come first, since the overlap sums read them.
 * Take_Pattern_Statistics fills in the observed sums and R-factors that the report divides by or
 * prints, so it belongs before the analysis. Everything gathers in one Analysis_Record, which goes
 * to the optional callback and back to the caller.
 */
#include "refine/lsq/refinement_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/math/random_deviates.h"
#include "platform/units/units.h"
#include "refine/base/thread_pool.h"
#include "refine/pcr/pcr_model.h"
#include "refine/lsq/pattern_statistics.h"

namespace rivano {
namespace {

// Multiples of the reflection width used as overlap windows. The same index runs through S, Sk, E,
// Enref and Ratio, so index 0 is p=1.00 and index 2 is p=0.25; the report text relies on this
// order.
constexpr float Levels[3] = {1.0f, 0.5f, 0.25f};

std::size_t Z(int i) { return static_cast<std::size_t>(i); }

// Point index of an abscissa: the nearest point of a constant step, else the table
// search; kept inside 0..npts + 1 so that a far limit cannot overflow.
int Point_Index(const Analysis_Pattern& p, int npts, float x) {
  // Adding 1.5 before truncation rounds to the nearest point and makes the numbering start at 1.
  // With Thmin 10 and step 0.02, x = 10.06 gives 3 + 1.5 = 4.5, hence point 4. The bounds are
  // tested on the double before the cast to int, and NaN ends as 0.
  if (p.Constant_Step) {
    if (!(p.Step != 0.0f)) return 1;
    const double r = std::trunc(static_cast<double>((x - p.Thmin) / p.Step + 1.5f));
    if (!(r > 0.0)) return 0;
    if (r > npts + 1.0) return npts + 1;
    return static_cast<int>(r);
  }
  return gemlat::Locate_Real_N(p.TXV, npts, x);
}

// Moves the listed T to where the peak lies in the pattern, adding the zero shift and the
// corrections that go with p.Uni. A phase number outside the list takes a default-constructed
// phase instead of reading past the vector.
float Position(const Analysis_Pattern& p, const Analysis_Reflection& r) {
  const std::size_t k = Z(r.Phase - 1);
  const Analysis_Phase none{};
  const Analysis_Phase& ph = r.Phase >= 1 && k < p.Phases.size() ? p.Phases[k] : none;
  const float t = r.T;
  switch (p.Uni) {
    case 1:
      return t + p.Zero + p.Dc * r.d * r.d + p.Zero_i;
    case 2:
      return t + p.Zero + p.Dc / (r.d * r.d);
    default: {
      const float c = p.Cos_Two_Theta ? gemlat::Cosd_sp(t) : gemlat::Cosd_sp(t * 0.5f);
      return t + p.Zero + (p.SyCos + ph.SyCos_Ph) * c + ph.Zero_Ph + (p.SySin + ph.SySin_Ph) * gemlat::Sind_sp(t);
    }
  }
}

float Fraction(const Analysis_Record& a, int phase) {
  return phase >= 1 && Z(phase - 1) < a.frac.size() ? a.frac[Z(phase - 1)] : 0.0f;
}

// The refinement codes of the pattern, slot by slot in the order of the classification:
// the pattern's global slots, then per phase its profile slots, its propagation-vector
// components and its atoms' slots. kind: 1 global, 2 profile, 3 vector, 4 intensity.
template <class Visit>
void Visit_Codes(int n, int nph, Visit&& visit) {
  Pcr_Model& md = Pcr_Model_State();
  if (n >= 1 && n <= md.Pattern_Global_Parameters.patterns)
    for (int s = 1; s <= lim::NGL; ++s) visit(md.Pattern_Global_Parameters.N(s, n), 1, 0, s);
  for (int k = 1; k <= nph && k <= lim::NPHT; ++k) {
    if (n >= 1 && n <= md.Phase_Pattern_Parameters.patterns)
      for (int s = 1; s <= lim::MPAR; ++s)
        visit(md.Phase_Pattern_Parameters.N(k, s, n), s == 12 || s == 13 ? 4 : 2, k, s);
    const Phase_Record& ph = md.Phases[Z(k - 1)];
    const std::size_t nvk = std::min(ph.Propagation_Vector_Numbers.size(), Z(std::max(ph.Nvk, 0)));
    for (std::size_t v = 0; v < nvk; ++v)
      for (int c = 0; c < 3; ++c) visit(ph.Propagation_Vector_Numbers[v][Z(c)], 3, k, 0);
    // Atoms of all phases share one table, and the offset finds the first atom of phase k. The
    // visitor gets slot 0 here, so an atom's own slot 12 or 13 cannot be mistaken for preferred
    // orientation.
    const int first = md.Atom_Offset(k) + 1;
    for (int g = first; g < first + ph.Nat && g <= lim::NATS; ++g)
      for (int s = 1; s <= lim::NAT_P; ++s) visit(md.Atom_Parameters.N(g, s), 4, k, 0);
  }
}

// Runs over the codes twice: first to give each parameter one class and count it once, then to
// count the slots it occupies. If parameter 5 sits in a profile slot of phase 1 and in two atom
// slots, it gets class 2, adds 1 to Nprof, and ends with Nocc 3 and Ndist 2. The per-phase
// counters must already have one entry per phase.
void Classify_Parameters(const Analysis_Pattern& p, Analysis_Record& a) {
  const int npar = std::max(p.NPAR, 0);
  const int nph = static_cast<int>(p.Phases.size());
  a.Class.assign(Z(npar) + 1, 0);
  a.Nocc.assign(Z(npar) + 1, 0);
  a.Ndist.assign(Z(npar) + 1, 0);
  // The first slot that holds a parameter settles its class (and PO, when that slot is
  // a preferred-orientation slot, 12 or 13 of a profile table).
  std::vector<char> seen(Z(npar) + 1, 0);
  Visit_Codes(p.n, nph, [&](int w, int kind, int k, int s) {
    // Codes below 1 or above NPAR name no parameter of this run and are passed over.
    if (w < 1 || w > npar || seen[Z(w)] != 0) return;
    seen[Z(w)] = 1;
    a.Class[Z(w)] = kind;
    if (kind == 1) {
      ++a.Nglob;
    } else if (kind == 4) {
      ++a.Nint;
      ++a.Nintdp[Z(k - 1)];
      if (s == 12 || s == 13) a.PO = true;
    } else {
      ++a.Nprof;
      ++a.Nprofp[Z(k - 1)];
    }
  });
  Visit_Codes(p.n, nph, [&](int w, int kind, int, int) {
    if (w < 1 || w > npar) return;
    ++a.Nocc[Z(w)];
    if (kind != a.Class[Z(w)]) ++a.Ndist[Z(w)];
  });
}

}  // namespace

// Copies the totals and agreement factors kept for the pattern into p. A pattern number outside
// the table leaves p as it was.
void Take_Pattern_Statistics(Analysis_Pattern& p) {
  if (p.n < 1 || p.n > kMax_Stat_Patterns) return;
  const Pattern_Statistics& st = Pattern_Stats(p.n);
  p.SumY = st.A.SumYobs;
  p.SumYnet = st.A.SumYnet;
  p.Rp = st.A.Rp;
  p.cRp = st.A.cRp;
  p.chi2nu = st.B.Chi2;
  p.chi2B = st.B.Residual;
  p.Scor = st.Scor;
}

Analysis_Record Write_Refinement_Analysis(
    Analysis_Pattern& p, const std::function<void(const Analysis_Pattern&, const Analysis_Record&)>& more) {
  Analysis_Record a;
  const int nph = static_cast<int>(p.Phases.size());
  // The shortest of the five arrays sets the number of points, so one index is valid in all of
  // them.
  const int npts = static_cast<int>(std::min({p.Y.size(), p.VAR.size(), p.YC.size(), p.BK.size(), p.KR.size()}));
  a.frac.assign(Z(nph), 0.0f);

  // 1. Fractions of the observed intensity and the weighted R-factors.
  float total = 0.0f;
  for (const Analysis_Phase& ph : p.Phases)
    if (ph.Irf != 4) total += ph.D;
  for (int k = 0; k < nph; ++k) {
    Analysis_Phase& ph = p.Phases[Z(k)];
    // Phases with Irf 4 keep D as given: they stay out of the total and out of both weighted
    // R-factors. For the others D is overwritten in the caller's pattern. Intensities of 300 and
    // 100 become 0.75 and 0.25, and B values of 4 and 8 then give wR = 5.
    if (ph.Irf == 4) {
      a.frac[Z(k)] = ph.D;
      continue;
    }
    // Without observed intensity in any phase (a calculated pattern, all of it in the
    // background) no phase has a share of it.
    ph.D = total > 0.0f ? ph.D / total : 0.0f;
    a.frac[Z(k)] = ph.D;
    a.wR += ph.B * ph.D;
    a.wRF += ph.C * ph.D;
  }

  // 2. Expected R-factors from Poisson draws of every observed point, seeded from the
  // pattern so that a run repeats its summary.
  const int seed[4] = {p.n, npts, 1 + static_cast<int>(p.Refl.size()), 20011};
  gemlat::Random_Set_Seed(seed);
  std::vector<std::array<int, 2>> excluded;
  // Excluded limits become point indices once, before the loop. A region wholly below the scan
  // maps to 0..0 and one wholly above to npts + 1, neither of which a point index can match.
  for (const auto& r : p.Excluded)
    excluded.push_back({Point_Index(p, npts, r.first), Point_Index(p, npts, r.second)});
  const int q = npts / 4;
  for (int i = 1; i <= npts; ++i) {
    const std::size_t ii = Z(i - 1);
    const int kr = p.KR[ii];
    if (kr == p.MaxREFLX || (kr == 0 && !p.Recompute_Bkg)) continue;
    bool out = false;
    for (const auto& e : excluded)
      if (e[0] <= i && i <= e[1]) out = true;
    if (out) continue;
    const float y = p.Y[ii], var = p.VAR[ii];
    if (var > 0.0f && std::isfinite(var)) {
      // The ratio y/var is the factor that turns the intensity back into counts, as a Poisson
      // count has a variance equal to its mean. For y = 50 and var = 25, s is 2 and the draw is
      // made around 100; a draw of 110 returns as 55 and adds 5 to dev.
      float s = y / var;
      // Tiny, negative or NaN factors are replaced by 1, which keeps the division by s below
      // bounded.
      if (!(s >= 1.0e-4f)) s = 1.0f;
      int m = 0;
      gemlat::Random_Poisson(y * s, m);
      a.dev += std::fabs(y - static_cast<float>(m) / s);
      ++a.Simulated_Points;
    } else {
      // No variance, no weight: the point carries no counting statistics to draw from.
      ++a.Points_Without_Variance;
    }
    // Points without variance still enter these residual sums. The quarters use integer division,
    // so the last one takes the remainder: 10 points split as 2, 2, 2 and 4.
    const float r = y - p.YC[ii] - p.BK[ii];
    if (i <= q) a.U[0] += r;
    else if (i <= 2 * q) a.U[1] += r;
    else if (i <= 3 * q) a.U[2] += r;
    else a.U[3] += r;
  }
  a.ExpRp = 100.0f * a.dev / p.SumY;
  a.ExpcRp = 100.0f * a.dev / p.SumYnet;

  // 3-5. Classification of the refined parameters.
  a.Nref.assign(Z(nph), 0);
  a.Nprofp.assign(Z(nph), 0);
  a.Nintdp.assign(Z(nph), 0);
  a.Enref.assign(Z(nph), {});
  // A starting width meant to be undercut by the first reflection of the phase; a phase with no
  // counted reflection keeps 1000.
  a.Hmin.assign(Z(nph), 1000.0f);
  a.Tmin.assign(Z(nph), 0.0f);
  Classify_Parameters(p, a);
  // 6-7. Counted and effective reflections.
  int nr = 0;
  // Idle phases add nothing to the count, and the cap to the list's size keeps every later index
  // valid.
  for (const Analysis_Phase& ph : p.Phases)
    if (!ph.Idle) nr += ph.Reflection_Count;
  nr = std::min(nr, static_cast<int>(p.Refl.size()));
  // Each position once: a reflection is met again for every reflection whose peak it
  // overlaps, and the overlaps of a dense pattern run to hundreds.
  std::vector<float> at(p.Refl.size());
  for (std::size_t m = 0; m < p.Refl.size(); ++m) at[m] = Position(p, p.Refl[m]);
  // Decides whether reflection j counts: it must be component 1 and lie outside the excluded
  // regions, which are widened on both sides by Wdt times its width when Dum is 3. The threaded
  // loop and the summing loop both ask this, so they must get the same answer for the same j.
  auto counted = [&](int j) {
    const Analysis_Reflection& r = p.Refl[Z(j - 1)];
    const float pos = at[Z(j - 1)];
    const float x = p.Dum == 3 ? p.Wdt * r.H : 0.0f;
    bool out = false;
    for (const auto& e : p.Excluded)
      if (e.first - x <= pos && pos <= e.second + x) out = true;
    return !out && r.Component == 1;
  };
  // The shares of the reflections met within 1, 1/2 and 1/4 of the width of each counted
  // reflection: one reflection at a time on the run's threads, summed below in the
  // reflections' order.
  struct Shares {
    float S[3] = {0, 0, 0}, Sk[3] = {0, 0, 0};
  };
  std::vector<Shares> shares(Z(std::max(nr, 0)));
  // Each pass writes only to its own entry of shares and otherwise just reads, so the threads need
  // no lock. Adding up afterwards in index order keeps the floating-point sums independent of how
  // the ranges were split.
  Run_In_Ranges(shares.size(), Run_Threads(), [&](std::size_t from, std::size_t to) {
    for (std::size_t jj = from; jj < to; ++jj) {
      const int j = static_cast<int>(jj) + 1;
      if (!counted(j)) continue;
      const Analysis_Reflection& r = p.Refl[jj];
      const float pos = at[jj];
      // These starting values describe an empty range, so without points no neighbour is visited.
      int first = 1, last = 0;
      if (npts > 0) {
        const int ip = std::clamp(Point_Index(p, npts, pos), 1, npts);
        const int kr = p.KR[Z(ip - 1)];
        // One KR value packs the first and last reflection reaching a point, in base MaxREFLX.
        // With a base of 1000, 12007 unpacks to first 7 and last 12. A value of 0 gives first 1
        // and last 0, and the loop below does nothing.
        const int mr = std::max(p.MaxREFLX, 1);
        first = kr % mr;
        if (first <= 0) first = 1;
        last = (kr / mr) % mr;
      }
      const int k = r.Phase;
      float* S = shares[jj].S;
      float* Sk = shares[jj].Sk;
      // The narrower levels lie inside the widest one (a width of 0 or more): a reflection
      // beyond the widest is beyond them all.
      const bool nested = r.H >= 0.0f;
      const float lo = pos - r.H, hi = pos + r.H;
      for (int m = first; m <= last && m <= static_cast<int>(p.Refl.size()); ++m) {
        const Analysis_Reflection& o = p.Refl[Z(m - 1)];
        if (o.Component != 1) continue;
        const float pm = at[Z(m - 1)];
        if (nested && !(lo <= pm && pm <= hi)) continue;
        for (int l = 0; l < 3; ++l) {
          if (!(pos - Levels[l] * r.H <= pm && pm <= pos + Levels[l] * r.H)) continue;
          // Neighbours add the area fraction of their own phase rather than 1, so weak phases
          // disturb little. The reflection itself is also summed when it falls in its range. Sk
          // keeps only the neighbours of the same phase.
          S[l] += Fraction(a, o.Phase);
          if (o.Phase == k) Sk[l] += Fraction(a, k);
        }
      }
    }
  });
  for (int j = 1; j <= nr; ++j) {
    if (!counted(j)) continue;
    const Analysis_Reflection& r = p.Refl[Z(j - 1)];
    ++a.N;
    if (a.N == 1) a.jfirst = j;
    a.jlast = j;
    a.Hsum += r.H;
    const int k = r.Phase;
    const bool own = k >= 1 && k <= nph;
    // The strict comparison keeps the first of equally narrow reflections. Tmin records the listed
    // T, not the shifted position.
    if (own && a.Hmin[Z(k - 1)] > r.H) {
      a.Hmin[Z(k - 1)] = r.H;
      a.Tmin[Z(k - 1)] = r.T;
    }
    const float* S = shares[Z(j - 1)].S;
    const float* Sk = shares[Z(j - 1)].Sk;
    const float x_k = Fraction(a, k);
    // The divisor never drops below 1, so an isolated reflection contributes its fraction x and
    // not x/x. In a single-phase pattern (x = 1), three reflections inside one window give S = 3
    // and each adds 1/3, together one effective reflection.
    for (int l = 0; l < 3; ++l) {
      a.E[Z(l)] += x_k / std::max(S[l], 1.0f);
      if (own) a.Enref[Z(k - 1)][Z(l)] += x_k / std::max(Sk[l], 1.0f);
    }
    if (own) ++a.Nref[Z(k - 1)];
  }

  // 8. Mean width.
  if (a.N > 0) {
    // Hstep expresses the mean width in steps. For a variable step, the mean spacing stands in:
    // 1001 points spanning 10 with a mean width of 0.1 give 1000 * 0.1 / 10 = 10 steps.
    a.Havg = a.Hsum / static_cast<float>(a.N);
    if (p.Constant_Step)
      a.Hstep = a.Havg / p.Step;
    else if (npts > 0 && p.TXV.size() >= Z(npts))
      a.Hstep = static_cast<float>(npts - 1) * a.Havg / (p.TXV[Z(npts - 1)] - p.TXV[0]);
  }
  // At least 1, so the ratios stay defined when no intensity parameter is refined.
  const float ni = static_cast<float>(std::max(a.Nint, 1));
  for (int l = 0; l < 3; ++l) a.Ratio[Z(l)] = a.E[Z(l)] / ni;

  // 9. The block of global indicators.
  auto conv = [&](float t, float out[5]) {
    float s;
    if (p.Uni == 1) s = p.G / t;
    else if (p.Uni == 2) s = t / p.G;
    else s = 2.0f * gemlat::Sind_sp(t * 0.5f) / p.Lambda1;
    const float d = 1.0f / s;
    const float stl = 0.5f / d;
    out[0] = t;
    out[1] = s;
    out[2] = d;
    out[3] = stl;
    out[4] = 4.0f * 3.14159265f * stl;
  };
  // Stay zero, and are printed as such, when no reflection was counted; jfirst and jlast then
  // point at nothing usable.
  float f1[5] = {0, 0, 0, 0, 0}, f2[5] = {0, 0, 0, 0, 0};
  if (a.N > 0) {
    conv(p.Refl[Z(a.jfirst - 1)].T, f1);
    conv(p.Refl[Z(a.jlast - 1)].T, f2);
  }
  const std::string dq = "\"";
  const char* rule = "       ----------------------------------------------------";
  units::Write(8, "(/,/,A)", rule);
  units::Write(8, "(A,I2,A)", "       -    ANALYSIS OF THE REFINEMENT FOR PATTERN # ", p.n, "   -");
  units::Write(8, "(A,/,/)", rule);
  units::Write(8, "(A,/)", " => GLOBAL INDICATORS:");
  units::Write(8, "(A)", "    The first and last reflections appears at:");
  units::Write(8, "(A,2F14.3)", "    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) => ", f1[0], f2[0]);
  units::Write(8, "(A,2F10.4)", "    s (angstroms-1) => ", f1[1], f2[1]);
  units::Write(8, "(A,2F10.4)", "    D (angstroms  ) => ", f1[2], f2[2]);
  units::Write(8, "(A,2F10.4)", "    sin(theta/lamb) => ", f1[3], f2[3]);
  units::Write(8, "(A,2F10.4,/)", "    Q (angstroms-1) => ", f1[4], f2[4]);
  units::Write(8, "(2(A,F8.4))", "    The average FWHM is: ", a.Havg, "  Fwhm(av)/step = ", a.Hstep);
  units::Write(8, "(/,A,4F11.2,A,/,A,F11.2,/)", " => Sum(Yiobs-Yical): ", a.U[0], a.U[1], a.U[2], a.U[3],
               " <- Four regions", "            Total ->  ", a.U[0] + a.U[1] + a.U[2] + a.U[3]);
  units::Write(8, "(A,F8.2,A,F8.2)", "  Expected Rp (background uncorrected): ", a.ExpRp, " Observed-> ", p.Rp);
  units::Write(8, "(A,F8.2,A,F8.2)", "  Expected cRp(background   corrected): ", a.ExpcRp, " Observed-> ", p.cRp);
  units::Write(8, "(A,F8.2)", "  -> Ratio Rp/Exp=cRp/cExp: ", p.Rp / a.ExpRp);
  units::Write(8, "(A,F8.2)", "  Weighted Average Bragg R-factor: ", a.wR);
  units::Write(8, "(A,F8.2)", "  Weighted Average      RF-factor: ", a.wRF);
  units::Write(8, "(A,F8.2,/)", "  Reduced Chi-square : ", p.chi2nu);
  units::Write(8, "(A,I6)", " => Total number of " + dq + "independent" + dq + " reflections: ", a.N);
  units::Write(8, "(A,/,3(A,F6.1,/))", "    Effective number (account for resolution) of reflections: ",
               "                      at level p=1.00  :", a.E[0], "                      at level p=0.50  :", a.E[1],
               "                      at level p=0.25  :", a.E[2]);
  units::Write(8, "(A,/,A,/,A,/,/,A,/,/,A,/)",
               "    A reflection contributes as x/(x+nearest), where " + dq + "x" + dq + "  ",
               "    is the fraction of the total area of the current phase and ",
               "   " + dq + "nearest" + dq + " is the number of adjacent reflections verifying the formula:",
               "    Postn-p*FWHM <= Postn(adjacent) <= Postn+p*FWHM ",
               "   " + dq + "nearest" + dq + " is weighted by the corresponding " + dq + "x(s)" + dq + " ");
  units::Write(8, "(3(A,I6,/),A)", " =>             Number of global  refined parameters: ", a.Nglob,
               "                Number of profile refined parameters: ", a.Nprof,
               "    Number of intensity-affecting refined parameters: ", a.Nint,
               "      (Preferred orientation belongs to this class)   ");
  // The ratios are printed in the order p = 0.25, 1.00, 0.50, hence the indices 2, 0, 1.
  units::Write(8, "(/,A,3(/,A,F6.1))",
               " => (Effective Number of reflections)/(Number of intensity parameters)= refni",
               "      Ratio ( Optimistic view,p=0.25): ", a.Ratio[2], "      Ratio (Pessimistic view,p=1.00): ",
               a.Ratio[0], "      Ratio (   Eclectic view,p=0.50): ", a.Ratio[1]);
  // Repeats the main figures on unit 2 as short lines, each led by a four-letter tag; here the
  // ratios follow index order, unlike the report above.
  if (p.Rpa > 0) {
    units::Write(2, "(A,2F8.3)", "EXRP ", a.ExpRp, p.Rp / a.ExpRp);
    units::Write(2, "(A,I5,3F8.2)", "REFL ", a.N, a.E[0], a.E[1], a.E[2]);
    units::Write(2, "(A,3I5)", "REFP ", a.Nglob, a.Nprof, a.Nint);
    units::Write(2, "(A,3F8.2)", "SOLV ", a.Ratio[0], a.Ratio[1], a.Ratio[2]);
  }
  // Called last, so the callback sees the finished record, and a pattern whose D values are
  // already fractions.
  if (more) more(p, a);
  return a;
}

}  // namespace rivano
