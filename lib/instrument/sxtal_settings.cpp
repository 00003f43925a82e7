// Normal-beam and Laue angles, azimuthal settings, UB matrices from reflections, the cell
// of a UB matrix and area-detector pixels.
#include "lib/instrument/sxtal_settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/cell/cell_conversions.h"
#include "lib/geometry/geometry_state.h"
#include "lib/geometry/rotations.h"
#include "lib/instrument/sxtal_geometry.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

// Degrees and radians per unit, used only where an angle comes from an arc length on a curved
// detector; the trigonometric helpers ending in d_sp already work in degrees.
constexpr float kToDeg = 57.29577951308232f;
constexpr float kToRad = 0.017453292519943295f;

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
Mat3f Transpose(const Mat3f& a) {
  Mat3f r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[j][i];
  return r;
}
float Dot(const Vec3f& a, const Vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Norm(const Vec3f& v) { return std::sqrt(Dot(v, v)); }
// Product omega * chi * phi: applied to a vector of the phi-axis frame, phi acts first and omega
// last. Psi calculations in both directions depend on this order.
Mat3f Goniometer(float omega, float chi, float phi) {
  Mat3f o, c, p;
  Make_Phi_Rotation(omega, o);
  Make_Chi_Rotation(chi, c);
  Make_Phi_Rotation(phi, p);
  return MatMul(o, MatMul(c, p));
}
// An empty message takes the trimmed text and so grows to its length; a message that already has a
// length goes through ftext::Assign instead. Calling it with "" clears the message at the start of
// a calculation.
void Put_Message(std::string& message, std::string_view text) {
  if (message.empty()) message = std::string(ftext::Trim(text));
  else ftext::Assign(message, text);
}

}  // namespace

// ====================================================================== normal beam, Laue
void Calc_Normal_Beam_Angles(float wave, const Vec3f& z, float& gamma, float& omega, float& nu, int& ierr) {
  const float r2 = z[0] * z[0] + z[1] * z[1];
  const float r = std::sqrt(r2);
  const float l = std::sqrt(r2 + z[2] * z[2]);
  // The angles are zeroed before the first test, so every failure returns zeros. ierr is 1 for a
  // vector of almost no length, 2 beyond the limiting sphere, -1 for a vector along the rotation
  // axis and -2 when no omega can bring it to reflection.
  gamma = omega = nu = 0.0f;
  if (!(l > 1.0e-4f)) {
    ierr = 1;
    return;
  }
  const float s = wave * 0.5f * l;
  if (std::fabs(s) > 1.0f) {
    ierr = 2;
    return;
  }
  ierr = 0;
  const float th = Asind_sp(s);
  if (r <= 1.0e-10f) {
    ierr = -1;
    return;
  }
  const float st = Sind_sp(th);
  // p is the sine of the angle by which the horizontal part of z must lie below the x axis to
  // diffract. With wave = 1 and z = (0, 1, 0): theta = 30, p = 2 * 0.25 / 1 = 0.5, and the result
  // is gamma = 60, nu = 0.
  const float p = 2.0f * st * st / (r * wave);
  if (p > 1.0f) {
    ierr = -2;
    return;
  }
  const float a = Atan2d_sp(z[1], -z[0]);
  const float b = Asind_sp(p);
  float om = -b - a;
  const float co = Cosd_sp(om), so = Sind_sp(om);
  const float w1 = co * z[0] + so * z[1], w2 = -so * z[0] + co * z[1];
  // Two omegas satisfy the condition, mirror images in w1 with the same w2. The solution with w1 >
  // 0 is kept: for z = (0, 1, 0) and wave = 1, om = -120 gives w1 = -0.866, so it moves by -120 to
  // -240, where w1 = +0.866.
  if (w1 <= 0.0f) om = om - 2.0f * Atan2d_sp(-w1, -w2);
  omega = Wrap_Angle(om);
  // The test p <= 1 also bounds this argument: it implies (wave * z[2])^2 <= 1 - (1 - r * wave)^2,
  // which is at most 1 apart from rounding.
  nu = Asind_sp(wave * z[2]);
  gamma = Acosd_sp(Cosd_sp(2.0f * th) / Cosd_sp(nu));
}

// Turns z by the given chi and phi first, then solves for gamma, omega and nu as for a crystal
// with those circles at zero; ierr has the meanings of Calc_Normal_Beam_Angles.
void Calc_Normal_Beam_Angles_Chi_Phi(float wave, const Vec3f& z, float chi, float phi, float& gamma, float& omega,
                                     float& nu, int& ierr) {
  Vec3f v;
  Rotate_Chi_Phi(z, chi, phi, v);
  Calc_Normal_Beam_Angles(wave, v, gamma, omega, nu, ierr);
}

