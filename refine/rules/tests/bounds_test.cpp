// The one rule of a value at its bound, on equations of our own: a parameter standing at a bound
// whose step would carry it across is held there, out of the equations; the step is kept within
// the bounds of the widths' squares it would cross, each binding only where the step needs it.
#include "refine/rules/bounds.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <utility>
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

// The least of 1/2 x'Ax - b'x under the inequalities rows[k].x >= beta[k], found independently
// of the rule: every set of at most n inequalities taken as equalities, solved with their
// multipliers (the KKT equations), kept where the solution meets every inequality and no
// multiplier is negative, the least of those taken.
std::vector<double> Least_Within(const std::vector<std::vector<double>>& A, const std::vector<double>& b,
                                 const std::vector<std::vector<double>>& rows, const std::vector<double>& beta) {
  const std::size_t n = b.size(), m = rows.size();
  std::vector<double> best;
  double lowest = 1e300;
  for (unsigned mask = 0; mask < (1u << m); ++mask) {
    std::vector<std::size_t> set;
    for (std::size_t k = 0; k < m; ++k)
      if (mask & (1u << k)) set.push_back(k);
    if (set.size() > n) continue;
    const std::size_t d = n + set.size();
    std::vector<std::vector<double>> kkt(d, std::vector<double>(d + 1, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) kkt[i][j] = A[i][j];
      for (std::size_t s = 0; s < set.size(); ++s) kkt[i][n + s] = -rows[set[s]][i];
      kkt[i][d] = b[i];
    }
    for (std::size_t s = 0; s < set.size(); ++s) {
      for (std::size_t j = 0; j < n; ++j) kkt[n + s][j] = rows[set[s]][j];
      kkt[n + s][d] = beta[set[s]];
    }
    bool singular = false;
    for (std::size_t c = 0; c < d && !singular; ++c) {
      std::size_t piv = c;
      for (std::size_t r = c + 1; r < d; ++r)
        if (std::abs(kkt[r][c]) > std::abs(kkt[piv][c])) piv = r;
      if (std::abs(kkt[piv][c]) < 1e-12) {
        singular = true;
        break;
      }
      std::swap(kkt[c], kkt[piv]);
      for (std::size_t r = 0; r < d; ++r) {
        if (r == c) continue;
        const double f = kkt[r][c] / kkt[c][c];
        for (std::size_t j = c; j <= d; ++j) kkt[r][j] -= f * kkt[c][j];
      }
    }
    if (singular) continue;
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = kkt[i][d] / kkt[i][i];
    bool ok = true;
    for (std::size_t s = 0; s < set.size(); ++s) ok = ok && kkt[n + s][d] / kkt[n + s][n + s] >= -1e-9;
    for (std::size_t k = 0; k < m; ++k) {
      double ax = 0.0;
      for (std::size_t j = 0; j < n; ++j) ax += rows[k][j] * x[j];
      ok = ok && ax >= beta[k] - 1e-9;
    }
    if (!ok) continue;
    double f = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      double ax = 0.0;
      for (std::size_t j = 0; j < n; ++j) ax += A[i][j] * x[j];
      f += 0.5 * x[i] * ax - b[i] * x[i];
    }
    if (f < lowest) {
      lowest = f;
      best = x;
    }
  }
  return best;
}

// The edges a test gives for the solution s: each (terms, target, upper) that s carries across.
struct Test_Edge {
  std::vector<std::pair<int, float>> terms;
  float target = 0.0f;
  bool upper = false;
};
std::function<std::vector<Width_Edge>(const Normal_Equations&)> Crossed(const std::vector<Test_Edge>& all, int& calls) {
  return [all, &calls](const Normal_Equations& s) {
    ++calls;
    std::vector<Width_Edge> out;
    for (std::size_t i = 0; i < all.size(); ++i) {
      float change = 0.0f;
      for (const auto& [k, f] : all[i].terms) change += f * s.VX[static_cast<std::size_t>(k - 1)];
      const bool across = all[i].upper ? change > all[i].target + 1e-6f : change < all[i].target - 1e-6f;
      if (across) out.push_back({all[i].terms, all[i].target, all[i].upper, static_cast<long>(i)});
    }
    return out;
  };
}

