/*
 * Measures how far the weighted sum of squares would move if peaks were also calculated at window
 * points their contribution table omits. Windows_Beyond_The_Table starts from the pass's own
 * objective and adds each refined powder pattern's change, times W_PAT; Stale then compares the
 * two sums. It reads the calculated profile and table that a pass left in the patterns, so a
 * profile pass must come first.
 */
#include "refine/rules/stale_windows.h"

#include <cmath>
#include <cstddef>
#include <optional>

#include "refine/lsq/base_windows.h"
#include "refine/lsq/parallel_passes.h"
#include "refine/profile/contributing_reflections.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

namespace {

// The change of the pattern's weighted sum of squares when every reflection is calculated at
// the points of its window that the table leaves it out of; points counts them.
double Change_Beyond_The_Table(const Cycle_Pattern& p, int& points) {
  const std::size_t npts = p.x.size();
  const Contribution_Table& t = p.Table;
  // A time-of-flight peak is calculated throughout its range of reflections: its window is
  // the table's.
  if (p.Uni == 1 || p.Integrated || t.First.size() != npts || t.Last.size() != npts || t.Excluded.size() != npts ||
      p.yc.size() != npts || p.y.size() != npts || p.var.size() != npts)
    return 0.0;
  const std::size_t nref = p.Uni == 2 ? p.Tof_Refl.size() : p.Refl.size();
  const Window_Hooks hooks = Pattern_Window_Hooks(p);
  std::vector<float> missed(npts, 0.0f);
  // Filled only at the first omitted point; scope is declared after shapes so that it is destroyed
  // before the copies it refers to.
  std::optional<Shape_Copies> shapes;
  std::optional<Shape_Scope> scope;
  for (std::size_t jb = 0; jb < nref; ++jb) {
    const int b = static_cast<int>(jb);
    const Point_Span& w = p.Uni == 2 ? p.Tof_Refl[jb].Window : p.Refl[jb].Window;
    for (int i = std::max(w.Lo, 0); i <= w.Hi && static_cast<std::size_t>(i) < npts; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      // With a window of points 10 to 20 and a table naming b at 10 to 17, only 18 to 20 are
      // calculated.
      if (t.Excluded[ui] || (t.Has(i) && t.First[ui] <= b && b <= t.Last[ui])) continue;
      if (!shapes) {
        shapes.emplace(1);
        scope.emplace(shapes->Of(0));
      }
      const float c = hooks.Alone(ui, b);
      Peak_Shape_State& ps = Peak_Shapes();
      // A failed shape adds nothing at this point, and the error is cleared so that it is not read
      // again at the next.
      if (ps.Error) {
        ps.Error = false;
        ps.Error_Message.clear();
        ps.Error_Listing.clear();
        continue;
      }
      if (c != 0.0f) missed[ui] += c;
    }
  }
  // The weight is asked for anew with each yc; a point without one counts 0.
  auto term = [&p](std::size_t i, float yc, float bk) {
    float w = 0.0f, var = p.var[i];
    if (!Point_Weight(p, i, yc, bk, w, var)) return 0.0;
    const double r = static_cast<double>(p.y[i]) - yc - bk;
    return static_cast<double>(w) * r * r;
  };
  double change = 0.0;
  for (std::size_t i = 0; i < npts; ++i) {
    if (missed[i] == 0.0f) continue;
    ++points;
    const float bk = Get_Background_At_Point(p.Background, p.x, p.bk, static_cast<int>(i) + 1);
    // With y 110, bk 5, yc 100, missed 3 and weight 0.1 in both terms, this adds 0.4 - 2.5 = -2.1.
    change += term(i, p.yc[i] + missed[i], bk) - term(i, p.yc[i], bk);
  }
  return change;
}

}  // namespace

bool Table_Left_Behind::Stale(float tolerance) const {
  if (Points == 0) return false;
  // A fall counts as much as a rise: with Own 1000, tolerance 0.01 and roundings of 0.5 each, the
  // difference must exceed 11.
  return std::abs(Found_Again.Value - Own.Value) >
         static_cast<double>(tolerance) * Own.Value + Own.Rounding + Found_Again.Rounding;
}

Table_Left_Behind Windows_Beyond_The_Table(const std::vector<Cycle_Pattern>& patterns) {
  Table_Left_Behind r;
  r.Own = Patterns_Objective(patterns);
  r.Found_Again = r.Own;
  // The changes are added to Value alone, so this sum is not to be judged on the base windows.
  r.Found_Again.On_Base = false;
  for (const Cycle_Pattern& p : patterns) {
    if (!p.Refined || p.Integrated) continue;
    r.Found_Again.Value += p.W_PAT * Change_Beyond_The_Table(p, r.Points);
  }
  return r;
}

}  // namespace rivano