// Works from indices and the UB matrix by closed formulas, filling angles with gamma, omega, nu
// and theta. ierr is 4 for a vector of almost no length, 1 beyond the limiting sphere, 2 when nu
// is impossible or the vector is along the axis, 3 when gamma is impossible; these numbers differ
// from those of Calc_Normal_Beam_Angles.
void Calc_Normal_Beam_Angles_UB(float wave, const Mat3f& ub, const Vec3f& h, int& sense, std::span<float> angles,
                                int& ierr, const Vec3f* offsets, const int* vsign) {
  for (float& a : angles) a = 0.0f;
  const float f = vsign ? static_cast<float>(*vsign) : 1.0f;
  // A zero sense means 1, and the caller's variable is changed to match.
  if (sense == 0) sense = 1;
  const float F = static_cast<float>(sense);
  const Vec3f z = Mul(ub, h);
  const float r2 = z[0] * z[0] + z[1] * z[1];
  const float l = std::sqrt(r2 + z[2] * z[2]);
  if (!(l >= 1.0e-6f)) {
    ierr = 4;
    return;
  }
  const float s = wave * 0.5f * l;
  if (std::fabs(s) > 1.0f) {
    ierr = 1;
    return;
  }
  ierr = 0;
  const float th = Asind_sp(s);
  const float c = z[2] * f * wave;
  if (std::fabs(c) > 1.0f || r2 < 1.0e-5f) {
    ierr = 2;
    return;
  }
  const float e = std::sqrt(1.0f - c * c);
  // Law of cosines in the horizontal plane: the incident beam has length 1, the diffracted beam's
  // projection e = cos(nu), and the side facing gamma is wave * sqrt(r2). For wave = 1 and z = (0,
  // 1, 0), g = (1 - 1 + 1) / 2 = 0.5, so gamma = 60 and, with sense 1, omega = 120.
  const float g = (1.0f - wave * wave * r2 + e * e) / (2.0f * e);
  if (std::fabs(g) > 1.0f) {
    ierr = 3;
    return;
  }
  const float G = F * F * e * std::sqrt(1.0f - g * g);
  const float H = 1.0f - e * g;
  const float A = z[0] * G - z[1] * H;
  const float B = (z[1] * G + z[0] * H) * F;
  // A span of fewer than four entries comes back all zero although ierr is 0, since the solution
  // exists but has no room.
  if (angles.size() < 4) return;
  angles[0] = Acosd_sp(g) * F;
  angles[1] = Atan2d_sp(B, A);
  angles[2] = Asind_sp(c);
  angles[3] = F * th;
  // The three offsets belong to gamma, omega and nu; theta is left as calculated.
  if (offsets)
    for (int i = 0; i < 3; ++i) angles[i] += (*offsets)[i];
}

// White-beam case: the crystal stands still and the wavelength is the unknown. ierr is written
// only on failure, so a caller that tests it sets it to 0 beforehand.
void Calc_Laue_Wavelength_Angles(const Vec3f& v, float& wave, float& gamma, float& nu, int& ierr) {
  const float q = Dot(v, v);
  // Only a vector with a negative y component can diffract, since the wavelength follows from
  // |v|^2 * wave = -2 * v[1]. For v = (0.866, -0.5, 0), q = 1 and wave = 1, which leads to gamma =
  // 60 and nu = 0.
  if (-2.0f * v[1] <= 0.0f || q <= 0.0f) {
    wave = 0.0f;
    ierr = 1;
    gamma = nu = 0.0f;
    return;
  }
  wave = -2.0f * v[1] / q;
  const float c = v[2] * wave;
  if (std::fabs(c) > 1.0f) {
    ierr = 1;
    gamma = nu = 0.0f;
    return;
  }
  if (std::fabs(c) < 1.0f) {
    const float e = std::sqrt(1.0f - c * c);
    const float sg = v[0] * wave / e;
    if (std::fabs(sg) > 1.0f) {
      ierr = 1;
      gamma = nu = 0.0f;
      return;
    }
    const float cg = (v[1] * wave + 1.0f) / e;
    nu = Asind_sp(c);
    gamma = Atan2d_sp(sg, cg);
  } else {
    nu = 90.0f;
    gamma = 0.0f;
  }
}

// ====================================================================== azimuth
namespace {

// T1 = frame of (p, reference of indices) and T2 = frame of (w, up); false on failure.
bool Psi_Frames(const Vec3f& indices, const Vec3f& p, const Vec3f& w, const Mat3f& ub, Mat3f& t1, Mat3f& t2,
                int& ierr) {
  Vec3f r, up;
  Calc_Reference_Vector(indices, ub, r, up, ierr);
  if (ierr != 0) return false;
  // The triad routine gets copies, so the caller's vectors stay as they are whatever it does with
  // its arguments.
  Vec3f pc = p, wc = w;
  Calc_Orthonormal_Triad(pc, r, t1, ierr);
  if (ierr != 0) return false;
  Calc_Orthonormal_Triad(wc, up, t2, ierr);
  return ierr == 0;
}

}  // namespace

// omega, chi and phi are input and output: the old setting gives the direction w of z in the
// laboratory, and the new one keeps z there with the azimuth psi. On failure they keep their old
// values and ierr tells why.
void Calc_Angles_At_Psi(const Vec3f& hkl, const Vec3f& z, float psi, const Mat3f& ub, float& omega, float& chi,
                        float& phi, int& ierr) {
  const Vec3f w = Mul(Goniometer(omega, chi, phi), z);
  Mat3f t1, t2;
  if (!Psi_Frames(hkl, z, w, ub, t1, t2, ierr)) return;
  Mat3f ps;
  Make_Psi_Rotation(psi, ps);
  // Read from the right: the crystal frame goes to a common frame, is turned by psi there, then
  // goes to the laboratory frame around w. The result is the full goniometer matrix of the new
  // setting.
  const Mat3f n = MatMul(t2, MatMul(ps, Transpose(t1)));
  // Away from chi = 0 or 180 the three angles are read from the last row and column; the positive
  // square root puts chi between 0 and 180.
  if (std::fabs(n[2][2]) < 1.0f) {
    omega = Atan2d_sp(-n[1][2], n[0][2]);
    chi = Atan2d_sp(std::sqrt(n[0][2] * n[0][2] + n[1][2] * n[1][2]), n[2][2]);
    phi = Atan2d_sp(-n[2][1], -n[2][0]);
  } else {
    // At chi = 0 or 180 the omega and phi axes are parallel and only their sum or difference is
    // fixed. omega is therefore taken from the direction of w, and phi gets what remains, with its
    // sign reversed at chi = 180.
    omega = Atan2d_sp(-w[1], w[0]) + 90.0f;
    const float t = n[2][2] < 0.0f ? -1.0f : 1.0f;
    chi = n[2][2] > 0.0f ? 0.0f : 180.0f;
    phi = Wrap_Angle((Atan2d_sp(n[0][1], n[1][1]) - omega) * t);
  }
}

