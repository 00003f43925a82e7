#include "refine/profile/background_models.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace rivano {
namespace {

std::vector<float> Grid(float x0, float step, int n) {
  std::vector<float> x(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = x0 + step * static_cast<float>(i);
  return x;
}

struct Fixture {
  std::array<float, 300> b{};
  std::vector<float> pos;
  Background_Model m;
  Fixture(float xmin, float step, float xmax) {
    m.b = b;
    m.Xmin = xmin;
    m.Step = step;
    m.Xmax = xmax;
    m.Constant_Step = true;
    m.Job = 5;  // no clipping unless a test asks for it
    m.Max_Observed = 1e9f;
  }
};

TEST(BackgroundModels, FlagsFollowCodeAndSign) {
  struct { int nba, sign; bool refined, recompute, table; } cases[] = {
      {0, 1, false, true, false},  {1, 1, false, false, true}, {1, -1, false, true, false},
      {3, -1, false, true, false}, {4, -1, false, true, false}, {5, -1, false, true, false},
      {2, -1, false, false, false}, {5, 1, false, false, false}, {5, 1, true, true, false},
      {6, -1, false, false, false},
  };
  for (const auto& c : cases) {
    Background_Model m;
    m.Nba = c.nba;
    m.Nba_Sign = c.sign;
    m.Refined_Points = c.refined;
    bool recompute, table;
    Set_Background_Flags(m, recompute, table);
    EXPECT_EQ(recompute, c.recompute) << c.nba << " " << c.sign;
    EXPECT_EQ(table, c.table) << c.nba << " " << c.sign;
  }
}

TEST(BackgroundModels, PointListFillsLeadingAndTrailingAndFlatShortSegments) {
  Fixture f(10.0f, 1.0f, 30.0f);
  const auto x = Grid(10.0f, 1.0f, 21);
  f.pos = {13.0f, 18.0f, 18.00005f, 24.0f};
  f.b[0] = 100.0f;
  f.b[1] = 200.0f;
  f.b[2] = 300.0f;
  f.b[3] = 60.0f;
  f.m.positions = f.pos;
  f.m.Nba = 4;
  f.m.Refined_Points = true;
  std::vector<float> bk(21, -7.0f);
  Compute_Background(f.m, x, bk);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(bk[static_cast<std::size_t>(i)], 100.0f) << i;  // up to 13
  EXPECT_FLOAT_EQ(bk[5], 100.0f + 2.0f * 20.0f);  // x = 15 on the first segment
  // Past 18.00005 the line runs from (18.00005, 300) to (24, 60); the segment of the two
  // close points is flat: 18 itself lies on the segment up to 18.00005 at the first height.
  EXPECT_FLOAT_EQ(bk[8], 200.0f);
  EXPECT_NEAR(bk[11], 300.0f - 40.0f * (21.0f - 18.00005f), 1e-2);
  // After the last point, and at xmax itself, the last height.
  for (int i = 14; i <= 20; ++i) EXPECT_EQ(bk[static_cast<std::size_t>(i)], 60.0f) << i;

  // Without a constant step the leading points are found by search.
  f.m.Constant_Step = false;
  std::vector<float> bk2(21, -7.0f);
  Compute_Background(f.m, x, bk2);
  EXPECT_EQ(bk2, bk);
}

TEST(BackgroundModels, SeriesModels) {
  // Fourier on a time-of-flight pattern up to 20000: the first term is half a period.
  Fixture f(1000.0f, 10.0f, 20000.0f);
  f.m.Nba = 4;
  f.m.Nba_Sign = -1;
  f.m.Uni = 1;
  f.b[0] = 5.0f;
  f.b[1] = 2.0f;
  f.b[2] = 0.5f;
  const std::vector<float> x = {1000.0f, 10000.0f, 20000.0f};
  std::vector<float> bk(3);
  Compute_Background(f.m, x, bk);
  for (int i = 0; i < 3; ++i) {
    const double a = 0.009 * x[static_cast<std::size_t>(i)] * M_PI / 180.0;
    EXPECT_NEAR(bk[static_cast<std::size_t>(i)], 5.0 + 2.0 * std::cos(a) + 0.5 * std::cos(2 * a), 1e-4);
  }
  EXPECT_NEAR(bk[2], 5.0 - 2.0 + 0.5, 1e-4);

  // Chebyshev: T1 = u, T2 = 2u^2 - 1, argument clamped outside the range.
  Fixture c(10.0f, 1.0f, 30.0f);
  c.m.Nba = 5;
  c.m.Nba_Sign = -1;
  c.b[0] = 1.0f;
  c.b[1] = 3.0f;
  c.b[2] = 2.0f;
  const std::vector<float> xc = {10.0f, 15.0f, 20.0f, 40.0f};
  std::vector<float> bc(4);
  Compute_Background(c.m, xc, bc);
  const float u[] = {-1.0f, -0.5f, 0.0f, 1.0f};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(bc[static_cast<std::size_t>(i)], 1 + 3 * u[i] + 2 * (2 * u[i] * u[i] - 1), 1e-5);

  // Polynomial with inverse terms at x = 0 uses x' = 0.1 (Nba = -3 is the polynomial too).
  Fixture p(0.0f, 1.0f, 100.0f);
  p.m.Nba = 3;
  p.m.Nba_Sign = -1;
  p.m.Bkpos = 50.0f;
  p.b[0] = 10.0f;
  p.b[1] = 4.0f;
  p.b[9] = 0.2f;
  p.b[11] = 1e-4f;
  const std::vector<float> xp = {0.0f, 75.0f};
  std::vector<float> bp(2);
  Compute_Background(p.m, xp, bp);
  EXPECT_NEAR(bp[0], 10 + 4 * (0.1 / 50 - 1) + 0.2 / 0.1 + 1e-4 / 1e-3, 1e-4);
  EXPECT_NEAR(bp[1], 10 + 4 * 0.5 + 0.2 / 75 + 1e-4 / (75.0 * 75 * 75), 1e-4);
}

TEST(BackgroundModels, DebyeTermsProfilesAndClipping) {
  Fixture f(5.0f, 1.0f, 8.0f);
  const auto x = Grid(5.0f, 1.0f, 4);
  f.m.Nba = 1;
  f.m.Nba_Sign = -1;
  f.m.Uni = 0;
  f.m.Lambda = 1.54056f;
  f.m.Bkpos = 1.0f;
  f.b[0] = 50.0f;
  f.b[12] = 30.0f;  // A1
  f.b[18] = 2.5f;   // r1
  f.m.Corrections = 2;
  f.m.Profile_Count = 1;
  const std::vector<float> prof = {1.0f, 2.0f, 3.0f, 4.0f};
  f.m.profiles = prof;
  f.b[277] = 10.0f;
  std::vector<float> bk(6, 0.0f);
  Compute_Background(f.m, x, bk);
  for (int i = 0; i < 4; ++i) {
    const double q = 4 * M_PI * std::sin(0.5 * x[static_cast<std::size_t>(i)] * M_PI / 180) / 1.54056;
    EXPECT_NEAR(bk[static_cast<std::size_t>(i)], 50 + 30 * std::sin(2.5 * q) / (2.5 * q) + 10 * prof[static_cast<std::size_t>(i)], 2e-3);
  }
  // A measured pattern: values below 0 or above the largest count become 0, in the whole
  // column.
  f.m.Job = 0;
  f.m.Max_Observed = 100.0f;
  f.b[277] = -30.0f;
  std::vector<float> bc = {0, 0, 0, 0, -4.0f, 500.0f};
  Compute_Background(f.m, x, bc);
  EXPECT_GT(bc[0], 0.0f);
  EXPECT_EQ(bc[2], 0.0f);
  EXPECT_EQ(bc[4], 0.0f);
  EXPECT_EQ(bc[5], 0.0f);
}

// Every coefficient derivative against a central difference of the computed background.
TEST(BackgroundModels, CoefficientDerivativesMatchCentralDifferences) {
  struct Case { int nba, sign, uni; } cases[] = {{0, 1, 0}, {1, -1, 0}, {1, -1, 1}, {4, -1, 1}, {5, -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.nba << " " << c.sign << " uni " << c.uni);
    Fixture f(c.uni == 1 ? 2000.0f : 0.0f, c.uni == 1 ? 100.0f : 7.0f, c.uni == 1 ? 20000.0f : 140.0f);
    f.m.Nba = c.nba;
    f.m.Nba_Sign = c.sign;
    f.m.Uni = c.uni;
    f.m.Lambda = 1.2f;
    f.m.Conversion = 7000.0f;
    f.m.Bkpos = c.uni == 1 ? 8000.0f : 60.0f;
    for (int k = 0; k < 24; ++k) f.b[static_cast<std::size_t>(k)] = 0.3f + 0.05f * static_cast<float>(k);
    for (int k = 18; k < 24; ++k) f.b[static_cast<std::size_t>(k)] = 1.0f + 0.7f * static_cast<float>(k - 18);
    f.m.Corrections = 3;
    f.m.Profile_Count = 2;
    const std::vector<float> x = c.uni == 1 ? std::vector<float>{2500.0f, 9000.0f, 19000.0f}
                                            : std::vector<float>{0.0f, 0.05f, 33.0f, 121.0f};
    const int n = static_cast<int>(x.size());
    std::vector<float> prof(static_cast<std::size_t>(2 * n));
    for (std::size_t i = 0; i < prof.size(); ++i) prof[i] = 0.5f + static_cast<float>(i);
    f.m.profiles = prof;
    f.b[277] = 2.0f;
    f.b[278] = -1.0f;
    std::array<float, 300> d{};
    for (int i = 1; i <= n; ++i) {
      Background_Coefficient_Derivatives(f.m, x[static_cast<std::size_t>(i - 1)], i, n, d);
      for (int k : {1, 2, 5, 9, 10, 11, 12, 13, 16, 19, 22, 24, 278, 279}) {
        const float b0 = f.b[static_cast<std::size_t>(k - 1)], h = 2e-3f * (1.0f + std::abs(b0));
        std::vector<float> bp(static_cast<std::size_t>(n)), bm(static_cast<std::size_t>(n));
        f.b[static_cast<std::size_t>(k - 1)] = b0 + h;
        Compute_Background(f.m, x, bp);
        f.b[static_cast<std::size_t>(k - 1)] = b0 - h;
        Compute_Background(f.m, x, bm);
        f.b[static_cast<std::size_t>(k - 1)] = b0;
        const double cd = (static_cast<double>(bp[static_cast<std::size_t>(i - 1)]) - bm[static_cast<std::size_t>(i - 1)]) / (2 * h);
        // float rounding of the background itself enters the difference as |bk| eps / h
        const double noise = 3e-7 * std::abs(bp[static_cast<std::size_t>(i - 1)]) / h;
        EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], cd, 2e-3 * (1 + std::abs(cd)) + noise) << "point " << i << " b(" << k << ")";
      }
    }
  }
}

}  // namespace
}  // namespace rivano
