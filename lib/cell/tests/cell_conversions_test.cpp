/*
 * Checks the vector, tensor, rotation and error-propagation helpers of a unit cell against values
 * that can be worked out by hand. The tests fill a Cell_Type through Set_Cell_From_Params before
 * calling the helpers that take one, because those work from the metric and frame matrices stored
 * in it. Orthogonal cells give the hand-worked numbers, while oblique ones bring in the cross
 * terms that vanish at 90 degrees. The last test rebuilds the orthogonalisation matrix in double
 * precision as an independent reference for its derivatives.
 */
#include "lib/cell/cell_conversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace gemlat {
namespace {

Cell_Type Cubic5() {
  Cell_Type c;
  Set_Cell_From_Params({5, 5, 5}, {90, 90, 90}, c, 'A');
  return c;
}

// A tolerance of 0 demands exact equality, which some callers use for results that must be true
// zeros.
void Expect_Vec_Near(const Vec3f& a, const Vec3f& b, float tol) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << i;
}

TEST(CellConversions, CartesianVectors) {
  const Cell_Type c = Cubic5();
  const Vec3f x{1, 0, 0};
  Expect_Vec_Near(Get_Cartesian_Vector("D", x, c), {5, 0, 0}, 1e-5f);
  // Reciprocal modes scale by a* = 1/5 = 0.2, where the direct modes scale by a = 5.
  Expect_Vec_Near(Get_Cartesian_Vector("r", x, c), {0.2f, 0, 0}, 1e-6f);
  Expect_Vec_Near(Get_Cartesian_Vector("BL", x, c), {0.2f, 0, 0}, 1e-6f);
  // Lower case and trailing blanks are both accepted in a mode string.
  Expect_Vec_Near(Get_Cartesian_Vector("bld  ", x, c), {5, 0, 0}, 1e-5f);
  for (const char* m : {"D", "R", "BL", "BLD"}) Expect_Vec_Near(Get_Cartesian_Unit_Vector(m, x, c), x, 1e-6f);
  // A zero vector has no direction, so the result must be exactly zero and not the NaN that
  // dividing by its length would give.
  Expect_Vec_Near(Get_Cartesian_Unit_Vector("D", {0, 0, 0}, c), {0, 0, 0}, 0);
  Expect_Vec_Near(Get_Cartesian_Vector("Bl", x, c), {0, 0, 0}, 0);  // mixed case is no mode

  // In a triclinic cell, a reciprocal vector h in Cartesian form has length 1/d.
  Cell_Type t;
  Set_Cell_From_Params({5.1f, 7.3f, 9.2f}, {81, 97, 104}, t, 'A');
  const Vec3f h{1, 2, -1};
  const Vec3f r = Get_Cartesian_Vector("R", h, t);
  const Vec3f bl = Get_Cartesian_Vector("BL", h, t);
  float q = 0;
  // Sums h G* h, which equals 1/d squared and does not depend on a Cartesian frame. Both
  // reciprocal modes must therefore reach it, even where their components differ.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q += h[i] * t.GR[i][j] * h[j];
  EXPECT_NEAR(r[0] * r[0] + r[1] * r[1] + r[2] * r[2], q, 1e-5);
  EXPECT_NEAR(bl[0] * bl[0] + bl[1] * bl[1] + bl[2] * bl[2], q, 1e-5);
}

