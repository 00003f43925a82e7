/*
 * Supplies the small vector algebra and the rotations built on it. Quaternions keep the scalar
 * part first; Rotate_By_Quaternion goes through Quaternion_Product, which combines the vector
 * parts with Vec_Dot and Vec_Cross. Results depend on the arguments alone, with no state kept.
 */
#include "tools/lumeno/vector_quaternion.h"

#include <algorithm>
#include <cmath>

#include "lib/math/general_maths.h"

namespace lumeno {

float Vec_Norm(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

float Vec_Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Vec_Cross(Vec3& out, const Vec3& a, const Vec3& b) {
  // The result is built apart from out, so out may be the same vector as a or b.
  const Vec3 r = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  out = r;
}

void Vec_Unit(Vec3& out, const Vec3& v) {
  const float n = Vec_Norm(v);
  if (n == 0.0f) {
    out = {0.0f, 0.0f, 0.0f};
    return;
  }
  out = {v[0] / n, v[1] / n, v[2] / n};
}

Quaternion Quaternion_Product(const Quaternion& q1, const Quaternion& q2) {
  const Vec3 u = {q1[1], q1[2], q1[3]}, w = {q2[1], q2[2], q2[3]};
  Vec3 c;
  Vec_Cross(c, u, w);
  return {q1[0] * q2[0] - Vec_Dot(u, w), q1[0] * w[0] + q2[0] * u[0] + c[0], q1[0] * w[1] + q2[0] * u[1] + c[1],
          q1[0] * w[2] + q2[0] * u[2] + c[2]};
}

Quaternion Quaternion_From_Axis_Angle(float angle, const Vec3& axis) {
  const float n = Vec_Norm(axis);
  if (n < 1.0e-8f) return {1.0f, 0.0f, 0.0f, 0.0f};
  // Dividing by n allows an axis that is not of unit length: 90 degrees about (0, 0, 2) gives
  // (0.7071, 0, 0, 0.7071).
  const float s = gemlat::Sind_sp(0.5f * angle) / n;
  return {gemlat::Cosd_sp(0.5f * angle), s * axis[0], s * axis[1], s * axis[2]};
}

void Quaternion_To_Axis_Angle(const Quaternion& q, float& angle, Vec3& axis) {
  // Rounding can carry the scalar part just past 1, where acos would give NaN.
  const float s = std::clamp(q[0], -1.0f, 1.0f);
  angle = 2.0f * static_cast<float>(std::acos(static_cast<double>(s)) * 180.0 / 3.14159265358979323846);
  const float sigma = gemlat::Sind_sp(0.5f * angle);
  axis = {q[1], q[2], q[3]};
  if (std::fabs(sigma) > 1.0e-10f) axis = {q[1] / sigma, q[2] / sigma, q[3] / sigma};
}

void Rotate_By_Quaternion(Vec3& out, const Quaternion& q, const Vec3& v) {
  const Quaternion p = Quaternion_Product(q, {0.0f, v[0], v[1], v[2]});
  const Quaternion r = Quaternion_Product(p, {q[0], -q[1], -q[2], -q[3]});
  out = {r[1], r[2], r[3]};
}

}  // namespace lumeno
