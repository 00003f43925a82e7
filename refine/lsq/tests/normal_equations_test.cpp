#include "refine/lsq/normal_equations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "refine/base/message_sink.h"

namespace rivano {
namespace {

// The observation with a dense derivative vector d(1..npar) at d[0..npar-1], element by
// element: what the batched sparse accumulation must give bit for bit.
void Dense_Observation(Normal_Equations& ne, float wg, std::span<const float> d, float r) {
  const int n = std::min<int>(ne.npar, static_cast<int>(d.size()));
  const auto np = static_cast<std::size_t>(ne.npar);
  for (int v = 0; v < n; ++v) {
    const float dv = d[static_cast<std::size_t>(v)];
    if (dv == 0.0f) continue;
    const float L = wg * dv;
    ne.VX[static_cast<std::size_t>(v)] += r * L;
    float* row = ne.RJAC.data() + static_cast<std::size_t>(v) * np;
    for (int k = v; k < n; ++k) {
      const float dk = d[static_cast<std::size_t>(k)];
      if (dk != 0.0f) row[k] += L * dk;
    }
  }
}

// A symmetric positive-definite system; expected values from numpy/scipy (solve with
// assume_a='pos', inv) on the same single-precision matrix.
constexpr float kA[5][5] = {{4.0f, 1.2f, 0.3f, -0.5f, 0.1f},
                            {1.2f, 3.0f, 0.7f, 0.2f, -0.4f},
                            {0.3f, 0.7f, 2.5f, 0.9f, 0.3f},
                            {-0.5f, 0.2f, 0.9f, 5.0f, 1.1f},
                            {0.1f, -0.4f, 0.3f, 1.1f, 1.5f}};
constexpr float kB[5] = {1.0f, -2.0f, 0.5f, 3.0f, -1.0f};
constexpr double kX[5] = {0.840595394, -1.420181469, 0.332743437, 1.118354237, -1.988096573};
constexpr double kInv[5][5] = {
    {0.300938088, -0.135515753, -0.007460414, 0.058298576, -0.097460281},
    {-0.135515753, 0.441981082, -0.111104321, -0.052509246, 0.187623654},
    {-0.007460414, -0.111104321, 0.463811549, -0.063161608, -0.075574258},
    {0.058298576, -0.052509246, -0.063161608, 0.262864621, -0.198024109},
    {-0.097460281, 0.187623654, -0.075574258, -0.198024109, 0.883529529}};

TEST(NormalEquations, SolutionAndInverseMatchNumpyFromTheUpperTriangle) {
  Normal_Equations ne;
  ne.Clear(5);
  // Only the upper triangle is filled, like the contributors do; the lower holds junk that
  // symmetrising must overwrite.
  for (int i = 1; i <= 5; ++i) {
    ne.VX[static_cast<std::size_t>(i - 1)] = kB[i - 1];
    for (int j = 1; j <= 5; ++j) ne.A(i, j) = j >= i ? kA[i - 1][j - 1] : 99.0f;
  }
  Symmetrise(ne);
  ASSERT_EQ(First_Singular_Diagonal(ne), 0);
  float cond = 0;
  ASSERT_TRUE(Solve_Normal_Equations(ne, cond));
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(ne.VX[static_cast<std::size_t>(i)], kX[i], 2e-6) << i;
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(ne.A(i + 1, j + 1), kInv[i][j], 2e-7) << i << "," << j;
  }
  EXPECT_NEAR(cond, 11.105031, 1e-4);
}

TEST(NormalEquations, OneParameterAndCovarianceScaling) {
  Normal_Equations ne;
  ne.Clear(1);
  ne.A(1, 1) = 4.0f;
  ne.VX[0] = 2.0f;
  float cond = 0;
  ASSERT_TRUE(Solve_Normal_Equations(ne, cond));
  EXPECT_EQ(ne.VX[0], 0.5f);
  EXPECT_EQ(ne.A(1, 1), 0.25f);
  EXPECT_EQ(cond, 1.0f);
  Scale_Covariance(ne, 0.5f);  // below 1: unchanged
  EXPECT_EQ(ne.A(1, 1), 0.25f);
  Scale_Covariance(ne, 4.0f);
  EXPECT_EQ(ne.A(1, 1), 1.0f);
  ne.Clear(0);
  EXPECT_TRUE(Solve_Normal_Equations(ne, cond));
  EXPECT_EQ(cond, 0.0f);
}

TEST(NormalEquations, SingularDiagonalIsFoundAndReported) {
  Normal_Equations ne;
  ne.Clear(3);
  ne.A(1, 1) = 1.0f;
  ne.A(3, 3) = 2.0f;
  EXPECT_EQ(First_Singular_Diagonal(ne), 2);
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  Report_Singular_Diagonal(2, "Scale_ph1_pat1      ", 77);
  Set_Message_Sink(nullptr);
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0], " ==> Singular matrix!!, problem with Scale_ph1_pat1 no.:           2");
  ASSERT_EQ(sink.boxes.size(), 1u);
}

