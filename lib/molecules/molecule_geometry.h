// Small single-precision vector and angle helpers of the molecules library: distances,
// bond and torsion angles, and the polar angles of an orientation matrix. Internal to the
// library.
#pragma once

#include "lib/math/math_types.h"

namespace gemlat {
namespace molecule_geometry {

float Dot(const Vec3f& a, const Vec3f& b);        // ((a1 b1 + a2 b2) + a3 b3)
float Norm(const Vec3f& a);                       // sqrt(dot(a, a))
Vec3f Sub(const Vec3f& a, const Vec3f& b);        // a - b
Vec3f Scale(const Vec3f& a, float s);             // s a
Vec3f Unit(const Vec3f& a);                       // a / |a| (component by component division)
float Distance(const Vec3f& p0, const Vec3f& p1); // |p1 - p0|
// m . v, each component ((term 1 + term 2) + term 3).
Vec3f Mat_Vec(const Mat3f& m, const Vec3f& v);
// transpose(m) . v
Vec3f MatT_Vec(const Mat3f& m, const Vec3f& v);
Mat3f Mat_Mul(const Mat3f& a, const Mat3f& b);

// Torsion angle P1-P2-P3-P4 in degrees, from -180 to 180: with b1 = P2 - P1, b2 = P3 - P2,
// b3 = P4 - P3, w1 = b1 x b2, w2 = b2 x b3, it is -s acos(w1.w2 / |w1| / |w2|), s = -1
// when (w1 x w2).b2 < 0 and +1 otherwise; 0 when |w1| or |w2| is below 1e-5.
float Dihedral_Angle(const Vec3f& p1, const Vec3f& p2, const Vec3f& p3, const Vec3f& p4);

// Polar angles (degrees) Phi, Theta, Chi of an orthogonal matrix, those from which the
// polar orientation matrix rebuilds it. False (angles untouched) when the sum of
// |(M^T M - I)ij| exceeds 5e-5. When the z axis is kept (M33 = +-1 within 1e-5) Phi is 0
// and Chi carries the whole rotation about z, with its sign (atan2, not arccos of M11).
bool Polar_Angles_Of_Matrix(const Mat3f& m, float& phi, float& theta, float& chi);

}  // namespace molecule_geometry
}  // namespace gemlat
