// The bounds of the Gaussian widths' squares on the step of a cycle, on records of our own: a
// free square may fall to a quarter of itself less the square of a minor Gaussian width (and so
// cross into its clamp only where its Gaussian is a minor part of the reflection's width), and
// no clamped square may come out above four times the largest free square of its pattern.
#include "refine/lsq/width_edges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "refine/lsq/normal_equations.h"
#include "refine/lsq/pattern_cycle.h"

namespace rivano {
namespace {

// A pattern of one phase whose U, V, W are parameters 1, 2, 3 (V with the multiplier 2), and a
// reflection for each (square, whole width, tan theta).
struct Peak_Case {
  float square, whole, tan_theta;
};
Cycle_Pattern Pattern(const std::vector<Peak_Case>& peaks) {
  Cycle_Pattern p;
  p.Number = 1;
  p.Refined = true;
  p.Uni = 0;
  Cw_Phase ph;
  ph[Cw_Slot::U] = {0.0f, 1, 1.0f};
  ph[Cw_Slot::V] = {0.0f, 2, 2.0f};
  ph[Cw_Slot::W] = {0.0f, 3, 1.0f};
  p.Phases.push_back(ph);
  for (const Peak_Case& c : peaks) {
    Cw_Peak pk;
    pk.Computed = true;
    pk.HG2 = c.square;
    pk.HG = c.square > 0.0f ? std::sqrt(c.square) : 1.0e-10f;
    pk.H = c.whole;
    pk.Tan_Th = c.tan_theta;
    pk.Cos_Th = 1.0f / std::sqrt(1.0f + c.tan_theta * c.tan_theta);
    p.Peaks.push_back(pk);
    p.Refl.push_back(Cw_Reflection{});
  }
  return p;
}

// A step of W alone (parameter 3): every square changes by R_pr times it.
Normal_Equations Step_Of_W(float dw) {
  Normal_Equations ne;
  ne.Clear(3);
  ne.VX[2] = dw;
  return ne;
}

float Change(const Width_Edge& e, const Normal_Equations& ne) {
  float c = 0.0f;
  for (const auto& [k, f] : e.Terms) c += f * ne.VX[static_cast<std::size_t>(k - 1)];
  return c;
}

// Each row: the square before the step (the widest free square of the pattern is 0.01), the
// reflection's whole width, the step of W, and the bound the step meets (none, a lower one at
// `target`, an upper one at `target`).
TEST(Width_Edges, EachSquareMeetsItsBoundsWhereTheStepWouldCrossThem) {
  const float widest = 0.01f;
  struct Row {
    const char* name;
    float square, whole, dw;
    int sense;      // 0: no bound met, -1: lower, +1: upper
    float target;   // the change of the square the bound allows
  };
  const float minor = Minor_Gaussian * 0.2f;
  const std::vector<Row> rows = {
      {"a free square whose step stays above 0", 0.0009f, 0.2f, -0.0005f, 0, 0.0f},
      // HG 0.03 of a width of 0.2: a minor Gaussian, which may cross into its clamp as far as
      // a quarter of its square less the square of the minor part of the width.
      {"a minor Gaussian crossing a little", 0.0009f, 0.2f, -0.0009f - 0.5f * minor * minor, 0, 0.0f},
      {"a minor Gaussian crossing far", 0.0009f, 0.2f, -0.005f, -1, 0.25f * 0.0009f - minor * minor - 0.0009f},
      // HG 0.09 of a width of 0.09: the Gaussian is the whole width, and it may not cross.
      {"a Gaussian that is the whole width", 0.0081f, 0.09f, -0.02f, -1,
       0.25f * 0.0081f - Minor_Gaussian * Minor_Gaussian * 0.0081f - 0.0081f},
      // The widest free square of the pattern keeps its Gaussian: no minor part may go.
      {"the widest square", 0.04f, 0.2f, -0.05f, -1, 0.25f * 0.04f - 0.04f},
      {"a clamped square that stays clamped", -0.002f, 0.1f, 0.001f, 0, 0.0f},
      {"a clamped square freed within the cap", -0.002f, 0.1f, 0.03f, 0, 0.0f},
      {"a clamped square freed beyond the cap", -0.002f, 0.1f, 0.1f, 1, 4.0f * widest + 0.002f},
      // A free square has no cap: a peak far from its place widens as the equations ask.
      {"a free square carried beyond the cap of the clamped ones", 0.009f, 0.2f, 0.05f, 0, 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<Cycle_Pattern> patterns = {Pattern({{widest, 0.2f, 0.5f}, {r.square, r.whole, 0.3f}})};
    const Normal_Equations ne = Step_Of_W(r.dw);
    const std::vector<Width_Edge> edges = Width_Edges_Crossed(patterns, ne, 1.0f, 3);
    std::vector<Width_Edge> mine;
    for (const Width_Edge& e : edges)
      if (e.Key == 10000001L) mine.push_back(e);
    if (r.sense == 0) {
      EXPECT_TRUE(mine.empty());
      continue;
    }
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].Upper, r.sense > 0);
    EXPECT_NEAR(mine[0].Target, r.target, 1.0e-7f);
    EXPECT_NEAR(Change(mine[0], ne), r.dw, 1.0e-7f);
  }
}

// The terms of a square are its derivatives by the corrections: R_pr times the multiplier times
// tan^2, tan and 1 for U, V and W.
TEST(Width_Edges, TheTermsAreTheDerivativesOfTheSquareByTheCorrections) {
  const std::vector<Cycle_Pattern> patterns = {Pattern({{0.01f, 0.2f, 0.5f}})};
  Normal_Equations ne;
  ne.Clear(3);
  ne.VX = {-0.2f, 0.0f, 0.0f};
  const std::vector<Width_Edge> edges = Width_Edges_Crossed(patterns, ne, 0.5f, 3);
  ASSERT_EQ(edges.size(), 1u);
  ASSERT_EQ(edges[0].Terms.size(), 3u);
  for (const auto& [k, f] : edges[0].Terms) {
    const float expected = k == 1 ? 0.5f * 0.25f : k == 2 ? 0.5f * 2.0f * 0.5f : 0.5f;
    EXPECT_NEAR(f, expected, 1.0e-7f) << k;
  }
}

}  // namespace
}  // namespace rivano
