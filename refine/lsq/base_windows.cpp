#include "refine/lsq/base_windows.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "refine/lsq/parallel_passes.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

namespace {

// The reflection records of the pattern's kind.
std::size_t Reflection_Count(const Cycle_Pattern& p) {
  return p.Uni == 1 || p.Uni == 2 ? p.Tof_Refl.size() : p.Refl.size();
}

const Cw_Reflection& Reflection(const Cycle_Pattern& p, std::size_t b) {
  if (p.Uni == 1 || p.Uni == 2) return p.Tof_Refl[b];
  return p.Refl[b];
}

Cw_Reflection& Reflection(Cycle_Pattern& p, std::size_t b) {
  return const_cast<Cw_Reflection&>(Reflection(static_cast<const Cycle_Pattern&>(p), b));
}

// The points of every reflection's window: for a kind whose windows have an extent, the
// exact ends by the profile's own test from the rough extent; for the others every point of
// a computed peak.
void Find_Windows(Cycle_Pattern& p, const Window_Hooks& h) {
  const std::size_t nref = Reflection_Count(p);
  const long npts = static_cast<long>(p.x.size());
  for (std::size_t jb = 0; jb < nref; ++jb) {
    const int b = static_cast<int>(jb);
    Point_Span& s = Reflection(p, jb).Window;
    s = Point_Span{};
    if (npts == 0) continue;
    if (!h.Extent) {
      if (h.Reaches(0, b)) s.Hi = static_cast<int>(npts - 1);
      continue;
    }
    const auto [xl, xr] = h.Extent(b);
    if (!(xl <= xr)) continue;
    auto reach = [&](long i) { return i >= 0 && i < npts && h.Reaches(static_cast<std::size_t>(i), b); };
    long a = std::lower_bound(p.x.begin(), p.x.end(), xl, [](float v, double e) { return v < e; }) - p.x.begin();
    long c = std::upper_bound(p.x.begin(), p.x.end(), xr, [](double e, float v) { return e < v; }) - p.x.begin() - 1;
    if (a > c) {
      // No point within the rough extent: the one either side may still lie in the window.
      if (reach(c))
        a = c;
      else if (reach(a))
        c = a;
      else
        continue;
    }
    while (a <= c && !reach(a)) ++a;
    while (c >= a && !reach(c)) --c;
    if (a > c) continue;
    while (reach(a - 1)) --a;
    while (reach(c + 1)) ++c;
    s.Lo = static_cast<int>(a);
    s.Hi = static_cast<int>(c);
  }
}

}  // namespace

std::vector<float> Base_Window_Changes(const Cycle_Pattern& p, const Window_Hooks& hooks) {
  const std::size_t nref = Reflection_Count(p), npts = p.x.size();
  const Contribution_Table& t = p.Table;
  if (p.Base_First.size() != npts || p.Base_Last.size() != npts || t.First.size() != npts) return {};
  // The reflections of the base in the order of its pass, at their places now.
  std::vector<int> now_of;
  bool same_order = true;
  for (std::size_t b = 0; b < nref; ++b) {
    const int k = Reflection(p, b).Base_Index;
    if (k < 0) return {};   // reflections made anew since the base: none has a base window
    if (static_cast<std::size_t>(k) >= now_of.size()) now_of.resize(static_cast<std::size_t>(k) + 1, -1);
    now_of[static_cast<std::size_t>(k)] = static_cast<int>(b);
    same_order = same_order && k == static_cast<int>(b);
  }
  if (nref == 0) return {};
  // Whether the pass calculated reflection b at point i, and the base.
  auto own = [&](std::size_t i, int b) {
    return !t.Excluded[i] && t.Has(static_cast<int>(i)) && t.First[i] <= b && b <= t.Last[i] &&
           Reflection(p, static_cast<std::size_t>(b)).Window.Holds(static_cast<int>(i));
  };
  auto base = [&](std::size_t i, int b) {
    const Cw_Reflection& r = Reflection(p, static_cast<std::size_t>(b));
    const int k = r.Base_Index, f = p.Base_First[i], l = p.Base_Last[i];
    return !t.Excluded[i] && f >= 0 && l >= 0 && f <= k && k <= l && r.Base_Window.Holds(static_cast<int>(i));
  };
  std::vector<float> moved(npts, 0.0f);
  // The shape state the reflections beyond their windows are evaluated with, made at the
  // first of them.
  std::optional<Shape_Copies> shapes;
  std::optional<Shape_Scope> scope;
  auto judge = [&](std::size_t i, int b) {
    const bool in_own = own(i, b), in_base = base(i, b);
    if (in_own == in_base) return;
    if (!shapes) {
      shapes.emplace(1);
      scope.emplace(shapes->Of(0));
    }
    const float c = hooks.Alone(i, b);
    Peak_Shape_State& ps = Peak_Shapes();
    if (ps.Error) {
      // A shape that cannot be evaluated there (the pass stops on it elsewhere): the point
      // keeps its own count.
      ps.Error = false;
      ps.Error_Message.clear();
      ps.Error_Listing.clear();
      return;
    }
    moved[i] += in_base ? c : -c;
  };
  // The points whose range of reflections changed since the base: every reflection of either
  // range is judged there.
  std::vector<char> ranged(npts, 0);
  for (std::size_t i = 0; i < npts; ++i) {
    if (t.Excluded[i]) continue;
    const bool has = t.Has(static_cast<int>(i)), had = p.Base_First[i] >= 0 && p.Base_Last[i] >= 0;
    if (same_order && has == had && (!has || (t.First[i] == p.Base_First[i] && t.Last[i] == p.Base_Last[i]))) continue;
    ranged[i] = 1;
    if (has)
      for (int b = std::max(t.First[i], 0); b <= t.Last[i] && static_cast<std::size_t>(b) < nref; ++b) judge(i, b);
    if (had)
      for (int k = std::max(p.Base_First[i], 0); k <= p.Base_Last[i] && static_cast<std::size_t>(k) < now_of.size(); ++k) {
        const int b = now_of[static_cast<std::size_t>(k)];
        // A reflection of both ranges has been judged already.
        if (b >= 0 && !(has && t.First[i] <= b && b <= t.Last[i])) judge(i, b);
      }
  }
  // Elsewhere the windows' ends: the points where a reflection's window and its base window
  // differ.
  for (std::size_t jb = 0; jb < nref; ++jb) {
    const Cw_Reflection& r = Reflection(p, jb);
    const Point_Span &w = r.Window, &bw = r.Base_Window;
    if (w.Lo == bw.Lo && w.Hi == bw.Hi) continue;
    const int b = static_cast<int>(jb);
    for (const Point_Span* s : {&w, &bw}) {
      const Point_Span& other = s == &w ? bw : w;
      for (int i = std::max(s->Lo, 0); i <= s->Hi && static_cast<std::size_t>(i) < npts; ++i) {
        if (other.Holds(i)) {
          i = other.Hi;
          continue;
        }
        if (!ranged[static_cast<std::size_t>(i)]) judge(static_cast<std::size_t>(i), b);
      }
    }
  }
  return moved;
}

