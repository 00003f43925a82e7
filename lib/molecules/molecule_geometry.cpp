/*
 * Stateless vector and matrix arithmetic, plus the extraction of polar angles that inverts the
 * polar form of Calc_Molecule_Rotation_Matrix.
 */
#include "lib/molecules/molecule_geometry.h"

#include <cmath>


namespace gemlat {
namespace molecule_geometry {

float Dot(const Vec3f& a, const Vec3f& b) { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }

float Norm(const Vec3f& a) { return std::sqrt(Dot(a, a)); }

Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The caller must rule out a zero vector first, since the division would give NaN.
Vec3f Unit(const Vec3f& a) {
  const float n = Norm(a);
  return {a[0] / n, a[1] / n, a[2] / n};
}

Vec3f Mat_Vec(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 0; i < 3; ++i) r[i] = (m[i][0] * v[0] + m[i][1] * v[1]) + m[i][2] * v[2];
  return r;
}

// For an orthogonal matrix this undoes Mat_Vec.
Vec3f MatT_Vec(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 0; i < 3; ++i) r[i] = (m[0][i] * v[0] + m[1][i] * v[1]) + m[2][i] * v[2];
  return r;
}

Mat3f Mat_Mul(const Mat3f& a, const Mat3f& b) {
  Mat3f r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = (a[i][0] * b[0][j] + a[i][1] * b[1][j]) + a[i][2] * b[2][j];
  return r;
}

bool Polar_Angles_Of_Matrix(const Mat3f& m, float& phi, float& theta, float& chi) {
  float dev = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const float mtm = (m[0][i] * m[0][j] + m[1][i] * m[1][j]) + m[2][i] * m[2][j];
      dev += std::fabs(mtm - (i == j ? 1.0f : 0.0f));
    }
  if (!(dev <= 5.0e-5f)) return false;  // also refuses a matrix holding NaN
  constexpr double kToDeg = 57.29577951308232;
  float p, t, c;
  // With theta 0 only phi + chi is determined. A 30 degree turn about z has M21 = 0.5 and M11 =
  // 0.866, giving chi = 30.
  if (std::fabs(m[2][2] - 1.0f) < 1.0e-5f) {
    p = 0.0f;
    t = 0.0f;
    c = std::atan2(m[1][0], m[0][0]);
  } else if (std::fabs(m[2][2] + 1.0f) < 1.0e-5f) {
    p = 0.0f;
    t = static_cast<float>(3.141592653589793);
    // At theta = 180 and phi = 0, M11 is -cos(chi), hence the minus sign.
    c = std::atan2(m[1][0], -m[0][0]);
  } else {
    // The orthogonality tolerance admits an M33 such as 1.00002, for which an unclamped acos would
    // return NaN.
    t = std::acos(std::fmax(-1.0f, std::fmin(1.0f, m[2][2])));
    // Both arguments carry the factor sin(theta), positive here, so it cancels without changing
    // the quadrant; the same holds for chi.
    p = std::atan2(m[1][2], m[0][2]);
    c = std::atan2(m[2][1], -m[2][0]);
  }
  phi = static_cast<float>(p * kToDeg);
  theta = static_cast<float>(t * kToDeg);
  chi = static_cast<float>(c * kToDeg);
  return true;
}

}  // namespace molecule_geometry
}  // namespace gemlat
