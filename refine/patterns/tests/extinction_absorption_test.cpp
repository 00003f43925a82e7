// The extinction factor of a mosaic crystal and the cylinder absorption coefficients of a
// time-of-flight bank.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "refine/patterns/absorption_coefficients.h"
#include "refine/patterns/mosaic_extinction.h"

namespace {

using rivano::Calc_Extinction_Factor;
using rivano::Extinction_Reflection_Terms;

const Extinction_Reflection_Terms kTerms{0.02f, 1.2f, 0.7f, 0.3f};

float Factor(float F, const Extinction_Reflection_Terms& t, float g, float r, int type) {
  float y = 0;
  Calc_Extinction_Factor(F, t, g, r, type, y);
  return y;
}

TEST(Mosaic_Extinction, GaussianAndLorentzianValuesAndDerivatives) {
  struct Case {
    int type;
    float y, dg, dr;
  };
  for (const Case& c : {Case{1, 0.742605f, -0.278941f, -0.0532038f}, Case{2, 0.791436f, -0.209059f, -0.0680531f}}) {
    SCOPED_TRACE(c.type);
    float y = 0, dg = 0, dr = 0;
    Calc_Extinction_Factor(50.0f, kTerms, 0.5f, 0.8f, c.type, y, &dg, &dr);
    EXPECT_NEAR(y, c.y, 2e-6f);
    EXPECT_NEAR(dg, c.dg, 2e-6f);
    EXPECT_NEAR(dr, c.dr, 2e-6f);
    // Only the derivative asked for is written; the factor is the same.
    float y1 = 0, dr1 = 5;
    Calc_Extinction_Factor(50.0f, kTerms, 0.5f, 0.8f, c.type, y1, nullptr, &dr1);
    EXPECT_EQ(y1, y);
    EXPECT_EQ(dr1, dr);
  }
}

TEST(Mosaic_Extinction, DerivativesAgreeWithCentralDifferences) {
  const Extinction_Reflection_Terms strong{0.5f, 0.8f, 0.2f, 0.05f};
  for (int type : {1, 2})
    for (const auto& t : {kTerms, strong})
      for (float g : {0.05f, 0.5f, 3.0f})
        for (float r : {0.1f, 0.8f, 5.0f}) {
          SCOPED_TRACE(testing::Message() << "type " << type << " Q " << t.Q << " g " << g << " r " << r);
          float y = 0, dg = 0, dr = 0;
          Calc_Extinction_Factor(200.0f, t, g, r, type, y, &dg, &dr);
          const double hg = 1e-3 * g, hr = 1e-3 * r;
          const auto yd = [&](double gg, double rr) {
            return static_cast<double>(Factor(200.0f, t, static_cast<float>(gg), static_cast<float>(rr), type));
          };
          const double ng = (yd(g + hg, r) - yd(g - hg, r)) / (2 * hg);
          const double nr = (yd(g, r + hr) - yd(g, r - hr)) / (2 * hr);
          EXPECT_NEAR(dg, ng, 2e-3 * std::fabs(ng) + 2e-4);
          EXPECT_NEAR(dr, nr, 2e-3 * std::fabs(nr) + 2e-4);
        }
}

TEST(Mosaic_Extinction, NoExtinctionCasesAndLimits) {
  struct Case {
    const char* name;
    float F, g, r;
    int type;
  };
  // Other model codes, no intensity and no mosaic width: y = 1 and nothing to refine, never a
  // division by zero.
  for (const Case& c : {Case{"type 0", 50, 0.5f, 0.8f, 0}, Case{"type 3", 50, 0.5f, 0.8f, 3},
                        Case{"F = 0", 0, 0.5f, 0.8f, 1}, Case{"r = 0 Gaussian", 50, 0.5f, 0, 1},
                        Case{"r = 0 Lorentzian", 50, 0.5f, 0, 2}}) {
    SCOPED_TRACE(c.name);
    float y = 0, dg = 7, dr = 7;
    Calc_Extinction_Factor(c.F, kTerms, c.g, c.r, c.type, y, &dg, &dr);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(dg, 0.0f);
    EXPECT_EQ(dr, 0.0f);
  }
  // g = 0: no extinction, and the slope in g is the one-sided difference.
  for (int type : {1, 2}) {
    float y = 0, dg = 0, dr = 0;
    Calc_Extinction_Factor(50.0f, kTerms, 0.0f, 0.8f, type, y, &dg, &dr);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(dr, 0.0f);
    const double h = 1e-4;
    EXPECT_NEAR(dg, (Factor(50.0f, kTerms, static_cast<float>(h), 0.8f, type) - 1.0) / h, 2e-3);
    EXPECT_LT(dg, 0.0f);
  }
  // Strong extinction: y approaches 1/sqrt(2x + A x/B).
  const float g = 1.0e4f, r = 1.0e3f, F = 1.0e6f;
  const float a = 1.5f * g / kTerms.t;
  const float phi = 1.0f / std::sqrt(1.0f + a * a / (2 * r * r));
  const float x = kTerms.Q * F / 1.5f * a * phi;
  EXPECT_NEAR(Factor(F, kTerms, g, r, 1) * std::sqrt(2 * x + kTerms.A * x / kTerms.B), 1.0f, 1e-3f);
}

TEST(Absorption_Coefficients, ValuesAtThreeBankAngles) {
  struct Case {
    float x;
    rivano::Absorption_Coefficient_Set c;
  };
  // c3 does not depend on the angle.
  const Case cases[] = {
      {0.0f, {1.71133f, -0.0927f, 1.697653f, -0.04582f, -0.02489f, 0.003045f, 0.01433902f, 0.351763f, 3.096631f,
              -0.00381535f}},
      {0.5f, {1.70213f, -0.18645f, 1.697653f, -0.300957f, 0.00535312f, 0.003866f, 0.0581971f, 0.408474f, 1.09426f,
              0.00044365f}},
      {1.0f, {1.67453f, -0.4677f, 1.697653f, -0.584516f, 0.124898f, -0.011838f, 0.103862f, 0.312954f, 1.03644f,
              0.00044365f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    rivano::Calc_Absorption_Coefficients(c.x);
    const rivano::Absorption_Coefficient_Set& got = rivano::Cylinder_Absorption_Coefficients();
    for (std::size_t i = 0; i < 10; ++i)
      EXPECT_NEAR(got[i], c.c[i], 5e-6f * std::fabs(c.c[i]) + 2e-6f) << "c" << i + 1;
  }
}

}  // namespace

// A negative block-size term continues the formula: y above 1 (the factor the correction takes
// where the data ask for intensities above the kinematic ones), its slopes those of the formula
// (central differences across g = 0 too); where the formula has no value (the Lorentzian term
// 1 + a / (1.5 r), or the sum under the square root, not above 0) it says so and gives 1.
TEST(Mosaic_Extinction, ANegativeBlockSizeTermContinuesTheFormula) {
  for (int type : {1, 2})
    for (float g : {-0.05f, -0.01f, 0.0f}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " g " << g);
      float y = 0, dg = 0, dr = 0;
      ASSERT_TRUE(Calc_Extinction_Factor(50.0f, kTerms, g, 0.8f, type, y, &dg, &dr));
      if (g < 0.0f) {
        EXPECT_GT(y, 1.0f);
      }
      const double h = 1e-3;
      const double ng = (Factor(50.0f, kTerms, static_cast<float>(g + h), 0.8f, type) -
                         Factor(50.0f, kTerms, static_cast<float>(g - h), 0.8f, type)) / (2 * h);
      EXPECT_NEAR(dg, ng, 2e-3 * std::fabs(ng) + 2e-4);
    }
  // The Lorentzian term at g = -5 (1 + a / (1.5 r) = -4.2), the Gaussian sum at a strong
  // reflection (1 + B x = -3.4).
  for (const auto& [type, F] : {std::pair{2, 50.0f}, std::pair{1, 1000.0f}}) {
    SCOPED_TRACE(type);
    float y = 0, dg = 7, dr = 7;
    EXPECT_FALSE(Calc_Extinction_Factor(F, kTerms, -5.0f, 0.8f, type, y, &dg, &dr));
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(dg, 0.0f);
    EXPECT_EQ(dr, 0.0f);
  }
}
