// Single-precision 3-vectors and rotation quaternions (s, x, y, z) of the viewer: view
// rotations from the structure file, the ROTAX line written back, trackball turns, and the
// normals and lengths of the drawing code. Angles in degrees.
#pragma once

#include <array>

namespace lumeno {

using Vec3 = std::array<float, 3>;
using Quaternion = std::array<float, 4>;   // s, x, y, z

float Vec_Norm(const Vec3& v);
float Vec_Dot(const Vec3& a, const Vec3& b);
void Vec_Cross(Vec3& out, const Vec3& a, const Vec3& b);
// out = v / |v|; a zero vector gives the zero vector.
void Vec_Unit(Vec3& out, const Vec3& v);
// Hamilton product, q1 on the left.
Quaternion Quaternion_Product(const Quaternion& q1, const Quaternion& q2);
// (cos(a/2), sin(a/2) n/|n|), or the identity for an axis shorter than 1e-8.
Quaternion Quaternion_From_Axis_Angle(float angle, const Vec3& axis);
// angle = 2 arccos(s) (s taken within [-1, 1]); the axis is the vector part over sin(angle/2)
// when that is not below 1e-10 in magnitude, else the vector part as it is.
void Quaternion_To_Axis_Angle(const Quaternion& q, float& angle, Vec3& axis);
// v rotated by the unit quaternion q: the vector part of q (0, v) conj(q).
void Rotate_By_Quaternion(Vec3& out, const Quaternion& q, const Vec3& v);

}  // namespace lumeno