// Inverse of Calc_Angles_At_Psi: the same two frames are taken off the goniometer matrix, leaving
// the pure psi rotation. Both must build their frames through Psi_Frames, or the zero of psi would
// differ between them. psi is untouched on failure.
void Calc_Psi_Of_Axis(const Vec3f& uvw, const Vec3f& n, float omega, float chi, float phi, const Mat3f& ub, float& psi,
                      int& ierr) {
  const Mat3f g = Goniometer(omega, chi, phi);
  const Vec3f w = Mul(g, n);
  Mat3f t1, t2;
  if (!Psi_Frames(uvw, n, w, ub, t1, t2, ierr)) return;
  const Mat3f q = MatMul(Transpose(t2), MatMul(g, t1));
  psi = Atan2d_sp(-q[1][2], q[1][1]);
}

void Calc_Angles_Axis_Setting(float wave, const Vec3f& z, const Mat3f& ub, Vec3f& uvw, float& psi, float& chi,
                              float& phi, float& gamma, float& omega, float& nu, int& ierr) {
  // Every failure zeroes the six angles, but uvw may already have been reversed by then.
  auto fail = [&](int code) {
    ierr = code;
    psi = chi = phi = gamma = omega = nu = 0.0f;
  };
  // The inverse transpose of UB takes a direct-lattice axis to the frame of z, so that n . (UB h)
  // = h . uvw. A zero axis gives nn = 0 and ends with ierr = -1.
  const Vec3f n = Mul(Get_Inverse_Matrix3(Transpose(ub)), uvw);
  const float nn = Dot(n, n);
  if (!(nn > 0.0f)) return fail(-1);
  Vec3f nh = {n[0] / std::sqrt(nn), n[1] / std::sqrt(nn), n[2] / std::sqrt(nn)};
  float p = Dot(nh, z);
  // The axis is pointed to the side of z so that its projection p, and with it sin(gamma), is not
  // negative. The caller's uvw is reversed too, because psi refers to the axis actually used.
  if (p < 0.0f) {
    for (int i = 0; i < 3; ++i) {
      nh[i] = -nh[i];
      uvw[i] = -uvw[i];
    }
    p = -p;
  }
  const float l = Norm(z);
  if (!(l > 1.0e-4f)) return fail(1);
  const float s = wave * 0.5f * l;
  if (std::fabs(s) > 1.0f) return fail(2);
  ierr = 0;
  const float th = Asind_sp(s);
  const float q = p * wave;
  if (q > 1.0f) return fail(-1);
  const float g = Asind_sp(q);
  // Beyond theta = 45, cos(2 theta) is negative, so gamma takes the solution above 90 to keep
  // cos(nu) positive. With q = 0.5 and theta = 50, gamma = 150 and cos(nu) = -0.174 / -0.866 =
  // 0.2, so nu is about 78.
  const float gam = std::fabs(th) <= 45.0f ? g : 180.0f - g;
  float nuv = 0.0f;
  // At q = 1 gamma is 90 and its cosine vanishes; the division is skipped and nu stays 0.
  if (q < 1.0f) {
    const float c = Cosd_sp(2.0f * th) / Cosd_sp(gam);
    if (std::fabs(c) > 1.0f) return fail(-2);
    nuv = Acosd_sp(c);
  }
  float ch, ph;
  Calc_Chi_Phi_Of_Vector(nh, ch, ph);
  float om = gam;
  float psi0 = 0.0f;
  // psi0 is the azimuth of the trial setting, which has omega = gamma and the chi and phi of the
  // axis. It is the origin to which the turn still missing is added.
  Calc_Psi_Of_Axis(uvw, nh, om, ch, ph, ub, psi0, ierr);
  if (ierr != 0) return fail(ierr);
  Vec3f t;
  Rotate_Chi_Phi(z, ch, ph, t);
  // a is the angle of z about the x axis in the trial setting and b, below, the angle the
  // diffraction condition demands. Turning the crystal by b - a about its axis brings the two
  // together, so the final azimuth is psi0 + b - a.
  const float a = Atan2d_sp(t[2], t[1]);
  Vec3f zl, w;
  Calc_Lab_Scattering_Vector(wave, gam, nuv, zl);
  Unrotate_Omega(zl, om, w);
  const float b = Atan2d_sp(w[2], w[1]);
  const float ps = Wrap_Angle(b + psi0 - a);
  Calc_Angles_At_Psi(uvw, nh, ps, ub, om, ch, ph, ierr);
  if (ierr != 0) return fail(ierr);
  // The results are handed over only after the last step that can fail.
  psi = ps;
  chi = ch;
  phi = ph;
  gamma = gam;
  omega = om;
  nu = nuv;
}