// The squares of the widths of many reflections (terms t^2, t, 1 of parameters 1, 2, 3, beside
// a fourth parameter coupled to them), each of which the free step would take far below where it
// may fall: the step is the least of the equations' quadratic within every one of those bounds,
// as an independent solution of that problem gives it. Only as many bounds bind as the step
// needs (at most the three terms), and the terms stay free along the rest (before, each square
// crossed became a row of the equations a thousand times the weight of its terms' diagonal, and
// twelve rows of the twelve squares pinned the three terms between them where no bound binds).
// The parameter that is no term of a square takes the solution of the equations with the terms
// at that step.
TEST(Bounds, ManyWidthsCrossedBindOnlyWhereTheStepNeedsThem) {
  const std::array<std::array<double, 4>, 4> A = {{{50.0, 20.0, 8.0, 3.0}, {20.0, 12.0, 5.0, 1.0}, {8.0, 5.0, 4.0, 0.5},
                                                   {3.0, 1.0, 0.5, 2.0}}};
  // The free minimum: a step of U, V, W that takes every square below the lowest it may reach.
  const Normal_Equations unsolved = Quadratic<4>(A, {-0.2, 0.1, -0.05, 0.3});
  std::vector<Test_Edge> all;
  std::vector<std::vector<double>> rows;
  std::vector<double> beta;
  for (int i = 0; i < 12; ++i) {
    const float t = 0.2f + 0.15f * static_cast<float>(i);
    const float square = 0.02f + 0.01f * t;
    const float target = -0.75f * square;
    all.push_back({{{1, t * t}, {2, t}, {3, 1.0f}}, target, false});
    rows.push_back({t * t, t, 1.0, 0.0});
    beta.push_back(target);
  }
  // And one clamped square that the step must not free beyond its cap.
  all.push_back({{{1, 4.0f}, {2, 2.0f}, {3, 1.0f}}, 0.05f, true});
  rows.push_back({-4.0, -2.0, -1.0, 0.0});
  beta.push_back(-0.05);
  std::vector<std::vector<double>> a(4, std::vector<double>(4));
  std::vector<double> b(4);
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) a[i][j] = A[i][j];
    b[i] = unsolved.VX[i];
  }
  const std::vector<double> expected = Least_Within(a, b, rows, beta);
  ASSERT_EQ(expected.size(), 4u);
  Normal_Equations ne = unsolved;
  float cond = 0.0f;
  ASSERT_TRUE(Solve_Normal_Equations(ne, cond));
  int calls = 0;
  std::vector<Value_At_Bound> held;
  int edges = 0;
  ASSERT_TRUE(Solve_Within_Bounds(ne, unsolved, {}, {}, Crossed(all, calls), held, edges, cond));
  EXPECT_GE(edges, 1);
  EXPECT_LE(edges, 3);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(ne.VX[i], expected[i], 1e-4 * (1.0 + std::abs(expected[i]))) << i;
  // The covariance stays that of the free equations.
  Normal_Equations free = unsolved;
  ASSERT_TRUE(Solve_Normal_Equations(free, cond));
  for (std::size_t i = 0; i < free.RJAC.size(); ++i) EXPECT_EQ(ne.RJAC[i], free.RJAC[i]);
}

// A step that crosses no bound is the free solution; one that crosses a single bound meets it
// exactly, at the least of the quadratic along it.
TEST(Bounds, AWidthCrossedAloneStopsTheStepAtItsBound) {
  const std::array<std::array<double, 3>, 3> A = {{{4.0, 1.0, 0.0}, {1.0, 3.0, 0.5}, {0.0, 0.5, 2.0}}};
  const Normal_Equations unsolved = Quadratic<3>(A, {-1.0, 2.0, 0.5});
  float cond = 0.0f;
  Normal_Equations free = unsolved;
  ASSERT_TRUE(Solve_Normal_Equations(free, cond));
  // The square's change x2 + x3 may not exceed the cap (the free step changes it by 2.5).
  for (const float cap : {3.0f, 1.5f}) {
    SCOPED_TRACE(cap);
    Normal_Equations ne = free;
    int calls = 0;
    std::vector<Value_At_Bound> held;
    int edges = 0;
    std::vector<Width_Edge> bound;
    ASSERT_TRUE(Solve_Within_Bounds(ne, unsolved, {}, {}, Crossed({{{{2, 1.0f}, {3, 1.0f}}, cap, true}}, calls), held, edges, cond,
                                    nullptr, &bound));
    EXPECT_GE(calls, 1);
    // The bounds the step stops at come back with it.
    EXPECT_EQ(bound.size(), static_cast<std::size_t>(edges));
    if (cap > 2.5f) {
      EXPECT_EQ(edges, 0);
      for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(ne.VX[i], free.VX[i]);
      continue;
    }
    EXPECT_EQ(edges, 1);
    EXPECT_NEAR(ne.VX[1] + ne.VX[2], cap, 1e-5f);
    std::array<double, 3> g{};
    for (int i = 0; i < 3; ++i) {
      double ax = 0.0;
      for (int j = 0; j < 3; ++j) ax += A[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * ne.VX[static_cast<std::size_t>(j)];
      g[static_cast<std::size_t>(i)] = ax - unsolved.VX[static_cast<std::size_t>(i)];
    }
    // Along the bound the sum is least: its gradient is normal to the bound and points away
    // from the side the bound keeps the step on (the multiplier of a bound that holds).
    EXPECT_NEAR(g[0], 0.0, 1e-5);
    EXPECT_NEAR(g[1] - g[2], 0.0, 1e-5);
    EXPECT_LT(g[1], 0.0);
  }
}

}  // namespace
}  // namespace rivano
