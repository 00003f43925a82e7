// The per-reflection absorption correction of a time-of-flight pattern and the cylinder
// absorption coefficients it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "refine/patterns/absorption_coefficients.h"
#include "refine/profile/intensity_corrections.h"

namespace {

// The per-reflection correction of a time-of-flight pattern reads the coefficients in the
// order they are stored here.
TEST(Absorption_Coefficients, TimeOfFlightCorrectionReadsTheSameSet) {
  const float x = 0.45f;
  rivano::Calc_Absorption_Coefficients(x);
  const rivano::Absorption_Coefficient_Set c = rivano::Cylinder_Absorption_Coefficients();
  rivano::PO_Settings s;
  s.Tof_2SinTh = 2 * x;
  s.Absorption_Coefficients = c;
  rivano::PO_Reflection r;
  r.D = 2.0f;
  r.H = {1, 0, 0};
  const float lambda = s.Tof_2SinTh * r.D;
  for (int model : {2, 4})
    for (float abscor : {0.5f, 2.5f}) {
      SCOPED_TRACE(testing::Message() << "model " << model << " absorption " << abscor);
      s.Iabscor = model;
      s.ABSCOR1.Value = abscor;
      const float E = abscor * lambda;
      float expected;
      if (model == 2) expected = std::exp(-(c[0] + c[1] * E) * E);
      else if (E < 3) expected = std::exp(-E * (((c[5] * E + c[4]) * E + c[3]) * E + c[2]));
      else expected = c[9] + (c[6] - c[9]) / std::pow(1 + c[7] * (E - 3), c[8]);
      float corr = 0, intensity = 1;
      rivano::Calc_PO_Tof(s, r, corr, intensity, {}, false);
      EXPECT_NEAR(corr, expected, 1e-6f * expected);
    }
}

// The derivatives of the correction with respect to the absorption terms (models 1 to 4, on
// both sides of x = 3 for model 4) and the extinction are those of central differences of the
// intensity it gives (steps of a hundredth of each value, at least 1e-4).
TEST(Absorption_Coefficients, TimeOfFlightDerivativesMatchCentralDifferences) {
  const float x = 0.45f;
  rivano::Calc_Absorption_Coefficients(x);
  rivano::PO_Settings s;
  s.Tof_2SinTh = 2 * x;
  s.Absorption_Coefficients = rivano::Cylinder_Absorption_Coefficients();
  s.Volume = 60.0f;
  rivano::PO_Reflection r;
  r.D = 2.0f;
  r.H = {1, 0, 0};
  r.FF = 4.0e4f;   // a strong extinction (x about 0.7)
  const auto intensity = [&](const rivano::PO_Settings& t) {
    float corr = 0, i = 1;
    rivano::Calc_PO_Tof(t, r, corr, i, {}, false);
    return static_cast<double>(i);
  };
  const struct {
    int model;
    float abscor1, abscor2, extinction;
  } cases[] = {{1, 0.3f, 0.1f, 0.0f}, {1, 0.0002f, 0.0003f, 0.0f}, {2, 0.3f, 0.0f, 0.0f}, {3, 0.3f, 0.0f, 0.0f},
               {4, 0.3f, 0.0f, 0.02f}, {4, 2.5f, 0.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model << " ABSCOR1 " << c.abscor1);
    s.Iabscor = c.model;
    s.ABSCOR1 = {c.abscor1, 1, 1.0f};
    s.ABSCOR2 = {c.abscor2, c.model == 1 ? 2 : 0, 1.0f};
    s.Extinc = {c.extinction, c.extinction > 0.0f ? 3 : 0, 1.0f};
    std::vector<float> deriv(3, 1.0f);   // the derivatives of the intensity before the correction
    float corr = 0, i = 1;
    rivano::Calc_PO_Tof(s, r, corr, i, deriv, true);
    rivano::Refined_Value rivano::PO_Settings::*const terms[3] = {&rivano::PO_Settings::ABSCOR1, &rivano::PO_Settings::ABSCOR2,
                                                                  &rivano::PO_Settings::Extinc};
    for (int k = 0; k < 3; ++k) {
      if ((s.*terms[k]).Number == 0) continue;
      rivano::PO_Settings up = s, down = s;
      const float h = std::max(std::fabs((s.*terms[k]).Value) * 1e-2f, 1e-4f);
      (up.*terms[k]).Value += h;
      (down.*terms[k]).Value -= h;
      const double central = (intensity(up) - intensity(down)) / (2.0 * h);
      // The derivative of a parameter adds to the derivative of the intensity before the
      // correction (1) times the correction.
      EXPECT_NEAR(deriv[static_cast<std::size_t>(k)] - corr, central, 3e-3 * std::fabs(central) + 1e-5) << k;
    }
  }
}

}  // namespace