void Calc_Psi_Scan_Angles(const Vec3f& v, float a, float psi1, float psi2, int n,
                          const std::array<std::array<float, 3>, 2>& limits, std::span<float> psi, std::span<float> om,
                          std::span<float> chi, std::span<float> ph, std::span<int> flag, Mat3f* r) {
  // The spans are cleared over their whole length, beyond n too, so unused entries and points that
  // fail read as zero with flag 0.
  for (auto* s : {&psi, &om, &chi, &ph})
    for (float& x : *s) x = 0.0f;
  for (int& f : flag) f = 0;
  const int cap = static_cast<int>(std::min({psi.size(), om.size(), chi.size(), ph.size(), flag.size()}));
  if (n < 2 || n > cap) {
    units::Write_Record(units::STDOUT_UNIT, n < 2 ? " => A psi scan needs at least two points"
                                                  : " => The psi-scan arrays are shorter than the number of points");
    return;
  }
  // Both ends are included, which is why n must be at least 2: from 0 to 90 with n = 4 the step is
  // 30 and the points are 0, 30, 60 and 90.
  const float step = (psi2 - psi1) / static_cast<float>(n - 1);
  const Vec3f u = {0.0f, Sind_sp(a), Cosd_sp(a)};
  Mat3f rot;
  Calc_Rotation_Between_Vectors(v, u, rot);
  // The starting rotation is returned before the scan, so the caller has it even if every point
  // fails.
  if (r) *r = rot;
  Matrix<float> lim(2, 3);
  for (int i = 0; i < 3; ++i) {
    lim(0, i) = limits[0][i];
    lim(1, i) = limits[1][i];
  }
  for (int i = 0; i < n; ++i) {
    const float ps = psi1 + static_cast<float>(i) * step;
    const Mat3f p = MatMul(Get_Rotation_Matrix_Axis(u, ps), rot);
    float w = 0, c = 0, f = 0;
    // Each point on its own: a failure of one point does not skip the rest of the scan.
    Reset_Geometry_Error();
    Get_OmegaChiPhi(p, w, c, f, "D");
    if (Geometry_Error) {
      units::Write_Record(units::STDOUT_UNIT, ftext::Trim(Geometry_Error_Message));
      continue;
    }
    const float here[3] = {w, c, f};
    // The same orientation reached with the other sign of chi: (10, 20, 30) is equivalent to (190,
    // -20, 210). It is tried only when the first setting is outside the limits.
    const float other[3] = {Fold_Angle(w + 180.0f), Fold_Angle(-c), Fold_Angle(f + 180.0f)};
    if (Is_In_Limits(3, lim, here)) {
      om[i] = w;
      chi[i] = c;
      ph[i] = f;
      psi[i] = ps;
      flag[i] = -1;
    } else if (Is_In_Limits(3, lim, other)) {
      om[i] = w + 180.0f;
      chi[i] = -c;
      ph[i] = f + 180.0f;
      psi[i] = ps;
      flag[i] = -1;
    } else {
      // Outside the limits in both settings: the first one is still stored for information, while
      // flag and psi stay 0.
      om[i] = w;
      chi[i] = c;
      ph[i] = f;
    }
  }
}

// ====================================================================== UB matrices
void Calc_UB_From_Vector_Pairs(const Mat3f& b, const Vec3f& h1, const Vec3f& h2, const Vec3f& z1, const Vec3f& z2,
                               Mat3f& ub, int& ierr) {
  // A triad built from the two calculated vectors and one from the two observed vectors differ by
  // the pure rotation U = tz * tc^T, and UB = U * B. If either pair gives no triad, ub is returned
  // as zero with the triad routine's ierr.
  Vec3f c1 = Mul(b, h1), c2 = Mul(b, h2), y1 = z1, y2 = z2;
  ierr = 0;
  Mat3f tc{}, tz{};
  Calc_Orthonormal_Triad(c1, c2, tc, ierr);
  if (ierr == 0) Calc_Orthonormal_Triad(y1, y2, tz, ierr);
  if (ierr != 0) {
    ub = Mat3f{};
    return;
  }
  ub = MatMul(MatMul(tz, Transpose(tc)), b);
}

namespace {

// Length of the reciprocal vector, from the reciprocal metric GR. The variables d, d1 and d2 of
// the functions below hold this length, the inverse of a plane spacing.
float Recip_Length(const Cell_Type& cell, const Vec3f& h) { return std::sqrt(Dot(h, Mul(cell.GR, h))); }

// A reflection beyond the limiting sphere has no Bragg angle: false, and the message.
bool Bragg_Angle(float d, float wave, float& theta, std::string& message, bool& ok) {
  // For d = 0.5 and wave = 2, s = 0.5 and theta = 30. The negated comparison also rejects a value
  // that is not a number.
  const float s = 0.5f * d * wave;
  if (!(s <= 1.0f)) {
    ok = false;
    Put_Message(message, "A reflection is beyond the limiting sphere (sin(theta) > 1): no UB-matrix can be calculated");
    return false;
  }
  theta = Asind_sp(s);
  return true;
}

// Vector of length d in the horizontal plane, in reflecting position at this omega, then taken
// back to omega = 0. Its direction there is omega - theta, which the callers use to set the angle
// between two vectors.
Vec3f Equatorial(float omega, float d, float theta) {
  Vec3f out;
  Unrotate_Omega({d * Cosd_sp(theta), -d * Sind_sp(theta), 0.0f}, omega, out);
  return out;
}

}  // namespace

