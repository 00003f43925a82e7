// The per-reflection absorption correction of a time-of-flight pattern and the cylinder
// absorption coefficients it reads.
#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