// A model of a scale s and two occupancies a, b of a phase, each point's intensity s (a f1 + b
// f2)^2 with a background term: its derivative columns make an exact null direction (the scale
// up by 2 %, both occupancies down by 1 %), which the single-precision matrix holds only to its
// rounding. Without it (close), two widths whose columns are merely close (a correlation near
// 0.9999) in place of the occupancies: no null direction.
Normal_Equations Scale_And_Occupancies(bool exact) {
  Normal_Equations ne;
  ne.Clear(4);
  const float s = 0.012f, a = 0.125f, b = 0.25f;
  for (int i = 0; i < 4000; ++i) {
    const float x = 0.001f * static_cast<float>(i);
    const float f1 = 22.0f * std::exp(-3.0f * x * x), f2 = 8.0f * std::exp(-7.0f * x * x);
    const float F = a * f1 + b * f2;
    const std::vector<float> d = exact ? std::vector<float>{F * F, 2.0f * s * F * f1, 2.0f * s * F * f2, 1.0f - x}
                                       : std::vector<float>{F * F, std::exp(-3.0f * x * x), std::exp(-3.3f * x * x), 1.0f - x};
    Dense_Observation(ne, 1.0f, d, 0.01f * std::cos(3.0f * x));
  }
  Symmetrise(ne);
  return ne;
}

TEST(NormalEquations, ExactNullDirectionsAreFoundNamedAndCleared) {
  const Normal_Equations exact = Scale_And_Occupancies(true);
  EXPECT_LT(Smallest_Scaled_Pivot(exact), Null_Pivot);
  const std::vector<Null_Direction> nulls = Find_Null_Directions(exact);
  ASSERT_EQ(nulls.size(), 1u);
  EXPECT_EQ(nulls[0].Parameters, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Null_Direction_Names({"Scale_ph1_pat1      ", "Occ_Ti_ph1", "Occ_O_ph1", "Bck_0_pat1"}, nulls[0]),
            "Scale_ph1_pat1, Occ_Ti_ph1 and Occ_O_ph1");
  // Held out, the others are determined: no null direction is left.
  Normal_Equations held = exact;
  for (int j = 1; j <= 4; ++j)
    if (j != 3) held.A(3, j) = held.A(j, 3) = 0.0f;
  EXPECT_TRUE(Find_Null_Directions(held).empty());
  EXPECT_GT(Smallest_Scaled_Pivot(held), 1.0e-3);
  // Close columns are information, however close.
  const Normal_Equations close = Scale_And_Occupancies(false);
  EXPECT_TRUE(Find_Null_Directions(close).empty()) << Smallest_Scaled_Pivot(close);
  EXPECT_GT(Smallest_Scaled_Pivot(close), 10.0 * Null_Pivot);
  // The report's covariance without them: the background keeps its own.
  Normal_Equations cov = exact;
  Clear_Undetermined(cov, nulls);
  for (int k = 1; k <= 3; ++k)
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(cov.A(k, j), 0.0f);
  EXPECT_EQ(cov.A(4, 4), exact.A(4, 4));
}

