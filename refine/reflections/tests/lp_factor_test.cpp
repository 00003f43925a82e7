/*
 * Checks Calc_LP_Factor and Intensity_Correction_Factor against values worked out here from closed
 * formulas. At turns a two-theta in degrees into the sine and cosine of theta, and Lorentz and P2
 * build the expected value from that same Angle. Within a test one LP_Settings is changed step by
 * step, so a later expectation rests on the fields set before it and the blocks cannot be
 * reordered freely.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "refine/reflections/lp_factor.h"

namespace rivano {
namespace {

constexpr float kRad = 0.017453292f;

struct Angle {
  float s, c, tt;
};
Angle At(float two_theta) {
  const float t = two_theta / 2.0f * kRad;
  return {std::sin(t), std::cos(t), two_theta};
}
float Lorentz(const Angle& a) { return 1.0f / (2.0f * a.s * a.s * a.c); }
// Squared cosine of two-theta, through cos(2t) = 1 - 2 sin(t)^2, so the sine of theta is enough;
// at 60 degrees it gives 0.25.
float P2(const Angle& a) {
  const float v = 1.0f - 2.0f * a.s * a.s;
  return v * v;
}

TEST(LP_Factor, EnergyAndTimeOfFlight) {
  LP_Settings p;
  p.Uni = 2;
  EXPECT_FLOAT_EQ(Calc_LP_Factor(p, 1, 2.5f, 0.3f, 0.9f, 10.0f, 1), 6.25f);
  p.Uni = 1;
  p.Tof_2SinTh = 1.6f;
  EXPECT_FLOAT_EQ(Calc_LP_Factor(p, 1, 2.0f, 0, 0, 5000.0f, 1), 0.5f * 1.6f * 16.0f);
  // with a polynomial intensity correction 1 + 0.001 x
  p.Correction.Value = {1.0f, 0.001f};
  // At x = 5000 the correction is 1 + 0.001 * 5000 = 6, which multiplies the 12.8 of the check
  // before to 76.8.
  EXPECT_FLOAT_EQ(Calc_LP_Factor(p, 1, 2.0f, 0, 0, 5000.0f, 1), 0.5f * 1.6f * 16.0f * 6.0f);
}

TEST(LP_Factor, AngleDispersiveGeometries) {
  const Angle a20 = At(20), a60 = At(60);
  LP_Settings p;
  p.Cthm = 0.8f;
  p.Rpolarz = 0.9f;
  // X-ray default geometry with overfilling below 40 degrees.
  p.Sent0 = 40.0f;
  // Below Sent0 the expected factor is sin(theta) / sin(Sent0 / 2), about 0.508 here; at 60
  // degrees, past the limit of 40, it drops out.
  const float z = std::sin(10 * kRad) / std::sin(20 * kRad);
  EXPECT_NEAR(Calc_LP_Factor(p, 1, 0, a20.s, a20.c, 20, 1), z * Lorentz(a20) * (1 + 0.8f * P2(a20)),
              1e-4f * Lorentz(a20));
  EXPECT_NEAR(Calc_LP_Factor(p, 1, 0, a60.s, a60.c, 60, 1), Lorentz(a60) * (1 + 0.8f * P2(a60)),
              1e-5f * Lorentz(a60));
  // Neutrons: no polarization and no illumination factor.
  p.Job = 1;
  EXPECT_NEAR(Calc_LP_Factor(p, 1, 0, a20.s, a20.c, 20, 1), Lorentz(a20), 1e-5f * Lorentz(a20));
  // Non-absorbing X-ray Debye-Scherrer.
  p.Job = 0;
  p.Ilo = 3;
  p.Sent0 = 0;
  EXPECT_NEAR(Calc_LP_Factor(p, 1, 0, a60.s, a60.c, 60, 1), Lorentz(a60) * (0.1f + 0.9f * P2(a60)),
              1e-5f * Lorentz(a60));
  // Hewat absorption on the second wavelength's muR.
  p.muR2 = 0.5f;
  const float s2 = a60.s * a60.s;
  const float A = std::exp(0.5f * (-1.7133f + 0.0368f * s2 + (0.0927f + 0.375f * s2) * 0.5f));
  // The last argument picks the wavelength, and 2 brings muR2 into play. With s2 = 0.25 the
  // exponent is about -0.805 and A about 0.447.
  EXPECT_NEAR(Calc_LP_Factor(p, 1, 0, a60.s, a60.c, 60, 2), A * Lorentz(a60) * (0.1f + 0.9f * P2(a60)),
              1e-5f * Lorentz(a60));
  // Geometry -1: the correction factor alone, except the synchrotron polarization.
  p.Ilo = -1;
  EXPECT_FLOAT_EQ(Calc_LP_Factor(p, 1, 0, a60.s, a60.c, 60, 1), 1.0f);
  p.Ins = 4;
  EXPECT_NEAR(Calc_LP_Factor(p, 1, 0, a60.s, a60.c, 60, 1), 0.1f + 0.9f * P2(a60), 1e-6f);
}

TEST(LP_Factor, CylinderPolynomialIsContinuousAtMuThree) {
  LP_Settings p;
  p.Job = 1;
  p.Iabscor = 4;
  const Angle a = At(90);
  p.muR = 2.9999f;
  const float below = Calc_LP_Factor(p, 1, 0, a.s, a.c, 90, 1);
  p.muR = 3.0f;
  const float above = Calc_LP_Factor(p, 1, 0, a.s, a.c, 90, 1);
  EXPECT_NEAR(below / above, 1.0f, 0.02f);
  EXPECT_GT(below, 0.0f);
  EXPECT_LT(below, Lorentz(a));
}

TEST(LP_Factor, LayeredSample) {
  LP_Settings p;
  p.Ilo = 5;
  p.Layer_Absorption[0] = 0.2f;
  p.Layer_Absorption[1] = 0.0f;   // no factor of its own
  p.Layer_Absorption[2] = 0.1f;
  const Angle a = At(40);
  const float L = Lorentz(a);
  // The layer's own factor is (1 - exp(-2m / s)) / (2m) with m = 0.2, about 1.72 at s = 0.342.
  // Layer n uses Layer_Absorption[n - 1].
  const float own1 = 0.5f * (1 - std::exp(-0.4f / a.s)) / 0.2f;
  EXPECT_NEAR(Calc_LP_Factor(p, 1, 0, a.s, a.c, 40, 1), own1 * L, 1e-5f * L);
  const float att1 = std::exp(-0.4f / a.s);
  EXPECT_NEAR(Calc_LP_Factor(p, 2, 0, a.s, a.c, 40, 1), att1 * L, 1e-5f * L);
  const float own3 = 0.5f * (1 - std::exp(-0.2f / a.s)) / 0.1f;
  // Layer 3 is weakened by those before it: layer 1 passes about 0.31 of the intensity, and layer
  // 2, with absorption 0, passes it all.
  EXPECT_NEAR(Calc_LP_Factor(p, 3, 0, a.s, a.c, 40, 1), att1 * own3 * L, 1e-5f * L);
  p.Job = 1;   // neutrons are not attenuated by the layers
  EXPECT_NEAR(Calc_LP_Factor(p, 3, 0, a.s, a.c, 40, 1), L, 1e-5f * L);
}

TEST(LP_Factor, SingularAnglesStayFinite) {
  LP_Settings p;
  p.Ilo = 1;
  p.PSD = 30.0f;
  const Angle a = At(30);
  EXPECT_EQ(Calc_LP_Factor(p, 1, 0, a.s, a.c, 30, 1), 0.0f);
  p.Ilo = 6;
  p.Sent0 = 30.0f;   // gamma = 15 = theta
  const float v = Calc_LP_Factor(p, 1, 0, a.s, a.c, 30, 1);
  EXPECT_TRUE(std::isfinite(v));
  // The layered-geometry factor is 1 at every angle (it simplifies exactly).
  const Angle b = At(70);
  // Sent0 has to stay below 70 here, or the Ilo 0 reference would carry the illumination factor
  // and stop matching Ilo 6.
  p.Sent0 = 20.0f;
  p.Ilo = 0;
  const float plain = Calc_LP_Factor(p, 1, 0, b.s, b.c, 70, 1) / 1.0f;
  p.Ilo = 6;
  EXPECT_NEAR(Calc_LP_Factor(p, 1, 0, b.s, b.c, 70, 1), plain, 1e-4f * plain);
}

TEST(LP_Factor, IntensityCorrectionTable) {
  Intensity_Correction_Data c;
  c.Position = {10, 20, 40};
  c.Value = {1.0f, 2.0f, 4.0f};
  EXPECT_FLOAT_EQ(Intensity_Correction_Factor(c, 1, 15), 1.5f);
  EXPECT_FLOAT_EQ(Intensity_Correction_Factor(c, 1, 30), 3.0f);
  // Outside the table the end interval's line is extended, not clamped: 1 + (5 - 10) * 0.1 = 0.5,
  // and at 60, 4 + 20 * 0.1 = 6.
  EXPECT_FLOAT_EQ(Intensity_Correction_Factor(c, 1, 5), 0.5f);    // before the first: first interval
  EXPECT_FLOAT_EQ(Intensity_Correction_Factor(c, 1, 40), 4.0f);   // at the last point
  EXPECT_FLOAT_EQ(Intensity_Correction_Factor(c, 1, 60), 6.0f);   // past it: last interval
  EXPECT_FLOAT_EQ(Intensity_Correction_Factor(Intensity_Correction_Data{}, 0, 60), 1.0f);
  EXPECT_FLOAT_EQ(Intensity_Correction_Factor(Intensity_Correction_Data{}, 1, 60), 1.0f);
  Intensity_Correction_Data poly;
  poly.Value = {2.0f, 0.5f, 0.25f};
  EXPECT_FLOAT_EQ(Intensity_Correction_Factor(poly, 0, 2), 2.0f + 1.0f + 1.0f);
  poly.Polynomial = false;
  EXPECT_FLOAT_EQ(Intensity_Correction_Factor(poly, 0, 2), 1.0f);
}

}  // namespace
}  // namespace rivano
