/*
 * Checks the time-of-flight profiles from the bottom up: first erfc and exp(z) E1(z) against
 * reference values, then the back-to-back and Ikeda-Carpenter shapes for unit area, derivatives
 * and extreme parameters. Check_Derivatives and Integrate are the shared helpers. The profiles
 * read the global Use_Lorentzian at each call, so a test sets it before evaluating a shape, and
 * tests that switch it on set it back to false for those that follow.
 */
#include <array>
#include <cmath>
#include <complex>
#include <functional>

#include <gtest/gtest.h>

#include <chrono>

#include "lib/peaks/tof_peak_shapes.h"

namespace gemlat {
namespace {

TEST(TofErfc, MatchesTheLibraryFunctionWithinTheFitError) {
  // From -6 in steps of 0.173 the loop passes from -0.118 to 0.055 and misses zero, which is why x
  // = 0 has its own check after the loop.
  for (double x = -6.0; x <= 6.0; x += 0.173) {
    const double ref = std::erfc(x);
    // The tolerance is relative because erfc(6) is about 2e-17: an absolute one would accept a
    // result of zero there.
    EXPECT_NEAR(Calc_Erfc_DP(x), ref, 1.2e-7 * ref + 1e-300) << x;
    // The single-precision reference is taken at the rounded argument, so that rounding x is not
    // counted as an error of the function.
    const double xf = static_cast<float>(x);
    EXPECT_NEAR(Calc_Erfc_SP(static_cast<float>(x)), std::erfc(xf), 6e-6 * std::erfc(xf) + 1e-30) << x;  // float exponent rounding
    EXPECT_NEAR(Calc_Erfc_DP(-x), 2.0 - Calc_Erfc_DP(x), 1e-15);
    EXPECT_NEAR(Calc_Erfc_Deriv_DP(x), -2.0 / std::sqrt(M_PI) * std::exp(-x * x), 1e-12);
    EXPECT_NEAR(Calc_Erfc_Deriv_SP(static_cast<float>(x)),
                -2.0 / std::sqrt(M_PI) * std::exp(-x * x), 1e-6);
  }
  EXPECT_NEAR(Calc_Erfc_DP(0.0), 1.0, 1.2e-7);
}

TEST(TofExpE1, MatchesReferenceValuesOnBothBranches) {
  // exp(z) E1(z), principal branch (values from an independent implementation)
  struct Case {
    std::complex<double> z, v;
  } cases[] = {
      {{0.5, 0}, {0.92291063248373051, 0}},
      {{3, 0}, {0.26208374025530956, 0}},
      {{10, 0}, {0.091563333939788091, 0}},   // |z| = 10: series
      {{15, 0}, {0.062720279107409238, 0}},   // continued fraction
      {{-5, 0}, {-0.27076625549105715, -0.021167884792604296}},
      {{-25, 0}, {-0.041746477450664517, -4.3630262419638404e-11}},   // i pi exp(z) removed
      {{2, 3}, {0.16042136047142166, -0.17450608457881361}},
      {{12, 8}, {0.055784754209935554, -0.034589419576094203}},
      {{-3, 1}, {-0.33427956861086805, -0.24823068532508538}},
      {{-15, 0.5}, {-0.071777909524421354, -0.0026007471472533523}},
      {{0, 0.2}, {1.2938542520541119, -1.1368524394749973}},
      {{30, 40}, {0.012097822711367954, -0.015622076668363174}},
      {{-12, 15}, {-0.031632168090402493, -0.04338855664427279}},
  };
  for (const auto& c : cases) {
    const auto v = Calc_Exp_E1(c.z);
    // the series loses about eight digits to cancellation near |z| = 10
    EXPECT_NEAR(v.real(), c.v.real(), 2e-8 * std::abs(c.v) + 1e-13) << c.z;
    EXPECT_NEAR(v.imag(), c.v.imag(), 2e-8 * std::abs(c.v) + 1e-13) << c.z;
  }
  // E1 has a logarithmic singularity at zero; the function returns a large finite number there
  // instead of an infinity.
  EXPECT_EQ(Calc_Exp_E1({0, 0}), std::complex<double>(1.0e300, 0.0));
}

// Central-difference check of derivative i of a shape; f(p) evaluates the value at the
// parameter vector p.
void Check_Derivatives(const char* name, std::function<float(const std::vector<double>&)> f,
                       const std::vector<double>& p, const std::vector<float>& d,
                       const std::vector<int>& which, const std::vector<double>& steps,
                       double tol) {
  // Entry k of p, which and steps belong together, and which[k] is the zero-based slot of that
  // parameter's derivative in d. The two orders differ because d also holds a sigma^2 derivative
  // that is not a separate parameter of the shapes taking H.
  for (std::size_t k = 0; k < which.size(); ++k) {
    const int i = which[k];
    std::vector<double> lo = p, hi = p;
    lo[k] -= steps[k];
    hi[k] += steps[k];
    const double num = (f(hi) - f(lo)) / (2.0 * steps[k]);
    // The shapes return float, so a small difference quotient is mostly rounding noise. The floor
    // grows with f / step: f = 0.1 and a step of 0.01 give 1e-5 + 1e-6, so derivatives near zero
    // are not held to a purely relative tolerance.
    const double scale = std::max(std::abs(num), 1e-3 * std::abs(f(p)) / steps[k] * 1e-3) + 1e-6;
    EXPECT_NEAR(d[i], num, tol * std::max(std::abs(num), scale))
        << name << ": derivative " << i + 1 << " at p = (" << p[0] << ", " << p[1] << ", ...)";
  }
}

double Integrate(std::function<double(double)> f, double a, double b, int n) {
  // composite Simpson
  const double h = (b - a) / n;
  double s = f(a) + f(b);
  // The weights alternate 4, 2, 4 between end points of weight 1, which requires an even n.
  for (int i = 1; i < n; ++i) s += f(a + i * h) * ((i % 2) ? 4.0 : 2.0);
  return s * h / 3.0;
}

TEST(TofBackToBack, ShapesAreNormalised) {
  for (bool lor : {false, true}) {
    Use_Lorentzian = lor;
    // The Lorentzian case needs its tail correction: 0.4 * 8 / (pi * 3000) is 3.4e-4, more than
    // the tolerance of 2e-4.
    const double area = Integrate(
        [](double t) {
          float v;
          Calc_Back_To_Back_Gauss(static_cast<float>(t), 0.3f, 0.05f, 8.0f, 0.4f, v);
          return static_cast<double>(v);
        },
        -3000.0, 3000.0, 60000);
    // the Lorentzian tails beyond the range hold about 2 eta H / (pi 3000)
    EXPECT_NEAR(area, lor ? 1.0 - 0.4 * 8.0 / (M_PI * 3000.0) : 1.0, 2e-4) << lor;
  }
  Use_Lorentzian = false;
  const double area = Integrate(
      [](double t) {
        float v;
        Calc_Back_To_Back_Pure_Gauss(static_cast<float>(t), 0.2f, 0.04f, 20.0f, v);
        return static_cast<double>(v);
      },
      -500.0, 500.0, 20000);
  EXPECT_NEAR(area, 1.0, 1e-5);
}

// A refinement that runs away gives exponents of the order of 1e15: the value stays finite
// and comes at once (forming exp(u) g by splitting exp(u) into factors took up to 1e9
// multiplications).
TEST(TofBackToBack, EnormousExponentsStayFiniteAndFast) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) {
    float v = 0.0f;
    std::array<float, 6> d{};
    // Here sigma^2 is about 7e11 and the exponent about 1e20, while erfc underflows to zero. A
    // plain product would be inf * 0, a NaN.
    Calc_Back_To_Back_Gauss(static_cast<float>(i - 50), 1.7e4f, 2.0e4f, 2.0e6f, 0.3f, v, d);
    EXPECT_TRUE(std::isfinite(v)) << i;
    Calc_Back_To_Back_Pure_Gauss(static_cast<float>(i - 50), 1.7e4f, 2.0e4f, 4.0e12f, v);
    EXPECT_TRUE(std::isfinite(v)) << i;
  }
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
}

