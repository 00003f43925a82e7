/*
 * Finds, for one powder pattern, the range of reflections that each point has to sum, and gives
 * the background at a point. Windows around the shifted positions become ranges of 1-based points
 * through Point_Of; two sweeps over them set the first and last reflection of each point, and
 * excluded points are cleared afterwards. The checks then run in the order of their status, and
 * the first to fail ends the table. Stored indices refer to the reflections in the order given, so
 * sort them first, with Order_By_Position. The last two functions write a failed table's messages
 * and the listing of the points.
 */
#include "refine/profile/contributing_reflections.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "lib/math/general_maths.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"

namespace rivano {

// A transformed background is looked up at xp: l is the fractional 1-based index of xp in the
// table, and the value is interpolated between points u and u + 1. With Thmin 10, Step 0.05, c 0
// and d 0.02, the point at x = 10.1 has xp = 10.12 and l = 3.4, so 0.4 of the way from bk[2] to
// bk[3], then scaled by a and raised by b.
float Get_Background_At_Point(const Point_Background& p, std::span<const float> txv,
                              std::span<const float> bk, int i) {
  // The shorter span sets the limit, so both reads below stay inside their arrays; a point outside
  // 1..n has background 0.
  const int n = static_cast<int>(std::min(txv.size(), bk.size()));
  if (i < 1 || i > n) return 0.0f;
  if (!p.Transformed) return bk[static_cast<std::size_t>(i - 1)];
  const float x = txv[static_cast<std::size_t>(i - 1)];
  const float xp = (1.0f + p.c) * x + p.d;
  float l = 1.0f;
  if (p.Constant_Step) {
    // A zero step leaves l at 1, the first point, instead of dividing by zero.
    if (p.Step != 0.0f) l = 1.0f + (xp - p.Thmin) / p.Step;
  } else if (i >= 2 && x != p.Thmin) {
    // Without a constant step the mean step from Thmin to this point stands in for it. For i = 5,
    // x = 12 and Thmin = 10 it is 0.5, so xp = 12.25 gives l = 5.5.
    l = 1.0f + static_cast<float>(i - 1) * (xp - p.Thmin) / (x - p.Thmin);
  }
  // An abscissa that lands on a point (to the rounding of the step) takes that point's value.
  const float lr = std::round(l);
  if (std::abs(l - lr) < 1.0e-4f) l = lr;
  // A single value has no neighbour to interpolate with.
  if (n < 2) return p.a * bk[0] + p.b;
  // Truncation toward zero, kept inside the table before any conversion.
  const float lc = std::clamp(l, -1.0f, static_cast<float>(n));
  int u = static_cast<int>(lc);
  // u is held to 1..n - 1 so that both u and u + 1 exist.
  if (u > n - 1) u = n - 1;
  if (u <= 0) u = 1;
  const float b0 = bk[static_cast<std::size_t>(u - 1)], b1 = bk[static_cast<std::size_t>(u)];
  // l itself is not clamped, so beyond the table the end interval is extended as a straight line:
  // with n = 100 and l = 101.5, u is 99 and the slope is followed for 2.5 steps.
  const float v = b0 + (b1 - b0) * (l - static_cast<float>(u));
  return p.a * v + p.b;
}

// Sorts an index and leaves r untouched, so the same permutation can be applied to arrays that run
// parallel to it. Positions 30, 10, 20 give 1, 2, 0. No position may be NaN, since the comparison
// would then not be a valid ordering.
std::vector<int> Order_By_Position(std::span<const Window_Reflection> r) {
  std::vector<int> idx(r.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(), [&r](int a, int b) {
    return r[static_cast<std::size_t>(a)].T < r[static_cast<std::size_t>(b)].T;
  });
  return idx;
}

namespace {

// The point index of x: nearest point for a constant step (1.5 rounds to the nearest), the
// bracketing point otherwise; computed in double and kept within [0, npts + 1] so that a
// far window cannot overflow the conversion.
int Point_Of(const Window_Pattern& p, std::span<const float> txv, float x) {
  const int n = static_cast<int>(txv.size());
  if (p.Constant_Step && p.Step != 0.0f) {
    // Of the 1.5, 1 makes the index 1-based and 0.5 rounds. With Thmin 10 and Step 0.05, x = 10.12
    // gives 3.9, truncated to point 3 at 10.10.
    const double v = (static_cast<double>(x) - p.Thmin) / p.Step + 1.5;
    // Written as a negation so that a NaN also gives 0. The results 0 and n + 1 mean before the
    // first and after the last point, which the callers test for or clamp.
    if (!(v > 0.0)) return 0;
    if (v > n + 1.0) return n + 1;
    return static_cast<int>(v);
  }
  // Must come before the reads of the first and last abscissa.
  if (n == 0) return 0;
  if (x < txv[0]) return 0;
  if (x > txv[static_cast<std::size_t>(n - 1)]) return n + 1;
  return gemlat::Locate_Real_N_At_Or_Below(txv, n, x);
}

}  // namespace

Contribution_Table Order_Contributing_Reflections(const Window_Pattern& p,
                                                  std::span<const Window_Phase> phases,
                                                  std::span<const Window_Reflection> r,
                                                  std::span<const float> txv) {
  const int npts = static_cast<int>(txv.size());
  Contribution_Table t;
  t.First.assign(static_cast<std::size_t>(npts), -1);
  t.Last.assign(static_cast<std::size_t>(npts), -1);
  t.Excluded.assign(static_cast<std::size_t>(npts), 0);
  std::vector<int> reach(static_cast<std::size_t>(npts) + 1, 0);   // difference counts
  // The windows that reach points: points a..b (1-based) of reflection j.
  struct Reach {
    int a, b, j;
  };
  // Filled in ascending j, which is what lets a forward sweep find first reflections and a reverse
  // sweep last ones.
  std::vector<Reach> windows;
  windows.reserve(r.size());
  for (std::size_t j = 0; j < r.size(); ++j) {
    const Window_Reflection& w = r[j];
    // A phase number outside the list is given shape 0 and no phase shifts rather than an
    // out-of-range read.
    const int npr = w.Phase >= 1 && static_cast<std::size_t>(w.Phase) <= phases.size()
                        ? phases[static_cast<std::size_t>(w.Phase - 1)].Npr : 0;
    const Window_Phase ph = w.Phase >= 1 && static_cast<std::size_t>(w.Phase) <= phases.size()
                                ? phases[static_cast<std::size_t>(w.Phase - 1)] : Window_Phase{};
    float L = p.Wdt * w.H, R = L;
    // L and R are the reaches below and above the position; they differ here only for the split
    // shape, whose high side has its own width.
    if (npr == 11) R = p.Wdt * w.H_Right;
    float s = 0.0f;
    switch (p.Uni) {
      case 0: {
        // T is 2theta in degrees: the sine term takes 2theta and the cosine term theta.
        const float tt = w.T / 57.2958f;
        s = (p.Zero + ph.Zero_ph) + (p.SySin + ph.SySin_ph) * std::sin(tt) +
            (p.SyCos + ph.SyCos_ph) * std::cos(tt / 2.0f);
        break;
      }
      case 1:
        // The exponentials stretch a time-of-flight peak, so ln 4 / Alpha is added to the width on
        // the low side and ln 4 / Beta on the high side. With Wdt 8, H 10 and Alpha 0.5, L is 8
        // (10 + 2.77), about 102. A zero coefficient adds nothing.
        if (npr != 7) {
          constexpr float kLn4 = 1.3862944f;
          L = p.Wdt * (w.H + (w.Alpha != 0.0f ? kLn4 / w.Alpha : 0.0f));
          R = p.Wdt * (w.H + (w.Beta != 0.0f ? kLn4 / w.Beta : 0.0f));
        }
        s = npr == 10 ? 0.0f : p.Zero + p.Tof_Zero + p.Dtt2 * w.d * w.d;
        break;
      case 2:
        s = w.d != 0.0f ? p.Zero + p.StE2 / (w.d * w.d) : p.Zero;
        break;
      default:
        break;
    }
    const int a0 = Point_Of(p, txv, w.T - L + s);
    const int b0 = Point_Of(p, txv, w.T + R + s);
    // A window wholly outside the points reaches none of them.
    if (b0 < 1 || a0 > npts) continue;
    const int a = std::max(a0, 1), b = std::min(b0, npts);
    // Ends that come out reversed, as a negative width can make them, would upset the counts
    // below.
    if (b < a) continue;
    windows.push_back({a, b, static_cast<int>(j)});
    // Adds 1 where the window starts and takes it off just after its end. Points 3 to 5 change
    // entries 2 and 5, so the running sum holds the window at indices 2, 3 and 4. The extra entry
    // of reach takes the end of a window that closes on the last point.
    ++reach[static_cast<std::size_t>(a - 1)];
    --reach[static_cast<std::size_t>(b)];
  }
  // The first and the last reflection whose window reaches each point: the windows in
  // ascending order give each point not given yet its first, in descending order its last.
  // Each point is given once per sweep; a point given already is stepped over through
  // `next` (the next point not given yet, its paths halved as they are followed), so the
  // sweeps are linear in the points and reflections however wide and overlapped the windows.
  std::vector<int> next(static_cast<std::size_t>(npts) + 2);
  // Entry npts + 1 of next is never redirected, so a search past the last point stops there. With
  // windows 3..5 of reflection 0 and 4..7 of reflection 1, the forward sweep gives 3..5 to 0, then
  // jumps from 4 to 6 and gives 6 and 7 to 1.
  auto sweep = [&](auto first, auto last, std::vector<int>& out) {
    for (std::size_t k = 0; k < next.size(); ++k) next[k] = static_cast<int>(k);
    auto open = [&next](int k) {
      while (next[static_cast<std::size_t>(k)] != k) {
        next[static_cast<std::size_t>(k)] = next[static_cast<std::size_t>(next[static_cast<std::size_t>(k)])];
        k = next[static_cast<std::size_t>(k)];
      }
      return k;
    };
    for (auto w = first; w != last; ++w)
      for (int k = open(w->a); k <= w->b; k = open(k + 1)) {
        out[static_cast<std::size_t>(k - 1)] = w->j;
        next[static_cast<std::size_t>(k)] = k + 1;
      }
  };
  sweep(windows.begin(), windows.end(), t.First);
  sweep(windows.rbegin(), windows.rend(), t.Last);
  // Excluded regions.
  for (const auto& [lo, hi] : p.Excluded) {
    if (p.Thmin >= hi) continue;
    // The limits are abscissae of the pattern, so no systematic shift is added to them.
    int c = Point_Of(p, txv, lo), e = Point_Of(p, txv, hi);
    c = std::max(c, 1);
    e = std::min(e, npts);
    if (e >= c)
      for (int k = c; k <= e; ++k) {
        t.Excluded[static_cast<std::size_t>(k - 1)] = 1;
        // Clearing both ends makes Has false, so the search for the first point with reflections
        // passes over excluded points.
        t.First[static_cast<std::size_t>(k - 1)] = -1;
        t.Last[static_cast<std::size_t>(k - 1)] = -1;
      }
    // Regions listed after one that reaches the last point are not read, so they need to come in
    // ascending order.
    if (e == npts) break;
  }
  // The first point with reflections sums from the first reflection on.
  for (int k = 0; k < npts; ++k) {
    auto& f = t.First[static_cast<std::size_t>(k)];
    if (f > 0) {
      f = 0;
      break;
    }
  }
  // Overlap: the reflections whose windows reach each point.
  int count = 0;
  for (int k = 0; k < npts; ++k) {
    // The sum also runs through excluded points, because windows continue across them; only the
    // test is skipped there. A count equal to MaxOVERL still passes.
    count += reach[static_cast<std::size_t>(k)];
    if (!t.Excluded[static_cast<std::size_t>(k)] && count > p.MaxOVERL) {
      t.Status = 1;
      t.Overlap_Point = k + 1;
      t.Overlap_Count = count;
      return t;
    }
  }
  int first_point = -1;
  for (int k = 0; k < npts && first_point < 0; ++k)
    if (t.Has(k)) first_point = k;
  if (first_point < 0) {
    t.Status = 2;
    return t;
  }
  // An asymmetry refined above the angle where it acts: no point feels it.
  const auto j0 = static_cast<std::size_t>(t.First[static_cast<std::size_t>(first_point)]);
  // The first point with reflections starts at reflection 0 by now, which is the lowest one only
  // if the reflections came sorted by position.
  if (p.Uni == 0 && p.Asy1_Refined && j0 < r.size() && r[j0].T >= p.AsyLim) {
    t.Status = 3;
    return t;
  }
  for (std::size_t k = 0; k < p.PO_Unusable.size(); ++k)
    if (p.PO_Unusable[k]) {
      t.Status = 4;
      t.Failed_Phase = static_cast<int>(k) + 1;
      return t;
    }
  return t;
}

// Status 0 writes nothing. wdt and maxoverl are passed in because the table does not keep them,
// and both appear in the advice printed for an overlap.
void Report_Contribution_Failure(const Contribution_Table& t, int n, float wdt, int maxoverl,
                                 int unit, int cycle) {
  if (t.Status == 1) {
    if (cycle > 0) {
      Write_Screen_Line(" Excessive peak overlap in cycle " + std::to_string(cycle) + "! (see *.OUT)");
      units::Write(unit, "(A,I3,A,I4)", " => Excessive peak overlap for pattern ", n, " in cycle", cycle);
    } else {
      Write_Screen_Line(" Excessive peak overlap! (see *.OUT)");
      units::Write(unit, "(A,I3)", " => Excessive peak overlap for pattern ", n);
    }
    units::Write(unit, "(2(A,I5),A)", "    at the ", t.Overlap_Point, "th step there are ",
                 t.Overlap_Count, " reflections");
    units::Write(unit, "(A)", " => Solutions: ");
    units::Write(unit, "(A,F8.3)", "    Decrease the value of *WDT* which is now ", wdt);
    units::Write(unit, "(A)", "    Perhaps the FWHM parameters give too broad peaks");
    units::Write(unit, "(A)", "    Change the starting values of FWHM parameters!");
    units::Write(unit, "(A)", "    The maximun allowed number of reflections contributing");
    units::Write(unit, "(A,I6)", "    to a single point is: ", maxoverl);
    Show_Stop_Warning_Box(" Excessive peak overlap", true);
  } else if (t.Status == 2) {
    Show_Stop_Warning_Box(" NO REFLECTIONS FOUND -> Check your input data", true);
  } else if (t.Status == 3) {
    units::Write(unit, "(A)", " => Asymmetry parameters usage invalid !!");
    Write_Screen_Line(" Asymmetry parameters usage invalid !! ... Check AsyLim or diminish Wdt!");
    Show_Stop_Warning_Box(" Asymmetry parameters usage invalid !!", true);
  } else if (t.Status == 4) {
    units::Write(unit, "(A)", " => Preferred orientation usage invalid !!");
    Write_Screen_Line(" Preferred orientation usage invalid !!");
    Show_Stop_Warning_Box(" Preferred orientation usage invalid !!", true);
  }
}

void Write_Point_Listing(const Window_Pattern& p, const Point_Background& b, const Contribution_Table& t,
                         std::span<const float> txv, std::span<const float> y, std::span<const float> var,
                         std::span<const float> bk, int unit) {
  const char* label = "          ";
  switch (p.Uni) {
    case 0: label = "  2theta  "; break;
    case 1: label = " T.O.F. us"; break;
    case 2: label = "Energy Kev"; break;
    case 3: label = "  Q-value "; break;
    case 4: label = "  S-value "; break;
    default: break;
  }
  if (p.Constant_Step)
    units::Write(unit, "(/,A,F15.6,A,F15.6,A,F11.6,A,A10)", " Pattern from ", p.Thmin, " to", p.Thmax, " in steps of ",
                 p.Step, " ", label);
  else
    units::Write(unit, "(/,A,F15.6,A,F15.6,A,1X,A10)", "Pattern from ", p.Thmin, " to ", p.Thmax, " in", label);
  units::Write(unit, "(A,A10,A,A)", "   ", label, "       Ytotal         Backg", "         Ynet      Variance  K11  K21");
  // The table and the abscissae bound the listing; a shorter y or var only gives zeros in its
  // column.
  const std::size_t npts = std::min({txv.size(), t.First.size(), t.Last.size(), t.Excluded.size()});
  for (std::size_t k = 0; k < npts; ++k) {
    const float yk = k < y.size() ? y[k] : 0.0f, vk = k < var.size() ? var[k] : 0.0f;
    // With an empty y the net column therefore shows minus the background.
    const float back = Get_Background_At_Point(b, txv, bk, static_cast<int>(k) + 1);
    const int first = t.Excluded[k] ? 0 : t.First[k] + 1, last = t.Excluded[k] ? 1 : t.Last[k] + 1;
    units::Write(unit, "(1X,F12.3,3F14.2,F12.3,2I5)", txv[k], yk, back, yk - back, vk, first, last);
  }
  units::Flush(unit);
}

}  // namespace rivano