void Judge_Base_Windows(Cycle_Pattern& p, bool observed, const Window_Hooks& hooks) {
  p.Has_Base_Windows = false;
  p.S_Base_Windows = p.S;
  const std::size_t npts = p.x.size();
  if (p.Table.First.size() != npts || p.Table.Excluded.size() != npts || p.yc.size() != npts) return;
  Find_Windows(p, hooks);
  if (!observed || p.y.size() != npts || p.var.size() != npts) return;
  const std::vector<float> moved = Base_Window_Changes(p, hooks);
  if (moved.empty()) return;
  p.Has_Base_Windows = true;
  // S with the weighted squared residual of every point whose count moved formed again, as
  // the point loop forms it, at its count on the base windows.
  auto term = [&p](std::size_t i, float yc, float bk) {
    float w = 0.0f, var = p.var[i];
    if (!Point_Weight(p, i, yc, bk, w, var)) return 0.0;
    const float r = p.y[i] - yc - bk;
    const double wd = w, rd = r;
    return wd * rd * rd;
  };
  double change = 0.0;
  for (std::size_t i = 0; i < npts; ++i) {
    if (moved[i] == 0.0f || p.Table.Excluded[i]) continue;
    const float bk = Get_Background_At_Point(p.Background, p.x, p.bk, static_cast<int>(i) + 1);
    change += term(i, p.yc[i] + moved[i], bk) - term(i, p.yc[i], bk);
  }
  p.S_Base_Windows = p.S + change;
}

void Keep_Base_Windows(std::vector<Cycle_Pattern>& patterns) {
  for (Cycle_Pattern& p : patterns) {
    p.Base_First = p.Table.First;
    p.Base_Last = p.Table.Last;
    p.Base_Table = p.Table;
    p.Base_Table_Windows = p.Table_Windows;
    auto keep = [](auto& refl) {
      for (std::size_t j = 0; j < refl.size(); ++j) {
        refl[j].Base_Window = refl[j].Window;
        refl[j].Base_Index = static_cast<int>(j);
      }
    };
    keep(p.Refl);
    keep(p.Tof_Refl);
  }
}

void Restore_Base_Tables(std::vector<Cycle_Pattern>& patterns) {
  for (Cycle_Pattern& p : patterns) {
    if (p.Base_Table.First.size() != p.x.size() || p.Base_Table_Windows.size() != Reflection_Count(p)) continue;
    bool in_order = true;
    for (std::size_t b = 0; b < Reflection_Count(p) && in_order; ++b) in_order = Reflection(p, b).Base_Index == static_cast<int>(b);
    if (!in_order) continue;
    p.Table = p.Base_Table;
    p.Table_Windows = p.Base_Table_Windows;
  }
}

}  // namespace rivano