TEST(CellConversions, DisplacementParameters) {
  const Cell_Type c = Cubic5();
  Tensor6 u{0.01f, 0, 0, 0, 0, 0};
  Tensor6 beta = Convert_U_To_Beta(u, c);
  // beta11 = 2 pi^2 U11 a*^2 = 19.7392 * 0.01 * 0.04 = 0.0078957.
  EXPECT_NEAR(beta[0], 0.0078956832f, 1e-9);
  EXPECT_NEAR(Convert_Beta_To_U(beta, c)[0], 0.01f, 1e-9);
  // beta11 = B11 a*^2 / 4 = 1 * 0.04 / 4 = 0.01; the next line goes the opposite way.
  EXPECT_NEAR(Convert_B_To_Beta({1, 0, 0, 0, 0, 0}, c)[0], 0.01f, 1e-9);
  EXPECT_NEAR(Convert_Beta_To_B({0.01f, 0, 0, 0, 0, 0}, c)[0], 1.0f, 1e-6);
  const Tensor6 bi = Convert_Biso_To_Beta(1.0f, c);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(bi[k], 0.01f, 1e-8);
  for (int k = 3; k < 6; ++k) EXPECT_NEAR(bi[k], 0.0f, 1e-9);
  // B = 8 pi^2 U with 8 pi^2 = 78.95683, so this pair needs no cell.
  EXPECT_NEAR(Convert_B_To_U({78.95683f, 0, 0, 0, 0, 0})[0], 1.0f, 1e-7);
  EXPECT_FLOAT_EQ(Convert_U_To_B({1, 0, 0, 0, 0, 0})[0], 78.95683f);

  Cell_Type o;
  Set_Cell_From_Params({4, 5, 6}, {90, 90, 90}, o, 'A');
  // With orthogonal axes Ueq is a third of the trace: (0.01 + 0.02 + 0.03) / 3 = 0.02.
  EXPECT_NEAR(Calc_Ueq_From_U(o, {0.01f, 0.02f, 0.03f, 0, 0, 0}), 0.02f, 1e-7);

  // Round trip through beta in a monoclinic cell, off-diagonal terms included.
  Cell_Type m;
  Set_Cell_From_Params({5.1f, 7.3f, 9.2f}, {90, 104, 90}, m, 'A');
  const Tensor6 u2{0.011f, 0.022f, 0.033f, 0.004f, -0.005f, 0.006f};
  const Tensor6 back = Convert_Beta_To_U(Convert_U_To_Beta(u2, m), m);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(back[k], u2[k], 1e-7) << k;
  // Biso -> beta -> B gives the isotropic tensor of the cell: B_ii = Biso for every i.
  const Tensor6 b = Convert_Beta_To_B(Convert_Biso_To_Beta(1.5f, m), m);
  // Stops at the diagonal: with beta at 104 degrees the a*c* term of an isotropic tensor is not
  // zero.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[k], 1.5f, 1e-5) << k;
}

TEST(CellConversions, RotationAboutAnAxis) {
  Mat3f r = Get_Rotation_Matrix_Axis({0, 0, 1}, 90);
  // The columns are the images of the axes: x goes to (0, 1, 0), a counterclockwise turn about z.
  const Mat3f expect{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[i][j], expect[i][j], 1e-7);
  // A null axis falls back to z, hence the same matrix as above.
  r = Get_Rotation_Matrix_Axis({0, 0, 0}, 90);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[i][j], expect[i][j], 1e-7);
  // Crystal axis c of a cell in the x // a frame is not Cartesian z when beta != 90.
  Cell_Type m;
  Set_Cell_From_Params({5, 6, 7}, {90, 120, 90}, m, 'A');
  r = Get_Rotation_Matrix_Axis({0, 1, 0}, 180, &m);  // two-fold about b = Cartesian y
  EXPECT_NEAR(r[1][1], 1.0f, 1e-6);
  EXPECT_NEAR(r[0][0], -1.0f, 1e-6);
  EXPECT_NEAR(r[2][2], -1.0f, 1e-6);
}

TEST(CellConversions, VolumeSigma) {
  Cell_Type c;
  Set_Cell_From_Params({4, 5, 6}, {90, 90, 90}, c, 'A');
  // Without standard deviations passed to the setter, the volume sigma is exactly zero.
  EXPECT_EQ(Get_Volume_Sigma(c), 0.0f);
  Vec3f sl{0.01f, 0, 0}, sa{0, 0, 0};
  Set_Cell_From_Params({4, 5, 6}, {90, 90, 90}, c, 'A', &sl, &sa);
  // For an orthogonal cell sigma(V) = V sigma(a) / a = 120 * 0.01 / 4 = 0.3.
  EXPECT_NEAR(Get_Volume_Sigma(c), 120.0f * 0.01f / 4.0f, 1e-5);
  // Agrees with the bare-array propagation on a triclinic cell.
  Vec3f sl2{0.01f, 0.02f, 0.005f}, sa2{0.1f, 0.05f, 0.2f};
  Set_Cell_From_Params({5.1f, 7.3f, 9.2f}, {81, 97, 104}, c, 'A', &sl2, &sa2);
  float v, sv;
  Calc_Volume_And_Sigma(c.Lengths, c.Angles, sl2, sa2, v, sv);
  EXPECT_NEAR(Get_Volume_Sigma(c), sv, 1e-3 * sv);
}

