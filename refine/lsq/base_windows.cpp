#include "refine/lsq/base_windows.h"

#include <algorithm>
#include <climits>

#include "refine/lsq/parallel_passes.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

namespace {

// The reflection records of the pattern's kind.
std::size_t Reflection_Count(const Cycle_Pattern& p) {
  return p.Uni == 1 || p.Uni == 2 ? p.Tof_Refl.size() : p.Refl.size();
}

Cw_Reflection& Reflection(Cycle_Pattern& p, std::size_t b) {
  if (p.Uni == 1 || p.Uni == 2) return p.Tof_Refl[b];
  return p.Refl[b];
}

}  // namespace

void Judge_Base_Windows(Cycle_Pattern& p, bool record, bool observed, const Window_Hooks& hooks) {
  p.Has_Base_Windows = false;
  p.S_Base_Windows = p.S;
  const std::size_t nref = Reflection_Count(p), npts = p.x.size();
  if (p.Table.First.size() != npts || p.yc.size() != npts) return;
  bool base = false;
  for (std::size_t b = 0; b < nref; ++b) {
    Cw_Reflection& r = Reflection(p, b);
    base = base || r.Base_Window.Known;
    if (record) r.Window = Point_Span{0, -1, true};
  }
  const bool judge = base && observed && p.y.size() == npts && p.var.size() == npts;
  if (!record && !judge) return;
  // The range of the reflections whose base windows hold each point.
  std::vector<int> from, to;
  if (judge) {
    from.assign(npts, INT_MAX);
    to.assign(npts, -1);
    for (std::size_t b = 0; b < nref; ++b) {
      const Point_Span& s = Reflection(p, b).Base_Window;
      if (!s.Known) continue;
      const int lo = std::max(s.Lo, 0), hi = std::min(s.Hi, static_cast<int>(npts) - 1);
      for (int i = lo; i <= hi; ++i) {
        from[static_cast<std::size_t>(i)] = std::min(from[static_cast<std::size_t>(i)], static_cast<int>(b));
        to[static_cast<std::size_t>(i)] = std::max(to[static_cast<std::size_t>(i)], static_cast<int>(b));
      }
    }
  }
  // The points outside the excluded regions before each point: a reflection reached points
  // that follow one another but for excluded ones, or its window is not a span (a range of
  // reflections kept from an earlier ordering can leave holes in it) and it has none.
  std::vector<int> kept;
  if (record) {
    kept.assign(npts + 1, 0);
    for (std::size_t i = 0; i < npts; ++i) kept[i + 1] = kept[i] + (p.Table.Excluded[i] ? 0 : 1);
  }
  Shape_Copies shapes(1);
  Shape_Scope scope(shapes.Of(0));
  Peak_Shape_State& ps = Peak_Shapes();
  double sum = 0.0;
  for (std::size_t i = 0; i < npts; ++i) {
    if (p.Table.Excluded[i]) continue;
    const bool has = p.Table.Has(static_cast<int>(i));
    const int first = has ? p.Table.First[i] : INT_MAX, last = has ? p.Table.Last[i] : -1;
    const int lo = judge ? std::min(first, from[i]) : first, hi = judge ? std::max(last, to[i]) : last;
    // The count of the point with the base's reflections less this pass's own.
    float moved = 0.0f;
    for (int b = std::max(lo, 0); b <= hi && static_cast<std::size_t>(b) < nref; ++b) {
      Cw_Reflection& r = Reflection(p, static_cast<std::size_t>(b));
      const bool own = b >= first && b <= last && hooks.Reaches(i, b);
      if (own && record) {
        Point_Span& w = r.Window;
        if (w.Lo <= w.Hi && kept[i] > kept[static_cast<std::size_t>(w.Hi) + 1]) w.Known = false;
        w.Add(static_cast<int>(i));
      }
      if (!judge) continue;
      const bool in_base = r.Base_Window.Known ? r.Base_Window.Holds(static_cast<int>(i)) : own;
      if (own == in_base) continue;
      const float c = hooks.Alone(i, b);
      if (ps.Error) {
        // A shape that cannot be evaluated there (the pass stops on it elsewhere): the point
        // keeps its own count.
        ps.Error = false;
        ps.Error_Message.clear();
        ps.Error_Listing.clear();
        continue;
      }
      moved += in_base ? c : -c;
    }
    if (!judge) continue;
    // The point's weighted squared residual, formed as the point loop forms it.
    const float yc = moved != 0.0f ? p.yc[i] + moved : p.yc[i];
    const float bk = Get_Background_At_Point(p.Background, p.x, p.bk, static_cast<int>(i) + 1);
    float w = 0.0f, var = p.var[i];
    if (!Point_Weight(p, i, yc, bk, w, var)) continue;
    const double wd = w, r = p.y[i] - yc - bk;
    sum += wd * r * r;
  }
  if (!judge) return;
  p.Has_Base_Windows = true;
  p.S_Base_Windows = sum;
}

void Keep_Base_Windows(std::vector<Cycle_Pattern>& patterns) {
  for (Cycle_Pattern& p : patterns) {
    for (Cw_Reflection& r : p.Refl) r.Base_Window = r.Window;
    for (Tof_Reflection& r : p.Tof_Refl) r.Base_Window = r.Window;
  }
}

}  // namespace rivano
