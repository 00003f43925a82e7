// The radial integrals against values integrated numerically (quadrature of R(r)^2 j_L(kr)
// r^2 with the normalised Slater and hydrogen-like functions), their limits at k = 0,
// their derivatives against central differences, and the stops on invalid input.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "refine/spin/radial_functions.h"
#include "refine/spin/tests/spin_test_support.h"

namespace rivano {
namespace {

using spin_test::Spin_Test;
using spin_test::Stopped;

constexpr float kFourPi = 12.566370614f;

struct Radial_Case {
  const char* name;
  bool hydrogen;
  int n, l, lmax;
  float zeta, s;
  std::vector<double> expected;   // <j0>, <j2>, ...
};

std::vector<float> Integrals(const Radial_Case& c, float zeta, std::vector<float>* dj = nullptr) {
  std::vector<float> j(static_cast<std::size_t>(c.lmax / 2 + 1)), d(j.size());
  const float k = kFourPi * c.s;
  if (c.hydrogen) Calc_Hydrogen_Jn_Integrals(c.n, c.l, c.lmax, zeta, k, j, d);
  else Calc_Slater_Jn_Integrals(c.n, c.lmax, zeta, k, j, d);
  if (dj) *dj = d;
  return j;
}

const Radial_Case kCases[] = {
    {"Slater n=2", false, 2, 0, 4, 2.5f, 0.35f, {-0.0314821895532136, 0.06199301636311707, 0.102526528026134}},
    {"hydrogen 3d", true, 3, 2, 4, 4.0f, 0.30f, {-0.03837131805391902, 0.11034028960781317, 0.11605590051551869}},
    {"hydrogen 2p", true, 2, 1, 2, 3.0f, 0.25f, {0.2373904853512313, 0.21041337085114217}},
    {"hydrogen 4f", true, 4, 3, 6, 6.0f, 0.40f,
     {-0.006397417481906077, 0.0010969055173658496, 0.05891984154675653, 0.07504052838028885}},
    {"hydrogen 3s", true, 3, 0, 0, 2.0f, 0.20f, {0.042086847345523835}},
};

TEST_F(Spin_Test, RadialIntegralsAgreeWithQuadrature) {
  for (const Radial_Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> j = Integrals(c, c.zeta);
    ASSERT_EQ(j.size(), c.expected.size());
    for (std::size_t i = 0; i < j.size(); ++i) EXPECT_NEAR(j[i], c.expected[i], 2e-5) << "order " << 2 * i;
  }
}

TEST_F(Spin_Test, RadialDerivativesAgreeWithCentralDifferences) {
  for (const Radial_Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<float> dj;
    Integrals(c, c.zeta, &dj);
    const float h = 1e-2f * c.zeta;
    const std::vector<float> up = Integrals(c, c.zeta + h), down = Integrals(c, c.zeta - h);
    for (std::size_t i = 0; i < dj.size(); ++i)
      EXPECT_NEAR(dj[i], (up[i] - down[i]) / (2 * h), 2e-3 * (std::fabs(dj[i]) + 0.05)) << "order " << 2 * i;
  }
}

// At k = 0 every normalised density gives <j0> = 1 and nothing in the higher orders.
TEST_F(Spin_Test, NormalisedAtZeroScatteringVector) {
  for (int n = 0; n <= 5; ++n) {
    std::array<float, 4> j{}, d{};
    Calc_Slater_Jn_Integrals(n, 6, 1.7f, 0.0f, j, d);
    EXPECT_NEAR(j[0], 1.0f, 2e-6f) << "Slater n=" << n;
    for (int i = 1; i < 4; ++i) EXPECT_EQ(j[static_cast<std::size_t>(i)], 0.0f);
  }
  const std::array<std::array<int, 2>, 9> hydrogen{{{1, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 2}, {4, 2}, {4, 3}, {6, 2}, {7, 5}}};
  for (const auto& nl : hydrogen) {
    std::array<float, 4> j{}, d{};
    Calc_Hydrogen_Jn_Integrals(nl[0], nl[1], 6, 3.0f, 0.0f, j, d);
    EXPECT_NEAR(j[0], 1.0f, 1e-4f) << "n=" << nl[0] << " l=" << nl[1];
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(j[static_cast<std::size_t>(i)], 0.0f, 1e-6f);
  }
  // A small exponent or Zeff with the highest powers: zeta^(n+3) and the integral of r^n
  // alone leave single precision, their product does not. (The alternating sum of the
  // hydrogen-like n = 9 term keeps three figures in single precision, whatever the Zeff.)
  for (float zeta : {0.1f, 0.001f}) {
    std::array<float, 4> j{}, d{};
    Calc_Hydrogen_Jn_Integrals(9, 3, 6, zeta, 0.0f, j, d);
    EXPECT_NEAR(j[0], 1.0f, 3e-3f) << "hydrogen n=9 l=3 Zeff=" << zeta;
    for (float v : d) EXPECT_TRUE(std::isfinite(v)) << zeta;
    Calc_Slater_Jn_Integrals(5, 6, zeta, 0.0f, j, d);
    EXPECT_NEAR(j[0], 1.0f, 2e-6f) << "Slater n=5 zeta=" << zeta;
    for (float v : d) EXPECT_TRUE(std::isfinite(v)) << zeta;
  }
}

TEST_F(Spin_Test, HydrogenOneSClosedForm) {
  const float zeff = 1.3f, f = 2.0f * zeff / Bohr_Radius;
  for (float s : {0.1f, 0.4f, 0.9f}) {
    std::array<float, 1> j{}, d{};
    const float k = kFourPi * s;
    Calc_Hydrogen_Jn_Integrals(1, 0, 0, zeff, k, j, d);
    const float q = k / f;
    EXPECT_NEAR(j[0], 1.0f / ((1 + q * q) * (1 + q * q)), 1e-6f) << s;
  }
}

// Every element is cleared first; lmax 3 computes orders 0 and 2, lmax < 0 nothing.
TEST_F(Spin_Test, OrdersUpToLmaxOnly) {
  std::array<float, 4> j{9, 9, 9, 9}, d{9, 9, 9, 9};
  Calc_Slater_Jn_Integrals(3, 3, 2.0f, 5.0f, j, d);
  EXPECT_NE(j[1], 0.0f);
  EXPECT_EQ(j[2], 0.0f);
  EXPECT_EQ(d[3], 0.0f);
  j = {9, 9, 9, 9};
  d = {9, 9, 9, 9};
  Calc_Hydrogen_Jn_Integrals(3, 1, -1, 2.0f, 5.0f, j, d);
  EXPECT_EQ(j, (std::array<float, 4>{}));
  EXPECT_EQ(d, (std::array<float, 4>{}));
  // A Slater density of power n has no order above 2n + 1, nor a derivative there; nor has
  // a hydrogen-like term of power M above order M + 1.
  Calc_Slater_Jn_Integrals(1, 6, 2.0f, 5.0f, j, d);
  EXPECT_NE(j[1], 0.0f);
  EXPECT_EQ(j[2], 0.0f);
  EXPECT_EQ(d[2], 0.0f);
  Calc_Hydrogen_Jn_Integrals(1, 0, 6, 2.0f, 5.0f, j, d);
  EXPECT_EQ(j[1], 0.0f);
  EXPECT_EQ(d[1], 0.0f);
}

TEST_F(Spin_Test, HydrogenLikeInputThatStops) {
  struct Case {
    int n, l;
    float zeff;
    const char* box;
  } cases[] = {
      {2, 2, 3.0f, "Invalid n in hydrogen-like radial function"},
      {2, 2, -1.0f, "Invalid n in hydrogen-like radial function"},   // n is tested first
      {3, 1, 0.0f, "Zeff smaller or equal zero in hydrogen-like radial function"},
  };
  for (const Case& c : cases) {
    std::array<float, 2> j{5, 5}, d{5, 5};
    EXPECT_THROW(Calc_Hydrogen_Jn_Integrals(c.n, c.l, 2, c.zeff, 1.0f, j, d), Stopped);
    EXPECT_EQ(Last_Box(), c.box);
    EXPECT_EQ(j, (std::array<float, 2>{}));
  }
  std::array<float, 1> j1{};
  std::array<float, 2> dj1{};
  EXPECT_THROW(Calc_Sp_Hydrogen_J1_Integral(1, 3.0f, 3.0f, 1.0f, j1, dj1), Stopped);
  EXPECT_EQ(Last_Box(), "Invalid n in hydrogen-like radial function");
  EXPECT_THROW(Calc_Sp_Hydrogen_J1_Integral(2, 3.0f, -3.0f, 1.0f, j1, dj1), Stopped);
  EXPECT_EQ(Last_Box(), "Zeff smaller or equal zero in hydrogen-like radial function");
}

// Powers whose factorials pass 12! give zeros and a message instead of a division by zero;
// an exponent that is not positive gives zeros (no derivative divided by zero).
TEST_F(Spin_Test, OutsideTheWorkingRange) {
  std::array<float, 2> j{}, d{};
  Calc_Slater_Jn_Integrals(6, 2, 2.0f, 3.0f, j, d);
  EXPECT_EQ(j, (std::array<float, 2>{}));
  EXPECT_TRUE(Radial_Range_Error);
  EXPECT_NE(Radial_Range_Error_Message.find("above 5"), std::string::npos);
  Reset_Radial_Range_Error();
  Calc_Hydrogen_Jn_Integrals(8, 5, 2, 2.0f, 3.0f, j, d);
  EXPECT_TRUE(Radial_Range_Error);
  EXPECT_EQ(j, (std::array<float, 2>{}));
  // Powers as large as the control file can hold, or negative, give zeros too.
  for (int n : {INT_MAX, INT_MIN, -3}) {
    Calc_Slater_Jn_Integrals(n, 2, 2.0f, 3.0f, j, d);
    EXPECT_EQ(j, (std::array<float, 2>{})) << n;
    EXPECT_EQ(d, (std::array<float, 2>{})) << n;
  }
  Reset_Radial_Range_Error();
  Calc_Slater_Jn_Integrals(2, 2, 0.0f, 3.0f, j, d);
  EXPECT_FALSE(Radial_Range_Error);
  EXPECT_EQ(j, (std::array<float, 2>{}));
  EXPECT_EQ(d, (std::array<float, 2>{}));
  float v = 1, dp = 1, ds = 1;
  Calc_Sp_Slater_J1_Integral(1, 2, 0.0f, 3.0f, 2.0f, v, dp, ds);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(dp, 0.0f);
  EXPECT_FALSE(std::isnan(ds));
}

// The s-p cross integrals: values integrated numerically and derivatives in both charges.
TEST_F(Spin_Test, SpCrossIntegrals) {
  struct Case {
    int n;
    float zp, zs, s;
    double expected;
  } cases[] = {{2, 3.0f, 2.5f, 0.3f, -0.08436643853232409}, {3, 4.0f, 3.5f, 0.2f, -0.009120417841615349}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const float k = kFourPi * c.s;
    auto value = [&](float zp, float zs, std::array<float, 2>* d = nullptr) {
      std::array<float, 1> j{};
      std::array<float, 2> dj{};
      Calc_Sp_Hydrogen_J1_Integral(c.n, zp, zs, k, j, dj);
      if (d) *d = dj;
      return j[0];
    };
    std::array<float, 2> d{};
    EXPECT_NEAR(value(c.zp, c.zs, &d), c.expected, 2e-5);
    const float h = 0.01f;
    EXPECT_NEAR(d[0], (value(c.zp + h, c.zs) - value(c.zp - h, c.zs)) / (2 * h), 2e-3 * (std::fabs(d[0]) + 0.01));
    EXPECT_NEAR(d[1], (value(c.zp, c.zs + h) - value(c.zp, c.zs - h)) / (2 * h), 2e-3 * (std::fabs(d[1]) + 0.01));
  }
  const float k = kFourPi * 0.3f;
  float v = 0, dp = 0, ds = 0;
  Calc_Sp_Slater_J1_Integral(1, 2, 2.0f, 3.0f, k, v, dp, ds);
  EXPECT_NEAR(v, 0.10353231069789151, 2e-5);
  auto at = [&](float zs, float zp) {
    float a = 0, b = 0, c = 0;
    Calc_Sp_Slater_J1_Integral(1, 2, zs, zp, k, a, b, c);
    return a;
  };
  const float h = 0.01f;
  EXPECT_NEAR(dp, (at(2.0f, 3.0f + h) - at(2.0f, 3.0f - h)) / (2 * h), 2e-4);
  EXPECT_NEAR(ds, (at(2.0f + h, 3.0f) - at(2.0f - h, 3.0f)) / (2 * h), 2e-4);
}

// The tabulated model: <j0> and s^2 (...) for <j2> (Fe3+ coefficients of the library
// tables, evaluated independently), nothing beyond the array, no derivatives; an entry
// outside the pattern's table gives zeros.
TEST_F(Spin_Test, TabulatedIntegrals) {
  Set_Table_Entry({0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f,
                   1.3602f, 11.998f, 1.5188f, 5.003f, 0.4705f, 1.991f, 0.0038f,
                   1, 1, 1, 1, 1, 1, 1});
  std::array<float, 2> j{}, d{7, 7};
  Calc_Tabulated_Jn_Integrals(1, 1, 0.0625f, j, d);
  EXPECT_NEAR(j[0], 0.6106064235837846, 1e-6);
  EXPECT_NEAR(j[1], 0.13580070073771566, 1e-6);
  EXPECT_EQ(d, (std::array<float, 2>{}));
  std::array<float, 3> j3{};
  std::array<float, 3> d3{};
  Calc_Tabulated_Jn_Integrals(1, 1, 0.25f, j3, d3);
  EXPECT_NEAR(j3[0], 0.17488020986703065, 1e-6);
  EXPECT_NEAR(j3[1], 0.19809674401559374, 1e-6);
  EXPECT_NEAR(j3[2], 0.25f * (3 * std::exp(-0.25f) + 1), 1e-6);   // the third group: all ones
  for (int entry : {0, 2, -1}) {
    Calc_Tabulated_Jn_Integrals(1, entry, 0.25f, j3, d3);
    EXPECT_EQ(j3, (std::array<float, 3>{})) << entry;
  }
}

}  // namespace
}  // namespace rivano