TEST(NormalEquations, OscillatingShiftsAreHalved) {
  struct Case {
    std::vector<float> shifts, applied;
    float prev_after;
  };
  const std::vector<Case> cases = {
      {{1.0f, -0.8f, -0.9f}, {1.0f, -0.4f, -0.45f}, 1.0f},
      // A first shift is never damped, whatever its sign; the sign rule holds from then on.
      {{-0.2f}, {-0.2f}, -0.2f},
      {{-0.2f, 0.3f, 0.1f}, {-0.2f, 0.15f, 0.1f}, 0.1f},
      {{0.0f, -0.5f}, {0.0f, -0.5f}, -0.5f},   // a zero shift gives no direction either
      {{1.0f, -0.7f}, {1.0f, -0.7f}, -0.7f},
      {{0.3f, 0.5f}, {0.3f, 0.5f}, 0.5f},
  };
  for (const auto& c : cases) {
    std::vector<float> prev{0.0f};
    for (std::size_t i = 0; i < c.shifts.size(); ++i) {
      std::vector<float> vx{c.shifts[i]};
      Damp_Oscillating_Shifts(vx, prev);
      EXPECT_FLOAT_EQ(vx[0], c.applied[i]) << i;
    }
    EXPECT_FLOAT_EQ(prev[0], c.prev_after);
  }
}

TEST(NormalEquations, ThreadedBatchIsBitwiseTheSameAsOneThreadAndAsDense) {
  // 37 parameters give the threads two blocks of rows, 101 up to six.
  for (const auto& [n, threads] : {std::pair{37, 6}, std::pair{101, 3}, std::pair{101, 6}}) {
    SCOPED_TRACE(std::to_string(n) + " parameters, " + std::to_string(threads) + " threads");
    Observation_Batch batch;
    std::vector<std::vector<float>> dense;
    std::vector<float> wgs, rs;
    unsigned seed = 12345u;
    auto rnd = [&] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>((seed >> 8) & 0xffff) / 65536.0f - 0.5f;
    };
    // Every third observation has no zero entry (the rows are then added as whole runs), the
    // others have gaps, but for some whose entries are one run after leading zeros and some
    // with no entry at all.
    for (int i = 0; i < 400; ++i) {
      std::vector<float> d(static_cast<std::size_t>(n), 0.0f);
      for (int k = 0; k < n; ++k)
        if ((k * 7 + i) % 5 != 0 || i % 3 == 0) d[static_cast<std::size_t>(k)] = rnd() * 100.0f;
      if (i % 3 == 1 && i % 4 == 1)
        for (int k = 0; k < n; ++k) d[static_cast<std::size_t>(k)] = k < n / 3 ? 0.0f : 1.0f + rnd();
      if (i % 3 == 2 && i % 7 == 0) std::fill(d.begin(), d.end(), 0.0f);
      const float wg = 0.5f + rnd(), r = rnd() * 3.0f;
      batch.Add_Dense(wg, d, r);
      dense.push_back(d);
      wgs.push_back(wg);
      rs.push_back(r);
    }
    Normal_Equations one, many, ref;
    one.Clear(n);
    many.Clear(n);
    ref.Clear(n);
    // Twice: the second pass adds to what the first left (as the chunks of a pattern and the
    // patterns of a run do).
    for (int pass = 0; pass < 2; ++pass) {
      Accumulate_Batch(one, batch, 1);
      Accumulate_Batch(many, batch, threads);
      for (std::size_t i = 0; i < dense.size(); ++i) Dense_Observation(ref, wgs[i], dense[i], rs[i]);
    }
    EXPECT_EQ(std::memcmp(one.RJAC.data(), many.RJAC.data(), one.RJAC.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(one.VX.data(), many.VX.data(), one.VX.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(one.RJAC.data(), ref.RJAC.data(), one.RJAC.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(one.VX.data(), ref.VX.data(), one.VX.size() * sizeof(float)), 0);
    EXPECT_EQ(one.A(5, 2), 0.0f);  // the lower triangle stays empty
    EXPECT_NE(one.A(2, 5), 0.0f);
    EXPECT_NE(many.A(n, n), 0.0f);  // the last block's rows are filled
  }
}

}  // namespace
}  // namespace rivano
