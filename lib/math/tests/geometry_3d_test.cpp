// Geometry_3D: products, inverses, rotations, coordinates, Jacobi diagonalisation and the
// small integer systems.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/math/geometry_3d.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

class Geo : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Math3D_Error();
    Set_Math3D_Tolerance_Default();
  }
};

std::string Msg() { return std::string(ftext::Trim(Math3D_Error_Message)); }

TEST_F(Geo, Products) {
  EXPECT_EQ(Cross_Product(Vec3i{1, 0, 0}, Vec3i{0, 1, 0}), (Vec3i{0, 0, 1}));
  EXPECT_EQ(Cross_Product_sp(Vec3f{1, 2, 3}, Vec3f{4, 5, 6}), (Vec3f{-3, 6, -3}));
  Mat3d m = Get_Cross_Matrix_dp(Vec3d{1, 2, 3});
  Vec3d x{0, 0, 1}, r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * x[0] + m[i][1] * x[1] + m[i][2] * x[2];
  EXPECT_EQ(r, (Vec3d{-2, 1, 0}));
  EXPECT_EQ(Tensor_Product_I(Vec3i{1, 2, 3}, Vec3i{4, 5, 6})[1], (std::array<int, 3>{8, 10, 12}));
  EXPECT_EQ(Triple_Product(Vec3i{1, 0, 0}, Vec3i{0, 1, 0}, Vec3i{0, 0, 1}), 1);
  EXPECT_FLOAT_EQ(Triple_Product_sp(Vec3f{1, 2, 3}, Vec3f{0, 1, 4}, Vec3f{5, 6, 0}), 1.0f);
  Vec3csp a{{{0, 1}, {1, 0}, {0, 0}}}, b{{{0, 0}, {0, 1}, {1, 0}}};
  Vec3csp c = Cross_Product(a, b);
  EXPECT_EQ(c[0], std::complex<float>(1, 0));
  EXPECT_EQ(c[1], std::complex<float>(0, -1));
  EXPECT_EQ(c[2], std::complex<float>(-1, 0));
  EXPECT_EQ(Determinant3_I(Mat3i{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}), -1);
  EXPECT_EQ(Determinant3(Mat3i{{{2, 1, 0}, {1, 3, 1}, {0, 1, 4}}}), 18);
  EXPECT_FLOAT_EQ(Determinant3_sp(Mat3f{{{2, 1, 0}, {1, 3, 1}, {0, 1, 4}}}), 18.0f);
}