void Calc_UB_From_Two_Reflections(float wave, const Cell_Type& cell, const Vec3f& h1, const Vec3f& h2, float omega,
                                  Mat3f& ub, bool& ok, std::string& message) {
  ok = true;
  Put_Message(message, "");
  if (Is_Co_Linear_R(h1, h2, 3)) {
    ok = false;
    Put_Message(message, "The two provided reflections are co-linear, no UB-matrix can be calculated");
    return;
  }
  const float d1 = Recip_Length(cell, h1), d2 = Recip_Length(cell, h2);
  float t1 = 0, t2 = 0;
  // ub is left untouched when a reflection has no Bragg angle; only a failure in the last step
  // zeroes it.
  if (!Bragg_Angle(d1, wave, t1, message, ok) || !Bragg_Angle(d2, wave, t2, message, ok)) return;
  const float alpha = Acosd_sp(Dot(h1, Mul(cell.GR, h2)) / (d1 * d2));
  const Vec3f z2 = Equatorial(omega, d2, t2);
  // omega belongs to h2. Adding alpha + t1 - t2 puts h1 at exactly alpha from h2: with omega = 20,
  // alpha = 90, t1 = 15 and t2 = 10, h1 is at 115 - 15 = 100 and h2 at 20 - 10 = 10. alpha has no
  // sign, so h1 is on the positive side by convention.
  const Vec3f z1 = Equatorial(omega + alpha + t1 - t2, d1, t1);
  int ierr = 0;
  Calc_UB_From_Vector_Pairs(cell.BL_M, h1, h2, z1, z2, ub, ierr);
  if (ierr != 0) {
    ok = false;
    Put_Message(message, "Error in the calculation of UB-matrix ");
  }
}

void Calc_UB_From_Reflection_Plane(float wave, const Cell_Type& cell, Zone_Basis_Type& plane, const Vec3f& h,
                                   float omega, Mat3f& ub, bool& ok, std::string& message) {
  ok = true;
  Put_Message(message, "");
  const Vec3f n = {static_cast<float>(plane.Zone_Axis[0]), static_cast<float>(plane.Zone_Axis[1]),
                   static_cast<float>(plane.Zone_Axis[2])};
  // Zone law: a reflection in the plane has h . axis = 0. The margin of 0.01 allows for indices
  // that are not exact integers.
  if (std::fabs(Dot(h, n)) > 0.01f) {
    ok = false;
    Put_Message(message, "The given reflection: " + fortio::Format("(3F8.3)", h[0], h[1], h[2]) +
                             " is not perpendicular to: " + fortio::Format("(3F8.3)", n[0], n[1], n[2]));
    return;
  }
  Get_Perpendicular_Basis(1.0f, plane.Zone_Axis, cell, plane, ok);
  if (!ok) {
    Put_Message(message, "Error in the calculation of reflection plane ");
    return;
  }
  Vec3f v = {static_cast<float>(plane.Basis_1[0]), static_cast<float>(plane.Basis_1[1]),
             static_cast<float>(plane.Basis_1[2])};
  // The second vector must not be parallel to h, or the pair would define no plane; the other
  // basis vector then takes its place.
  if (Is_Co_Linear_R(h, v, 3))
    v = {static_cast<float>(plane.Basis_2[0]), static_cast<float>(plane.Basis_2[1]),
         static_cast<float>(plane.Basis_2[2])};
  const float d1 = Recip_Length(cell, h), d2 = Recip_Length(cell, v);
  float t1 = 0, t2 = 0;
  if (!Bragg_Angle(d1, wave, t1, message, ok) || !Bragg_Angle(d2, wave, t2, message, ok)) return;
  const float alpha = Acosd_sp(Dot(h, Mul(cell.GR, v)) / (d1 * d2));
  const Vec3f zh = Equatorial(omega, d1, t1);
  // Here omega belongs to h, the first vector, so the Bragg angles enter with opposite signs to
  // those in Calc_UB_From_Two_Reflections, and v lies at +alpha from h.
  const Vec3f zv = Equatorial(omega + alpha - t1 + t2, d2, t2);
  int ierr = 0;
  Calc_UB_From_Vector_Pairs(cell.BL_M, h, v, zh, zv, ub, ierr);
  if (ierr != 0) {
    ok = false;
    Put_Message(message, "Error in the calculation of UB-matrix ");
  }
}

// ====================================================================== cell of a UB
namespace {

void Cell_Of_Metric(const Mat3f& g, std::array<float, 6>& p) {
  // The lengths come first because the angles divide by them. Angle i is the one between the other
  // two axes: for i = 0, j = 1 and k = 2, which gives alpha.
  for (int i = 0; i < 3; ++i) p[i] = std::sqrt(g[i][i]);
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (j + 1) % 3;
    p[3 + i] = Acosd_sp(g[j][k] / (p[j] * p[k]));
  }
}

}  // namespace