TEST(CellConversions, OrthogonalCellDerivatives) {
  Cell_Type c;
  Set_Cell_From_Params({4, 5, 6}, {90, 90, 90}, c, 'A');
  Cr_Orth_Derivatives d;
  Get_Cr_Orth_Derivatives(c, d, 'A');
  EXPECT_NEAR(d[0][0][0], 1, 1e-6);
  EXPECT_NEAR(d[1][1][1], 1, 1e-6);
  EXPECT_NEAR(d[2][2][2], 1, 1e-6);
  // The first index is the parameter: 0 to 2 for lengths, 3 to 5 for angles. Element (0,1) is b
  // cos(gamma), whose derivative at 90 degrees is -b = -5 per radian.
  EXPECT_NEAR(d[5][0][1], -5, 1e-5);
  EXPECT_NEAR(d[4][0][2], -6, 1e-5);
  EXPECT_NEAR(d[3][1][2], -6, 1e-5);
}

// Every derivative against a central difference of the matrix itself, in both frames.
TEST(CellConversions, DerivativesMatchFiniteDifferences) {
  const Vec3f len{5.1f, 7.3f, 9.2f}, ang{81, 97, 104};
  // The empty optional selects the setter's default frame, with z along c.
  for (std::optional<char> frame : {std::optional<char>('A'), std::optional<char>()}) {
    Cell_Type c;
    Set_Cell_From_Params(len, ang, c, frame);
    Cr_Orth_Derivatives d;
    Get_Cr_Orth_Derivatives(c, d, frame);
    for (int k = 0; k < 6; ++k) {
      // Difference in double precision through the same formulas (steps in angstrom and
      // degrees; angle derivatives per radian).
      const double h = k < 3 ? 1e-3 : 1e-2;
      // Rebuilds the matrix with parameter k shifted by delta and the other five held fixed.
      auto matrix = [&](double delta) {
        double l[3] = {len[0], len[1], len[2]}, a[3] = {ang[0], ang[1], ang[2]};
        (k < 3 ? l[k] : a[k - 3]) += delta;
        const double r = M_PI / 180;
        const double ca = cos(a[0] * r), cb = cos(a[1] * r), cg = cos(a[2] * r);
        const double sa = sin(a[0] * r), sb = sin(a[1] * r), sg = sin(a[2] * r);
        double m[3][3] = {};
        if (frame) {
          // The columns are a, b and c in Cartesian form. Here g and t are the y and z components
          // of the unit vector along c, so cb^2 + g^2 + t^2 = 1.
          const double g = (ca - cb * cg) / sg;
          const double t = sqrt(sb * sb - g * g);
          double mm[3][3] = {{l[0], l[1] * cg, l[2] * cb}, {0, l[1] * sg, l[2] * g}, {0, 0, l[2] * t}};
          std::copy(&mm[0][0], &mm[0][0] + 9, &m[0][0]);
        } else {
          // Same construction with c along z and b in the yz plane; hh and t are now the y and x
          // components of the unit vector along a.
          const double hh = (cg - ca * cb) / sa;
          const double t = sqrt(sb * sb - hh * hh);
          double mm[3][3] = {{l[0] * t, 0, 0}, {l[0] * hh, l[1] * sa, 0}, {l[0] * cb, l[1] * ca, l[2]}};
          std::copy(&mm[0][0], &mm[0][0] + 9, &m[0][0]);
        }
        return std::array<double, 9>{m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]};
      };
      const auto p = matrix(h), q = matrix(-h);
      // Angle steps are in degrees, so a difference per degree times 180/pi becomes one per
      // radian.
      const double scale = k < 3 ? 1.0 : 180.0 / M_PI;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          const double fd = (p[3 * i + j] - q[3 * i + j]) / (2 * h) * scale;
          // The bound is absolute near zero and relative for large derivatives.
          EXPECT_NEAR(d[k][i][j], fd, 2e-3 * (1 + std::fabs(fd)))
              << "frame " << (frame ? 'A' : 'C') << " param " << k << " (" << i << "," << j << ")";
        }
      // The matrix of the formulas is the cell's own matrix.
      const auto m0 = matrix(0);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(c.Cr_Orth_cel[i][j], m0[3 * i + j], 1e-4);
    }
  }
}

}  // namespace
}  // namespace gemlat
