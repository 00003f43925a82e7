#include "refine/rules/bounds.h"

#include <algorithm>
#include <cmath>

#include "platform/fortio/fortio.h"

namespace rivano {

namespace {

// The reflections whose clamped width a solution may hold at its edge per pass, the most
// crossed first; the terms of a width (U, V, W, GauSiz) are few, so a few edges fix them.
constexpr int Edges_Per_Pass = 4;
constexpr int Passes_Within_Bounds = 8;

// Adds to the equations ne the edges of the widths held, each as a row of its terms (those of
// parameters not held) weighted a thousand times the largest diagonal element of `scale` that
// it touches: the solution then takes each square to its edge, and moves the other values as
// the equations ask with it there.
void Add_Width_Edges(Normal_Equations& ne, const Normal_Equations& scale, const std::vector<char>& hold,
                     const std::vector<Width_Edge>& edges) {
  for (const Width_Edge& e : edges) {
    double diag = 0.0, norm2 = 0.0;
    for (const auto& [k, f] : e.Terms) {
      if (hold[static_cast<std::size_t>(k - 1)]) continue;
      diag = std::max(diag, static_cast<double>(std::abs(scale.A(k, k))));
      norm2 += static_cast<double>(f) * f;
    }
    if (!(norm2 > 0.0) || !(diag > 0.0)) continue;
    const double w = 1.0e3 * diag / norm2;
    for (const auto& [k, f] : e.Terms) {
      if (hold[static_cast<std::size_t>(k - 1)]) continue;
      ne.VX[static_cast<std::size_t>(k - 1)] += static_cast<float>(w * f * e.Target);
      for (const auto& [j, g] : e.Terms)
        if (!hold[static_cast<std::size_t>(j - 1)]) ne.A(k, j) += static_cast<float>(w * f * g);
    }
  }
}

}  // namespace

bool Hold_Parameters(Normal_Equations& ne, const std::vector<char>& hold) {
  bool any = false;
  for (int k = 1; k <= ne.npar && static_cast<std::size_t>(k) <= hold.size(); ++k) {
    if (!hold[static_cast<std::size_t>(k - 1)]) continue;
    any = true;
    for (int j = 1; j <= ne.npar; ++j)
      if (j != k) ne.A(k, j) = ne.A(j, k) = 0.0f;
    ne.VX[static_cast<std::size_t>(k - 1)] = 0.0f;
  }
  return any;
}

std::vector<Value_At_Bound> Hold_Empty_At_Bounds(Normal_Equations& ne, const std::vector<Value_At_Bound>& bounds,
                                                 std::vector<char>& hold) {
  std::vector<Value_At_Bound> held;
  hold.resize(static_cast<std::size_t>(std::max(ne.npar, 0)), 0);
  for (const Value_At_Bound& b : bounds) {
    const int k = b.Parameter;
    if (k < 1 || k > ne.npar || hold[static_cast<std::size_t>(k - 1)] || !(ne.A(k, k) < 1.0e-30f)) continue;
    hold[static_cast<std::size_t>(k - 1)] = 1;
    for (int j = 1; j <= ne.npar; ++j) ne.A(k, j) = ne.A(j, k) = 0.0f;
    ne.A(k, k) = 1.0f;
    ne.VX[static_cast<std::size_t>(k - 1)] = 0.0f;
    held.push_back(b);
  }
  return held;
}

bool Solve_Within_Bounds(Normal_Equations& ne, const Normal_Equations& unsolved, std::vector<char> hold,
                         const std::vector<Value_At_Bound>& bounds,
                         const std::function<std::vector<Width_Edge>(const Normal_Equations&)>& edges_crossed,
                         std::vector<Value_At_Bound>& held, int& edges_held, float& cond) {
  held.clear();
  edges_held = 0;
  hold.resize(static_cast<std::size_t>(std::max(unsolved.npar, 0)), 0);
  std::vector<Width_Edge> edges;
  // Each pass holds more (the parameters whose step crosses, up to Edges_Per_Pass edges); a
  // few passes hold the edges crossed farthest, and the step control judges what they leave
  // (each pass solves the equations again, which costs as the cycle's own solution).
  for (int pass = 0; pass < Passes_Within_Bounds; ++pass) {
    bool more = false;
    for (const Value_At_Bound& b : bounds) {
      const int k = b.Parameter;
      if (k < 1 || k > ne.npar || hold[static_cast<std::size_t>(k - 1)]) continue;
      const float step = ne.VX[static_cast<std::size_t>(k - 1)];
      if (b.Crossing == 0 ? step == 0.0f : !(static_cast<float>(b.Crossing) * step > 0.0f)) continue;
      hold[static_cast<std::size_t>(k - 1)] = 1;
      held.push_back(b);
      more = true;
    }
    if (edges_crossed) {
      std::vector<Width_Edge> crossed = edges_crossed(ne);
      std::stable_sort(crossed.begin(), crossed.end(), [](const Width_Edge& a, const Width_Edge& b) { return a.Excess > b.Excess; });
      int added = 0;
      for (Width_Edge& e : crossed) {
        if (added >= Edges_Per_Pass) break;
        bool known = false;
        for (const Width_Edge& k : edges) known = known || k.Key == e.Key;
        if (known) continue;
        edges.push_back(std::move(e));
        ++added;
      }
      more = more || added > 0;
    }
    if (!more) break;
    ne = unsolved;
    Hold_Parameters(ne, hold);
    Add_Width_Edges(ne, unsolved, hold, edges);
    if (!Solve_Normal_Equations(ne, cond)) return false;
  }
  edges_held = static_cast<int>(edges.size());
  return true;
}

void Say_Held_At_Bounds(const Cycle_Model& m, int c, const std::vector<Value_At_Bound>& now,
                        const std::vector<Value_At_Bound>& before) {
  auto same = [](const std::vector<Value_At_Bound>& a, const std::vector<Value_At_Bound>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].Parameter != b[i].Parameter) return false;
    return true;
  };
  if (same(now, before)) return;
  for (const Value_At_Bound& b : now)
    Say(m, fortio::Format("(A,I4,A,A,A,G12.5,A)", " => Cycle", c, ": ", Parameter_Name(m, b.Parameter), " is held at its bound",
                          b.Bound, " (its step would take it across): the others are fitted with it there"));
}

}  // namespace rivano
