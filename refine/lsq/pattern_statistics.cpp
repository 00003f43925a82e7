/*
 * Sums the agreement between observed and calculated counts and derives the fit indices of each
 * pattern from the sums. One pass over the points fills set A with all counted points and gathers
 * those without Bragg contributions apart; set B, the Bragg points, is A minus these. The results
 * stay in a static table shared by both calculation routines, so Calc_Scor_Factor must run first:
 * Calc_Pattern_Statistics reads the counts, sums and R factors it left there. The correlation
 * factor is worked out and printed only at the last cycle or for the final report codes.
 */
#include "refine/lsq/pattern_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/math/general_maths.h"
#include "platform/units/units.h"
#include "refine/lsq/report_common.h"

namespace rivano {

namespace {

constexpr int kListing = 7;
constexpr int kSummary = 8;

std::array<Pattern_Statistics, kMax_Stat_Patterns>& Table() {
  static std::array<Pattern_Statistics, kMax_Stat_Patterns> t;
  return t;
}

// Index of an excluded bound among the points: by the step for equal-step data, else by a
// search of the abscissae.
int Bound_Index(const Pattern_Points& pts, float bound, int np) {
  if (pts.Equal_Step && pts.Step != 0.0f) {
    // Adding 1.5 before truncation gives the nearest point, counted from 1: with first x 10, step
    // 0.02 and bound 10.04, v is 3.5 and the index 3. The limits are tested before the cast
    // because converting an out-of-range double to int is undefined; the negated test also catches
    // a NaN.
    const double v = static_cast<double>(bound - pts.First_X) / pts.Step + 1.5;
    // far outside the pattern: beyond every point on that side
    if (!(v > -1.0)) return -1;
    if (v > static_cast<double>(np) + 1.0) return np + 1;
    return static_cast<int>(v);
  }
  return gemlat::Locate_Real_N_At_Or_Below(pts.x, np, bound);
}

// Regions are pairs of point numbers from 1, with both ends excluded from the sums.
struct Excluded_Test {
  std::vector<std::array<int, 2>> idx;
  bool Skipped(int i) const {
    for (const auto& r : idx)
      if (i >= r[0] && i <= r[1]) return true;
    return false;
  }
};

// k counts from 0. A point past the end of refl counts as having no reflection.
bool Has_Bragg(const Pattern_Points& pts, std::size_t k) {
  const int r = k < pts.refl.size() ? pts.refl[k] : 0;
  return r != 0 && r != pts.No_Bragg_Index;
}

// Sums of one set, in the order of the points.
struct Sums {
  int n = 0;
  float dev = 0, c = 0, ydif = 0, res = 0, yobs = 0, wyobs2 = 0, ycal = 0, ynet = 0, wynet2 = 0;
};

// Rp and Rwp divide by the observed counts, cRp and cRwp by the counts less background. With
// differences of 50, observed counts of 1000 and background of 500, Rp is 5 and cRp is 10.
void R_Factors(Point_Set_Statistics& s) {
  s.cRp = 100.0f * s.SumYdif / s.SumYnet;
  s.Rp = 100.0f * s.SumYdif / s.SumYobs;
  s.Rwp = 100.0f * std::sqrt(s.Residual / s.SumwYobsSQ);
  s.cRwp = 100.0f * std::sqrt(s.Residual / s.SumwYnetSQ);
}

// Compares neighbouring Bragg residuals by sign. Inside a run of equal sign, s adds amplitudes and
// is squared only when the run ends, so long runs weigh more than the plain sum of squares; at a
// sign change each term enters Q as its own square. Skipped points leave r_prev alone, so a run
// may continue across a gap.
void Scor_Factor(int p, const Pattern_Points& pts, int np, const Excluded_Test& ex, float residual_b) {
  float r_prev = 0.0f, v_prev = 1.0f, Q = 0.0f, s = 0.0f;
  bool E = false;
  for (int i = 2; i <= np; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    if (!Has_Bragg(pts, k) || ex.Skipped(i)) continue;
    const float r = pts.yo[k] - pts.bk[k] - pts.yb[k];
    const float v = pts.var[k];
    if (!(v > 0.0f)) continue;
    if (r_prev * r > 0.0f) {
      // On entering a run, the single term still waiting in s is moved to Q first, so that it is
      // not mixed with the run's amplitudes.
      if (!E) {
        Q += s * s;
        s = 0.0f;
        E = true;
      }
      const float g = r_prev * r_prev / v_prev;
      // q, between 0 and 1, is the share of the previous point counted as correlated. With both
      // normalised residuals equal to 1, q is about 0.64: s gains 0.64 and Q gains the remaining
      // 0.59.
      float q = std::sqrt((r * r / v + g) * 6.2831855f);
      q = q / (2.0f + q);
      s += std::sqrt(g) * q;
      Q += g * (1.0f - q * q);
    } else {
      Q += s * s;
      s = std::fabs(r_prev) / std::sqrt(v_prev);
      E = false;
    }
    r_prev = r;
    v_prev = v;
  }
  float scor = 0.0f;
  if (np >= 2) scor = std::sqrt((Q + s * s) / residual_b);
  Pattern_Stats(p).Scor = scor;
  units::Write(kSummary, "(A,F7.4)", " => Scor:", scor);
  units::Write_Record(kListing, "");
  units::Write(kListing, "(A,F7.4)", "   Standard deviations have to be multiplied by:", scor);
  units::Write_Record(kListing, "   (correlated residuals) See references:");
  units::Write_Record(kListing, "  -J.F. Berar and P. Lelann, J. Appl. Cryst. 24, 1-5 (1991) ");
  units::Write_Record(kListing, "  -J.F. Berar, Acc. in Pow. Diff. II,NIST Sp.Pub. 846, 63(1992) ");
  units::Write_Record(kListing, "");
}

}  // namespace

// Clamps p instead of failing: 0 gives the entry of pattern 1. The calculation routines therefore
// reject a bad p themselves, or they would overwrite another pattern's results.
Pattern_Statistics& Pattern_Stats(int p) {
  const int i = p < 1 ? 1 : p > kMax_Stat_Patterns ? kMax_Stat_Patterns : p;
  return Table()[static_cast<std::size_t>(i - 1)];
}

void Calc_Scor_Factor(int p, int cycle, int code, const Pattern_Points& pts) {
  if (p < 1 || p > kMax_Stat_Patterns) return;
  Pattern_Statistics& st = Pattern_Stats(p);
  // The shortest array sets the number of points, so none is read past its end.
  const std::size_t size = std::min({pts.x.size(), pts.yo.size(), pts.yb.size(), pts.var.size(), pts.bk.size()});
  const int np = static_cast<int>(size);
  Excluded_Test ex;
  for (const auto& b : pts.Excluded) ex.idx.push_back({Bound_Index(pts, b[0], np), Bound_Index(pts, b[1], np)});

  Sums all, none;   // all counted points; those without Bragg contributions
  float dw_num = 0.0f, c_prev = 0.0f;
  bool first = true;
  for (int i = 1; i <= np; ++i) {
    if (ex.Skipped(i)) continue;
    const std::size_t k = static_cast<std::size_t>(i - 1);
    const float yo = pts.yo[k], b = pts.bk[k], s2 = pts.var[k];
    // the cycles leave out points of infinite weight; so do their statistics
    if (!(s2 > 0.0f)) continue;
    const float yc = b + pts.yb[k];
    const float d = yo - yc;
    const float yn = yo - b;
    const float c = d / std::sqrt(s2);
    // Successive differences for DW; the first counted point has no predecessor and adds none.
    if (!first) dw_num += (c - c_prev) * (c - c_prev);
    first = false;
    c_prev = c;
    float dev = 0.0f;
    // a point of no calculated intensity adds nothing to the deviance, nor to C
    const bool yc_zero = std::fabs(yc) <= 1.0e-10f;
    // Half of a point's deviance, doubled when A.Deviance is set. With yo 110 and yc 100 the term
    // is 0.484, doubled 0.97, close to the 1.0 of the squared residual over a variance of 100.
    if (!yc_zero && std::fabs(yo) > 1.0e-10f) dev = yo * std::log(std::fabs(yo / yc)) - d;
    const float inv_yc = yc_zero ? 0.0f : 1.0f / yc;
    for (Sums* t : {&all, Has_Bragg(pts, k) ? nullptr : &none}) {
      if (!t) continue;
      t->n += 1;
      t->dev += dev;
      t->c += inv_yc;
      t->ydif += std::fabs(d);
      t->res += d * d / s2;
      t->yobs += yo;
      t->wyobs2 += yo * yo / s2;
      t->ycal += yc;
      t->ynet += yn;
      t->wynet2 += yn * yn / s2;
    }
  }

  Point_Set_Statistics& A = st.A;
  A.N = all.n;
  A.SumYdif = all.ydif;
  A.SumYobs = all.yobs;
  A.SumYcal = all.ycal;
  A.SumwYobsSQ = all.wyobs2;
  A.Residual = all.res;
  A.SumYnet = all.ynet;
  A.SumwYnetSQ = all.wynet2;
  A.C = all.c / 6.0f;
  A.DW = dw_num / A.Residual;
  A.Deviance = 2.0f * all.dev;
  R_Factors(A);

  Point_Set_Statistics& B = st.B;
  // Each sum of B is a difference, so a new sum must be added to both sets in the loop and
  // subtracted here.
  B.N = all.n - none.n;
  B.Deviance = A.Deviance - 2.0f * none.dev;
  B.C = A.C - none.c / 6.0f;
  B.SumwYnetSQ = A.SumwYnetSQ - none.wynet2;
  B.SumYnet = A.SumYnet - none.ynet;
  B.SumYobs = A.SumYobs - none.yobs;
  B.SumYdif = A.SumYdif - none.ydif;
  B.SumwYobsSQ = A.SumwYobsSQ - none.wyobs2;
  B.Residual = A.Residual - none.res;
  B.SumYcal = A.SumYcal - none.ycal;
  B.DW = dw_num / B.Residual;
  R_Factors(B);

  // Has to come after B is filled, since the factor is relative to B.Residual.
  if (cycle == pts.NCY || code == Converged_Report || code == Kept_Values_Report || code == Calculated_Report) Scor_Factor(p, pts, np, ex, B.Residual);
}

void Calc_Pattern_Statistics(int p, const Pattern_Points& pts) {
  if (p < 1 || p > kMax_Stat_Patterns) return;
  // Parameters are shared out evenly by integer division: 25 over 2 patterns counts as 12 each.
  const int per_pattern = pts.NPATT > 0 ? pts.npar / pts.NPATT : pts.npar;
  for (Point_Set_Statistics* s : {&Pattern_Stats(p).A, &Pattern_Stats(p).B}) {
    s->dof = static_cast<float>(std::abs(s->N - per_pattern));
    s->Rexp = 100.0f * std::sqrt(s->dof / s->SumwYobsSQ);
    // The weighted observed sum cancels, leaving Residual / dof: 2400 over 1200 gives 2, and
    // N_sigma below is then the square root of 600, about 24.5.
    s->Chi2 = (s->Rwp / s->Rexp) * (s->Rwp / s->Rexp);
    s->Dev_Star = s->Deviance / (s->C + s->dof);
    const float n = static_cast<float>(s->N);
    s->DW_exp = 2.0f * ((n - 1.0f) / s->dof - 3.0902f / std::sqrt(n + 2.0f));
    s->N_sigma = (s->Chi2 - 1.0f) * std::sqrt(s->dof / 2.0f);
  }
}

}  // namespace rivano
