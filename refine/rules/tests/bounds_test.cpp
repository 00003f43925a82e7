// The one rule of a value at its bound, on equations of our own: a parameter standing at a bound
// whose step would carry it across is held there, out of the equations; a width square that the
// corrections would carry across its edge is held at the edge.
#include "refine/rules/bounds.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace rivano {
namespace {

// The equations of a quadratic with minimum at x0 and matrix A, unsolved.
template <std::size_t N>
Normal_Equations Quadratic(const std::array<std::array<double, N>, N>& A, const std::array<double, N>& x0) {
  Normal_Equations ne;
  ne.Clear(static_cast<int>(N));
  for (std::size_t i = 0; i < N; ++i) {
    double b = 0.0;
    for (std::size_t j = 0; j < N; ++j) {
      ne.A(static_cast<int>(i) + 1, static_cast<int>(j) + 1) = static_cast<float>(A[i][j]);
      b += A[i][j] * x0[j];
    }
    ne.VX[i] = static_cast<float>(b);
  }
  return ne;
}

// A parameter standing at a bound whose step would carry it across is held, and the others take
// the solution of the equations with it fixed (a correlated partner moves less); one whose step
// leaves the bound inward stays free.
TEST(Bounds, AParameterAtItsBoundIsHeldWhereItsStepCrosses) {
  const std::array<std::array<double, 3>, 3> A = {{{4.0, 1.0, 0.0}, {1.0, 3.0, 0.5}, {0.0, 0.5, 2.0}}};
  const Normal_Equations unsolved = Quadratic<3>(A, {-1.0, 2.0, 0.5});
  float cond = 0.0f;
  for (const auto& [crossing, held_expected] : {std::pair{-1, true}, std::pair{1, false}}) {
    SCOPED_TRACE(crossing);
    Normal_Equations ne = unsolved;
    ASSERT_TRUE(Solve_Normal_Equations(ne, cond));
    EXPECT_NEAR(ne.VX[0], -1.0f, 1e-5f);
    std::vector<Value_At_Bound> held;
    int edges = 0;
    ASSERT_TRUE(Solve_Within_Bounds(ne, unsolved, {}, {{1, crossing, 0.0001f}}, nullptr, held, edges, cond));
    ASSERT_EQ(held.size(), held_expected ? 1u : 0u);
    EXPECT_EQ(edges, 0);
    if (!held_expected) {
      EXPECT_NEAR(ne.VX[0], -1.0f, 1e-5f);
      continue;
    }
    // Parameter 1 fixed: the reduced equations of x2, x3 with x1 = 0.
    EXPECT_EQ(ne.VX[0], 0.0f);
    const double b2 = 1.0 * -1.0 + 3.0 * 2.0 + 0.5 * 0.5, b3 = 0.5 * 2.0 + 2.0 * 0.5;
    const double det = 3.0 * 2.0 - 0.25;
    EXPECT_NEAR(ne.VX[1], (2.0 * b2 - 0.5 * b3) / det, 1e-4);
    EXPECT_NEAR(ne.VX[2], (3.0 * b3 - 0.5 * b2) / det, 1e-4);
  }
}

// A width whose edge the step crosses is held at its edge: the solution meets the edge's row,
// and moves the rest as the equations ask with it there.
TEST(Bounds, AWidthWhoseEdgeTheStepCrossesIsHeldAtItsEdge) {
  const std::array<std::array<double, 3>, 3> A = {{{4.0, 1.0, 0.0}, {1.0, 3.0, 0.5}, {0.0, 0.5, 2.0}}};
  const Normal_Equations unsolved = Quadratic<3>(A, {-1.0, 2.0, 0.5});
  float cond = 0.0f;
  // The change 1 x2 + 1 x3 of a square must come to -0.25 (its edge), where the free solution
  // moves it by 2.5.
  Normal_Equations ne = unsolved;
  ASSERT_TRUE(Solve_Normal_Equations(ne, cond));
  int calls = 0;
  const auto edge = [&calls](const Normal_Equations& s) {
    ++calls;
    std::vector<Width_Edge> out;
    if (s.VX[1] + s.VX[2] > -0.25f + 1e-3f) out.push_back({{{2, 1.0f}, {3, 1.0f}}, -0.25f, s.VX[1] + s.VX[2] + 0.25f, 7});
    return out;
  };
  std::vector<Value_At_Bound> held;
  int edges = 0;
  ASSERT_TRUE(Solve_Within_Bounds(ne, unsolved, {}, {}, edge, held, edges, cond));
  EXPECT_EQ(edges, 1);
  // To a part in a thousand of the move the edge took off (the weight of its row is a
  // thousand times the diagonal it touches).
  EXPECT_NEAR(ne.VX[1] + ne.VX[2], -0.25f, 5e-3f);
  EXPECT_GE(calls, 2);
  // Along the edge the sum is least: its derivative along (1, -1) in (x2, x3) vanishes.
  std::vector<double> x(ne.VX.begin(), ne.VX.end());
  std::array<double, 3> g{};
  for (int i = 0; i < 3; ++i) {
    double ax = 0.0;
    for (int j = 0; j < 3; ++j) ax += A[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * x[static_cast<std::size_t>(j)];
    g[static_cast<std::size_t>(i)] = ax - unsolved.VX[static_cast<std::size_t>(i)];
  }
  EXPECT_NEAR(g[0], 0.0, 2e-3);
  EXPECT_NEAR(g[1] - g[2], 0.0, 2e-2);
}

}  // namespace
}  // namespace rivano
