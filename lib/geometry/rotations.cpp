/*
 * Builds rotation matrices from angles, reads angles and axes back out of matrices, and computes a
 * torsion angle with its standard deviation. The builders write out their matrix products in
 * closed form, and the Euler readers invert such products after Orthogonal has accepted the
 * matrix. Get_Frame_Orientation_Angles makes a frame from three points and hands it to
 * Get_PhiTheChi. Failures are reported through the shared geometry error: Calc_Torsion_Angle_Sigma
 * clears it on entry, while the Euler readers only set it, so an earlier error survives a
 * successful call to them.
 */
#include "lib/geometry/rotations.h"

#include <cmath>

#include "lib/cell/cell_conversions.h"
#include "lib/geometry/geometry_state.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

namespace {

constexpr double kDeg_To_Rad = 0.017453292519943295;
constexpr double kRad_To_Deg = 57.29577951308232;

bool Degrees(std::optional<std::string_view> mode) {
  return mode && (ftext::Equal(*mode, "D") || ftext::Equal(*mode, "d"));
}
// Looser than Degrees: a mode "deg" means degrees here but leaves the matrix builders in radians.
bool Degrees_First(std::optional<std::string_view> mode) {
  return mode && !mode->empty() && ((*mode)[0] == 'D' || (*mode)[0] == 'd');
}
float To_Radians(float a) { return static_cast<float>(static_cast<double>(a) * kDeg_To_Rad); }
float To_Degrees(float a) { return static_cast<float>(static_cast<double>(a) * kRad_To_Deg); }
float Angle_Arg(float a, std::optional<std::string_view> mode) { return Degrees(mode) ? To_Radians(a) : a; }

float Dot(const Vec3f& a, const Vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Norm(const Vec3f& a) { return std::sqrt(Dot(a, a)); }
Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3f Scale(const Vec3f& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec3f Mat_Vec(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

// Sum of |R^T R - I| over its nine entries.
bool Orthogonal(const Mat3f& r) {
  float e = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const float p = r[0][i] * r[0][j] + r[1][i] * r[1][j] + r[2][i] * r[2][j];
      e += std::fabs(i == j ? p - 1.0f : p);
    }
  // A NaN entry makes the sum NaN and the test false. A reflection passes, since the determinant's
  // sign is not looked at.
  return e <= 5.0e-5f;
}

Mat3f Identity(float s = 1.0f) {
  Mat3f m{};
  m[0][0] = m[1][1] = m[2][2] = s;
  return m;
}

}  // namespace

// A positive angle turns y towards z: at 90 degrees the second column is (0, 0, 1).
Mat3f Calc_Rotation_Matrix_X(float angle, std::optional<std::string_view> mode) {
  const float a = Angle_Arg(angle, mode), c = std::cos(a), s = std::sin(a);
  return Mat3f{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

Mat3f Calc_Rotation_Matrix_Y(float angle, std::optional<std::string_view> mode) {
  const float a = Angle_Arg(angle, mode), c = std::cos(a), s = std::sin(a);
  return Mat3f{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

Mat3f Calc_Rotation_Matrix_Z(float angle, std::optional<std::string_view> mode) {
  const float a = Angle_Arg(angle, mode), c = std::cos(a), s = std::sin(a);
  return Mat3f{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// The third column (c1 s2, s1 s2, c2) and the third row (-s2 c3, s2 s3, c2) are what Get_PhiTheChi
// reads a1, a2 and a3 back from, so a change of convention here has to be made there as well.
Mat3f Calc_Euler_Rotation_Matrix(float a1, float a2, float a3, std::optional<std::string_view> mode) {
  const float x1 = Angle_Arg(a1, mode), x2 = Angle_Arg(a2, mode), x3 = Angle_Arg(a3, mode);
  const float c1 = std::cos(x1), s1 = std::sin(x1), c2 = std::cos(x2), s2 = std::sin(x2), c3 = std::cos(x3),
              s3 = std::sin(x3);
  return Mat3f{{{c1 * c2 * c3 - s1 * s3, -c1 * c2 * s3 - s1 * c3, c1 * s2},
                {s1 * c2 * c3 + c1 * s3, -s1 * c2 * s3 + c1 * c3, s1 * s2},
                {-s2 * c3, s2 * s3, c2}}};
}

void Get_Axis_Angle_From_Rotation(const Mat3f& r, Vec3f& axis, float& angle) {
  // The trace of a rotation is 1 + 2 cos(angle), so t is the cosine; rounding can push it just
  // past 1, outside the domain of the arc cosine, hence the clamp.
  float t = (r[0][0] - 1.0f + r[1][1] + r[2][2]) * 0.5f;
  t = std::fmin(1.0f, std::fmax(-1.0f, t));
  angle = Acosd_sp(t);
  if (std::fabs(std::fabs(angle) - 180.0f) < 0.001f) {
    // A half turn is R = 2 n n^T - I: the diagonal gives the size of each component of
    // the unit axis, the row of the largest one their signs.
    int k = 0;
    // The largest squared component of a unit axis is at least 1/3, so dividing by nk is well
    // conditioned. For the half turn that swaps x and y and negates z, k = 0, nk = sqrt(0.5) =
    // 0.7071, and the second component is 1 / 1.4142 = 0.7071.
    for (int i = 1; i < 3; ++i)
      if (r[i][i] > r[k][k]) k = i;
    const float nk = std::sqrt(std::fmax(0.0f, (r[k][k] + 1.0f) * 0.5f));
    for (int i = 0; i < 3; ++i) axis[i] = i == k ? nk : (nk > 0.0f ? r[k][i] / (2.0f * nk) : 0.0f);
    const float l = Norm(axis);
    if (l > 0.0f) axis = Scale(axis, 1.0f / l);
    return;
  }
  // The length of this vector is 2 sin(angle): 2 for a quarter turn and 0 for no rotation, where
  // no axis is defined. It also vanishes at a half turn, which is why that case is handled above.
  axis = {r[1][2] - r[2][1], r[2][0] - r[0][2], r[0][1] - r[1][0]};
}

void Calc_Rotation_Between_Vectors(const Vec3f& v1, const Vec3f& v2, Mat3f& r, Vec3f* axis, float* angle) {
  if (angle) *angle = 0.0f;
  if (axis) *axis = {0, 0, 0};
  auto largest = [](const Vec3f& v) {
    int h = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(v[i]) > std::fabs(v[h])) h = i;
    return h;
  };
  const int h = largest(v1), k = largest(v2);
  bool parallel = false;
  // Parallel vectors have their largest component at the same place, so only then is the ratio
  // tried. For (2, 4, 0) and (1, 2, 0) f is 2 and no difference remains. A v2 of almost zero
  // length counts as parallel, which avoids dividing by it.
  if (h == k) {
    if (std::fabs(v2[k]) <= 1.0e-5f) {
      parallel = true;
    } else {
      parallel = true;
      const float f = v1[h] / v2[k];
      for (int i = 0; i < 3; ++i) parallel = parallel && std::fabs(v1[i] - f * v2[i]) <= 1.0e-5f;
    }
  }
  if (parallel) {
    r = Identity(v1[h] * v2[k] < 0.0f ? -1.0f : 1.0f);
    return;
  }
  // Parallel vectors had to leave earlier, because their cross product vanishes and gives no axis.
  const Vec3f ax = Cross_Product_sp(v1, v2);
  const float ang = Acosd_sp(Dot(v1, v2) / Norm(v1) / Norm(v2));
  r = Get_Rotation_Matrix_Axis(ax, ang);
  if (axis) *axis = ax;
  if (angle) *angle = ang;
}

void Get_PhiTheChi(const Mat3f& r, float& phi, float& theta, float& chi, std::optional<std::string_view> mode) {
  if (!Orthogonal(r)) {
    Set_Geometry_Error(" Error in Get_PhiTheChi ... the input matrix is not orthogonal! ");
    return;
  }
  // With z left on itself, phi and chi turn about the same axis and only their sum is determined,
  // so phi is fixed at zero.
  if (std::fabs(r[2][2] - 1.0f) < 1.0e-5f) {
    phi = 0.0f;
    theta = 0.0f;
    chi = std::acos(std::fmin(1.0f, std::fmax(-1.0f, r[0][0])));
  } else if (std::fabs(r[2][2] + 1.0f) < 1.0e-5f) {
    phi = 0.0f;
    theta = 3.1415927f;
    chi = std::acos(std::fmin(1.0f, std::fmax(-1.0f, -r[0][0])));
  } else {
    theta = std::acos(r[2][2]);
    // Both arguments carry the factor sin(theta), positive in this branch, so it cancels in atan2
    // and the quadrant is kept.
    phi = std::atan2(r[1][2], r[0][2]);
    chi = std::atan2(r[2][1], -r[2][0]);
  }
  if (Degrees_First(mode)) {
    phi = To_Degrees(phi);
    theta = To_Degrees(theta);
    chi = To_Degrees(chi);
  }
}

void Get_OmegaChiPhi(const Mat3f& r, float& omega, float& chi, float& phi, std::optional<std::string_view> mode) {
  if (!Orthogonal(r)) {
    Set_Geometry_Error(" Error in Get_OmegaChiPhi ... the input matrix is not orthogonal! ");
    return;
  }
  if (std::fabs(r[2][2] - 1.0f) < 1.0e-5f) {
    omega = 0.0f;
    chi = 0.0f;
    phi = std::atan2(r[0][1], r[0][0]);
  } else if (std::fabs(r[2][2] + 1.0f) < 1.0e-5f) {
    omega = 0.0f;
    chi = 3.1415927f;
    phi = std::atan2(-r[0][1], r[0][0]);
  } else {
    // This branch reads the angles of Z(-omega) Y(chi) Z(-phi), signs opposite to those in
    // Get_PhiTheChi. With r[0][2] = 0.866 and r[1][2] = -0.5, omega is 30 degrees. The positive
    // root keeps chi between 0 and 180 degrees, which settles the quadrants of the other two.
    omega = std::atan2(-r[1][2], r[0][2]);
    chi = std::atan2(std::sqrt(r[2][0] * r[2][0] + r[2][1] * r[2][1]), r[2][2]);
    phi = std::atan2(-r[2][1], -r[2][0]);
  }
  if (Degrees_First(mode)) {
    omega = To_Degrees(omega);
    chi = To_Degrees(chi);
    phi = To_Degrees(phi);
  }
}

void Get_Frame_Orientation_Angles(const Vec3f& p1, const Vec3f& p2, const Vec3f& p0, const Mat3f& t, float& phi,
                                  float& theta, float& chi, Mat3f* frame, std::optional<std::string_view> mode) {
  // The three points must be distinct and not on one line, or a norm below becomes zero. The NaN
  // entries that follow are rejected by Orthogonal, so the geometry error is set.
  Vec3f u = Mat_Vec(t, Sub(p1, p0)), v = Mat_Vec(t, Sub(p2, p0));
  u = Scale(u, 1.0f / Norm(u));
  v = Scale(v, 1.0f / Norm(v));
  Vec3f w = Cross_Product_sp(u, v);
  w = Scale(w, 1.0f / Norm(w));
  // w x u is the part of v at right angles to u, so x points towards p2. With p0 at the origin, p1
  // on z, p2 on x and t the identity, the frame is the identity.
  const Vec3f e = Cross_Product_sp(w, u);
  Mat3f f;
  for (int i = 0; i < 3; ++i) {
    f[i][0] = e[i];
    f[i][1] = w[i];
    f[i][2] = u[i];
  }
  // Stored before the orthogonality test, so the caller receives the frame even when the angles
  // are refused.
  if (frame) *frame = f;
  Get_PhiTheChi(f, phi, theta, chi, mode);
}

void Calc_Torsion_Angle_Sigma(const Cell_Type& cell, const Vec3f& x1, const Vec3f& x2, const Vec3f& x3,
                              const Vec3f& x4, const Vec3f& s1, const Vec3f& s2, const Vec3f& s3, const Vec3f& s4,
                              float& tor, float& sigma) {
  Reset_Geometry_Error();
  auto fail = [&](const char* message) {
    tor = 0.0f;
    sigma = 0.0f;
    Set_Geometry_Error(message);
  };
  const Mat3f& m = cell.Cr_Orth_cel;
  // Deviations must add up whatever the signs of the matrix entries, so they are converted with
  // absolute values; iso then takes the root mean square over the three axes as one deviation per
  // atom.
  Mat3f ma;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ma[i][j] = std::fabs(m[i][j]);
  const Vec3f c1 = Mat_Vec(m, x1), c2 = Mat_Vec(m, x2), c3 = Mat_Vec(m, x3), c4 = Mat_Vec(m, x4);
  auto iso = [&](const Vec3f& s) {
    const Vec3f g = Mat_Vec(ma, s);
    const float q = (g[0] * g[0] + g[1] * g[1] + g[2] * g[2]) * 0.3333333f;
    return q < 1.1754944e-38f ? 0.0f : std::sqrt(q);
  };
  const float g1 = iso(s1), g2 = iso(s2), g3 = iso(s3), g4 = iso(s4);
  const char* zero = "Some of the distances between atoms are zero! ";
  const char* problem = "Problem in Torsion and Sigma routine!. Please check!";
  const float l1 = Norm(Sub(c2, c1));
  if (l1 <= 0.0001f) return fail(zero);
  const float l2 = Norm(Sub(c2, c3));
  if (l2 <= 0.0001f) return fail(zero);
  const float l3 = Norm(Sub(c4, c3));
  if (l3 <= 0.0001f) return fail(zero);
  const Vec3f u1 = Scale(Sub(c2, c1), 1.0f / l1), u2 = Scale(Sub(c2, c3), 1.0f / l2), u3 = Scale(Sub(c4, c3), 1.0f / l3);
  const float cos1 = Dot(u1, u2), cos2 = Dot(u2, u3);
  // With three atoms nearly in line, within about 0.8 degrees, the plane through them and so the
  // torsion is undefined, and the divisions by the sines would blow up.
  if (std::fabs(cos1) > 0.9999f || std::fabs(cos2) > 0.9999f) return fail(problem);
  const float sin1 = std::sqrt(1.0f - cos1 * cos1), sin2 = std::sqrt(1.0f - cos2 * cos2);
  if (std::fabs(sin1 * sin2) < 0.00001f) return fail(problem);
  const Vec3f n = Cross_Product_sp(u2, u1), mm = Cross_Product_sp(u3, u2);
  // Both carry the same divisor, so atan2 gets a true sine and cosine and yields the full signed
  // range. Atoms at (0,1,0), (0,0,0), (1,0,0) and (1,0,1) give sine 1 and cosine 0, hence +90
  // degrees.
  const float cos_t = Dot(mm, n) / (sin1 * sin2), sin_t = Dot(u3, n) / (sin1 * sin2);
  const float t = static_cast<float>(static_cast<double>(std::atan2(sin_t, cos_t)) * kRad_To_Deg);
  const float b = (l2 - l1 * cos1) / (l1 * sin1), d = (l2 - l3 * cos2) / (l3 * sin2);
  const float cot1 = cos1 / sin1, cot2 = cos2 / sin2;
  // The end atoms count by deviation over distance from the 2-3 axis, the middle ones through both
  // adjoining angles. With lengths of 1.5, right angles, a torsion of 90 degrees and deviations of
  // 0.003, b = d = 1 and each term is 0.002 squared, so sigma is 0.004 radians, or 0.23 degrees.
  const float v = std::pow(g1 / (l1 * sin1), 2.0f) + std::pow(g2 / l2, 2.0f) * (cot2 * (cot2 - 2 * b * cos_t) + b * b) +
                  std::pow(g3 / l2, 2.0f) * (cot1 * (cot1 - 2 * d * cos_t) + d * d) + std::pow(g4 / (l3 * sin2), 2.0f);
  // Negated so that NaN fails as well as a negative sum.
  if (!(v >= 0.0f)) return fail(problem);
  sigma = static_cast<float>(static_cast<double>(std::sqrt(v)) * kRad_To_Deg);
  tor = t;
}

// Takes no mode: the angles are converted from degrees unconditionally.
void Calc_Rotation_Matrix_XYZ(const Vec3f& angles, Mat3f& r) {
  const float a1 = To_Radians(angles[0]), a2 = To_Radians(angles[1]), a3 = To_Radians(angles[2]);
  const float c1 = std::cos(a1), s1 = std::sin(a1), c2 = std::cos(a2), s2 = std::sin(a2), c3 = std::cos(a3),
              s3 = std::sin(a3);
  r = Mat3f{{{c2 * c3, -c2 * s3, s2},
             {c1 * s3 + s1 * s2 * c3, c1 * c3 - s1 * s2 * s3, -s1 * c2},
             {s1 * s3 - c1 * s2 * c3, s1 * c3 + c1 * s2 * s3, c1 * c2}}};
}

}  // namespace gemlat
