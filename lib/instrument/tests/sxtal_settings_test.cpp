/*
 * Checks normal-beam and Laue angles, the building of orientation matrices, the recovery of a cell
 * from UB, psi settings and the conversion of detector pixels to scattering vectors. Many tests
 * start from a triclinic cell whose B matrix is turned by a known rotation, compute angles, and
 * then confirm that those angles bring the crystal vector onto the laboratory vector seen by the
 * detector. The detector tests work through shared state: Detector_Geometry and, for scattering
 * vectors, Current_Wavelength must be set before a conversion. Output sinks and units opened by a
 * test are released within it.
 */
#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <array>

#include "lib/cell/cell_conversions.h"
#include "lib/cell/cell_types.h"
#include "lib/geometry/geometry_state.h"
#include "lib/instrument/instrument_state.h"
#include "lib/instrument/sxtal_geometry.h"
#include "lib/instrument/sxtal_settings.h"
#include "lib/math/geometry_3d.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

Vec3f Mul(const Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}
Mat3f MatMul(const Mat3f& a, const Mat3f& b) {
  Mat3f r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}
void Expect_Vec(const Vec3f& a, const Vec3f& b, float tol, const char* what = "") {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " component " << i;
}
std::string Slurp(const std::string& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

Cell_Type Triclinic() {
  Cell_Type c;
  Set_Cell_From_Params({5.1f, 6.2f, 7.3f}, {80.0f, 95.0f, 110.0f}, c);
  return c;
}
// UB = U.B, U a rotation of 30 degrees about (1, 2, 3).
Mat3f Test_UB(const Cell_Type& cell) {
  Vec3f ax = {1, 2, 3};
  // A rotation changes neither lengths nor angles, so UB-transposed times UB is still the
  // reciprocal metric of the cell. The cell-recovery tests below depend on this.
  return MatMul(Get_Rotation_Matrix_Axis(ax, 30.0f), cell.BL_M);
}

TEST(NormalBeam, AnglesAndSecondSolution) {
  float g, w, n;
  int ierr;
  // Worked by hand: sin(nu) = lambda * z3 = 0.5 gives nu = 30; the squared length 0.5 gives
  // cos(2theta) = 0.75, and 0.75 / cos(30) = 0.866 gives gamma = 30.
  Calc_Normal_Beam_Angles(1.0f, {0.3f, -0.4f, 0.5f}, g, w, n, ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_NEAR(g, 30.0f, 2e-3f);
  EXPECT_NEAR(n, 30.0f, 2e-3f);
  // The horizontal part of z points at -53.13 degrees and must reach -30. A positive omega turns
  // from x towards -y, so a turn of +23.13 is omega = -23.13.
  EXPECT_NEAR(w, -23.13f, 1e-2f);
  Vec3f rot, lab;
  Rotate_Phi({0.3f, -0.4f, 0.5f}, w, rot);
  Calc_Lab_Scattering_Vector(1.0f, g, n, lab);
  Expect_Vec(rot, lab, 1e-5f);
  // The horizontal part lies at 146.3 degrees and has to reach about -11.2, which takes omega =
  // 157.5 with gamma kept positive.
  Calc_Normal_Beam_Angles(1.0f, {-0.3f, 0.2f, 0.1f}, g, w, n, ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_NEAR(w, 157.5f, 0.1f);
  EXPECT_GT(g, 0.0f);
  // A vector along the omega axis does not move when omega turns, so no omega can bring it into
  // diffraction.
  Calc_Normal_Beam_Angles(1.0f, {0, 0, 0.5f}, g, w, n, ierr);
  EXPECT_EQ(ierr, -1);
  // A vector of the phi-axis frame of a head held at chi and phi: the angles of the vector
  // the head turns it into; a vector too short to place fails with code 1.
  const Vec3f zphi{0.2f, 0.35f, -0.4f};
  for (const auto& cp : {std::array<float, 2>{0, 0}, std::array<float, 2>{30, -40}, std::array<float, 2>{-75, 120}}) {
    Vec3f v;
    Rotate_Chi_Phi(zphi, cp[0], cp[1], v);
    float g1, w1, n1, g2, w2, n2;
    int e1 = 9, e2 = 9;
    Calc_Normal_Beam_Angles(1.1f, v, g1, w1, n1, e1);
    Calc_Normal_Beam_Angles_Chi_Phi(1.1f, zphi, cp[0], cp[1], g2, w2, n2, e2);
    EXPECT_EQ(e2, e1);
    // Exact equality is intended: the chi-phi form must give the same angles as turning the vector
    // first and calling the plain form.
    EXPECT_EQ(g2, g1);
    EXPECT_EQ(w2, w1);
    EXPECT_EQ(n2, n1);
  }
  // The length 5e-5 is too small to define a direction. This is code 1, unlike the -1 for a vector
  // along the axis, and gamma is returned as 0.
  Calc_Normal_Beam_Angles_Chi_Phi(1.0f, {0, 5e-5f, 0}, 20.0f, 10.0f, g, w, n, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(g, 0.0f);
  const Cell_Type cell = Triclinic();
  const Mat3f ub = Test_UB(cell);
  int sense = 0;
  float a1[4], a2[4];
  Calc_Normal_Beam_Angles_UB(1.2f, ub, {1, 2, 3}, sense, a1, ierr);
  // sense is both read and written: 0 is not a valid side, and the call replaces it with 1.
  EXPECT_EQ(sense, 1);
  ASSERT_EQ(ierr, 0);
  sense = -1;
  Calc_Normal_Beam_Angles_UB(1.2f, ub, {1, 2, 3}, sense, a2, ierr);
  // Diffracting on the other side mirrors the setting: gamma, omega and the fourth value change
  // sign, while nu, the height above the plane, stays the same.
  EXPECT_NEAR(a2[0], -a1[0], 1e-4f);
  EXPECT_NEAR(a2[1], -a1[1], 1e-4f);
  EXPECT_NEAR(a2[2], a1[2], 1e-5f);
  EXPECT_NEAR(a2[3], -a1[3], 1e-5f);
  Rotate_Phi(Mul(ub, {1, 2, 3}), a1[1], rot);
  Calc_Lab_Scattering_Vector(1.2f, a1[0], a1[2], lab);
  Expect_Vec(rot, lab, 2e-5f, "UB normal beam");
  float lam, gl, nl;
  ierr = 0;
  // Elastic scattering needs lambda = -2 v_y / |v|^2 with the beam along +y. Here v_y is positive,
  // so the wavelength would be negative and code 1 is returned.
  Calc_Laue_Wavelength_Angles({0.2f, 0.1f, 0.0f}, lam, gl, nl, ierr);
  EXPECT_EQ(ierr, 1);
  ierr = 0;
  const Vec3f v = {0.3f, -0.2f, 0.15f};
  Calc_Laue_Wavelength_Angles(v, lam, gl, nl, ierr);
  EXPECT_EQ(ierr, 0);
  // Adds the unit incident beam to lambda * v; the scattered beam must again have unit length. For
  // this v, lambda = 0.4 / 0.1525 = 2.623.
  const Vec3f kf = {lam * v[0], lam * v[1] + 1.0f, lam * v[2]};
  EXPECT_NEAR(std::sqrt(kf[0] * kf[0] + kf[1] * kf[1] + kf[2] * kf[2]), 1.0f, 1e-6f);
  Calc_Lab_Scattering_Vector(lam, gl, nl, lab);
  Expect_Vec(lab, v, 1e-5f, "Laue");
}

TEST(OrientationMatrix, VectorPairsAndTwoReflections) {
  const Cell_Type cell = Triclinic();
  const Mat3f ub0 = Test_UB(cell);
  Mat3f ub{};
  int ierr = 5;
  // Two index triples and the vectors measured for them determine UB, once B supplies the lengths
  // and the angle between them. The vectors come from a known UB, which must be recovered.
  Calc_UB_From_Vector_Pairs(cell.BL_M, {1, 2, 3}, {2, -1, 1}, Mul(ub0, {1, 2, 3}), Mul(ub0, {2, -1, 1}), ub, ierr);
  EXPECT_EQ(ierr, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(ub[i][j], ub0[i][j], 1e-6f);
  bool ok = true;
  std::string msg(120, ' ');
  Mat3f keep = ub;
  // 2 0 2 is parallel to 1 0 1, so the rotation about their common direction would be free. The
  // matrix passed in must be left as it was.
  Calc_UB_From_Two_Reflections(1.2f, cell, {1, 0, 1}, {2, 0, 2}, 10.0f, keep, ok, msg);
  EXPECT_FALSE(ok);
  EXPECT_EQ(std::string(ftext::Trim(msg)), "The two provided reflections are co-linear, no UB-matrix can be calculated");
  EXPECT_EQ(keep[0][0], ub[0][0]);
  Calc_UB_From_Two_Reflections(1.2f, cell, {1, 0, 0}, {0, 1, 1}, 17.0f, ub, ok, msg);
  ASSERT_TRUE(ok) << msg;
  float tth, om, chi, phi;
  Calc_Bisecting_Angles(1.2f, Mul(ub, {0, 1, 1}), tth, om, chi, phi, ierr);
  EXPECT_NEAR(chi, 0.0f, 1e-3f);
  // With chi = 0 the omega and phi axes coincide, so only the sum omega + phi is fixed. It must
  // equal the 17 degrees given for the second reflection.
  EXPECT_NEAR(Fold_Angle(om + phi - 17.0f), 0.0f, 1e-3f);
  // The first reflection also has no vertical component, so both reflections lie in the equatorial
  // plane.
  EXPECT_NEAR(Mul(ub, {1, 0, 0})[2], 0.0f, 1e-6f);
  std::array<float, 6> direct{};
  Calc_Cell_From_UB(ub, std::nullopt, &direct);
  EXPECT_NEAR(direct[0], 5.1f, 1e-3f);
  EXPECT_NEAR(direct[5], 110.0f, 1e-2f);
}

TEST(OrientationMatrix, BeyondTheLimitingSphereIsReported) {
  // d* of (3 0 0) is 0.626 1/A: with lambda 4 A it cannot diffract. The orientation matrix
  // was built from theta = 90 without a word; now the failure is reported.
  const Cell_Type cell = Triclinic();
  Mat3f ub{};
  bool ok = true;
  std::string msg;
  // sin(theta) for 3 0 0 is 4 * 0.626 / 2 = 1.25. The second reflection, 0 1 0, is within reach,
  // so the failure comes from the first one alone.
  Calc_UB_From_Two_Reflections(4.0f, cell, {3, 0, 0}, {0, 1, 0}, 10.0f, ub, ok, msg);
  EXPECT_FALSE(ok);
  EXPECT_NE(msg.find("limiting sphere"), std::string::npos);
  Zone_Basis_Type plane;
  // A reflection belongs to the plane when its product with the zone axis is zero. 1 0 1 gives 1
  // and is refused; 1 0 0 gives 0 and is accepted.
  plane.Zone_Axis = {0, 0, 1};
  Calc_UB_From_Reflection_Plane(4.0f, cell, plane, {3, 0, 0}, 10.0f, ub, ok, msg);
  EXPECT_FALSE(ok);
  Calc_UB_From_Reflection_Plane(1.2f, cell, plane, {1, 0, 1}, 10.0f, ub, ok, msg);
  EXPECT_FALSE(ok);
  EXPECT_EQ(msg.substr(0, 22), "The given reflection: ");
  Calc_UB_From_Reflection_Plane(1.2f, cell, plane, {1, 0, 0}, 10.0f, ub, ok, msg);
  EXPECT_TRUE(ok) << msg;
  EXPECT_NEAR(Mul(ub, {0, 1, 0})[2], 0.0f, 1e-6f);   // the plane is the equatorial plane
}

TEST(CellFromUB, OrthorhombicListingAndRotatedCell) {
  // A diagonal UB holds the reciprocal lengths directly, so the direct cell is 1/0.25 = 4, 1/0.2 =
  // 5 and 1/0.125 = 8 with right angles.
  const Mat3f ub = {{{0.25f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.125f}}};
  const std::string path = ::testing::TempDir() + "cell_from_ub.lst";
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  ASSERT_EQ(units::Open(31, path, o), 0);
  std::array<float, 6> d{}, r{};
  Calc_Cell_From_UB(ub, 31, &d, &r);
  // The unit must be closed before the listing is read back, otherwise text still buffered would
  // be absent from the comparison.
  units::Close(31);
  EXPECT_FLOAT_EQ(d[0], 4.0f);
  EXPECT_FLOAT_EQ(d[2], 8.0f);
  EXPECT_FLOAT_EQ(d[4], 90.0f);
  EXPECT_FLOAT_EQ(r[1], 0.2f);
  EXPECT_EQ(Slurp(path), Slurp(std::string(RVS_TEST_DATA) + "/cell_from_ub.lst"));
  const Cell_Type cell = Triclinic();
  // The same cell seen through a rotated orientation: the rotation cancels in the metric, so the
  // parameters must come back unchanged. No unit is given, so no listing is requested.
  Calc_Cell_From_UB(Test_UB(cell), std::nullopt, &d, &r);
  EXPECT_NEAR(d[0], 5.1f, 1e-4f);
  EXPECT_NEAR(d[1], 6.2f, 1e-4f);
  EXPECT_NEAR(d[2], 7.3f, 1e-4f);
  EXPECT_NEAR(d[3], 80.0f, 1e-3f);
  EXPECT_NEAR(d[4], 95.0f, 1e-3f);
  EXPECT_NEAR(d[5], 110.0f, 1e-3f);
}

TEST(PsiSettings, AzimuthRoundTripAndScan) {
  const Cell_Type cell = Triclinic();
  const Mat3f ub = Test_UB(cell);
  const Vec3f hkl = {1, 2, 3}, z = Mul(ub, hkl);
  float tth, om0, chi0, ph0;
  int ierr;
  Calc_Bisecting_Angles(1.2f, z, tth, om0, chi0, ph0, ierr);
  Vec3f lab0, lab;
  Phi_Frame_To_Lab(z, om0, chi0, ph0, lab0);
  for (float psi : {0.0f, 35.0f, -120.0f, 395.0f}) {
    // The angles are handed over holding the bisecting setting and come back holding the one at
    // psi. They are restored for each psi so that one result does not feed the next.
    float om = om0, chi = chi0, ph = ph0;
    Calc_Angles_At_Psi(hkl, z, psi, ub, om, chi, ph, ierr);
    ASSERT_EQ(ierr, 0);
    Phi_Frame_To_Lab(z, om, chi, ph, lab);
    // Psi turns the crystal about the scattering vector itself, so the vector must stay where the
    // bisecting setting put it.
    Expect_Vec(lab, lab0, 2e-5f, "psi");
    float back = 0;
    // Normalising works in place, so a copy is used; z keeps its true length for the other calls.
    Vec3f zn = z;
    Normalize_Vector(zn, ierr);
    Calc_Psi_Of_Axis(hkl, zn, om, chi, ph, ub, back, ierr);
    // Compared modulo a full turn, since psi = 395 and 35 describe the same setting.
    EXPECT_NEAR(Fold_Angle(back - psi), 0.0f, 2e-2f) << psi;
  }
  // The scan: every point computed, and the equivalent setting stored as computed.
  std::array<std::array<float, 3>, 2> lim = {{{-180, -180, -180}, {180, 180, 180}}};
  std::array<float, 5> psi{}, om{}, chi{}, ph{};
  std::array<int, 5> flag{};
  Geometry_Error = true;   // left by an earlier failure elsewhere
  Calc_Psi_Scan_Angles(z, 10.0f, 0.0f, 40.0f, 5, lim, psi, om, chi, ph, flag);
  // A flag of -1 marks a point that was computed and lies within the limits.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(flag[i], -1) << i;
  // Five points from 0 to 40 are 10 degrees apart with both ends included, so the last one is
  // exactly 40.
  EXPECT_FLOAT_EQ(psi[4], 40.0f);
  // Limits that exclude the first setting but admit its equivalent.
  std::array<std::array<float, 3>, 2> lim2 = {{{om[0] + 179.0f, -chi[0] - 1.0f, -180.0f}, {om[0] + 181.0f, -chi[0] + 1.0f, 180.0f}}};
  if (lim2[0][0] > 180.0f) lim2 = {{{om[0] - 181.0f, -chi[0] - 1.0f, -180.0f}, {om[0] - 179.0f, -chi[0] + 1.0f, 180.0f}}};
  std::array<float, 2> psi2{}, om2{}, chi2{}, ph2{};
  std::array<int, 2> flag2{};
  // The windows are two degrees wide around omega + 180 and -chi. The first setting falls outside
  // them, and the point can be accepted only in its equivalent form.
  Calc_Psi_Scan_Angles(z, 10.0f, 0.0f, 1.0f, 2, lim2, psi2, om2, chi2, ph2, flag2);
  EXPECT_EQ(flag2[0], -1);
  EXPECT_FLOAT_EQ(om2[0], om[0] + 180.0f);   // not folded
  // Fewer than two points are refused: nothing stored.
  std::array<float, 1> p1{9}, o1{9}, c1{9}, f1{9};
  std::array<int, 1> g1{9};
  std::vector<std::string> out;
  units::Set_Output_Sink(units::STDOUT_UNIT, [&](std::string_view t, bool) { out.emplace_back(t); });
  Calc_Psi_Scan_Angles(z, 10.0f, 0.0f, 40.0f, 1, lim, p1, o1, c1, f1, g1);
  units::Set_Output_Sink(units::STDOUT_UNIT, {});
  // The arrays were preset to 9, so the zeros show that they are cleared on refusal. One line of
  // output reports the reason.
  EXPECT_EQ(g1[0], 0);
  EXPECT_EQ(o1[0], 0.0f);
  ASSERT_EQ(out.size(), 1u);
}

TEST(PsiSettings, AxisSetting) {
  const Cell_Type cell = Triclinic();
  const Mat3f ub = Test_UB(cell);
  const Vec3f z = Mul(ub, {1, 1, 0});
  Vec3f uvw = {0, 0, -1};   // its product with z is negative for this cell
  float psi, chi, phi, gam, om, nu;
  int ierr;
  // Psi, chi, phi, gamma, omega and nu are all results. The crystal angles and the detector angles
  // are checked against each other: turning z by omega, chi, phi must give the vector seen at
  // gamma, nu.
  Calc_Angles_Axis_Setting(1.2f, z, ub, uvw, psi, chi, phi, gam, om, nu, ierr);
  ASSERT_EQ(ierr, 0);
  Vec3f lab, want;
  Phi_Frame_To_Lab(z, om, chi, phi, lab);
  Calc_Lab_Scattering_Vector(1.2f, gam, nu, want);
  Expect_Vec(lab, want, 5e-5f, "axis setting");
}

TEST(AreaDetector, PixelsAndAnglesRoundTrip) {
  const float dist = 500, ps = 1.25f;
  const int nx = 101, nz = 81, flat = 2;
  Set_Detector_Geometry(&dist, &ps, &ps, &nx, &nz, &flat);
  // Pixel numbers start at 0, so the centre of a 101 x 81 detector is (50, 40). It looks along the
  // arm, which gives gamma = 30 and nu = 0.
  float g, n, x, z, px = 50, pz = 40;
  int ierr;
  Convert_Pixel_Angles(1, 30.0f, g, n, x, z, px, pz, ierr);
  EXPECT_FLOAT_EQ(g, 30.0f);
  EXPECT_FLOAT_EQ(n, 0.0f);
  px = 49;
  Convert_Pixel_Angles(1, 30.0f, g, n, x, z, px, pz, ierr);
  // Gamma rises as the column number falls: one pitch of 1.25 mm at 500 mm adds atan(0.0025) =
  // 0.143 degrees.
  EXPECT_NEAR(g, 30.0f + std::atan(ps / dist) * 57.29578f, 1e-5f);
  for (int type : {1, 2, 3}) {
    Detector_Geometry.Detector_Type = type;
    Detector_Geometry.X_Offset = 3.0f;
    Detector_Geometry.Y_Offset = -2.0f;
    Detector_Geometry.Z_Offset = 1.5f;
    float gi = 34.0f, ni = -2.0f, qx, qz, gx, nxv, x2, z2;
    // Mode -1 goes from angles to pixel and mode 1 back again. The offsets are nonzero, so an
    // offset applied with the wrong sign in one direction would break the round trip.
    Convert_Pixel_Angles(-1, 30.0f, gi, ni, x, z, qx, qz, ierr);
    EXPECT_EQ(ierr, 0) << type;
    Convert_Pixel_Angles(1, 30.0f, gx, nxv, x2, z2, qx, qz, ierr);
    EXPECT_NEAR(gx, gi, 2e-3f) << type;
    EXPECT_NEAR(nxv, ni, 2e-3f) << type;
  }
  // Clears the offsets and the type left by the loop; the state is shared and would otherwise
  // shift the next check.
  Detector_Geometry = Detector_Geometry_Type{};
  Set_Detector_Geometry(&dist, &ps, &ps, &nx, &nz, &flat);
  // The pixel on the border counts as off the detector: an offset of 50 columns puts the
  // beam direction on column 0.
  Detector_Geometry.X_Offset = -62.5f;
  float g0 = 30.0f, n0 = 0, cpx, cpz;
  Convert_Pixel_Angles(-1, 30.0f, g0, n0, x, z, cpx, cpz, ierr);
  EXPECT_EQ(cpx, 0.0f);
  EXPECT_EQ(ierr, -1);
  Detector_Geometry.X_Offset = 0.0f;
  // The centre pixel of a numor in bisecting position.
  Current_Wavelength = 1.0f;
  SXTAL_Numor_Type numor;
  numor.scan_type = ftext::Fixed("phi", 8);
  numor.angles[3] = 40.0f;
  numor.angles[2] = 20.0f;
  numor.fv_rows = 7;
  numor.fv_cols = 1;
  // A phi scan takes phi from row 4 of the frame, here 0, and the other angles from the header
  // record.
  numor.frame_values = {0, 0, 0, 0.0f, 0, 0, 0};
  Vec3f z1;
  Calc_Z1_From_Pixel(40, 50, 1, numor, z1);
  // Row comes before column in the call, so (40, 50) is the centre. With 2theta = 40 and omega =
  // 20 the vector is 2 sin(20) = 0.684 along x.
  Expect_Vec(z1, {2.0f * std::sin(20.0f * 0.01745329f), 0, 0}, 1e-6f);
}

TEST(AreaDetector, ZeroDistanceOrPitchIsAnError) {
  Detector_Geometry = Detector_Geometry_Type{};
  Detector_Geometry.Detector_Type = 2;
  // Pixel counts are given while distance and pitch keep their defaults, so the error is caused by
  // those and not by an empty detector.
  Detector_Geometry.Num_Pixels_X = Detector_Geometry.Num_Pixels_Z = 10;
  float g = 1, n = 1, x = 1, z = 1, px = 3, pz = 3;
  int ierr = 0;
  Convert_Pixel_Angles(1, 0.0f, g, n, x, z, px, pz, ierr);
  EXPECT_EQ(ierr, -2);
  // On this error the outputs keep the values the caller passed in. Calc_Z1_From_Pixel behaves
  // differently and sets its vector to zero.
  EXPECT_EQ(g, 1.0f);
  ierr = 0;
  Convert_Pixel_Angles_Arc(-1, g, n, px, pz, ierr);
  EXPECT_EQ(ierr, -2);
  SXTAL_Numor_Type numor;
  Vec3f z1 = {7, 7, 7};
  Calc_Z1_From_Pixel(3, 3, 1, numor, z1, &ierr);
  EXPECT_EQ(ierr, -2);
  EXPECT_EQ(z1, (Vec3f{0, 0, 0}));
  float lam = 1, tof = 0;
  ierr = 0;
  Convert_Pixel_Angles_TOF(1, 0.0f, lam, n, g, x, z, px, tof, pz, ierr);
  EXPECT_EQ(ierr, -2);
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

TEST(AreaDetector, PixelAnglesAgreeWithBusingLevyNumpy) {
  // numpy (double precision) of the pixel formulas of the three detector types: D 500 mm,
  // pitch 1.25 mm, 101 x 81 pixels, offsets (3, -2, 1.5), arm at 30, pixel (20.5, 60.25);
  // then the scattering vector of that pixel on a flat detector in a q-scan frame
  // (gamma 35, omega 12, chi -40, phi 70, lambda 1.1).
  const float dist = 500, ps = 1.25f;
  const int nx = 101, nz = 81;
  // One row per detector type, holding gamma and nu. For the flat type, x = 29.5 * 1.25 + 3 =
  // 39.875 at depth 500 - 2 = 498, so gamma = 30 + atan(39.875 / 498) = 34.578.
  const float want[3][2] = {{34.58379357466986f, -2.7311129571515074f},
                            {34.5779224416477f, 3.0720367627992844f},
                            {34.587689172859754f, -2.7375850501556585f}};
  for (int type = 1; type <= 3; ++type) {
    Set_Detector_Geometry(&dist, &ps, &ps, &nx, &nz, &type);
    // The offsets are not arguments of Set_Detector_Geometry, so they are written to the shared
    // record after it has been called.
    Detector_Geometry.X_Offset = 3.0f;
    Detector_Geometry.Y_Offset = -2.0f;
    Detector_Geometry.Z_Offset = 1.5f;
    float g, n, x, z, px = 20.5f, pz = 60.25f;
    int ierr;
    Convert_Pixel_Angles(1, 30.0f, g, n, x, z, px, pz, ierr);
    EXPECT_NEAR(g, want[type - 1][0], 2e-4f) << type;
    EXPECT_NEAR(n, want[type - 1][1], 2e-4f) << type;
  }
  const int flat = 2;
  Set_Detector_Geometry(&dist, &ps, &ps, &nx, &nz, &flat);
  Detector_Geometry.X_Offset = 3.0f;
  Detector_Geometry.Y_Offset = -2.0f;
  Detector_Geometry.Z_Offset = 1.5f;
  Current_Wavelength = 1.1f;
  SXTAL_Numor_Type numor;
  numor.scan_type = ftext::Fixed("q-scan", 8);
  numor.fv_rows = 7;
  numor.fv_cols = 1;
  // Rows 4 to 7 hold gamma, omega, chi and phi. A q-scan takes all four from the frame, so the
  // header angles are left alone.
  numor.frame_values = {0, 0, 0, 35.0f, 12.0f, -40.0f, 70.0f};
  Vec3f z1;
  int ierr = 9;
  // Pixel columns are whole numbers here: column 20, row 60 of the same detector.
  Calc_Z1_From_Pixel(60, 20, 1, numor, z1, &ierr);
  EXPECT_EQ(ierr, 0);
  const float zw[3] = {0.25043103f, 0.43929958f, -0.35540343f};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(z1[i], zw[i], 2e-6f) << i;
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

TEST(AreaDetector, FrameAnglesNeedOnlyTheRowsTheScanReads) {
  // A record of two scanned angles has n_angles + 3 = 5 rows per frame: an omega or phi scan
  // reads row 4 only and gets the same vector as from a 7-row record; a q-scan needs rows 4
  // to 7 and is refused; a 3-row record has no scanned angle at all.
  const float dist = 488, ps = 2;
  const int n = 32, flat = 2;
  Set_Detector_Geometry(&dist, &ps, &ps, &n, &n, &flat);
  Current_Wavelength = 1.2f;
  // The row count decides the outcome: an omega or phi scan needs at least 4 rows and a q-scan all
  // 7. Otherwise the code is -1.
  struct Case {
    const char* scan;
    int rows;
    int ierr;
  } cases[] = {{"omega", 5, 0}, {"phi", 5, 0}, {"omega", 4, 0}, {"q-scan", 5, -1},
               {"omega", 3, -1}, {"phi", 3, -1}, {"q-scan", 7, 0}};
  for (const Case& c : cases) {
    auto record = [&](int rows) {
      SXTAL_Numor_Type r;
      r.scan_type = ftext::Fixed(c.scan, 8);
      r.angles = {10.0f, 20.0f, 5.0f, 35.0f, 0.0f};
      r.fv_rows = rows;
      r.fv_cols = 2;
      r.frame_values.assign(static_cast<std::size_t>(rows) * 2, 0.0f);
      // Rows start at 4 because the first three hold time, monitor and counts. Frame 2 gets 12 in
      // row 4 up to 21 in row 7, while frame 1 stays zero, so reading the wrong frame changes the
      // vector.
      for (int k = 4; k <= rows; ++k) r.fv(k, 2) = 3.0f * static_cast<float>(k);
      return r;
    };
    Vec3f z1{}, want{};
    int ierr = 9, ierr7 = 9;
    Calc_Z1_From_Pixel(12, 20, 2, record(c.rows), z1, &ierr);
    EXPECT_EQ(ierr, c.ierr) << c.scan << " " << c.rows;
    if (c.ierr != 0) {
      EXPECT_EQ(z1, (Vec3f{0, 0, 0}));
      continue;
    }
    // The reference record has the same row 4 and 99 in the rows below it. An equal vector then
    // shows that an omega or phi scan ignores those rows.
    SXTAL_Numor_Type seven = record(7);
    if (std::string_view(c.scan) != "q-scan")
      for (int k = 5; k <= 7; ++k) seven.fv(k, 2) = 99.0f;   // rows the scan does not read
    Calc_Z1_From_Pixel(12, 20, 2, seven, want, &ierr7);
    EXPECT_EQ(ierr7, 0);
    EXPECT_EQ(z1, want) << c.scan << " " << c.rows;
    // Rules out an equality that holds only because both vectors are zero, which is what a refused
    // call returns.
    EXPECT_GT(std::fabs(z1[0]) + std::fabs(z1[1]) + std::fabs(z1[2]), 0.01f);
  }
}

}  // namespace
}  // namespace gemlat