void Calc_Cell_From_UB(const Mat3f& ub, std::optional<int> unit, std::array<float, 6>* direct,
                       std::array<float, 6>* reciprocal) {
  // The rotation cancels in UB^T * UB, so this is the reciprocal metric whatever the crystal's
  // orientation, and its inverse is the direct metric.
  const Mat3f g = MatMul(Transpose(ub), ub);
  std::array<float, 6> rp{}, dp{};
  Cell_Of_Metric(g, rp);
  Cell_Of_Metric(Get_Inverse_Matrix3(g), dp);
  if (direct) *direct = dp;
  if (reciprocal) *reciprocal = rp;
  // Without a unit only the two cells are returned; all that follows is printed output.
  if (!unit) return;
  const int u = *unit;
  const Mat3f inv = Get_Inverse_Matrix3(ub);
  auto line = [&](std::string_view s) { units::Write_Record(u, s); };
  line("");
  line(" => Parameters deduced from the UB matrix ");
  line(fortio::Format("(A,3F12.5,4X,3F9.4)", " => Direct     cell dimensions: ", dp[0], dp[1], dp[2], dp[3], dp[4],
                      dp[5]));
  line(fortio::Format("(A,3F12.8,4X,3F9.4)", " => Reciprocal cell dimensions: ", rp[0], rp[1], rp[2], rp[3], rp[4],
                      rp[5]));
  line("");
  line(" =>  Inverse of UB-Matrix ");
  line("");
  line("             X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)");
  const char* rows[3] = {"          H", "          K", "          L"};
  for (int i = 0; i < 3; ++i) line(fortio::Format("(A,3F14.8)", rows[i], inv[i][0], inv[i][1], inv[i][2]));
  Mat3f ang{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Column j of UB is a reciprocal axis in diffractometer coordinates, so dividing by its
      // length gives the cosine of its angle to axis i: 0.1 / 0.2 = 0.5 is 60 degrees.
      const float x = ub[i][j] / rp[j];
      if (x > 1.0f) {
        // Only rounding can push the ratio beyond 1: the angle is 0 (the axes coincide).
        line(fortio::Format("(A,3F12.4)", " Error x >1.0! Values of x,ub,acal: ", x, ub[i][j], dp[i]));
        ang[i][j] = 0.0f;
      } else {
        ang[i][j] = Acosd_sp(x);   // a ratio below -1 gives 180
      }
    }
  line("");
  line("    With all diffractometer angles set to 0, the angles between the ");
  line("    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...");
  const char* lab[3] = {"    (A*-X  B*-X  C*-X)  (", "    (A*-Y  B*-Y  C*-Y)  (", "    (A*-Z  B*-Z  C*-Z)  ("};
  for (int i = 0; i < 3; ++i) line(fortio::Format("(A,3F12.4,A)", lab[i], ang[i][0], ang[i][1], ang[i][2], ")"));
}

// ====================================================================== area detectors
Detector_Geometry_Type Detector_Geometry;
// Shared state read by Convert_Pixel_Angles_TOF. Set_Detector_Geometry fills only
// Detector_Geometry, so this one must be filled separately.
TOF_Detector_Geometry_Type TOF_Detector_Geometry;

void Set_Detector_Geometry(const float* dist, const float* px_size, const float* pz_size, const int* nx, const int* nz,
                           const int* dtype) {
  Detector_Geometry_Type& d = Detector_Geometry;
  // The explicit values count only if all six are given; with one missing, the others are ignored
  // and everything comes from Current_Instrm. Explicit values also mean zero offsets.
  if (dist && px_size && pz_size && nx && nz && dtype) {
    d.X_Offset = d.Y_Offset = d.Z_Offset = 0.0f;
    d.Distance = *dist;
    d.Pixel_Size_X = *px_size;
    d.Pixel_Size_Z = *pz_size;
    d.Num_Pixels_X = *nx;
    d.Num_Pixels_Z = *nz;
    d.Detector_Type = *dtype;
    return;
  }
  const Diffractometer_Type& in = Current_Instrm;
  d.X_Offset = in.det_offset[0];
  d.Y_Offset = in.det_offset[1];
  d.Z_Offset = in.det_offset[2];
  d.Distance = in.dist_sdetr;
  d.Pixel_Size_X = in.cathode_gap;
  d.Pixel_Size_Z = in.anode_gap;
  d.Num_Pixels_X = in.horiz_pxel;
  d.Num_Pixels_Z = in.vert_pxel;
  d.Detector_Type = in.ipsd;
}

namespace {

bool Usable(const Detector_Geometry_Type& d) {
  // These three values are used as divisors in the pixel conversions; the numbers of pixels and
  // the detector type are not checked here.
  return d.Distance != 0.0f && d.Pixel_Size_X != 0.0f && d.Pixel_Size_Z != 0.0f && std::isfinite(d.Distance) &&
         std::isfinite(d.Pixel_Size_X) && std::isfinite(d.Pixel_Size_Z);
}

// Pixel (px, pz) to (gamma, nu) and the position (x, z) on the detector; false for a type
// other than 1 to 3.
bool Pixel_To_Angles(const Detector_Geometry_Type& d, float gamma_c, float px, float pz, float& gamma, float& nu,
                     float& x, float& z) {
  // Pixels count from 0, so the centre is at half of N - 1: 127.5 for 256 pixels.
  const float cx = 0.5f * static_cast<float>(d.Num_Pixels_X - 1), cz = 0.5f * static_cast<float>(d.Num_Pixels_Z - 1);
  if (d.Detector_Type < 1 || d.Detector_Type > 3) return false;
  x = (cx - px) * d.Pixel_Size_X;
  z = (d.Detector_Type == 2 ? (pz - cz) : (cz - pz)) * d.Pixel_Size_Z;
  if (d.Detector_Type == 3) {
    // Type 3 is curved horizontally: x is an arc length, so gamma is linear in it. With R = 1000,
    // an arc of 100 is 0.1 radian, or 5.73 degrees.
    const float R = d.Distance + d.Y_Offset;
    gamma = gamma_c + (d.X_Offset + x) / R * kToDeg;
    nu = Atan2d_sp(d.Z_Offset + z, R);
    return true;
  }
  float X, Y, Z;
  if (d.Detector_Type == 1) {
    // Type 1 is curved vertically: z is an arc length, and z / Distance is the angle along the
    // arc. Type 2 is a flat plate.
    X = d.X_Offset + x;
    Y = d.Y_Offset + d.Distance * std::cos(z / d.Distance);
    Z = d.Z_Offset + d.Distance * std::sin(z / d.Distance);
  } else {
    X = d.X_Offset + x;
    Y = d.Distance + d.Y_Offset;
    Z = d.Z_Offset + z;
  }
  gamma = gamma_c + Atan2d_sp(X, Y);
  nu = Atan2d_sp(Z, std::sqrt(X * X + Y * Y));
  return true;
}

}  // namespace

