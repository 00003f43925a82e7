// TLS tensors: the Cartesian U of an atom against an independent TLS implementation, its
// betas in a triclinic cell against an independent Cartesian-U conversion, and the 21
// derivatives of the displacement exponent against central differences of the exponent, in
// an orthorhombic and a triclinic cell, with S22 the dependent element of the trace.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "refine/rigid/tls_tensors.h"

namespace rivano {
namespace {

using gemlat::Mat3d;
using gemlat::Mat3f;
using gemlat::Vec3d;

// T, L, S (S22 as stored: -(S11 + S33)).
constexpr Tls_Block kBlock{0.010, 0.014, 0.012, 0.002,  -0.001,  0.003,  0.002,   0.003, 0.0015, 0.0004, -0.0003,
                           0.0002, 0.001, -0.0006, -0.0004, 0.0005, -0.0002, 0.0003, 0.0001, -0.0006, 0.0002};

// Fractional-from-Cartesian matrices of a = 4, b = 5, c = 6 (right angles) and of
// a = 5.1, b = 6.3, c = 7.2, alpha 78, beta 95, gamma 104 (a along x, b in the x-y plane).
Mat3f Orth_Cr(bool triclinic) {
  if (!triclinic) return {{{0.25f, 0, 0}, {0, 0.2f, 0}, {0, 0, 1.0f / 6.0f}}};
  const double m[3][3] = {{5.1, -1.524107942, -0.627521348}, {0, 6.112863076, 1.386333036}, {0, 0, 7.037350188}};
  double n[3][3] = {};
  n[0][0] = 1 / m[0][0];
  n[1][1] = 1 / m[1][1];
  n[2][2] = 1 / m[2][2];
  n[0][1] = -m[0][1] / (m[0][0] * m[1][1]);
  n[1][2] = -m[1][2] / (m[1][1] * m[2][2]);
  n[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / (m[0][0] * m[1][1] * m[2][2]);
  Mat3f r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = static_cast<float>(n[i][j]);
  return r;
}

TEST(Tls_Tensors, Displacement_And_Betas) {
  const Mat3d u = Tls_Displacement(kBlock, {1.1, -0.7, 0.9});
  const double expected[6] = {0.012757, 0.017569, 0.016846, 0.001258, -0.005049, 0.004695};   // 11 22 33 12 13 23
  EXPECT_NEAR(u[0][0], expected[0], 1e-12);
  EXPECT_NEAR(u[1][1], expected[1], 1e-12);
  EXPECT_NEAR(u[2][2], expected[2], 1e-12);
  EXPECT_NEAR(u[0][1], expected[3], 1e-12);
  EXPECT_NEAR(u[0][2], expected[4], 1e-12);
  EXPECT_NEAR(u[1][2], expected[5], 1e-12);
  EXPECT_NEAR(u[1][0], u[0][1], 1e-15);
  EXPECT_NEAR(u[2][1], u[1][2], 1e-15);
  // Whatever the block holds at S22, the trace of S is zero.
  Tls_Block other = kBlock;
  other[13] = 5.0;
  EXPECT_EQ(Tls_Displacement(other, {1.1, -0.7, 0.9}), u);
  const std::array<double, 6> beta = Cartesian_U_To_Betas(u, Orth_Cr(true));
  const double ref[6] = {1.077104771e-02, 8.649032011e-03, 6.714415491e-03, 4.088710682e-03, -1.761966280e-03,
                         6.315676223e-04};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(beta[k], ref[k], 1e-7 * std::fabs(ref[k]) + 1e-10) << k;
}

double Exponent(const Tls_Block& p, const Vec3d& xyz, const Vec3d& h, const Mat3f& orth_cr) {
  const Mat3d s = Cartesian_U_To_U_Star(Tls_Displacement(p, xyz), orth_cr);
  double q = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q += h[i] * s[i][j] * h[j];
  return -2.0 * 9.869604401089358 * q;
}

TEST(Tls_Tensors, Derivatives_Against_Central_Differences) {
  struct Case {
    bool triclinic;
    Vec3d h, xyz;
  } cases[] = {
      {false, {1, 2, 3}, {1.1, -0.7, 0.9}},  {false, {-2, 0, 5}, {0.0, 0.0, 0.0}},
      {true, {1, 2, 3}, {1.1, -0.7, 0.9}},   {true, {-3, 1, -2}, {-0.4, 1.6, 0.3}},
      {true, {0, 0, 4}, {2.0, 0.5, -1.2}},
  };
  for (const Case& c : cases) {
    const Mat3f n = Orth_Cr(c.triclinic);
    std::array<double, 21> d{};
    Calc_Tls_Derivatives(c.h, n, c.xyz[0], c.xyz[1], c.xyz[2], d);
    for (std::size_t k = 0; k < 21; ++k) {
      const double step = 1e-4;
      Tls_Block plus = kBlock, minus = kBlock;
      plus[k] += step;
      minus[k] -= step;
      const double numeric = (Exponent(plus, c.xyz, c.h, n) - Exponent(minus, c.xyz, c.h, n)) / (2 * step);
      EXPECT_NEAR(d[k], numeric, 1e-7 + 1e-7 * std::fabs(numeric))
          << (c.triclinic ? "triclinic " : "orthorhombic ") << c.h[0] << c.h[1] << c.h[2] << " slot " << k;
    }
    // The exponent is linear in the free parameters.
    double x = 0;
    for (std::size_t k = 0; k < 21; ++k) x += d[k] * kBlock[k];
    EXPECT_NEAR(x, Exponent(kBlock, c.xyz, c.h, n), 1e-12 + 1e-10 * std::fabs(x));
  }
}

}  // namespace
}  // namespace rivano
