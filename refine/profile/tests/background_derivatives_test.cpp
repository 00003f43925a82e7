#include "refine/profile/background_derivatives.h"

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

// The height derivatives of the point list against central differences of the background
// the cycle computes, at every point: lists beginning inside and before the range, ending
// before and beyond xmax, with a pair of nearly equal positions, a single position, a
// constant step and tabulated abscissae, and points that jump several intervals at once.
TEST(BackgroundDerivatives, PointListHeightsMatchTheComputedBackground) {
  struct Case {
    const char* name;
    std::vector<float> pos;
    bool constant;
  } cases[] = {
      {"inside", {13.0f, 18.0f, 18.00005f, 24.0f}, true},
      {"before_and_beyond", {5.0f, 12.5f, 16.0f, 35.0f}, true},
      {"dense_steps", {10.2f, 10.4f, 10.6f, 10.8f, 11.0f, 22.0f}, true},
      {"tabulated", {13.0f, 14.1f, 14.2f, 19.0f, 24.0f}, false},
      {"single", {17.0f}, true},
      {"single_beyond", {31.0f}, true},
  };
  const std::vector<float> x = Grid(10.0f, 1.0f, 21);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<float, 300> b{};
    const int n = static_cast<int>(c.pos.size());
    for (int k = 0; k < n; ++k) b[static_cast<std::size_t>(k)] = 100.0f + 37.0f * static_cast<float>(k * k % 5);
    Background_Model m;
    m.b = b;
    m.positions = c.pos;
    m.Nba = n;
    m.Refined_Points = true;
    m.Xmin = 10.0f;
    m.Step = 1.0f;
    m.Xmax = 30.0f;
    m.Constant_Step = c.constant;
    m.Job = 5;
    std::vector<float> d(static_cast<std::size_t>(n));
    for (int i = 1; i <= 21; ++i) {
      Point_List_Derivatives(m, x, i, d);
      float sum = 0.0f;
      for (int k = 1; k <= n; ++k) {
        std::array<float, 300> bp = b, bm = b;
        bp[static_cast<std::size_t>(k - 1)] += 1.0f;
        bm[static_cast<std::size_t>(k - 1)] -= 1.0f;
        std::vector<float> yp(21, -7.0f), ym(21, -7.0f);
        Background_Model mp = m, mm = m;
        mp.b = bp;
        mm.b = bm;
        Compute_Background(mp, x, yp);
        Compute_Background(mm, x, ym);
        const float fd = (yp[static_cast<std::size_t>(i - 1)] - ym[static_cast<std::size_t>(i - 1)]) / 2.0f;
        EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], fd, 2e-4f) << "point " << i << " height " << k;
        sum += d[static_cast<std::size_t>(k - 1)];
      }
      EXPECT_NEAR(sum, 1.0f, 1e-5f) << "point " << i;
    }
  }
}

// The a, b, c, d derivatives of a transformed file background against central differences
// of Get_Background_At_Point, the last point and abscissae mapped past it included.
TEST(BackgroundDerivatives, TransformedFileBackgroundMatchesItsValue) {
  const std::vector<float> x = Grid(20.0f, 0.5f, 30);
  std::vector<float> bk(30);
  for (std::size_t i = 0; i < bk.size(); ++i) bk[i] = 50.0f + 10.0f * std::sin(0.4f * static_cast<float>(i)) + static_cast<float>(i);
  std::vector<float> xt = x;
  for (std::size_t i = 0; i < xt.size(); ++i) xt[i] += 0.01f * static_cast<float>(i * i % 3);  // tabulated
  for (bool constant : {true, false}) {
    for (float d0 : {0.13f, 1.3f, -0.37f}) {
      Point_Background p;
      p.Transformed = true;
      p.a = 1.2f;
      p.b = 3.0f;
      p.c = 0.004f;
      p.d = d0;
      p.Constant_Step = constant;
      p.Thmin = 20.0f;
      p.Step = 0.5f;
      const std::vector<float>& ab = constant ? x : xt;
      for (int i = 1; i <= 30; ++i) {
        const Transformed_Background_Derivatives r = Transformed_Background_Derivative(p, ab, bk, i);
        auto fd = [&](float Point_Background::*c, float h) {
          Point_Background pp = p, pm = p;
          pp.*c += h;
          pm.*c -= h;
          return (Get_Background_At_Point(pp, ab, bk, i) - Get_Background_At_Point(pm, ab, bk, i)) / (2.0f * h);
        };
        SCOPED_TRACE(testing::Message() << "constant " << constant << " d " << d0 << " point " << i);
        EXPECT_NEAR(r.da, fd(&Point_Background::a, 0.01f), 2e-3f * std::abs(r.da) + 1e-3f);
        EXPECT_NEAR(r.db, fd(&Point_Background::b, 0.1f), 1e-4f);
        EXPECT_NEAR(r.dc, fd(&Point_Background::c, 2e-5f), 0.02f * std::abs(r.dc) + 0.2f);
        EXPECT_NEAR(r.dd, fd(&Point_Background::d, 1e-3f), 0.02f * std::abs(r.dd) + 0.02f);
      }
    }
  }
  // Not transformed: the stored background depends on none of them.
  Point_Background plain;
  const Transformed_Background_Derivatives r = Transformed_Background_Derivative(plain, x, bk, 30);
  EXPECT_EQ(r.da + r.db + r.dc + r.dd, 0.0f);
}

}  // namespace
}  // namespace rivano
