/*
 * Checks the pseudo-Voigt functions against independent results. Analytic derivatives are compared
 * with central differences, the width and mixing relations with their pure Gaussian and pure
 * Lorentzian limits, and the finished profile with tabulated Voigt values. The profile functions
 * take t, the squared distance from the centre divided by the squared width, and a division by H
 * turns their value into a profile of unit area.
 */
#include "lib/peaks/pseudo_voigt.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace gemlat {
namespace {

TEST(PeakShapes, PseudoVoigtDerivativesAgainstCentralDifferences) {
  for (float eta : {0.0f, 0.3f, 1.0f})
    for (float t : {0.0f, 0.2f, 1.5f, 6.0f}) {
      const float h = 1e-3f;
      // Deriv_T carries the opposite sign to the slope in t, so the difference quotient is
      // negated. At t = 0 the lower point is t = -0.001, and at eta = 0 or 1 the step also leaves
      // the interval [0, 1]; the value functions have to accept both.
      EXPECT_NEAR(Pseudo_Voigt_Deriv_T(eta, t),
                  -(Pseudo_Voigt_Value(eta, t + h) - Pseudo_Voigt_Value(eta, t - h)) / (2 * h), 2e-4);
      EXPECT_NEAR(Pseudo_Voigt_Deriv_Eta(t),
                  (Pseudo_Voigt_Value(eta + h, t) - Pseudo_Voigt_Value(eta - h, t)) / (2 * h), 2e-4);
      EXPECT_NEAR(Pseudo_Voigt_Unnorm_Deriv_Eta(t),
                  (Pseudo_Voigt_Unnorm(eta + h, t) - Pseudo_Voigt_Unnorm(eta - h, t)) / (2 * h), 2e-4);
    }
}

TEST(PeakShapes, TchRelationsAndTheirDerivatives) {
  float H, eta;
  Calc_TCH_Fwhm_Eta(0.3f, 0.0f, H, eta);
  EXPECT_FLOAT_EQ(H, 0.3f);
  // A zero Lorentzian width gives eta = 1e-6 exactly, not 0.
  EXPECT_EQ(eta, 1e-6f);
  Calc_TCH_Fwhm_Eta(0.0f, 0.3f, H, eta);
  EXPECT_FLOAT_EQ(H, 0.3f);
  EXPECT_NEAR(eta, 1.0f, 1e-5);
  float Hm, q, eta0;
  Calc_TCH_Pseudo_Voigt(0, 0.21f, 0.08f, Hm, q, &eta0);
  Calc_TCH_Fwhm_Eta(0.21f, 0.08f, H, eta);
  EXPECT_EQ(Hm, H);
  EXPECT_EQ(eta0, eta);
  EXPECT_FLOAT_EQ(q, 0.08f / H);

  const float pairs[][2] = {{0.21f, 0.08f}, {0.05f, 0.4f}, {0.3f, 0.3f}, {0.1f, 0.001f}};
  for (const auto& p : pairs) {
    const float HG = p[0], HL = p[1], h = 1e-3f;
    Calc_TCH_Fwhm_Eta(HG, HL, H, eta);
    float a, b, eg, el;
    Calc_TCH_Derivatives(HG, HL, H, a, b, eg, el);
    float Hp, Hn, ep, en;
    // The step is relative, 2.1e-4 for HG = 0.21, so that it stays well below the width even for
    // HL = 0.001.
    Calc_TCH_Fwhm_Eta(HG + h * HG, HL, Hp, ep);
    Calc_TCH_Fwhm_Eta(HG - h * HG, HL, Hn, en);
    EXPECT_NEAR(a, (Hp - Hn) / (2 * h * HG), 2e-3);
    EXPECT_NEAR(eg, (ep - en) / (2 * h * HG), 2e-3 * (1 + std::abs(eg)));
    Calc_TCH_Fwhm_Eta(HG, HL + h * HL, Hp, ep);
    Calc_TCH_Fwhm_Eta(HG, HL - h * HL, Hn, en);
    EXPECT_NEAR(b, (Hp - Hn) / (2 * h * HL), 2e-3);
    EXPECT_NEAR(el, (ep - en) / (2 * h * HL), 2e-3 * (1 + std::abs(el)));
  }
}

// The TCH pseudo-Voigt against the Voigt function it stands for: the exact Voigt FWHM and
// values at 0, 1/2, 1 and 2 FWHM from the centre, computed independently (convolution of
// the Gaussian of FWHM HG and the Lorentzian of FWHM HL) and kept as literals. The width is
// within 0.3 per cent and the profile within 1.5 per cent of the Voigt's peak.
TEST(PeakShapes, TchPseudoVoigtFollowsTheVoigtFunction) {
  struct Case {
    float HG, HL;
    double H;
    std::array<double, 4> v;
  };
  const Case cases[] = {
      {0.1f, 0.0f, 0.1, {9.39437279, 4.69718639, 0.587148299, 0.000143346753}},
      {0.1f, 0.02f, 0.111099739, {7.86040934, 3.93020467, 0.678818932, 0.0731500013}},
      {0.1f, 0.1f, 0.163759536, {4.49110939, 2.2455547, 0.65792617, 0.152518978}},
      {0.05f, 0.15f, 0.166091649, {3.96405307, 1.98202654, 0.742318862, 0.208140094}},
      {0.02f, 0.1f, 0.104132555, {6.1964857, 3.09824285, 1.20744576, 0.34846459}},
      {0.001f, 0.1f, 0.100010819, {6.3657386, 3.1828693, 1.27305957, 0.374410359}},
  };
  const double z[4] = {0.0, 0.5, 1.0, 2.0};
  for (const Case& c : cases) {
    float H, eta;
    Calc_TCH_Fwhm_Eta(c.HG, c.HL, H, eta);
    EXPECT_NEAR(H, c.H, 3e-3 * c.H) << c.HG << " " << c.HL;
    for (int i = 0; i < 4; ++i) {
      const double d = z[i] * c.H;
      // The points lie at multiples of the exact width c.H while t is scaled with the approximate
      // H, so a width error also shows as a profile error. With equal widths, z = 0.5 gives t =
      // 0.25.
      const double pv = Pseudo_Voigt_Value(eta, static_cast<float>(d * d / (double(H) * H))) / H;
      EXPECT_NEAR(pv, c.v[static_cast<std::size_t>(i)], 0.015 * c.v[0]) << c.HG << " " << c.HL << " at " << z[i];
    }
  }
}

TEST(PeakShapes, AsymmetryFunctions) {
  float Fa, Fb;
  Calc_Asymmetry_Functions(0.7f, Fa, Fb);
  EXPECT_FLOAT_EQ(Fa, 1.4f * std::exp(-0.49f));
  EXPECT_FLOAT_EQ(Fb, (4 * 0.49f - 3) * Fa);
}

}  // namespace
}  // namespace gemlat