void Convert_Pixel_Angles(int dir, float gamma_c, float& gamma, float& nu, float& x, float& z, float& px, float& pz,
                          int& ierr) {
  const Detector_Geometry_Type& d = Detector_Geometry;
  ierr = 0;
  if (!Usable(d)) {
    ierr = -2;
    return;
  }
  // A dir of zero or more goes from pixel to angles, without a range check; a negative dir goes
  // from angles to pixel.
  if (dir >= 0) {
    Pixel_To_Angles(d, gamma_c, px, pz, gamma, nu, x, z);
    return;
  }
  const float cx = 0.5f * static_cast<float>(d.Num_Pixels_X - 1), cz = 0.5f * static_cast<float>(d.Num_Pixels_Z - 1);
  const float delta = gamma - gamma_c;
  const float t = Tand_sp(delta), tn = Tand_sp(nu);
  const float D = d.Distance, Xo = d.X_Offset, Yo = d.Y_Offset, Zo = d.Z_Offset;
  bool known = true;
  switch (d.Detector_Type) {
    case 1: {
      const float T = tn * std::sqrt(1.0f + t * t);
      // T is Z / Y of the diffracted beam. The angle on the arc solves Z_Offset + D * sin(phz) = T
      // * (Y_Offset + D * cos(phz)); with zero offsets it is simply atan(T). The clamp keeps asin
      // defined when the beam misses the arc.
      const float phz = std::atan(T) + std::asin(std::clamp((T * Yo - Zo) / (D * std::sqrt(1.0f + T * T)), -1.0f, 1.0f));
      z = D * phz;
      x = t * (Yo + D * std::cos(phz)) - Xo;
      break;
    }
    case 2:
      x = t * (Yo + D) - Xo;
      z = tn * (Yo + D) / Cosd_sp(delta) - Zo;
      break;
    case 3:
      z = tn * (Yo + D) - Zo;
      x = delta * kToRad * (Yo + D) - Xo;
      break;
    default:
      known = false;
  }
  if (known) {
    px = cx - x / d.Pixel_Size_X;
    pz = d.Detector_Type == 2 ? cz + z / d.Pixel_Size_Z : cz - z / d.Pixel_Size_Z;
  }
  // A position on or outside the outermost pixel centres gives -1, though px and pz are still
  // returned. The negated form catches values that are not numbers as well.
  if (!(pz > 0.0f && pz < static_cast<float>(d.Num_Pixels_Z - 1) && px > 0.0f &&
        px < static_cast<float>(d.Num_Pixels_X - 1)))
    ierr = -1;
}

// gamma is the detector's angle on input and, from pixel to angles, the reflection's angle on
// output. The geometry is that of the vertical arc whatever Detector_Type says. ierr is written
// only on failure.
void Convert_Pixel_Angles_Arc(int dir, float& gamma, float& nu, float& px, float& pz, int& ierr) {
  const Detector_Geometry_Type& d = Detector_Geometry;
  if (!Usable(d)) {
    ierr = -2;
    return;
  }
  const float cx = 0.5f * static_cast<float>(d.Num_Pixels_X - 1), cz = 0.5f * static_cast<float>(d.Num_Pixels_Z - 1);
  const float D = d.Distance;
  if (dir >= 0) {
    const float X = d.X_Offset + (cx - px) * d.Pixel_Size_X;
    const float phz = (cz - pz) * d.Pixel_Size_Z / D;
    const float Y = d.Y_Offset + D * std::cos(phz), Z = d.Z_Offset + D * std::sin(phz);
    gamma = gamma + Atan2d_sp(X, Y);
    nu = Atan2d_sp(Z, std::sqrt(X * X + Y * Y));
    return;
  }
  // The reflection is taken to lie in the detector's central vertical plane, X = 0, so the column
  // depends on the offset alone: with an offset of 2 and pixels of 0.5, px = 127.5 + 4 = 131.5 for
  // 256 columns.
  px = cx + d.X_Offset / d.Pixel_Size_X;
  if (px > 0.0f && px < static_cast<float>(d.Num_Pixels_X - 1)) {
    const float ph0 =
        std::asin(std::clamp((d.Z_Offset * Cosd_sp(nu) - d.Y_Offset * Sind_sp(nu)) / D, -1.0f, 1.0f));
    // With X = 0 the arc equation has the direct solution nu - ph0, where ph0 corrects for the Y
    // and Z offsets.
    pz = cz - D * (nu * kToRad - ph0) / d.Pixel_Size_Z;
    if (pz > 0.0f && pz < static_cast<float>(d.Num_Pixels_Z - 1)) return;
  }
  ierr = -1;
}