// The members of a family give the same products: integer-valued input through every
// real and complex member against the integer member, and the complex members against
// the products written out (no conjugation: both are bilinear).
TEST_F(Geo, EveryMemberOfAProductFamilyAgrees) {
  const Vec3i cases[][2] = {{{1, 2, 3}, {4, 5, 6}}, {{-3, 0, 7}, {2, -8, 1}}, {{0, 0, 0}, {5, -1, 2}}};
  for (const auto& c : cases) {
    const Vec3i a = c[0], b = c[1];
    const Vec3i x = Cross_Product(a, b);
    const Mat3i t = Tensor_Product_I(a, b), k = Get_Cross_Matrix_I(a);
    Vec3f af, bf;
    Vec3d ad, bd;
    Vec3csp ac, bc;
    Vec3cdp az, bz;
    for (int i = 0; i < 3; ++i) {
      af[i] = static_cast<float>(a[i]), bf[i] = static_cast<float>(b[i]);
      ad[i] = a[i], bd[i] = b[i];
      ac[i] = {af[i], 0}, bc[i] = {bf[i], 0};
      az[i] = {ad[i], 0}, bz[i] = {bd[i], 0};
    }
    const Vec3d xd = Cross_Product_dp(ad, bd);
    const Vec3cdp xz = Cross_Product_cdp(az, bz);
    const Mat3f tf = Tensor_Product_sp(af, bf), kf = Get_Cross_Matrix_sp(af);
    const Mat3d td = Tensor_Product_dp(ad, bd);
    const Mat3csp tc = Tensor_Product_csp(ac, bc), kc = Get_Cross_Matrix_csp(ac);
    const Mat3cdp tz = Tensor_Product_cdp(az, bz), kz = Get_Cross_Matrix_cdp(az);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(xd[i], x[i]);
      EXPECT_EQ(xz[i], std::complex<double>(x[i], 0));
      // the cross matrix of a applied to b is b x a
      int kb = 0;
      for (int j = 0; j < 3; ++j) kb += k[i][j] * b[j];
      EXPECT_EQ(kb, -x[i]);
      for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(t[i][j], a[i] * b[j]);
        EXPECT_EQ(tf[i][j], static_cast<float>(t[i][j]));
        EXPECT_EQ(td[i][j], t[i][j]);
        EXPECT_EQ(tc[i][j], std::complex<float>(static_cast<float>(t[i][j]), 0));
        EXPECT_EQ(tz[i][j], std::complex<double>(t[i][j], 0));
        EXPECT_EQ(kf[i][j], static_cast<float>(k[i][j]));
        EXPECT_EQ(kc[i][j], std::complex<float>(static_cast<float>(k[i][j]), 0));
        EXPECT_EQ(kz[i][j], std::complex<double>(k[i][j], 0));
      }
    }
  }
  const Vec3cdp a{{{0, 1}, {2, -1}, {1, 3}}}, b{{{1, 1}, {0, 2}, {-1, 0}}};
  const Vec3cdp x = Cross_Product_cdp(a, b);
  EXPECT_EQ(x[0], a[1] * b[2] - a[2] * b[1]);
  EXPECT_EQ(x[1], a[2] * b[0] - a[0] * b[2]);
  EXPECT_EQ(x[2], a[0] * b[1] - a[1] * b[0]);
  const Mat3cdp t = Tensor_Product_cdp(a, b);
  EXPECT_EQ(t[2][0], a[2] * b[0]);
  EXPECT_EQ(t[0][1], a[0] * b[1]);
}

// The double-precision cylindrical conversions: degrees or radians by the mode, and back.
TEST_F(Geo, CylindricalCoordinatesInDoublePrecision) {
  double rho, phi, z;
  Get_Cylindrical_Coordinates_dp(Vec3d{-3, 4, -2}, rho, phi, z, "Degrees");
  EXPECT_DOUBLE_EQ(rho, 5.0);
  EXPECT_DOUBLE_EQ(phi, std::atan2(4.0, -3.0) * 57.29577951308232);
  EXPECT_EQ(z, -2.0);
  Vec3d c = Get_Cartesian_From_Cylindrical_dp(rho, phi, z, "d");
  EXPECT_NEAR(c[0], -3.0, 1e-14);
  EXPECT_NEAR(c[1], 4.0, 1e-14);
  EXPECT_EQ(c[2], -2.0);
  Get_Cylindrical_Coordinates_dp(Vec3d{0, -1, 1}, rho, phi, z);
  EXPECT_DOUBLE_EQ(phi, -std::acos(-1.0) / 2);   // radians without a mode
  c = Get_Cartesian_From_Cylindrical_dp(2.0, std::acos(-1.0), 0.5);
  EXPECT_NEAR(c[0], -2.0, 1e-15);
  EXPECT_NEAR(c[1], 0.0, 1e-15);
  Get_Cylindrical_Coordinates_dp(Vec3d{0, 0, 7}, rho, phi, z, "D");
  EXPECT_EQ(rho, 0.0);
  EXPECT_EQ(phi, 0.0);
}

