// Small single-precision vector helpers of the molecules library and the polar angles of
// an orientation matrix. Internal to the library; distances and torsion angles come from
// the geometry library.
#pragma once

#include "lib/math/math_types.h"

namespace gemlat {
namespace molecule_geometry {

float Dot(const Vec3f& a, const Vec3f& b);        // ((a1 b1 + a2 b2) + a3 b3)
float Norm(const Vec3f& a);                       // sqrt(dot(a, a))
Vec3f Sub(const Vec3f& a, const Vec3f& b);        // a - b
Vec3f Unit(const Vec3f& a);                       // a / |a| (component by component division)
// m . v, each component ((term 1 + term 2) + term 3).
Vec3f Mat_Vec(const Mat3f& m, const Vec3f& v);
// transpose(m) . v
Vec3f MatT_Vec(const Mat3f& m, const Vec3f& v);
Mat3f Mat_Mul(const Mat3f& a, const Mat3f& b);

// Polar angles (degrees) Phi, Theta, Chi of an orthogonal matrix, those from which the
// polar orientation matrix rebuilds it. Unlike Get_PhiTheChi of the geometry library,
// which takes the arc cosine of M11 there, a rotation about z alone keeps its sign, so
// that the angles stored with a molecule rebuild its matrix. False (angles untouched) when the sum of
// |(M^T M - I)ij| exceeds 5e-5. When the z axis is kept (M33 = +-1 within 1e-5) Phi is 0
// and Chi carries the whole rotation about z, with its sign (atan2, not arccos of M11).
bool Polar_Angles_Of_Matrix(const Mat3f& m, float& phi, float& theta, float& chi);

}  // namespace molecule_geometry
}  // namespace gemlat