void Calc_Z1_From_Pixel(int row, int col, int frame, const SXTAL_Numor_Type& numor, Vec3f& z1, int* ierr) {
  // The fixed angles are stored as phi, chi, omega, gamma; a scan replaces those that vary with
  // the value of the frame. Other scan types use them as they are and ignore frame.
  float phi = numor.angles[0], chi = numor.angles[1], omega = numor.angles[2], gamma = numor.angles[3];
  const std::string_view st = ftext::Trim(numor.scan_type);
  // An omega or phi scan reads the frame's row 4 only, a q-scan rows 4 to 7: a record of
  // fewer scanned angles (n_angles + 3 rows) still has the row it needs.
  const int rows_needed = st == "q-scan" ? 7 : 4;
  // The frame number counts from 1. The cheap tests come first, so the size product is formed only
  // from positive dimensions, and in size_t, where it does not overflow as an int could.
  const bool has_frame = frame >= 1 && frame <= numor.fv_cols && numor.fv_rows >= rows_needed &&
                         numor.frame_values.size() >= static_cast<std::size_t>(numor.fv_rows) * numor.fv_cols;
  if (ierr) *ierr = 0;
  if ((st == "omega" || st == "phi" || st == "q-scan") && !has_frame) {
    if (ierr) *ierr = -1;
    z1 = {0, 0, 0};
    return;
  }
  if (st == "omega") {
    omega = numor.fv(4, frame);
  } else if (st == "phi") {
    phi = numor.fv(4, frame);
  } else if (st == "q-scan") {
    gamma = numor.fv(4, frame);
    omega = numor.fv(5, frame);
    chi = numor.fv(6, frame);
    phi = numor.fv(7, frame);
  }
  float gp = 0, np = 0, x = 0, z = 0;
  // The column is the horizontal pixel and the row the vertical one. The result rests on the
  // shared Detector_Geometry and Current_Wavelength, which must be set for this instrument
  // beforehand.
  if (!Usable(Detector_Geometry) ||
      !Pixel_To_Angles(Detector_Geometry, gamma, static_cast<float>(col), static_cast<float>(row), gp, np, x, z)) {
    if (ierr) *ierr = -2;
    z1 = {0, 0, 0};
    return;
  }
  Calc_Z1_From_Angles_Nu(Current_Wavelength, chi, phi, gp, omega, np, z1);
}

void Convert_Pixel_Angles_TOF(int dir, float gamma_c, float& wave, float& nu, float& gamma, float& x, float& z,
                              float& px, float& tof, float& pz, int& ierr) {
  const TOF_Detector_Geometry_Type& d = TOF_Detector_Geometry;
  if (d.Num_Pixels_X == 0 || d.Num_Pixels_Z == 0 || d.Width == 0.0f || d.Height == 0.0f || d.Time_Factor == 0.0f) {
    ierr = -2;
    return;
  }
  // Pixels count from the centre here, unlike in the other conversions, and run from -N/2 to N/2
  // with the half rounded down: 127 for 255 pixels.
  const float hx = static_cast<float>(d.Num_Pixels_X / 2), hz = static_cast<float>(d.Num_Pixels_Z / 2);
  const float nx = static_cast<float>(d.Num_Pixels_X), nzf = static_cast<float>(d.Num_Pixels_Z);
  if (dir >= 0) {
    if (!(std::fabs(px) <= hx && std::fabs(pz) <= hz)) {
      ierr = -1;
      return;
    }
    // Pixel to length over the whole width: with 128 pixels on a width of 256, px = 10 is x = 20.
    x = px * d.Width / nx;
    z = pz * d.Height / nzf;
    const float X = d.X_Offset + x, Y = d.Distance + d.Y_Offset;
    const float R = std::sqrt(X * X + Y * Y), Z = d.Z_Offset + z;
    gamma = Atan2d_sp(X, Y) + gamma_c;
    nu = Atan2d_sp(Z, R);
    // The wavelength is proportional to flight time over path, the path being the distance to the
    // pixel plus Extra_Path. The reverse direction solves the same relation for tof, so wave is an
    // input there.
    wave = (d.Time_Offset + tof) * d.Time_Factor / (std::sqrt(Z * Z + R * R) + d.Extra_Path);
    return;
  }
  const float delta = gamma - gamma_c;
  // A beam at 90 degrees or more from the detector's normal never meets the flat plate.
  if (std::fabs(delta) >= 90.0f) {
    ierr = -1;
    return;
  }
  const float Y = d.Distance + d.Y_Offset, t = Tand_sp(delta), X = t * Y;
  x = X - d.X_Offset;
  px = x * nx / d.Width;
  const float Z = std::sqrt(t * t + 1.0f) * Y * Tand_sp(nu);
  z = Z - d.Z_Offset;
  pz = z * nzf / d.Height;
  // tof is calculated only for a position on the detector; px and pz are returned in either case.
  if (std::fabs(px) <= hx && std::fabs(pz) <= hz) {
    tof = (std::sqrt(X * X + Y * Y + Z * Z) + d.Extra_Path) * wave / d.Time_Factor - d.Time_Offset;
  } else {
    ierr = -1;
  }
}

}  // namespace gemlat
