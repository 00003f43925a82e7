/*
 * Checks the four-circle goniometer mathematics: rotations between the phi-axis frame and the
 * laboratory frame, the B matrix of a cell, and the conversions between scattering vectors and
 * setting angles. Expected values are small cases worked by hand, reference numbers quoted beside
 * the tests, or round trips in which the angles found for a vector must turn it onto the
 * laboratory vector of the same detector angles. Several tests preset ierr to an odd value to show
 * whether a call wrote to it. One test also fills the shared instrument record and current UB,
 * which calls without a geometry code read.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "lib/cell/cell_types.h"
#include "lib/instrument/instrument_state.h"
#include "lib/instrument/sxtal_geometry.h"

namespace gemlat {
namespace {

void Expect_Vec(const Vec3f& a, const Vec3f& b, float tol, const char* what = "") {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " component " << i;
}

Vec3f Mul(const Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

TEST(GoniometerRotations, FoldWrapAndRoundTrips) {
  // The two functions differ only at the half turn: Fold_Angle keeps the sign of the input (540
  // gives 180) and Wrap_Angle reverses it (540 gives -180). Elsewhere they agree, as 190 gives
  // -170 from both.
  struct C {
    float x, fold, wrap;
  } cases[] = {{540, 180, -180}, {-540, -180, 180}, {180, 180, -180}, {-180, -180, 180}, {190, -170, -170},
               {45, 45, 45}};
  for (const C& c : cases) {
    EXPECT_EQ(Fold_Angle(c.x), c.fold) << c.x;
    EXPECT_EQ(Wrap_Angle(c.x), c.wrap) << c.x;
  }
  const Vec3f v = {0.3f, -1.2f, 0.7f};
  Vec3f lab, back, a, b;
  // The angles are passed as omega, chi, phi in both directions. The inverse takes the same
  // values, not negated ones.
  Phi_Frame_To_Lab(v, 33.0f, -71.0f, 140.0f, lab);
  Lab_To_Phi_Frame(lab, 33.0f, -71.0f, 140.0f, back);
  Expect_Vec(back, v, 1e-6f, "round trip");
  // Omega and phi turn about the same axis when taken alone, so undoing omega by 25 must equal a
  // phi rotation of -25.
  Unrotate_Omega(v, 25.0f, a);
  Rotate_Phi(v, -25.0f, b);
  Expect_Vec(a, b, 1e-7f, "unrotate omega");
  Mat3f m;
  Make_Chi_Rotation(90.0f, m);
  // These two signs fix the handedness: chi = 90 carries +x to -z, while psi = 90 carries +y to
  // +z.
  Expect_Vec(Mul(m, {1, 0, 0}), {0, 0, -1}, 1e-7f, "chi");
  Make_Psi_Rotation(90.0f, m);
  Expect_Vec(Mul(m, {0, 1, 0}), {0, 0, 1}, 1e-7f, "psi");
}

TEST(GoniometerRotations, FramesAndReferenceVector) {
  Vec3f p = {2, 0, 0}, q = {1, 1, 0};
  Mat3f m{};
  int ierr = 9;
  // p normalises to x, p x q = (0,0,2) gives z, and the third axis completes y, so the triad is
  // the identity.
  Calc_Orthonormal_Triad(p, q, m, ierr);
  EXPECT_EQ(ierr, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], i == j ? 1.0f : 0.0f, 1e-7f);
  Vec3f p2 = {1, 2, 3}, q2 = {2, 4, 6};
  Mat3f keep = {{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}};
  // q2 is twice p2, so their cross product vanishes. The failure is reported with -1, q2 comes
  // back as zeros and the matrix keeps the caller's values.
  Calc_Orthonormal_Triad(p2, q2, keep, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(q2, (Vec3f{0, 0, 0}));
  EXPECT_EQ(keep[0][0], 5.0f);
  const Mat3f ub = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}};
  Vec3f w, up;
  // The reference vector w is the image under UB of an index triple. It is normally 0 0 1, which
  // gives the third column (3,6,10), but for a reflection along 0 0 l that would be parallel, so 0
  // 1 0 is used and w is the second column (2,5,8).
  Calc_Reference_Vector({0, 0, 2}, ub, w, up, ierr);
  EXPECT_EQ(w, (Vec3f{2, 5, 8}));
  Calc_Reference_Vector({1, 0, 0}, ub, w, up, ierr);
  EXPECT_EQ(w, (Vec3f{3, 6, 10}));
  EXPECT_EQ(up, (Vec3f{0, 0, 1}));
  Calc_Reference_Vector({0, 0, 0}, ub, w, up, ierr);
  EXPECT_EQ(ierr, -1);
  Vec3f zero = {0, 0, 0};
  Normalize_Vector(zero, ierr);
  EXPECT_EQ(ierr, -1);
}

Cell_Type Triclinic() {
  Cell_Type c;
  Set_Cell_From_Params({5.1f, 6.2f, 7.3f}, {80.0f, 95.0f, 110.0f}, c);
  return c;
}

TEST(ScatteringVectors, BMatrixAgreesWithCctbx) {
  // Reciprocal metric of (5.1, 6.2, 7.3, 80, 95, 110) from cctbx's unit_cell:
  // a*a*, b*b*, c*c*, a*b*, a*c*, b*c*.
  const float g[6] = {0.04357918603563839f, 0.030173217379888827f, 0.01936611298245908f,
                      0.012082327825364402f, 0.000871594407429586f, -0.003714318412656516f};
  const Cell_Type cell = Triclinic();
  Mat3f b;
  Calc_B_Matrix_From_Cell(cell, b);
  const float want[3][3] = {{0.20875628f, 0.05787767f, 0.00417518f}, {0.0f, 0.16377849f, -0.02415438f},
                            {0.0f, 0.0f, 0.1369863f}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(b[i][j], want[i][j], 2e-7f) << i << j;
  // Element i,j of B-transposed times B, which is the reciprocal metric. It does not depend on how
  // the Cartesian axes are laid on the crystal, so it tests B separately from the axis convention
  // fixed by the table above. For a*b*: 0.20875628 * 0.05787767 = 0.0120823.
  auto btb = [&](int i, int j) { return b[0][i] * b[0][j] + b[1][i] * b[1][j] + b[2][i] * b[2][j]; };
  const int idx[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(btb(idx[k][0], idx[k][1]), g[k], 1e-7f) << k;
  // d(1 2 3) = 1.6962457545599046 (cctbx).
  float d = 0, th = 0;
  int ierr = 0;
  Calc_D_Theta_From_Hkl(1.0f, {1, 2, 3}, cell, d, th, ierr);
  EXPECT_NEAR(d, 1.6962457545599046f, 2e-5f);
  EXPECT_EQ(ierr, 0);
  Cell_Type cubic;
  Set_Cell_From_Params({4, 4, 4}, {90, 90, 90}, cubic);
  ierr = 77;
  Calc_D_Theta_From_Hkl(1.0f, {1, 0, 0}, cubic, d, th, ierr);
  EXPECT_FLOAT_EQ(d, 4.0f);
  EXPECT_EQ(ierr, 77);   // left as the caller set it
  // With d = 4, sin(theta) = 10 / (2 * 4) = 1.25, which no angle satisfies: code 2 and theta 0.
  Calc_D_Theta_From_Hkl(10.0f, {1, 0, 0}, cubic, d, th, ierr);
  EXPECT_EQ(ierr, 2);
  EXPECT_EQ(th, 0.0f);
  Cell_Type ortho;
  Set_Cell_From_Params({2, 4, 5}, {90, 90, 90}, ortho);
  Calc_B_Matrix_From_Cell(ortho, b);
  EXPECT_NEAR(b[0][0], 0.5f, 1e-7f);
  EXPECT_NEAR(b[1][1], 0.25f, 1e-7f);
  EXPECT_NEAR(b[2][2], 0.2f, 1e-7f);
  EXPECT_NEAR(b[0][1], 0.0f, 1e-7f);
}

TEST(ScatteringVectors, AngleFormsAgree) {
  Vec3f z, z2;
  Calc_Lab_Scattering_Vector(1.0f, 0, 0, z);
  Expect_Vec(z, {0, 0, 0}, 0);
  // The incident beam runs along +y, so at gamma = 90 the scattered beam is +x and the difference
  // is (1,-1,0) for lambda 1. At gamma = nu = 0 the two beams cancel exactly, hence the zero
  // tolerance above.
  Calc_Lab_Scattering_Vector(1.0f, 90, 0, z);
  Expect_Vec(z, {1, -1, 0}, 1e-7f);
  for (float tth : {10.0f, 55.0f, 123.0f})
    for (float om : {-20.0f, 5.0f, 61.5f}) {
      Calc_Z1_From_Four_Circle(1.3f, tth, om, 33.0f, -147.0f, z);
      Calc_Z1_From_Angles(1.3f, tth, om, 33.0f, -147.0f, z2);
      Expect_Vec(z, z2, 2e-6f, "four circle");
    }
  // In bisecting position (omega = tth / 2) with chi and phi at zero the vector lies along x with
  // length 2 sin(theta) / lambda, here 2 sin(20) = 0.684.
  Calc_Z1_From_Four_Circle(1.0f, 40.0f, 20.0f, 0, 0, z);
  Expect_Vec(z, {2.0f * std::sin(20.0f * 3.14159265f / 180.0f), 0, 0}, 1e-6f);
  // The argument order is gamma, omega, nu here but gamma, nu in the laboratory call. With omega =
  // 0 no crystal rotation remains, so the results must be identical.
  Calc_Z1_Normal_Beam(1.5f, 30.0f, 0.0f, 12.0f, z);
  Calc_Lab_Scattering_Vector(1.5f, 30.0f, 12.0f, z2);
  Expect_Vec(z, z2, 0);
  float d, th;
  int ierr;
  Calc_D_Theta_From_Z1(1.0f, {0, 0, 0}, d, th, ierr);
  EXPECT_EQ(ierr, 1);
  // d is still stored when the vector cannot diffract: sin(theta) = 3 / 2 gives code 2, yet d =
  // 1/3 is valid.
  Calc_D_Theta_From_Z1(1.0f, {3, 0, 0}, d, th, ierr);
  EXPECT_EQ(ierr, 2);
  EXPECT_FLOAT_EQ(d, 1.0f / 3.0f);
}

TEST(SettingAngles, BisectingAndHklAgreeWithBusingLevy) {
  // UB = U.B with U a rotation of 30 degrees about (1,2,3); lambda 1.2. Angles from numpy
  // code of the Busing-Levy bisecting formulas: tth, theta, chi, phi.
  const Mat3f ub = {{{0.18278596f, -0.01184547f, 0.05342061f},
                     {0.08768413f, 0.17241594f, -0.03052932f},
                     {-0.04979931f, 0.01748274f, 0.12482112f}}};
  struct R {
    Vec3f h;
    float tth, th, chi, phi;
  } refs[] = {{{1, 2, 3}, 41.430318449267624f, 20.715159224633812f, 37.59095419814726f, 46.87115894688445f},
              {{2, -1, 1}, 30.030179242653634f, 15.015089621326817f, 1.027072723451131f, -3.662382127060537f},
              {{0, 0, 4}, 39.02217144950692f, 19.51108572475346f, 63.75963747476789f, -29.74751819441425f},
              {{-3, 1, -2}, 47.61759398815946f, 23.80879699407973f, -7.065785512844118f, -177.46107845061573f}};
  const float lam = 1.2f;
  for (const R& r : refs) {
    const int g1 = 1;
    float tth = 0, om = 0, chi = 0, phi = 0;
    int ierr = -5;
    Calc_Setting_Angles_Hkl(r.h, tth, om, chi, phi, ierr, &lam, &ub, &g1);
    ASSERT_EQ(ierr, 0);
    EXPECT_NEAR(tth, r.tth, 2e-4f);
    EXPECT_NEAR(om, r.th, 1e-4f);
    EXPECT_NEAR(chi, r.chi, 2e-4f);
    EXPECT_NEAR(phi, r.phi, 2e-4f);
    // Geometry code 2: the other side of the chi circle.
    const int g2 = 2;
    float tth2, om2, chi2, phi2;
    Calc_Setting_Angles_Hkl(r.h, tth2, om2, chi2, phi2, ierr, &lam, &ub, &g2);
    // The second solution turns phi by half a turn and replaces chi by 180 - chi. The difference
    // is folded because phi2 may be reported a full turn away.
    EXPECT_NEAR(Fold_Angle(phi2 - phi - 180.0f), 0.0f, 2e-4f);
    float want_chi = 180.0f - chi;
    if (want_chi > 180.0f) want_chi -= 360.0f;
    // For the last reflection chi = -7.066, so 180 - chi = 187.066 is first taken to -172.934 and
    // then brought back to 187.066 here.
    if (want_chi < -160.0f) want_chi += 360.0f;   // chi up to 200
    EXPECT_NEAR(chi2, want_chi, 2e-4f);
    // Every code puts the vector on the equatorial detector at 2theta.
    const Vec3f z = Mul(ub, r.h);
    Vec3f zl, want;
    // This must use the tth of code 1 before the loop below overwrites the four angles. All codes
    // are then compared with this one target.
    Calc_Lab_Scattering_Vector(lam, tth, 0.0f, want);
    for (int g : {1, 2, 4}) {
      Calc_Setting_Angles_Hkl(r.h, tth, om, chi, phi, ierr, &lam, &ub, &g);
      Phi_Frame_To_Lab(z, om, chi, phi, zl);
      Expect_Vec(zl, want, 2e-6f, "code");
    }
    Calc_Bisecting_Angles(lam, z, tth, om, chi, phi, ierr);
    EXPECT_NEAR(chi, r.chi, 2e-4f);
    Phi_Frame_To_Lab(z, om, chi, phi, zl);
    Expect_Vec(zl, want, 2e-6f, "bisecting");
  }
  float tth, om, chi, phi;
  int ierr;
  // A vector along the phi axis leaves phi undetermined, so it is set to 0 and chi takes the whole
  // tilt. tth = 2 asin(0.5 / 2) = 28.955.
  Calc_Bisecting_Angles(1.0f, {0, 0, 0.5f}, tth, om, chi, phi, ierr);
  EXPECT_EQ(chi, 90.0f);
  EXPECT_EQ(phi, 0.0f);
  EXPECT_NEAR(tth, 28.955f, 1e-3f);
  Calc_Bisecting_Angles(1.0f, {0, 0, -0.5f}, tth, om, chi, phi, ierr);
  EXPECT_EQ(chi, -90.0f);
  Calc_Bisecting_Angles(1.0f, {0, 0, 3.0f}, tth, om, chi, phi, ierr);
  EXPECT_EQ(ierr, 2);
  // Without geom the current instrument and UB are used, not the ones given.
  Set_Current_UB_Matrix(1.2f, ub);
  Current_Instrm.geom_code = 1;
  // Entry 0 bounds 2theta. The limit of 45 admits 1 2 3 at 41.43 but refuses -3 1 -2 at 47.62,
  // which gives code 1 below.
  Current_Instrm.ang_limits[0] = {0.0f, 45.0f};
  Current_Instrm.ang_limits[2] = {-180.0f, 180.0f};
  // With the identity as UB, 1 2 3 would have length 3.74 and sin(theta) = 2.24 at lambda 1.2. A
  // successful call therefore shows that this matrix was not used.
  const Mat3f other = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Calc_Setting_Angles_Hkl({1, 2, 3}, tth, om, chi, phi, ierr, &lam, &other);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(tth, 41.430318f, 2e-4f);
  Calc_Setting_Angles_Hkl({-3, 1, -2}, tth, om, chi, phi, ierr);
  EXPECT_EQ(ierr, 1);   // 2theta beyond the instrument's limit
}

TEST(SettingAngles, FixedNuAndNormalBeamConversions) {
  const Vec3f z = {0.21f, -0.13f, 0.08f};
  float chi, phi, gam, om, tth, omb, chib, phib;
  int ierr;
  Calc_Angles_Fixed_Nu(1.1f, z, 0.0f, chi, phi, gam, om, ierr);
  // At nu = 0 the detector stays in the equatorial plane, so gamma is 2theta and the result must
  // be the bisecting one.
  Calc_Bisecting_Angles(1.1f, z, tth, omb, chib, phib, ierr);
  EXPECT_NEAR(gam, tth, 1e-4f);
  EXPECT_NEAR(om, omb, 1e-4f);
  EXPECT_NEAR(chi, chib, 1e-4f);
  EXPECT_NEAR(phi, phib, 1e-5f);
  Calc_Angles_Fixed_Nu(1.1f, z, 12.0f, chi, phi, gam, om, ierr);
  ASSERT_EQ(ierr, 0);
  Vec3f lab, want;
  Phi_Frame_To_Lab(z, om, chi, phi, lab);
  Calc_Lab_Scattering_Vector(1.1f, gam, 12.0f, want);
  Expect_Vec(lab, want, 3e-6f, "fixed nu");
  // cos(2theta) = cos(gamma) cos(nu) has no solution here: 2theta is about 16.4, while nu = 80
  // alone already exceeds it.
  Calc_Angles_Fixed_Nu(1.1f, z, 80.0f, chi, phi, gam, om, ierr);
  EXPECT_EQ(ierr, -2);

  // Order is 2theta, omega, chi, phi. The normal-beam triple is gamma, omega, nu, and both must
  // describe one scattering vector, as the last comparison checks.
  const std::array<float, 4> bis = {50.0f, 25.0f, 30.0f, -40.0f};
  std::array<float, 3> nb{};
  Bisecting_To_Normal_Beam(bis, nb, ierr);
  ASSERT_EQ(ierr, 0);
  std::array<float, 4> back{};
  Normal_Beam_To_Bisecting(nb, back);
  EXPECT_NEAR(back[0], 50.0f, 1e-3f);
  EXPECT_NEAR(back[1], 25.0f, 1e-3f);
  EXPECT_NEAR(back[2], 30.0f, 1e-3f);
  EXPECT_NEAR(back[3], -40.0f, 1e-3f);
  Vec3f z1, z2;
  Calc_Z1_Normal_Beam(1.0f, nb[0], nb[1], nb[2], z1);
  Calc_Z1_From_Four_Circle(1.0f, 50.0f, 25.0f, 30.0f, -40.0f, z2);
  Expect_Vec(z1, z2, 2e-6f, "normal beam = four circle");
}

TEST(SettingAngles, ConversionsOnTheBeamGiveTheirLimits) {
  // At tth = 0 both conversions divided 0 by 0: the angles are now the limits.
  std::array<float, 3> nb{};
  int ierr = 9;
  Bisecting_To_Normal_Beam({0.0f, 0.0f, 35.0f, 12.0f}, nb, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(nb[0], 0.0f);
  EXPECT_EQ(nb[1], 12.0f);   // omega = phi
  EXPECT_EQ(nb[2], 0.0f);    // nu = 0
  std::array<float, 4> b{};
  Normal_Beam_To_Bisecting({0.0f, 17.0f, 0.0f}, b);
  // Entries 0 and 1 have no exact value asserted, so this loop is what catches a NaN or an
  // infinity in them.
  for (float v : b) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(b[2], 0.0f);    // chi = 0
  EXPECT_EQ(b[3], 17.0f);   // phi = omega
}

}  // namespace
}  // namespace gemlat
