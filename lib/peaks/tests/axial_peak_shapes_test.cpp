#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lib/peaks/axial_peak_shapes.h"

namespace gemlat {
namespace {

// The positive nodes (increasing) and weights of the n-point rule, x[0 .. n/2 - 1] and
// w[0 .. n/2 - 1], by Newton's method on the Legendre recurrence in double precision: the
// computation whose results the tables hold.
void Gauss_Legendre_Rule(int n, float* x, float* w) {
  // P_n(z) by the recurrence; returns P_n'(z) and leaves P_n(z) in p.
  auto legendre = [n](double z, double& p) {
    double p1 = 1.0, p2 = 0.0;
    for (int j = 1; j <= n; ++j) {
      const double p3 = p2;
      p2 = p1;
      p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
    }
    p = p1;
    return n * (z * p1 - p2) / (z * z - 1.0);
  };
  const int m = n / 2;
  for (int i = 1; i <= m; ++i) {
    double z = std::cos(M_PI * (i - 0.25) / (n + 0.5));   // i-th largest root
    double p = 0.0;
    for (int iter = 0; iter < 100; ++iter) {
      const double pp = legendre(z, p);
      const double z1 = z;
      z = z1 - p / pp;
      if (std::abs(z - z1) <= 1.0e-15) break;
    }
    // the derivative at the converged root gives the weight
    const double pp = legendre(z, p);
    // store increasing: the largest root goes last
    x[m - i] = static_cast<float>(z);
    w[m - i] = static_cast<float>(2.0 / ((1.0 - z * z) * pp * pp));
  }
}


struct Out {
  float d_tth0, d_H, d_eta, d_SL, d_DL, value;
};

Out Eval(float eta, float H, float S_L, float D_L, float tth, float tth0, bool asym = true,
         bool sum = false) {
  Out o;
  Calc_PV_Axial_Asymmetry(eta, H, S_L, D_L, tth, tth0, o.d_tth0, o.d_H, o.d_eta, o.d_SL, o.d_DL,
                          o.value, asym, sum);
  return o;
}

// The derivatives against the slope of the routine's own value. The value is a quadrature
// over a fixed set of nodes: it carries the rounding of the single-precision angles (a fine
// staircase of up to 1e-4 relative at high angle) and small jumps where a node crosses the
// cut of the height term or the rule changes. The slope is therefore a least-squares fit
// over nine values within +-h, h chosen per case to average the staircase without reaching
// a jump.
float Fitted_Slope(const std::function<float(float)>& value_at_offset, float h) {
  double sum = 0;
  for (int k = -4; k <= 4; ++k) {
    const float a = k / 4.0f;
    sum += a * value_at_offset(a * h);
  }
  return static_cast<float>(sum / (3.75 * h));
}

TEST(AxialPlainShapes, ValuesDerivativesAndNormalisation) {
  float dx, dh, de, v;
  Calc_Gaussian_Peak(10.0f, 10.0f, 0.2f, dx, dh, v);
  EXPECT_NEAR(v, 0.93943727f / 0.2f, 1e-5f);
  // beyond 6 FWHM the Gaussian vanishes, the Lorentzian does not
  Calc_Gaussian_Peak(11.3f, 10.0f, 0.2f, dx, dh, v);
  EXPECT_EQ(v, 0.0f);
  Calc_PVoigt_Peak(11.3f, 10.0f, 0.5f, 0.2f, dx, dh, de, v);
  EXPECT_GT(v, 0.0f);
  float lv;
  Calc_Lorentzian_Peak(11.3f, 10.0f, 0.2f, dx, dh, lv);
  EXPECT_FLOAT_EQ(v, 0.5f * lv);
  // areas
  double ag = 0, al = 0;
  for (int i = -200000; i <= 200000; ++i) {
    const float x = 10.0f + 0.0005f * i;
    Calc_Gaussian_Peak(x, 10.0f, 0.2f, dx, dh, v);
    ag += v * 0.0005;
    Calc_Lorentzian_Peak(x, 10.0f, 0.2f, dx, dh, v);
    al += v * 0.0005;
  }
  EXPECT_NEAR(ag, 1.0, 1e-4);
  EXPECT_NEAR(al, 1.0 - 0.2 / (M_PI * 100.0), 1e-4);   // less the tails beyond 100 degrees
  // derivatives against central differences
  for (float x : {9.7f, 9.93f, 10.0f, 10.05f, 10.4f}) {
    const float h = 1e-3f;
    float v1, v2, d0x, d0h;
    Calc_PVoigt_Peak(x, 10.0f, 0.3f, 0.2f, d0x, d0h, de, v);
    Calc_PVoigt_Peak(x, 10.0f + h, 0.3f, 0.2f, dx, dh, de, v2);
    Calc_PVoigt_Peak(x, 10.0f - h, 0.3f, 0.2f, dx, dh, de, v1);
    EXPECT_NEAR(d0x, (v2 - v1) / (2 * h), 2e-3 * std::max(1.0f, std::abs(d0x)));
    Calc_PVoigt_Peak(x, 10.0f, 0.3f, 0.2f + h, dx, dh, de, v2);
    Calc_PVoigt_Peak(x, 10.0f, 0.3f, 0.2f - h, dx, dh, de, v1);
    EXPECT_NEAR(d0h, (v2 - v1) / (2 * h), 2e-3 * std::max(1.0f, std::abs(d0h)));
  }
  // a zero width gives zeros rather than NaN
  Calc_PVoigt_Peak(10.0f, 10.0f, 0.3f, 0.0f, dx, dh, de, v);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(dx, 0.0f);
}

// The two integral terms of the asymmetric profile, against their formulas in double
// precision: the log term is half the inverse hyperbolic tangent of sin x, the asin term
// is pi/2 where its angles meet and is clamped where a ratio leaves [-1, 1].
TEST(AxialTerms, IntegralTermsAgreeWithTheirFormulas) {
  for (float x : {-1.2f, -0.3f, 0.0f, 0.2f, 0.7f, 1.4f})
    EXPECT_NEAR(Calc_Axial_Log_Term(x), 0.5 * std::atanh(std::sin(static_cast<double>(x))), 2e-6) << x;
  struct Case {
    float x, y;
  };
  for (Case c : {Case{0.30f, 0.35f}, Case{0.5f, 0.6f}, Case{1.0f, 1.2f}, Case{0.2f, 1.5f}, Case{1.3f, 0.4f}}) {
    const double sx = std::sin(static_cast<double>(c.x)), sy = std::sin(static_cast<double>(c.y));
    const double a = std::min(1.0, (sx - sy * sy) / std::abs(sy * (sx - 1.0)));
    const double b = std::max(-1.0, -(sx + sy * sy) / std::abs(sy * (sx + 1.0)));
    EXPECT_NEAR(Calc_Axial_Asin_Term(c.x, c.y), 0.5 * (std::asin(a) - std::asin(b)), 2e-6) << c.x << " " << c.y;
  }
  EXPECT_EQ(Calc_Axial_Asin_Term(0.8f, 0.8f), 1.5707963267948966f);
  EXPECT_EQ(Calc_Axial_Asin_Term(0.8f, 0.800005f), 1.5707963267948966f);
}

// The tables hold exactly what the rule computes.
TEST(AxialTables, TablesAreTheComputedRules) {
  Init_Gauss_Legendre_Tables();
  for (int r = 0; r < 14; ++r) {
    const int n = GL_Point_Counts[r], off = GL_First_Term[r];
    std::vector<float> x(static_cast<std::size_t>(n / 2)), w(x.size());
    Gauss_Legendre_Rule(n, x.data(), w.data());
    for (int j = 1; j <= n / 2; ++j) {
      EXPECT_EQ(GL_Abscissa[static_cast<std::size_t>(off + j)], x[static_cast<std::size_t>(j - 1)]) << n << " " << j;
      EXPECT_EQ(GL_Weight[static_cast<std::size_t>(off + j)], w[static_cast<std::size_t>(j - 1)]) << n << " " << j;
    }
  }
}

TEST(AxialTables, GaussLegendreRulesIntegratePolynomialsExactly) {
  Init_Gauss_Legendre_Tables();
  EXPECT_TRUE(Gauss_Legendre_Ready);
  EXPECT_EQ(GL_Abscissa[0], 0.0f);
  for (int r = 0; r < 14; ++r) {
    const int n = GL_Point_Counts[r], off = GL_First_Term[r];
    if (r < 13) { EXPECT_EQ(GL_First_Term[r + 1], off + n / 2); }
    double w = 0, x2 = 0, x4 = 0;
    for (int j = 1; j <= n / 2; ++j) {
      const double x = GL_Abscissa[off + j];
      if (j > 1) { EXPECT_GT(x, GL_Abscissa[off + j - 1]); }
      EXPECT_GT(x, 0.0);
      EXPECT_LT(x, 1.0);
      w += 2 * GL_Weight[off + j];
      x2 += 2 * GL_Weight[off + j] * x * x;
      x4 += 2 * GL_Weight[off + j] * x * x * x * x;
    }
    EXPECT_NEAR(w, 2.0, 1e-5) << n;
    EXPECT_NEAR(x2, 2.0 / 3.0, 1e-5) << n;
    EXPECT_NEAR(x4, 2.0 / 5.0, 1e-5) << n;
  }
  // the 6-point rule, standard values
  EXPECT_NEAR(GL_Abscissa[1], 0.2386191861, 1e-7);
  EXPECT_NEAR(GL_Abscissa[3], 0.9324695142, 1e-7);
  EXPECT_NEAR(GL_Weight[1], 0.4679139346, 1e-7);
  EXPECT_NEAR(GL_Weight[3], 0.1713244924, 1e-7);
}

TEST(AxialAsymmetry, PlainCasesGiveThePseudoVoigt) {
  float dx, dh, de, v;
  for (auto [tth0, asym] : {std::pair{20.0f, false}, std::pair{90.3f, true}, std::pair{89.7f, true}}) {
    const Out o = Eval(0.4f, 0.1f, 0.02f, 0.03f, tth0 + 0.05f, tth0, asym);
    Calc_PVoigt_Peak(tth0 + 0.05f, tth0, 0.4f, 0.1f, dx, dh, de, v);
    EXPECT_EQ(o.value, v);
    EXPECT_EQ(o.d_tth0, dx);
    EXPECT_EQ(o.d_H, dh);
    EXPECT_EQ(o.d_eta, de);
    EXPECT_EQ(o.d_SL, 0.0f);
    EXPECT_EQ(o.d_DL, 0.0f);
  }
  // vanishing lengths with the asymmetry on: the plain profile, no NaN
  const Out o = Eval(0.4f, 0.1f, 0.0f, 0.0f, 20.02f, 20.0f, true, true);
  Calc_PVoigt_Peak(20.02f, 20.0f, 0.4f, 0.1f, dx, dh, de, v);
  EXPECT_EQ(o.value, v);
  EXPECT_EQ(o.d_SL, 0.0f);
  std::array<float, 3> x = {19.9f, 20.0f, 20.1f}, y{};
  Calc_PV_Axial_Asymmetry_Array(x, y, 20.0f, 0.4f, 0.1f, 0.0f, 0.0f);
  for (int i = 0; i < 3; ++i) {
    Calc_PVoigt_Peak(x[i], 20.0f, 0.4f, 0.1f, dx, dh, de, v);
    EXPECT_EQ(y[i], v);
  }
}

// The asymmetric profile as the integral over the recorded angle 2phi, by an independent
// fine quadrature in double precision (with the substitution that removes the inverse
// square-root singularity at 2phi = 2theta0), with the same weight function.
double Reference_Profile(double eta, double H, double A, double B, double tth, double tth0) {
  const double d2r = M_PI / 180.0;
  const double c0 = std::cos(tth0 * d2r);
  double phimin;
  const double w = c0 * std::sqrt((A + B) * (A + B) + 1);
  phimin = std::abs(w) <= 1 ? std::acos(w) / d2r : (w > 1 ? 0.0 : 180.0);
  double phiinfl = tth0;
  const double v = c0 * std::sqrt((A - B) * (A - B) + 1);
  if (std::abs(v) <= 1 && std::abs(c0) < std::abs(v) && std::abs(A - B) >= 1e-5) phiinfl = std::acos(v) / d2r;
  auto pv = [&](double d) {
    double g = 0;
    if (std::abs(d) / H <= 6) g = 0.93943727 * std::exp(-std::pow(1.6651093 * d / H, 2)) / H;
    const double l = 0.63661975 * H / (4 * d * d + H * H);
    return (1 - eta) * g + eta * l;
  };
  auto weight = [&](double phi) {
    const double c = std::cos(phi * d2r);
    const double dd = c * c - c0 * c0;
    // the profile routine drops the height term within 1.0E-5 of the singularity
    const double r = dd > 1e-5 ? std::abs(c0) / std::sqrt(dd) : 0;
    const double beyond = std::abs(phi - phimin) > std::abs(phiinfl - phimin);
    return beyond ? 2 * std::min(A, B) * r / std::abs(c) : ((A + B) * r - 1) / std::abs(c);
  };
  // phi = tth0 - (tth0 - phimin) s^2, s in (0, 1]
  const int n = 400000;
  double sw = 0, sp = 0;
  const double span = tth0 - phimin;
  for (int i = 0; i < n; ++i) {
    const double s = (i + 0.5) / n;
    const double phi = tth0 - span * s * s;
    const double jac = 2 * span * s;
    const double wt = weight(phi) * jac;
    sw += wt;
    sp += wt * pv(tth - phi);
  }
  return sp / sw;
}

TEST(AxialAsymmetry, ValuesAgreeWithAnIndependentIntegration) {
  struct Case {
    float tth0, S_L, D_L, eta, H;
  } cases[] = {{10.0f, 0.03f, 0.02f, 0.3f, 0.08f}, {25.0f, 0.04f, 0.04f, 0.5f, 0.1f},
               {40.0f, 0.02f, 0.05f, 0.1f, 0.15f}};
  for (const auto& c : cases) {
    float A = c.S_L, B = c.D_L;
    double peak = 0;
    for (int i = -30; i <= 10; ++i) {
      const float tth = c.tth0 + 0.02f * i;
      const Out o = Eval(c.eta, c.H, c.S_L, c.D_L, tth, c.tth0);
      const double ref = Reference_Profile(c.eta, c.H, A, B, tth, c.tth0);
      peak = std::max(peak, ref);
      EXPECT_NEAR(o.value, ref, 0.02 * std::max(peak, ref)) << c.tth0 << " " << tth;
    }
  }
}

TEST(AxialAsymmetry, PositionWidthAndMixingDerivativesAgreeWithCentralDifferences) {
  struct Case {
    float tth0, S_L, D_L;
    bool sum;
  } cases[] = {{10.0f, 0.03f, 0.02f, false}, {10.0f, 0.02f, 0.03f, false},
               {30.0f, 0.05f, 0.01f, true},  {30.0f, 0.04f, 0.0f, false},
               {130.0f, 0.03f, 0.02f, false}};
  const float eta = 0.3f, H = 0.1f;
  for (const auto& c : cases) {
    for (float off : {-0.25f, -0.12f, -0.04f, 0.0f, 0.05f}) {
      const float tth = c.tth0 + (c.tth0 > 90 ? -off : off);
      const Out o = Eval(eta, H, c.S_L, c.D_L, tth, c.tth0, true, c.sum);
      auto num = [&](auto f, float h) { return (f(h) - f(-h)) / (2 * h); };
      const float nH = num([&](float h) { return Eval(eta, H + h, c.S_L, c.D_L, tth, c.tth0, true, c.sum).value; }, 1e-3f);
      const float nE = num([&](float h) { return Eval(eta + h, H, c.S_L, c.D_L, tth, c.tth0, true, c.sum).value; }, 1e-2f);
      // a two-point difference in the peak position sees the rounding staircase of the value
      const float nX = Fitted_Slope([&](float h) { return Eval(eta, H, c.S_L, c.D_L, tth, c.tth0 + h, true, c.sum).value; }, 2e-3f);
      const float scale = std::max(1.0f, o.value);
      EXPECT_NEAR(o.d_tth0, nX, 0.015f * std::max(std::abs(nX), scale)) << c.tth0 << " " << tth;
      EXPECT_NEAR(o.d_H, nH, 0.02f * std::max(std::abs(nH), scale)) << c.tth0 << " " << tth;
      EXPECT_NEAR(o.d_eta, nE, 0.02f * std::max(std::abs(nE), scale)) << c.tth0 << " " << tth;
    }
  }
}

TEST(AxialAsymmetry, LengthDerivativesAreSymmetricAndContinuousAtEqualLengths) {
  // The model depends on S_L and D_L symmetrically (A + B, |A - B|, min(A, B)): swapping them
  // swaps the derivatives.
  for (float off : {-0.2f, -0.05f, 0.0f, 0.04f}) {
    const Out a = Eval(0.3f, 0.1f, 0.03f, 0.02f, 10.0f + off, 10.0f);
    const Out b = Eval(0.3f, 0.1f, 0.02f, 0.03f, 10.0f + off, 10.0f);
    EXPECT_NEAR(a.value, b.value, 1e-4f * a.value);
    EXPECT_NEAR(a.d_SL, b.d_DL, 1e-3f * std::abs(a.d_SL) + 1e-3f);
    EXPECT_NEAR(a.d_DL, b.d_SL, 1e-3f * std::abs(a.d_DL) + 1e-3f);
  }
  // Equal lengths take their own branch of the normalisation; it must join the general one.
  const Out eq = Eval(0.3f, 0.1f, 0.02f, 0.02f, 29.96f, 30.0f);
  for (float S : {0.0201f, 0.02003f, 0.01997f, 0.0199f}) {
    const Out o = Eval(0.3f, 0.1f, S, 0.02f, 29.96f, 30.0f);
    EXPECT_NEAR(o.d_SL, eq.d_SL, 0.02f * std::abs(eq.d_SL)) << S;
    EXPECT_NEAR(o.d_DL, eq.d_DL, 0.02f * std::abs(eq.d_DL)) << S;
  }
  // D_L = 0 in the sum form: A = B = S_L / 2; the profile is even in D_L, so its derivative is 0
  const Out z = Eval(0.3f, 0.1f, 0.04f, 0.0f, 29.96f, 30.0f, true, true);
  EXPECT_NEAR(z.d_DL, 0.0f, 1e-4f);
  const float h = 2e-4f;
  const float nS = (Eval(0.3f, 0.1f, 0.04f + h, 0.0f, 29.75f, 30.0f).value -
                    Eval(0.3f, 0.1f, 0.04f - h, 0.0f, 29.75f, 30.0f).value) / (2 * h);
  EXPECT_GT(nS, 0.0f);
  EXPECT_GT(Eval(0.3f, 0.1f, 0.04f, 0.0f, 29.75f, 30.0f).d_SL, 0.0f);   // same sign in the tail
}

// The length derivatives against the slope of the value, the step relative to the length.
TEST(AxialAsymmetry, LengthDerivativesAgreeWithTheSlopeOfTheValue) {
  struct Case {
    const char* what;
    float tth0, S_L, D_L, eta, H;
    bool sum;
    float step;
  } cases[] = {
      {"S_L > D_L", 10.0f, 0.03f, 0.02f, 0.3f, 0.08f, false, 0.02f},
      {"S_L < D_L", 10.0f, 0.02f, 0.03f, 0.3f, 0.08f, false, 0.02f},
      {"S_L = D_L", 40.0f, 0.02f, 0.02f, 0.3f, 0.1f, false, 0.04f},
      {"S_L = D_L, low angle", 5.0f, 0.01f, 0.01f, 0.3f, 0.05f, false, 0.02f},
      {"small asymmetry", 30.0f, 0.01f, 0.006f, 0.3f, 0.1f, false, 0.04f},
      {"large asymmetry, 1000 points", 15.0f, 0.08f, 0.06f, 0.3f, 0.1f, false, 0.01f},
      {"above 90", 120.0f, 0.06f, 0.04f, 0.5f, 0.2f, false, 0.01f},
      {"above 90, S_L = D_L", 140.0f, 0.05f, 0.05f, 0.3f, 0.15f, false, 0.01f},
      {"sum form", 30.0f, 0.05f, 0.01f, 0.3f, 0.1f, true, 0.02f},
      {"sum form, D_L = 0", 20.0f, 0.04f, 0.0f, 0.3f, 0.1f, true, 0.02f},
  };
  for (const auto& c : cases) {
    // the tail reaches down to 2phi_min (up to it above 90 degrees)
    const double ab = c.sum ? c.S_L : c.S_L + c.D_L;
    const double w = std::cos(c.tth0 * M_PI / 180) * std::sqrt(ab * ab + 1);
    const float tail = static_cast<float>(c.tth0 - std::acos(w) * 180 / M_PI);
    const float dir = c.tth0 > 90 ? -1.0f : 1.0f;
    auto slope = [&](float tth, bool of_S) {
      const float h = c.step * (of_S || c.D_L == 0.0f ? c.S_L : c.D_L);
      return Fitted_Slope([&](float d) {
        const float S = of_S ? c.S_L + d : c.S_L, D = of_S ? c.D_L : c.D_L + d;
        return Eval(c.eta, c.H, S, D, tth, c.tth0, true, c.sum).value;
      }, h);
    };
    std::vector<Out> an;
    std::vector<float> nS, nD;
    float max_S = 0, max_D = 0;
    for (int i = 0; i <= 10; ++i) {
      const float tth = c.tth0 + dir * (-std::abs(tail) - 2 * c.H + (std::abs(tail) + 4 * c.H) * i / 10);
      an.push_back(Eval(c.eta, c.H, c.S_L, c.D_L, tth, c.tth0, true, c.sum));
      nS.push_back(slope(tth, true));
      nD.push_back(slope(tth, false));
      max_S = std::max(max_S, std::abs(nS.back()));
      max_D = std::max(max_D, std::abs(nD.back()));
    }
    ASSERT_GT(max_S, 1.0f) << c.what;
    for (int i = 0; i <= 10; ++i) {
      EXPECT_NEAR(an[i].d_SL, nS[i], 0.02f * std::max(std::abs(nS[i]), 0.05f * max_S)) << c.what << " " << i;
      if (c.D_L == 0.0f) {   // the profile is even in D_L there
        EXPECT_NEAR(an[i].d_DL, 0.0f, 1e-4f * max_S) << c.what << " " << i;
      } else {
        EXPECT_NEAR(an[i].d_DL, nD[i], 0.02f * std::max(std::abs(nD[i]), 0.05f * max_D)) << c.what << " " << i;
      }
    }
  }
}

// The peak-position derivative against the slope of the value when the whole peak moves:
// the points follow both ends of the range, the weights follow the geometry.
TEST(AxialAsymmetry, PositionDerivativeAgreesWithTheSlopeOfTheValue) {
  struct Case {
    const char* what;
    float tth0, S_L, D_L, eta, H;
    bool sum;
    float step;   // degrees
  } cases[] = {
      {"low angle", 3.0f, 0.01f, 0.008f, 0.3f, 0.08f, false, 2e-3f},
      {"S_L > D_L", 10.0f, 0.03f, 0.02f, 0.3f, 0.08f, false, 2e-3f},
      {"S_L < D_L", 10.0f, 0.02f, 0.03f, 0.3f, 0.08f, false, 2e-3f},
      {"S_L = D_L", 40.0f, 0.02f, 0.02f, 0.3f, 0.1f, false, 2e-3f},
      {"small asymmetry", 30.0f, 0.01f, 0.006f, 0.3f, 0.1f, false, 2e-3f},
      {"large asymmetry, 1000 points", 15.0f, 0.08f, 0.06f, 0.3f, 0.1f, false, 2e-3f},
      {"high angle", 80.0f, 0.05f, 0.03f, 0.3f, 0.15f, false, 2e-3f},
      {"above 90", 120.0f, 0.06f, 0.04f, 0.5f, 0.2f, false, 2e-3f},
      {"above 90, S_L = D_L", 140.0f, 0.05f, 0.05f, 0.3f, 0.15f, false, 2e-3f},
      {"sum form", 30.0f, 0.05f, 0.01f, 0.3f, 0.1f, true, 2e-3f},
      {"sum form, D_L = 0", 20.0f, 0.04f, 0.0f, 0.3f, 0.1f, true, 2e-3f},
  };
  for (const auto& c : cases) {
    const double ab = c.sum ? c.S_L : c.S_L + c.D_L;
    const double w = std::cos(c.tth0 * M_PI / 180) * std::sqrt(ab * ab + 1);
    const float tail = static_cast<float>(c.tth0 - std::acos(w) * 180 / M_PI);
    const float dir = c.tth0 > 90 ? -1.0f : 1.0f;
    std::vector<Out> an;
    std::vector<float> nX;
    float max_X = 0;
    for (int i = 0; i <= 20; ++i) {
      const float tth = c.tth0 + dir * (-std::abs(tail) - 2 * c.H + (std::abs(tail) + 4 * c.H) * i / 20);
      an.push_back(Eval(c.eta, c.H, c.S_L, c.D_L, tth, c.tth0, true, c.sum));
      nX.push_back(Fitted_Slope([&](float d) {
        return Eval(c.eta, c.H, c.S_L, c.D_L, tth, c.tth0 + d, true, c.sum).value;
      }, c.step));
      max_X = std::max(max_X, std::abs(nX.back()));
    }
    ASSERT_GT(max_X, 1.0f) << c.what;
    for (int i = 0; i <= 20; ++i)
      EXPECT_NEAR(an[i].d_tth0, nX[i], 0.015f * std::max(std::abs(nX[i]), 0.05f * max_X)) << c.what << " " << i;
  }
}

// The profile's value as the routine forms it (the same geometry, rule, weights and cut of
// the height term), in double precision and with the rule given: central differences of it
// are free of the single-precision staircase and of the jumps where the rule changes.
struct Double_Profile {
  int rule = 0;
  double value = 0;
};
Double_Profile Double_Value(double eta, double H, double S_L, double D_L, double tth, double tth0, bool sum,
                            int rule = -1) {
  const double d2r = M_PI / 180.0;
  const bool sf = sum || D_L < 1e-6;
  const double A = sf ? (S_L - D_L) / 2 : S_L, B = sf ? (S_L + D_L) / 2 : D_L;
  const bool equal = std::abs(A - B) < 1e-5;
  const double c0 = std::cos(tth0 * d2r);
  const double v = c0 * std::sqrt((A - B) * (A - B) + 1);
  double infl = std::abs(v) <= 1 && std::abs(c0) < std::abs(v) ? std::acos(v) / d2r : tth0;
  if (std::abs(A) <= 1e-6 || std::abs(B) <= 1e-6 || equal) infl = tth0;
  const double w = c0 * std::sqrt((A + B) * (A + B) + 1);
  const double phimin = std::abs(w) <= 1 ? std::acos(w) / d2r : (w > 1 ? 0.0 : 180.0);
  Double_Profile out;
  out.rule = 13;
  const int m = static_cast<int>(1000 * (tth0 - phimin));
  for (int r = 0; r < 13; ++r)
    if (GL_Point_Counts[r] >= m) {
      out.rule = r;
      break;
    }
  if (rule >= 0) out.rule = rule;
  const int n = GL_Point_Counts[out.rule], off = GL_First_Term[out.rule];
  const double mid = (tth0 + phimin) / 2, half = (tth0 - phimin) / 2;
  double sw = 0, sp = 0;
  for (int j = 1; j <= n / 2; ++j)
    for (double sgn : {1.0, -1.0}) {
      const double phi = mid + sgn * half * GL_Abscissa[off + j];
      const double c = std::cos(phi * d2r), dd = c * c - c0 * c0;
      const double r = dd > 1e-5 ? std::abs(c0) / std::sqrt(dd) : 0;
      const bool beyond = std::abs(phi - phimin) > std::abs(infl - phimin);
      const double W = GL_Weight[off + j] * (beyond ? 2 * std::min(A, B) * r : (A + B) * r - 1) / std::abs(c);
      const double d = tth - phi;
      const double g = std::abs(d) / H <= 6 ? 0.93943727 * std::exp(-std::pow(1.6651093 * d / H, 2)) / H : 0;
      const double l = 0.63661975 * H / (4 * d * d + H * H);
      sw += W;
      sp += W * ((1 - eta) * g + eta * l);
    }
  out.value = sp / sw;
  return out;
}

// Every derivative against central differences of the value in double precision over the
// tail and the peak, with the rule held: the branches of the weights (before and beyond the
// inflection angle, equal lengths, a vanishing D_L, the sum form, a negative A), peaks above
// 90 degrees and next to the plain band around 90, the shortest and the longest rules, a
// narrow peak on a long tail. The single-precision value carries the rounding of the
// quadrature angles near the peak (it moves the weight of the nodes nearest 2theta0 by up
// to a few per cent): each derivative is held to 1% of itself plus 0.5% of its largest size
// over the profile (for the two lengths, of the larger of the two).
TEST(AxialAsymmetry, DerivativesAgreeWithCentralDifferencesOfTheDoubleValue) {
  Init_Gauss_Legendre_Tables();
  struct Case {
    const char* what;
    float tth0, S_L, D_L, eta, H;
    bool sum;
  } cases[] = {
      {"S_L > D_L, 600 points", 10.0f, 0.03f, 0.02f, 0.3f, 0.08f, false},
      {"S_L < D_L", 10.0f, 0.02f, 0.03f, 0.3f, 0.08f, false},
      {"S_L = D_L", 40.0f, 0.02f, 0.02f, 0.3f, 0.1f, false},
      {"D_L = 0", 20.0f, 0.04f, 0.0f, 0.3f, 0.1f, false},
      {"sum form", 30.0f, 0.05f, 0.01f, 0.3f, 0.1f, true},
      {"sum form, S_L < D_L", 20.0f, 0.02f, 0.03f, 0.3f, 0.1f, true},
      {"small D_L", 20.0f, 0.04f, 0.0002f, 0.3f, 0.1f, false},
      {"typical", 20.0f, 0.02f, 0.015f, 0.4f, 0.12f, false},
      {"low angle", 3.0f, 0.01f, 0.008f, 0.3f, 0.08f, false},
      {"1000 points", 15.0f, 0.08f, 0.06f, 0.3f, 0.1f, false},
      {"narrow peak, long tail", 5.0f, 0.05f, 0.03f, 0.3f, 0.02f, false},
      {"6 points", 60.0f, 0.005f, 0.003f, 0.3f, 0.1f, false},
      {"below the plain band", 89.5f, 0.03f, 0.02f, 0.3f, 0.1f, false},
      {"above the plain band", 90.5f, 0.03f, 0.02f, 0.3f, 0.1f, false},
      {"above 90", 120.0f, 0.06f, 0.04f, 0.5f, 0.2f, false},
      {"back scattering", 170.0f, 0.04f, 0.02f, 0.3f, 0.3f, false},
  };
  for (const auto& c : cases) {
    const double d2r = M_PI / 180.0;
    const double ab = c.sum || c.D_L < 1e-6f ? c.S_L : c.S_L + c.D_L;
    const double tail = c.tth0 - std::acos(std::cos(c.tth0 * d2r) * std::sqrt(ab * ab + 1)) / d2r;
    const double dir = c.tth0 > 90 ? -1 : 1;
    const int rule = Double_Value(c.eta, c.H, c.S_L, c.D_L, c.tth0, c.tth0, c.sum).rule;
    constexpr int kPoints = 11;
    std::array<Out, kPoints> an{};
    std::array<std::array<double, 5>, kPoints> cd{};
    std::array<double, 5> big{};
    for (int i = 0; i < kPoints; ++i) {
      const float tth = static_cast<float>(c.tth0 + dir * (-std::abs(tail) - 2 * c.H + (std::abs(tail) + 4 * c.H) * i / 10));
      an[i] = Eval(c.eta, c.H, c.S_L, c.D_L, tth, c.tth0, true, c.sum);
      auto f = [&](double eta, double H, double S, double D, double t0) {
        return Double_Value(eta, H, S, D, tth, t0, c.sum, rule).value;
      };
      const double hT = 1e-5, hL = 1e-7, hH = 1e-6, hE = 1e-5;
      cd[i][0] = (f(c.eta, c.H, c.S_L, c.D_L, c.tth0 + hT) - f(c.eta, c.H, c.S_L, c.D_L, c.tth0 - hT)) / (2 * hT);
      cd[i][1] = (f(c.eta, c.H + hH, c.S_L, c.D_L, c.tth0) - f(c.eta, c.H - hH, c.S_L, c.D_L, c.tth0)) / (2 * hH);
      cd[i][2] = (f(c.eta + hE, c.H, c.S_L, c.D_L, c.tth0) - f(c.eta - hE, c.H, c.S_L, c.D_L, c.tth0)) / (2 * hE);
      cd[i][3] = (f(c.eta, c.H, c.S_L + hL, c.D_L, c.tth0) - f(c.eta, c.H, c.S_L - hL, c.D_L, c.tth0)) / (2 * hL);
      // the profile is even in D_L at D_L = 0 (the sum form of S_L alone)
      cd[i][4] = c.D_L == 0.0f ? 0.0
                               : (f(c.eta, c.H, c.S_L, c.D_L + hL, c.tth0) - f(c.eta, c.H, c.S_L, c.D_L - hL, c.tth0)) / (2 * hL);
      for (int k = 0; k < 5; ++k) big[k] = std::max(big[k], std::abs(cd[i][k]));
      EXPECT_NEAR(an[i].value, f(c.eta, c.H, c.S_L, c.D_L, c.tth0), 1e-3 * std::max(1.0, std::abs(static_cast<double>(an[i].value)))) << c.what << " " << i;
    }
    big[3] = big[4] = std::max(big[3], big[4]);
    const char* names[5] = {"2theta0", "H", "eta", "S_L", "D_L"};
    for (int i = 0; i < kPoints; ++i) {
      const float got[5] = {an[i].d_tth0, an[i].d_H, an[i].d_eta, an[i].d_SL, an[i].d_DL};
      for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(got[k], cd[i][k], 0.01 * std::abs(cd[i][k]) + 0.005 * big[k])
            << c.what << ", point " << i << ", derivative by " << names[k];
    }
  }
}

TEST(AxialAsymmetry, CacheTellsTheSumFormApart) {
  // same peak, same lengths, other form: other model parameters, other profile
  const Out a = Eval(0.3f, 0.1f, 0.05f, 0.01f, 29.9f, 30.0f, true, false);
  const Out b = Eval(0.3f, 0.1f, 0.05f, 0.01f, 29.9f, 30.0f, true, true);
  const Out b_fresh = [] {
    Eval(0.3f, 0.1f, 0.07f, 0.02f, 20.0f, 20.1f);   // another peak in between
    return Eval(0.3f, 0.1f, 0.05f, 0.01f, 29.9f, 30.0f, true, true);
  }();
  EXPECT_NE(a.value, b.value);
  EXPECT_EQ(b.value, b_fresh.value);
  EXPECT_EQ(b.d_SL, b_fresh.d_SL);
  // the array routine shares the cache and agrees with the single-point routine
  std::array<float, 4> x = {29.7f, 29.9f, 30.0f, 30.1f}, y{};
  Calc_PV_Axial_Asymmetry_Array(x, y, 30.0f, 0.3f, 0.1f, 0.05f, 0.01f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(y[i], Eval(0.3f, 0.1f, 0.05f, 0.01f, x[i], 30.0f).value);
}

// The value without the derivatives is the routine's value to the bit: asymmetric peaks at
// low and high angle in both forms of the lengths, the plain profile near 90 degrees, with
// vanishing lengths or with the asymmetry off, and points far in the tails; and the same
// for the inline form that takes the plain case itself (with no width, too).
TEST(AxialAsymmetry, ValueAloneIsTheValueWithTheDerivatives) {
  struct Lengths {
    float S_L, D_L;
  };
  for (const Lengths l : {Lengths{0.05f, 0.01f}, Lengths{0.02f, 0.02f}, Lengths{0.03f, 0.0f}, Lengths{0.0f, 0.0f},
                          Lengths{1.0e-6f, 1.0e-6f}})
    for (float tth0 : {6.0f, 20.1f, 45.0f, 89.8f, 120.0f, 160.0f})
      for (float off : {-3.0f, -0.4f, -0.1f, -0.02f, 0.0f, 0.03f, 0.2f, 1.5f})
        for (bool asym : {true, false})
          for (bool sum : {false, true})
            for (float H : {0.11f, 0.0f}) {
              const float eta = 0.35f, tth = tth0 + off;
              const Out full = Eval(eta, H, l.S_L, l.D_L, tth, tth0, asym, sum);
              const float alone = Calc_PV_Axial_Asymmetry_Value(eta, H, l.S_L, l.D_L, tth, tth0, asym, sum);
              const float inline_form = PV_Axial_Asymmetry_Value(eta, H, l.S_L, l.D_L, tth, tth0, asym, sum);
              EXPECT_EQ(std::bit_cast<std::uint32_t>(alone), std::bit_cast<std::uint32_t>(full.value))
                  << l.S_L << " " << l.D_L << " " << tth0 << " " << off << " " << asym << " " << sum << " " << H;
              EXPECT_EQ(std::bit_cast<std::uint32_t>(inline_form), std::bit_cast<std::uint32_t>(full.value))
                  << l.S_L << " " << l.D_L << " " << tth0 << " " << off << " " << asym << " " << sum << " " << H;
            }
}

TEST(AxialAsymmetry, ValuesDoNotDependOnThePeakComputedBefore) {
  // Peaks a few parts in a million apart are different peaks: the second must not take the
  // geometry of the first.
  struct Peak {
    float S_L, D_L, tth0;
  };
  const std::pair<Peak, Peak> pairs[] = {{{0.05f, 0.01f, 30.0f}, {0.0500004f, 0.01f, 30.0f}},
                                         {{0.05f, 0.01f, 30.0f}, {0.05f, 0.0100005f, 30.0f}},
                                         {{0.05f, 0.01f, 6.0f}, {0.05f, 0.01f, 6.0000005f}}};
  auto at = [](const Peak& p) { return Eval(0.3f, 0.1f, p.S_L, p.D_L, p.tth0 - 0.1f, p.tth0); };
  for (const auto& [before, peak] : pairs) {
    at({0.5f, 0.2f, 40.1f});   // an unrelated peak
    const Out fresh = at(peak);
    at({0.5f, 0.2f, 40.1f});
    at(before);
    const Out after = at(peak);
    EXPECT_EQ(fresh.value, after.value) << peak.S_L << " " << peak.D_L << " " << peak.tth0;
    EXPECT_EQ(fresh.d_SL, after.d_SL);
    EXPECT_EQ(fresh.d_tth0, after.d_tth0);
  }
}

TEST(AxialAsymmetry, ThreadsGiveTheValuesOfOneThread) {
  std::vector<float> serial(64), parallel(64);
  auto run = [](std::vector<float>& out, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      const float tth0 = 20.0f + 0.37f * static_cast<float>(i % 8);
      out[i] = Eval(0.4f, 0.12f, 0.03f + 0.001f * static_cast<float>(i % 5), 0.015f, tth0 - 0.05f, tth0).value;
    }
  };
  run(serial, 0, 64);
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < 4; ++t) pool.emplace_back(run, std::ref(parallel), t * 16, t * 16 + 16);
  for (auto& th : pool) th.join();
  for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(serial[i], parallel[i]) << i;
}

TEST(AxialAsymmetry, TablesAreFilledOnFirstUse) {
  Gauss_Legendre_Ready = false;
  GL_Abscissa.fill(0.0f);
  GL_Weight.fill(0.0f);
  const Out o = Eval(0.3f, 0.1f, 0.03f, 0.02f, 9.95f, 10.0f);
  EXPECT_TRUE(Gauss_Legendre_Ready);
  EXPECT_GT(o.value, 1.0f);
}

TEST(AxialAsymmetry, HighAnglePeaksUseTheSixPointRule) {
  // above 90 degrees 2phi_min lies above 2theta0: a tail to high angles and a short rule
  const Out lo = Eval(0.3f, 0.1f, 0.03f, 0.02f, 130.1f, 130.0f);
  const Out hi = Eval(0.3f, 0.1f, 0.03f, 0.02f, 129.9f, 130.0f);
  EXPECT_GT(lo.value, hi.value);
  EXPECT_TRUE(std::isfinite(lo.d_SL));
  // the profile at low angle with a wide tail
  const Out t = Eval(0.3f, 0.1f, 0.05f, 0.05f, 4.0f, 5.0f);
  EXPECT_TRUE(std::isfinite(t.value));
  EXPECT_TRUE(std::isfinite(t.d_DL));
  // a zero width gives zero, never NaN
  const Out w = Eval(0.3f, 0.0f, 0.05f, 0.05f, 5.0f, 5.0f);
  EXPECT_EQ(w.value, 0.0f);
  EXPECT_TRUE(std::isfinite(w.d_SL));
}

}  // namespace
}  // namespace gemlat
