// Rotations between Cartesian frames: matrices from Euler and single-axis angles, the
// rotation taking one direction onto another, the axis and angle of a rotation, the frame
// spanned by three points, the inverse problems (Euler angles, diffractometer angles),
// and torsion angles of four atoms with their standard deviation.
//
// Matrices are m[row][column] and act on column vectors. Angles are radians unless the
// mode asks for degrees: the matrix builders take degrees for a mode "D" or "d" (trailing
// blanks ignored); Get_PhiTheChi and Get_OmegaChiPhi look at the first character only.
#pragma once

#include <optional>
#include <string_view>

#include "lib/cell/cell_types.h"
#include "lib/math/math_types.h"

namespace gemlat {

Mat3f Calc_Rotation_Matrix_X(float angle, std::optional<std::string_view> mode = std::nullopt);
Mat3f Calc_Rotation_Matrix_Y(float angle, std::optional<std::string_view> mode = std::nullopt);
Mat3f Calc_Rotation_Matrix_Z(float angle, std::optional<std::string_view> mode = std::nullopt);
// Z(a1) Y(a2) Z(a3).
Mat3f Calc_Euler_Rotation_Matrix(float a1, float a2, float a3, std::optional<std::string_view> mode = std::nullopt);

// Angle (degrees, 0 to 180) of the rotation r and its axis (R23 - R32, R31 - R13,
// R12 - R21), not normalised; for a half turn the unit axis, its largest component positive.
void Get_Axis_Angle_From_Rotation(const Mat3f& r, Vec3f& axis, float& angle);

// Rotation taking the direction of v1 onto that of v2; axis (v1 x v2) and angle (degrees)
// when asked for.
void Calc_Rotation_Between_Vectors(const Vec3f& v1, const Vec3f& v2, Mat3f& r, Vec3f* axis = nullptr,
                                   float* angle = nullptr);

// Euler angles of an orthogonal matrix; a matrix that is not orthogonal sets the module
// error and leaves the outputs unchanged.
void Get_PhiTheChi(const Mat3f& r, float& phi, float& theta, float& chi,
                   std::optional<std::string_view> mode = std::nullopt);
void Get_OmegaChiPhi(const Mat3f& r, float& omega, float& chi, float& phi,
                     std::optional<std::string_view> mode = std::nullopt);

// Frame with z from p0 to p1, x in the plane of the three points towards p2 (t turns the
// points' coordinates into Cartesian ones), and its Euler angles.
void Get_Frame_Orientation_Angles(const Vec3f& p1, const Vec3f& p2, const Vec3f& p0, const Mat3f& t, float& phi,
                                  float& theta, float& chi, Mat3f* frame = nullptr,
                                  std::optional<std::string_view> mode = std::nullopt);

// Torsion angle 1-2-3-4 (about 2-3) of four atoms in fractional coordinates, in the usual
// sign convention, with its standard deviation; failures set the module error and give 0.
void Calc_Torsion_Angle_Sigma(const Cell_Type& cell, const Vec3f& x1, const Vec3f& x2, const Vec3f& x3,
                              const Vec3f& x4, const Vec3f& s1, const Vec3f& s2, const Vec3f& s3, const Vec3f& s4,
                              float& tor, float& sigma);

// Rx(a1) Ry(a2) Rz(a3), angles in degrees.
void Calc_Rotation_Matrix_XYZ(const Vec3f& angles, Mat3f& r);

}  // namespace gemlat