TEST(TofBackToBack, EtaDoesNotMatterWithoutTheLorentzian) {
  Use_Lorentzian = false;
  std::array<float, 6> d1{}, d2{};
  float v1, v2;
  Calc_Back_To_Back_Gauss(3.0f, 0.3f, 0.05f, 8.0f, 0.1f, v1, d1);
  Calc_Back_To_Back_Gauss(3.0f, 0.3f, 0.05f, 8.0f, 0.9f, v2, d2);
  // Exact equality holds because the Gaussian branch never reads eta.
  EXPECT_EQ(v1, v2);
  EXPECT_EQ(d1, d2);
  EXPECT_EQ(d1[5], 0.0f);
}

TEST(TofBackToBack, DerivativesAgreeWithCentralDifferences) {
  for (double dt : {-20.0, -4.0, 0.0, 3.0, 15.0, 60.0}) {
    // pure Gaussian: alpha, beta, dt, sig2
    {
      const std::vector<double> p = {0.3, 0.05, dt, 12.0};
      auto f = [](const std::vector<double>& q) {
        float v;
        Calc_Back_To_Back_Pure_Gauss(float(q[2]), float(q[0]), float(q[1]), float(q[3]), v);
        return v;
      };
      std::vector<float> d(5);
      float v;
      Calc_Back_To_Back_Pure_Gauss(float(dt), 0.3f, 0.05f, 12.0f, v, d);
      Check_Derivatives("pure", f, p, d, {0, 1, 2, 3}, {1e-3, 2e-4, 1e-2, 5e-2}, 2e-3);
      // The pure Gaussian takes sigma^2, but d[4] is still the derivative by H. sigma^2 = 12
      // corresponds to H = 8.157, and the chain rule gives d[4] = d[3] * 0.3607 * H.
      const double H = std::sqrt(12.0 / 0.18033688011112042);
      EXPECT_NEAR(d[4], d[3] * 0.36067376022224085 * H, 1e-5 * std::abs(d[4]) + 1e-12);
    }
    for (bool lor : {false, true}) {
      Use_Lorentzian = lor;
      const std::vector<double> p = {0.3, 0.05, dt, 8.0, 0.4};
      auto f = [](const std::vector<double>& q) {
        float v;
        Calc_Back_To_Back_Gauss(float(q[2]), float(q[0]), float(q[1]), float(q[3]), float(q[4]), v);
        return v;
      };
      std::vector<float> d(6);
      float v;
      Calc_Back_To_Back_Gauss(float(dt), 0.3f, 0.05f, 8.0f, 0.4f, v, d);
      // parameter order alpha, beta, dt, H, eta -> derivative positions 1, 2, 3, 5, 6
      Check_Derivatives(lor ? "b2b+lor" : "b2b", f, p, d, {0, 1, 2, 4, 5},
                        {1e-3, 2e-4, 1e-2, 2e-2, 1e-2}, 3e-3);
      EXPECT_NEAR(d[3], d[4] / (0.36067376022224085 * 8.0), 1e-6 * std::abs(d[3]) + 1e-12);
    }
  }
  Use_Lorentzian = false;
}

