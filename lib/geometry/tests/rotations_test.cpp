/*
 * Checks the rotation and torsion routines against matrices and angles that can be worked out by
 * hand. Forward routines are compared with quarter turns or with each other, and the inverse ones
 * must return the angles a matrix was built from. Failures are reported through the global
 * Geometry_Error flag and its message, which persist between calls, so a test that expects no
 * error resets them first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lib/geometry/geometry_state.h"
#include "lib/geometry/rotations.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

// The tolerance is absolute, which suits matrices whose entries do not exceed 1; i and j are
// printed so that a failure names the element.
void Expect_Matrix(const Mat3f& m, const Mat3f& want, float tol = 2e-6f) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], want[i][j], tol) << i << "," << j;
}

TEST(Rotations, AxisMatricesAndEuler) {
  Expect_Matrix(Calc_Rotation_Matrix_Z(90, "D"), Mat3f{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}});
  // Without a unit the angle is in radians. 90 rad is about 5156.62 degrees, where neighbouring
  // floats lie about 0.0005 degrees apart, so the default tolerance would be too tight.
  Expect_Matrix(Calc_Rotation_Matrix_Z(90), Calc_Rotation_Matrix_Z(static_cast<float>(90.0 * 180.0 / M_PI), "D"), 2e-4f);
  Expect_Matrix(Calc_Euler_Rotation_Matrix(25, 0, 0, "D"), Calc_Rotation_Matrix_Z(25, "D"));
  Expect_Matrix(Calc_Euler_Rotation_Matrix(0, 35, 0, "d"), Calc_Rotation_Matrix_Y(35, "D"));
  Mat3f r;
  Calc_Rotation_Matrix_XYZ({90, 0, 0}, r);
  Expect_Matrix(r, Mat3f{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}});
  Calc_Rotation_Matrix_XYZ({0, 0, 90}, r);
  Expect_Matrix(r, Mat3f{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}});
}

TEST(Rotations, InverseAngles) {
  Reset_Geometry_Error();
  float phi = 0, theta = 0, chi = 0;
  Get_PhiTheChi(Calc_Euler_Rotation_Matrix(30, 40, 50, "D"), phi, theta, chi, "D");
  EXPECT_NEAR(phi, 30, 1e-3f);
  EXPECT_NEAR(theta, 40, 1e-3f);
  EXPECT_NEAR(chi, 50, 1e-3f);
  // With theta at 0 phi and chi turn about the same axis and only their combination is fixed: phi
  // is expected as 0 and chi carries the whole turn.
  Get_PhiTheChi(Calc_Rotation_Matrix_Z(-30, "D"), phi, theta, chi, "Deg");
  EXPECT_EQ(phi, 0.0f);
  EXPECT_EQ(theta, 0.0f);
  EXPECT_NEAR(chi, 30, 1e-3f);
  // Starting from 1 shows that the zeros expected below are written by the call.
  float om = 1, ch = 1, ph = 1;
  Mat3f id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Get_OmegaChiPhi(id, om, ch, ph);
  EXPECT_EQ(om, 0.0f);
  EXPECT_EQ(ch, 0.0f);
  EXPECT_EQ(ph, 0.0f);
  Mat3f z = Calc_Rotation_Matrix_Z(20, "D"), zt;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) zt[i][j] = z[j][i];
  Get_OmegaChiPhi(zt, om, ch, ph, "D");
  EXPECT_NEAR(ph, 20, 1e-3f);
  EXPECT_FALSE(Geometry_Error);
  // A matrix that is not orthogonal leaves the angles unchanged.
  Mat3f bad = Calc_Euler_Rotation_Matrix(30, 40, 50, "D");
  // Stretching one column makes its squared length 1.002, while the columns stay perpendicular to
  // each other.
  for (int i = 0; i < 3; ++i) bad[i][1] *= 1.001f;
  phi = theta = chi = 7;
  Get_PhiTheChi(bad, phi, theta, chi, "D");
  EXPECT_TRUE(Geometry_Error);
  EXPECT_EQ(phi, 7.0f);
  EXPECT_EQ(ftext::Trim(Geometry_Error_Message), " Error in Get_PhiTheChi ... the input matrix is not orthogonal!");
  // The flag is still set from the call before, so only the changed message shows that this call
  // failed too.
  Get_OmegaChiPhi(bad, phi, theta, chi, "D");
  EXPECT_EQ(ftext::Trim(Geometry_Error_Message), " Error in Get_OmegaChiPhi ... the input matrix is not orthogonal!");
  EXPECT_EQ(chi, 7.0f);
}

TEST(Rotations, RotationBetweenVectors) {
  Mat3f r;
  Vec3f axis;
  float angle;
  Calc_Rotation_Between_Vectors({1, 0, 0}, {0, 1, 0}, r, &axis, &angle);
  Expect_Matrix(r, Calc_Rotation_Matrix_Z(90, "D"));
  EXPECT_EQ(axis, (Vec3f{0, 0, 1}));
  EXPECT_NEAR(angle, 90, 1e-4f);
  // Parallel vectors of different length: only the directions count, so the result is the
  // identity.
  Calc_Rotation_Between_Vectors({1, 0, 0}, {2, 0, 0}, r, &axis, &angle);
  Expect_Matrix(r, Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
  EXPECT_EQ(angle, 0.0f);
  // Opposite vectors do not fix an axis. The expected matrix is minus the identity, with
  // determinant -1.
  Calc_Rotation_Between_Vectors({1, 0, 0}, {-1, 0, 0}, r);
  Expect_Matrix(r, Mat3f{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}});
}

// Half turns give their unit axis, also when a component of the axis is zero.
TEST(Rotations, AxisAndAngleOfHalfTurns) {
  Vec3f axis;
  float angle;
  Get_Axis_Angle_From_Rotation(Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, axis, angle);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis, (Vec3f{0, 0, 0}));
  struct Case { Mat3f r; Vec3f axis; };
  const float h = std::sqrt(0.5f);
  // A half turn is symmetric, R = 2aa' - I, so the axis follows from a_i² = (1 + R_ii) / 2 and its
  // signs from the off-diagonal terms. In the third case R_01 = -1 gives a_0 a_1 = -0.5, hence (h,
  // -h, 0). Both a and -a describe the same turn; the first component that is not zero is expected
  // positive.
  for (const Case& c : {Case{Mat3f{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0, 1}},
                        Case{Mat3f{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, {h, h, 0}},
                        Case{Mat3f{{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}}, {h, -h, 0}},
                        Case{Mat3f{{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}}, {0, h, -h}}}) {
    Get_Axis_Angle_From_Rotation(c.r, axis, angle);
    EXPECT_NEAR(angle, 180.0f, 1e-3f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(axis[i], c.axis[i], 1e-6f) << i;
  }
}

TEST(Rotations, FrameOfThreePoints) {
  float phi = 9, theta = 9, chi = 9;
  Mat3f f;
  const Mat3f id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Seen from the third point the first lies on z and the second on x, so the frame coincides with
  // the axes.
  Get_Frame_Orientation_Angles({0, 0, 1}, {1, 0, 0}, {0, 0, 0}, id, phi, theta, chi, &f, "D");
  Expect_Matrix(f, id);
  EXPECT_EQ(phi, 0.0f);
  EXPECT_EQ(theta, 0.0f);
  EXPECT_NEAR(chi, 0.0f, 1e-3f);
}

TEST(Torsion, AnglesSigmasAndFailures) {
  Cell_Type cell;
  // In a cubic cell of edge 1 fractional coordinates are also Cartesian ones.
  Set_Cell_From_Params({1, 1, 1}, {90, 90, 90}, cell);
  const Vec3f x1{1, 0, 0}, x2{0, 0, 0}, x3{0, 0, 1}, z{};
  struct Case { Vec3f x4; float tor; };
  for (const Case c : {Case{{0, 1, 1}, 90}, Case{{0, -1, 1}, -90}, Case{{1, 0, 1}, 0}}) {
    float tor, sig;
    Calc_Torsion_Angle_Sigma(cell, x1, x2, x3, c.x4, z, z, z, z, tor, sig);
    EXPECT_NEAR(tor, c.tor, 1e-3f);
    EXPECT_EQ(sig, 0.0f);
  }
  float tor, sig;
  // At a half turn rounding may give either sign.
  Calc_Torsion_Angle_Sigma(cell, x1, x2, x3, {-1, 0, 1}, z, z, z, z, tor, sig);
  EXPECT_NEAR(std::fabs(tor), 180.0f, 1e-3f);
  const Vec3f s{0.01f, 0.01f, 0.01f};
  Calc_Torsion_Angle_Sigma(cell, x1, x2, x3, {0, 1, 1}, s, s, s, s, tor, sig);
  // Each of the four atoms adds 0.01 rad; in quadrature that is 0.02 rad, or 1.146 degrees.
  EXPECT_NEAR(sig, 1.146f, 1e-3f);
  Calc_Torsion_Angle_Sigma(cell, x1, x2, x2, {0, 1, 1}, s, s, s, s, tor, sig);
  EXPECT_TRUE(Geometry_Error);
  EXPECT_EQ(ftext::Trim(Geometry_Error_Message), "Some of the distances between atoms are zero!");
  EXPECT_EQ(tor, 0.0f);
  // The first three atoms lie on one line, so they span no plane, though no distance is zero.
  Calc_Torsion_Angle_Sigma(cell, {0, 0, -1}, x2, x3, {0, 1, 1}, s, s, s, s, tor, sig);
  EXPECT_EQ(ftext::Trim(Geometry_Error_Message), "Problem in Torsion and Sigma routine!. Please check!");
}

}  // namespace
}  // namespace gemlat