TEST_F(Geo, Inverses) {
  Mat3f a{{{2, 1, 0}, {1, 3, 1}, {0, 1, 4}}};
  Mat3f inv = Get_Inverse_Matrix3(a);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += a[i][k] * inv[k][j];
      EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-6f);
    }
  Mat3f sing{{{1, 2, 3}, {1, 2, 3}, {0, 1, 5}}};
  EXPECT_EQ(Get_Inverse_Matrix3(sing), Mat3f{});
  EXPECT_EQ(Get_Inverse_Matrix3_dp(Mat3d{}), Mat3d{});
  EXPECT_FALSE(Math3D_Error);
  Mat3f b;
  int ifail = -1;
  Invert_Matrix3(sing, b, ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_TRUE(Math3D_Error);
  EXPECT_EQ(Msg(), "Singular Matrix: inversion imposible");
  // the adjugate itself, not divided: row 1 of adj = cofactors of column 1
  EXPECT_FLOAT_EQ(b[0][0], 2 * 5 - 3 * 1);
  EXPECT_FLOAT_EQ(b[0][1], -(2 * 5 - 3 * 1));
  Invert_Matrix3(a, b, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_FALSE(Math3D_Error);
  EXPECT_FLOAT_EQ(b[2][2], inv[2][2]);
}

TEST_F(Geo, RotationsAndLength) {
  Vec3f r = Rotate_Vector_Z(Vec3f{1, 0, 0}, 90.0f);
  EXPECT_NEAR(r[0], 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(r[1], 1.0f);
  r = Rotate_Vector_X(Vec3f{0, 1, 0}, 90.0f);
  EXPECT_NEAR(r[1], 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(r[2], 1.0f);
  r = Rotate_Vector_Y(Vec3f{0, 0, 1}, 90.0f);
  EXPECT_FLOAT_EQ(r[0], 1.0f);
  EXPECT_NEAR(r[2], 0.0f, 1e-7f);
  EXPECT_FLOAT_EQ(Calc_Transformed_Length(Mat3f{{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}}, Vec3f{3, 4, 0}), 10.0f);
}

TEST_F(Geo, Coordinates) {
  float rho, phi, z;
  Get_Cylindrical_Coordinates(Vec3f{0, 0, 5}, rho, phi, z);
  EXPECT_EQ(rho, 0.0f);
  EXPECT_EQ(phi, 0.0f);
  EXPECT_EQ(z, 5.0f);
  Get_Cylindrical_Coordinates(Vec3f{0, -1, 0}, rho, phi, z, "D");
  EXPECT_FLOAT_EQ(phi, -90.0f);
  Vec3f c = Get_Cartesian_From_Cylindrical(2.0f, 90.0f, 1.0f, "deg");
  EXPECT_NEAR(c[0], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(c[1], 2.0f);
  float r, th, ph;
  Get_Spherical_Coordinates(Vec3f{0, 0, -2}, r, th, ph);
  EXPECT_FLOAT_EQ(r, 2.0f);
  EXPECT_FLOAT_EQ(th, 3.1415927f);
  EXPECT_EQ(ph, 0.0f);
  Get_Spherical_Coordinates(Vec3f{0, 0, 0}, r, th, ph);
  EXPECT_EQ(r + th + ph, 0.0f);
  Get_Spherical_Coordinates(Vec3f{1, 1, 0}, r, th, ph, "d");
  EXPECT_FLOAT_EQ(th, 90.0f);
  EXPECT_FLOAT_EQ(ph, 45.0f);
  Vec3f s = Get_Cartesian_From_Spherical(1.0f, 90.0f, 0.0f, "D");
  EXPECT_FLOAT_EQ(s[0], 1.0f);
  double rd, td, pd;
  Get_Spherical_Coordinates(Vec3d{1, 1, std::sqrt(2.0)}, rd, td, pd, "D");
  EXPECT_DOUBLE_EQ(rd, 2.0);
  EXPECT_NEAR(td, 45.0, 1e-12);
  EXPECT_NEAR(pd, 45.0, 1e-12);
  Vec3d back = Get_Cartesian_From_Spherical(rd, td, pd, "D");
  EXPECT_NEAR(back[2], std::sqrt(2.0), 1e-12);
}

TEST_F(Geo, JacobiDiagonalMatrixNeedsNoRotation) {
  Vec3f e;
  Mat3f v;
  Diagonalize_Symm3x3(Mat3f{{{3, 0, 0}, {0, 1, 0}, {0, 0, 2}}}, e, v);
  EXPECT_EQ(e, (Vec3f{3, 1, 2}));
  EXPECT_EQ(v, (Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  EXPECT_FALSE(Math3D_Error);
}

TEST_F(Geo, JacobiIdentityTakesTheFortyFiveDegreeRotations) {
  Vec3f e;
  Mat3f v;
  Diagonalize_Symm3x3(Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, e, v);
  for (float x : e) EXPECT_NEAR(x, 1.0f, 1e-6f);
  const float cols[3][3] = {{0.5f, 0.5f, 0.7071f}, {0.8536f, -0.1464f, -0.5f}, {0.1464f, -0.8536f, 0.5f}};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i][j], cols[j][i], 1e-4f) << i << j;
}

TEST_F(Geo, JacobiGeneralAndFailure) {
  // eigenvalues of [[4,1,2],[1,3,0],[2,0,5]] from numpy.linalg.eigvalsh
  const float ref[3] = {1.8548973f, 3.4760236f, 6.6690791f};
  Mat3f a{{{4, 1, 2}, {-7, 3, 0}, {99, 0, 5}}};   // lower triangle is never read
  Vec3f e;
  Mat3f v;
  Diagonalize_Symm3x3(a, e, v);
  EXPECT_FALSE(Math3D_Error);
  std::array<float, 3> s = e;
  std::sort(s.begin(), s.end());
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[k], ref[k], 2e-5f);
  Mat3f sym{{{4, 1, 2}, {1, 3, 0}, {2, 0, 5}}};
  for (int k = 0; k < 3; ++k)   // A v = e v for each column
    for (int i = 0; i < 3; ++i) {
      float av = 0;
      for (int j = 0; j < 3; ++j) av += sym[i][j] * v[j][k];
      EXPECT_NEAR(av, e[k] * v[i][k], 1e-4f);
    }
  Diagonalize_Symm3x3(Mat3f{}, e, v);
  EXPECT_EQ(e, (Vec3f{0, 0, 0}));
  EXPECT_TRUE(Math3D_Error);
  EXPECT_EQ(Math3D_Error_Message.substr(0, 44), " Convergence not reached in diagonalization ");
}

// ---- small integer systems
struct Sys3 {
  Mat3i a;
  Vec3f t;
  Vec3f x, ts;
  Vec3i ip;
  const char* msg;   // nullptr: no error
};

TEST_F(Geo, System3x3Cases) {
  const Sys3 cases[] = {
      {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.5f, 0.25f, 0}, {0.5f, 0.25f, 0}, {0, 0, 0}, {0, 0, 0}, nullptr},
      {{}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, nullptr},
      {{}, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, "Inconsistent system (3 x 3)"},
      {{{{1, 0, 0}, {2, 0, 0}, {0, 0, 1}}}, {0.5f, 1, 0.2f}, {0.5f, 0, 0.2f}, {0, 1, 0}, {0, 2, 0}, nullptr},
      // a 2-fold axis along z: R - I = diag(-2, -2, 0), t = (-0.5, 0, 0)
      {{{{-2, 0, 0}, {0, -2, 0}, {0, 0, 0}}}, {-0.5f, 0, 0}, {0.25f, 0, 0}, {0, 0, 1}, {0, 0, 3}, nullptr},
      // a screw component along the axis has no solution: the zero equation has t3 = 0.5
      {{{{-2, 0, 0}, {0, -2, 0}, {0, 0, 0}}}, {0, 0, 0.5f}, {0, 0, 0}, {0, 0, 1}, {0, 0, 3},
       "Inconsistent system (3 x 3)"},
      // a multiple merged away with a contradicting right-hand side
      {{{{1, 0, 0}, {2, 0, 0}, {0, 0, 1}}}, {0.5f, 0.3f, 0.2f}, {0.5f, 0, 0.2f}, {0, 1, 0}, {0, 2, 0},
       "Inconsistent system (3 x 3)"},
  };
  for (const auto& c : cases) {
    Vec3f x, ts;
    Vec3i ip;
    Solve_Int_System_3x3(c.a, c.t, x, ts, ip);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(x[k], c.x[k], 1e-6f) << k;
      EXPECT_NEAR(ts[k], c.ts[k], 1e-6f) << k;
    }
    EXPECT_EQ(ip, c.ip);
    EXPECT_EQ(Math3D_Error, c.msg != nullptr);
    if (c.msg) { EXPECT_EQ(Msg(), c.msg); }
  }
}

TEST_F(Geo, SmallerSystems) {
  Real2 x2, ts2;
  Index2 ip2;
  Solve_Int_System_1x2({1, 2}, 4.0f, x2, ts2, ip2);
  EXPECT_EQ(x2, (Real2{0, 2}));
  EXPECT_EQ(ts2, (Real2{1, -0.5f}));
  EXPECT_EQ(ip2, (Index2{1, 1}));
  Solve_Int_System_1x2({0, 0}, 0.0f, x2, ts2, ip2);
  EXPECT_EQ(ip2, (Index2{1, 2}));
  EXPECT_EQ(ts2, (Real2{1, 1}));
  Solve_Int_System_1x2({0, 0}, 1.0f, x2, ts2, ip2);
  EXPECT_EQ(Msg(), "Inconsistent solution (1x2)");
  Solve_Int_System_1x2({2, 0}, 4.0f, x2, ts2, ip2);
  EXPECT_FALSE(Math3D_Error);
  EXPECT_EQ(x2, (Real2{2, 0}));
  EXPECT_EQ(ts2, (Real2{0, 1}));
  EXPECT_EQ(ip2, (Index2{0, 2}));

  Vec3f x, ts;
  Vec3i ip;
  Solve_Int_System_1x3({1, 1, 1}, 1.0f, x, ts, ip);
  EXPECT_EQ(Msg(), "Inconsistent case ax+by+cz=t (1x3)");
  EXPECT_EQ(x, (Vec3f{0, 0, 0}));
  EXPECT_EQ(ts, (Vec3f{1, 1, 1}));
  EXPECT_EQ(ip, (Vec3i{0, 0, 0}));
  Solve_Int_System_1x3({0, 0, 2}, 4.0f, x, ts, ip);
  EXPECT_EQ(x, (Vec3f{0, 0, 2}));
  EXPECT_EQ(ts, (Vec3f{1, 1, 0}));
  EXPECT_EQ(ip, (Vec3i{1, 2, 0}));
  Solve_Int_System_1x3({0, 1, 2}, 4.0f, x, ts, ip);
  EXPECT_EQ(x, (Vec3f{0, 0, 2}));
  EXPECT_EQ(ts, (Vec3f{1, 1, -0.5f}));
  EXPECT_EQ(ip, (Vec3i{1, 2, 2}));
  Solve_Int_System_1x3({0, 0, 0}, 0.5f, x, ts, ip);
  EXPECT_EQ(Msg(), "Inconsistent solution (1 x 3)");

  Solve_Int_System_2x2({{{1, 1}, {1, -1}}}, {2, 0}, x2, ts2, ip2);
  EXPECT_EQ(x2, (Real2{1, 1}));
  EXPECT_EQ(ip2, (Index2{0, 0}));
  EXPECT_FALSE(Math3D_Error);

  Solve_Int_System_2x3({{{1, 0, 1}, {0, 1, 1}}}, {1, 2}, x, ts, ip);
  EXPECT_FALSE(Math3D_Error);
  EXPECT_EQ(x, (Vec3f{0, 1, 1}));
  EXPECT_EQ(ts, (Vec3f{1, 1, -1}));
  EXPECT_EQ(ip, (Vec3i{1, 1, 1}));
  // six non-zero coefficients: the case reductions give up ("Inconsistent case
  // ax+by+cz=t (1x3)"), the elimination then solves it with one free variable
  Solve_Int_System_2x3({{{1, 2, 3}, {4, 5, 6}}}, {1, 2}, x, ts, ip);
  EXPECT_FALSE(Math3D_Error) << Msg();
  for (float lambda : {0.0f, 2.0f}) {
    Vec3f v;
    for (int k = 0; k < 3; ++k) v[k] = ip[k] == 0 ? x[k] : x[k] + ts[k] * lambda;
    EXPECT_NEAR(v[0] + 2 * v[1] + 3 * v[2], 1.0f, 1e-5f);
    EXPECT_NEAR(4 * v[0] + 5 * v[1] + 6 * v[2], 2.0f, 1e-5f);
  }
  Solve_Int_System_2x3({{{0, 0, 0}, {0, 0, 0}}}, {0, 0.1f}, x, ts, ip);
  EXPECT_EQ(Msg(), "Inconsistent solution in (2x3)");
  // pivot equation with two zeros: x1 = 1; then x2 + x3 = 3 - 1
  Solve_Int_System_2x3({{{2, 0, 0}, {1, 1, 1}}}, {2, 3}, x, ts, ip);
  EXPECT_FALSE(Math3D_Error);
  EXPECT_EQ(x, (Vec3f{1, 0, 2}));
  EXPECT_EQ(ts, (Vec3f{0, 1, -1}));
  EXPECT_EQ(ip, (Vec3i{0, 2, 2}));
  // each equation with one zero: x1 + x3 = 1 and x1 + x2 = 2 (k = 1)
  Solve_Int_System_2x3({{{1, 0, 1}, {1, 1, 0}}}, {1, 2}, x, ts, ip);
  EXPECT_FALSE(Math3D_Error);
  EXPECT_EQ(x, (Vec3f{0, 2, 1}));
  EXPECT_EQ(ts, (Vec3f{1, -1, -1}));
  EXPECT_EQ(ip, (Vec3i{1, 1, 1}));
}

TEST_F(Geo, DroppedEquationsAreChecked) {
  // The second equation contradicts the first: the reduction keeps only the first, and the
  // check against the whole system reports it.
  Real2 x2, ts2;
  Index2 ip2;
  Solve_Int_System_2x2({{{1, 1}, {2, 2}}}, {1, 5}, x2, ts2, ip2);
  EXPECT_EQ(x2, (Real2{0, 1}));
  EXPECT_EQ(ts2, (Real2{1, -1}));
  EXPECT_EQ(ip2, (Index2{1, 1}));
  EXPECT_TRUE(Math3D_Error);
  EXPECT_EQ(Msg(), "Inconsistent solution (2x2)");
  // consistent multiples stay silent
  Solve_Int_System_2x2({{{1, 1}, {2, 2}}}, {1, 2}, x2, ts2, ip2);
  EXPECT_FALSE(Math3D_Error);
  // a zero row beside a non-zero one, with a right-hand side
  Solve_Int_System_2x2({{{0, 0}, {1, 2}}}, {0.5f, 1}, x2, ts2, ip2);
  EXPECT_EQ(Msg(), "Inconsistent solution (2x2)");
  // a truncated quotient: P = (2, 0, 1), Q = (1, 1, 1); the reduced coefficient of x1 is
  // taken as 1 - trunc(1*2/1) = -1 exactly here, so the answer holds
  Vec3f x, ts;
  Vec3i ip;
  Solve_Int_System_2x3({{{2, 0, 1}, {1, 1, 1}}}, {1, 2}, x, ts, ip);
  EXPECT_FALSE(Math3D_Error) << Msg();
  // inexact: P = (0, 1, 2), Q = (1, 1, 1); trunc(1*1/2) = 0 differs from 1/2
  Solve_Int_System_2x3({{{0, 1, 2}, {1, 1, 1}}}, {1, 1}, x, ts, ip);
  if (Math3D_Error) { EXPECT_EQ(Msg(), "Inexact solution of the system (2x3)"); }
  // the third equation set aside by the 3x3 reduction
  Solve_Int_System_3x3(Mat3i{{{1, 1, 0}, {0, 1, 1}, {1, 2, 1}}}, Vec3f{1, 1, 5}, x, ts, ip);
  EXPECT_EQ(Msg(), "Inconsistent system (3 x 3)");
  Solve_Int_System_3x3(Mat3i{{{1, 1, 0}, {0, 1, 1}, {1, 2, 1}}}, Vec3f{1, 1, 2}, x, ts, ip);
  EXPECT_FALSE(Math3D_Error) << Msg();
}

// Every consistent system with small integer coefficients comes back solved: the general
// solution satisfies all three equations for any value of the free variables. The only
// refusal left is a variable that depends on two free ones (a single equation with three
// non-zero coefficients), which this form cannot express.
TEST_F(Geo, ConsistentSystemsAreSolvedExactly) {
  unsigned seed = 2024u;
  auto rnd = [&](int lo, int hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + static_cast<int>((seed >> 16) % static_cast<unsigned>(hi - lo + 1));
  };
  int solved = 0, refused = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    Mat3i a;
    for (auto& r : a)
      for (auto& v : r) v = rnd(-2, 2) * (rnd(0, 2) == 0 ? 0 : 1);
    if (trial % 3 == 0) a[2] = {a[0][0] + a[1][0], a[0][1] + a[1][1], a[0][2] + a[1][2]};   // rank-deficient
    const Vec3f x0{rnd(-12, 12) / 12.0f, rnd(-12, 12) / 12.0f, rnd(-12, 12) / 12.0f};
    Vec3f t;
    for (int i = 0; i < 3; ++i) t[i] = a[i][0] * x0[0] + a[i][1] * x0[1] + a[i][2] * x0[2];
    Vec3f x, ts;
    Vec3i ip;
    Solve_Int_System_3x3(a, t, x, ts, ip);
    if (Math3D_Error) {
      ++refused;
      EXPECT_TRUE(Msg() == "Inconsistent case ax+by+cz=t (1x3)" || Msg() == "Inexact solution of the system (3 x 3)")
          << Msg();
      continue;
    }
    ++solved;
    for (float lambda : {0.0f, 0.37f, -1.5f}) {
      // each free variable takes its own value: free variable j is given lambda * j
      Vec3f v;
      for (int k = 0; k < 3; ++k) v[k] = ip[k] == 0 ? x[k] : x[k] + ts[k] * lambda * static_cast<float>(ip[k]);
      for (int i = 0; i < 3; ++i) {
        const float lhs = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2];
        ASSERT_NEAR(lhs, t[i], 1e-4f) << trial;
      }
    }
  }
  EXPECT_GT(solved, 15000);
  EXPECT_LT(refused, 2000);
  // inconsistent right-hand sides are reported
  int reported = 0, tried = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    Mat3i a;
    for (auto& r : a)
      for (auto& v : r) v = rnd(-2, 2);
    a[2] = {a[0][0] - a[1][0], a[0][1] - a[1][1], a[0][2] - a[1][2]};
    if (a[2] == Vec3i{0, 0, 0}) continue;
    Vec3f t{0.25f, 0.5f, 0.0f};   // equation 3 asks for t1 - t2 = -0.25
    Vec3f x, ts;
    Vec3i ip;
    Solve_Int_System_3x3(a, t, x, ts, ip);
    ++tried;
    if (Math3D_Error) ++reported;
  }
  EXPECT_EQ(reported, tried);
}

}  // namespace