TEST(TofBackToBack, EqualRatesAndFarTail) {
  // alpha = beta: N = alpha / 4
  float v;
  // N is 0.04 / 0.8 = 0.05 and both erfc terms are close to 1, giving 0.05 * 2 = 0.1. The variance
  // is tiny but not zero because the code divides by its square root.
  Calc_Back_To_Back_Pure_Gauss(0.0f, 0.2f, 0.2f, 1e-6f, v);
  // with a vanishing Gaussian the shape at the centre is N * 2 = alpha / 2
  EXPECT_NEAR(v, 0.1f, 1e-4f);
  std::array<float, 5> d;
  // Filling with ones shows that the zeros below were written by the call and are not left over.
  d.fill(1.0f);
  Calc_Back_To_Back_Pure_Gauss(-5000.0f, 0.3f, 0.05f, 4.0f, v, d);
  EXPECT_LT(v, 1e-30f);
  for (float x : d) EXPECT_EQ(x, 0.0f);
}

TEST(TofIkedaCarpenter, NormalisedFiniteAndDerivativesAgree) {
  // q * p = 1.5 angstrom, kappa in meV
  const float q = 1.0f, pp = 1.5f;
  for (bool lor : {false, true}) {
    Use_Lorentzian = lor;
    const double area = Integrate(
        [&](double t) {
          float v;
          Calc_Ikeda_Carpenter_Gauss(float(t), q, 0.2f, 0.03f, 6.0f, 0.3f, 40.0f, pp, v);
          return double(v);
        },
        -3000.0, 3000.0, 60000);
    EXPECT_NEAR(area, lor ? 1.0 - 0.3 * 6.0 / (M_PI * 3000.0) : 1.0, 5e-4) << lor;

    for (double dt : {-15.0, -3.0, 0.0, 5.0, 20.0, 80.0}) {
      const std::vector<double> p = {0.2, 0.03, dt, 6.0, 0.3, 40.0};
      auto f = [&](const std::vector<double>& r) {
        float v;
        Calc_Ikeda_Carpenter_Gauss(float(r[2]), q, float(r[0]), float(r[1]), float(r[3]),
                                   float(r[4]), float(r[5]), pp, v);
        return v;
      };
      std::vector<float> d(7);
      float v;
      Calc_Ikeda_Carpenter_Gauss(float(dt), q, 0.2f, 0.03f, 6.0f, 0.3f, 40.0f, pp, v, d);
      Check_Derivatives(lor ? "ic+lor" : "ic", f, p, d, {0, 1, 2, 4, 5, 6},
                        {1e-3, 1e-4, 1e-2, 2e-2, 1e-2, 0.5}, 5e-3);
      EXPECT_NEAR(d[3], d[4] / (0.36067376022224085 * 6.0), 1e-6 * std::abs(d[3]) + 1e-12);
      if (!lor) {
        EXPECT_EQ(d[5], 0.0f);
      }
    }
  }
  Use_Lorentzian = false;
  // a decay rate beta equal to one of the rising rates: finite, and next to its neighbours
  for (bool lor : {false, true}) {
    Use_Lorentzian = lor;
    // With alpha = 0.2 the rising rates are 0.19, 0.2 and 0.21, so each b meets one of them and
    // triggers the shift of beta.
    for (float b : {0.19f, 0.2f, 0.21f}) {
      for (float dt : {-3.0f, 0.0f, 4.0f}) {
        std::array<float, 7> d0{}, d1{};
        float v0, v1;
        Calc_Ikeda_Carpenter_Gauss(dt, 1.0f, 0.2f, b, 6.0f, 0.3f, 40.0f, 1.5f, v0, d0);
        // A relative offset of 0.002 is twenty times the shift of 1e-4, so this neighbour is
        // evaluated with beta unchanged.
        Calc_Ikeda_Carpenter_Gauss(dt, 1.0f, 0.2f, b * 1.002f, 6.0f, 0.3f, 40.0f, 1.5f, v1, d1);
        EXPECT_TRUE(std::isfinite(v0)) << b;
        EXPECT_NEAR(v0, v1, 5e-3f * std::abs(v1)) << b << " " << dt;
        for (int i = 0; i < 7; ++i) EXPECT_TRUE(std::isfinite(d0[i])) << b << " " << i;
        EXPECT_NEAR(d0[2], d1[2], 1e-2f * std::abs(d1[2]) + 1e-6f) << b << " " << dt;
      }
    }
  }
  Use_Lorentzian = false;
  // a large rate gives y >= 27: the asymptotic series keeps the value finite
  float v;
  std::array<float, 7> d{};
  Calc_Ikeda_Carpenter_Gauss(-2.0f, 1.0f, 60.0f, 0.05f, 1.0f, 0.0f, 40.0f, 1.5f, v, d);
  EXPECT_TRUE(std::isfinite(v));
  for (float x : d) EXPECT_TRUE(std::isfinite(x));
}

}  // namespace
}  // namespace gemlat
