// Elementary geometry: distances between points in fractional, Cartesian or spherical
// coordinates, angles between vectors (optionally in a metric), torsion angles, reduction
// of angles and coordinates, and the standard deviations of a distance and of a bond
// angle propagated from the coordinates and the cell parameters.
//
// Reals are single precision unless a routine says otherwise; angles in degrees except
// for the two Reduce_Angle routines (radians).
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lib/cell/cell_conversions.h"
#include "lib/cell/cell_types.h"
#include "lib/math/math_types.h"

namespace gemlat {

// Torsion angle p1-p2-p3-p4 (Cartesian) in (-180, 180]; 0 when a plane is degenerate.
// Negative when u.(v x w) is positive (u = p2-p1, v = p3-p2, w = p4-p3).
float Calc_Dihedral_Angle(const Vec3f& p1, const Vec3f& p2, const Vec3f& p3, const Vec3f& p4);
float Calc_Dihedral_Angle_Vectors(const Vec3f& u, const Vec3f& v, const Vec3f& w);

// x reduced to (-pi, pi] (below -6 pi the result lies in (-2 pi, 0]).
float Reduce_Angle_Pi(float x);
std::vector<float> Reduce_Angles_Pi(std::span<const float> x);

// Angle between u and v (degrees, 0 to 180), in the metric g (n x n) when given; 0 when a
// vector is shorter than 1e-5.
float Calc_Angle_Vectors_Metric(std::span<const float> u, std::span<const float> v,
                                const Matrix<float>* g = nullptr);
float Calc_Angle_Vectors_Metric_Int(std::span<const int> u, std::span<const int> v,
                                    const Matrix<float>* g = nullptr);

// x + 10 minus its integer part.
float Reduce_Coordinate_Modulo_Geom(float x);
std::vector<float> Reduce_Modulo_Lattice_Geom(std::span<const float> x);

float Calc_Distance_Frac_sp(const Vec3f& x0, const Vec3f& x1, const Cell_Type& cell);
double Calc_Distance_Frac_dp(const Vec3d& x0, const Vec3d& x1, const Cell_Type& cell);
// Mode absent or "C": Cartesian points; "S": (r, theta, phi) in degrees; other modes 0.
float Calc_Distance_Cart_Sph(const Vec3f& p1, const Vec3f& p2,
                             std::optional<std::string_view> mode = std::nullopt);

// Distance x0-x1 and its standard deviation from the coordinate deviations s0, s1 and the
// cell's parameter deviations; deriv holds the derivatives of Cr_Orth_cel, in the frame
// of the cell's own matrix.
void Calc_Distance_Sigma(const Cell_Type& cell, const Cr_Orth_Derivatives& deriv, const Vec3f& x0,
                         const Vec3f& x1, const Vec3f& s0, const Vec3f& s1, float& dis, float& sdis);

// Angle x0-x1-x2 at x1 with its standard deviation. Clears the module error on entry; a
// distance at or below 1e-4 sets it ("Some of the distances between atoms are zero! ")
// and gives 0 and 0.
void Calc_Angle_Sigma(const Cell_Type& cell, const Cr_Orth_Derivatives& deriv, const Vec3f& x0,
                      const Vec3f& x1, const Vec3f& x2, const Vec3f& s0, const Vec3f& s1,
                      const Vec3f& s2, float& ang, float& sang);

// Standard deviation (degrees) of the angle opposite side c of a triangle of sides a, b,
// c with deviations sa, sb, sc: the deviation of its cosine divided by the sine of the
// angle. The sine is not taken below 1e-3, so a straight angle gives a large finite value.
float Triangle_Angle_Sigma(float a, float b, float c, float sa, float sb, float sc, float angle);

}  // namespace gemlat
