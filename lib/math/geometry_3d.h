// Geometry_3D: three-dimensional vectors and matrices, rotations, coordinate systems, the
// Jacobi diagonalisation of a symmetric 3x3 matrix, polyhedra and planes, and small integer
// linear systems. Module state: Math3D_Error / Math3D_Error_Message and Math3D_Tolerance.
//
// Matrices are Mat3<T> with m[row][column]; element (i, j) of the mathematics is m[i-1][j-1].
#pragma once

#include <array>
#include <complex>
#include <span>
#include <string>
#include <string_view>

#include "lib/math/math_types.h"

namespace gemlat {

using Vec3csp = Vec3<std::complex<float>>;
using Vec3cdp = Vec3<std::complex<double>>;
using Mat3csp = Mat3<std::complex<float>>;
using Mat3cdp = Mat3<std::complex<double>>;

// ---------------------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------------------
constexpr std::size_t Math3D_Error_Message_Length = 150;
extern bool Math3D_Error;
extern std::string Math3D_Error_Message;   // 150 characters, blank-padded
extern float Math3D_Tolerance;              // 1.0E-5 at start

void Reset_Math3D_Error();
void Set_Math3D_Tolerance(float eps);
void Set_Math3D_Tolerance_Default();
void Set_Math3D_Error(std::string_view msg);

// ---------------------------------------------------------------------------------------
// Products (no error state, no tolerance)
// ---------------------------------------------------------------------------------------
Vec3cdp Cross_Product_cdp(const Vec3cdp& a, const Vec3cdp& b);
Vec3csp Cross_Product_csp(const Vec3csp& a, const Vec3csp& b);
Vec3d Cross_Product_dp(const Vec3d& a, const Vec3d& b);
Vec3i Cross_Product_I(const Vec3i& a, const Vec3i& b);
Vec3f Cross_Product_sp(const Vec3f& a, const Vec3f& b);
inline Vec3cdp Cross_Product(const Vec3cdp& a, const Vec3cdp& b) { return Cross_Product_cdp(a, b); }
inline Vec3csp Cross_Product(const Vec3csp& a, const Vec3csp& b) { return Cross_Product_csp(a, b); }
inline Vec3d Cross_Product(const Vec3d& a, const Vec3d& b) { return Cross_Product_dp(a, b); }
inline Vec3i Cross_Product(const Vec3i& a, const Vec3i& b) { return Cross_Product_I(a, b); }
inline Vec3f Cross_Product(const Vec3f& a, const Vec3f& b) { return Cross_Product_sp(a, b); }

int Triple_Product_I(const Vec3i& a, const Vec3i& b, const Vec3i& c);
float Triple_Product_sp(const Vec3f& a, const Vec3f& b, const Vec3f& c);
inline int Triple_Product(const Vec3i& a, const Vec3i& b, const Vec3i& c) { return Triple_Product_I(a, b, c); }
inline float Triple_Product(const Vec3f& a, const Vec3f& b, const Vec3f& c) { return Triple_Product_sp(a, b, c); }

// M with M x = x cross a.
Mat3cdp Get_Cross_Matrix_cdp(const Vec3cdp& a);
Mat3csp Get_Cross_Matrix_csp(const Vec3csp& a);
Mat3d Get_Cross_Matrix_dp(const Vec3d& a);
Mat3i Get_Cross_Matrix_I(const Vec3i& a);
Mat3f Get_Cross_Matrix_sp(const Vec3f& a);
inline Mat3cdp Get_Cross_Matrix(const Vec3cdp& a) { return Get_Cross_Matrix_cdp(a); }
inline Mat3csp Get_Cross_Matrix(const Vec3csp& a) { return Get_Cross_Matrix_csp(a); }
inline Mat3d Get_Cross_Matrix(const Vec3d& a) { return Get_Cross_Matrix_dp(a); }
inline Mat3i Get_Cross_Matrix(const Vec3i& a) { return Get_Cross_Matrix_I(a); }
inline Mat3f Get_Cross_Matrix(const Vec3f& a) { return Get_Cross_Matrix_sp(a); }

// M(i,j) = a_i b_j
Mat3cdp Tensor_Product_cdp(const Vec3cdp& a, const Vec3cdp& b);
Mat3csp Tensor_Product_csp(const Vec3csp& a, const Vec3csp& b);
Mat3d Tensor_Product_dp(const Vec3d& a, const Vec3d& b);
Mat3i Tensor_Product_I(const Vec3i& a, const Vec3i& b);
Mat3f Tensor_Product_sp(const Vec3f& a, const Vec3f& b);
inline Mat3cdp Tensor_Product(const Vec3cdp& a, const Vec3cdp& b) { return Tensor_Product_cdp(a, b); }
inline Mat3csp Tensor_Product(const Vec3csp& a, const Vec3csp& b) { return Tensor_Product_csp(a, b); }
inline Mat3d Tensor_Product(const Vec3d& a, const Vec3d& b) { return Tensor_Product_dp(a, b); }
inline Mat3i Tensor_Product(const Vec3i& a, const Vec3i& b) { return Tensor_Product_I(a, b); }
inline Mat3f Tensor_Product(const Vec3f& a, const Vec3f& b) { return Tensor_Product_sp(a, b); }

int Determinant3_I(const Mat3i& a);
float Determinant3_sp(const Mat3f& a);
inline int Determinant3(const Mat3i& a) { return Determinant3_I(a); }
inline float Determinant3(const Mat3f& a) { return Determinant3_sp(a); }

// Inverse by cofactors; a singular matrix (|det| not above the smallest normal number)
// gives the zero matrix. No error state.
Mat3f Get_Inverse_Matrix3(const Mat3f& a);
Mat3d Get_Inverse_Matrix3_dp(const Mat3d& a);
inline Mat3d Get_Inverse_Matrix3(const Mat3d& a) { return Get_Inverse_Matrix3_dp(a); }

// ---------------------------------------------------------------------------------------
// Rotations, lengths, inversion with report, Jacobi diagonalisation (single precision)
// ---------------------------------------------------------------------------------------
Vec3f Rotate_Vector_X(const Vec3f& p, float angle);   // angle in degrees
Vec3f Rotate_Vector_Y(const Vec3f& p, float angle);
Vec3f Rotate_Vector_Z(const Vec3f& p, float angle);
float Calc_Transformed_Length(const Mat3f& a, const Vec3f& p);

// Clears the module error state; ifail = 0, or 1 with the undivided adjugate in b and the
// message "Singular Matrix: inversion imposible" when |det| < 1.0E-20.
void Invert_Matrix3(const Mat3f& a, Mat3f& b, int& ifail);

// Eigenvalues e (unsorted) and eigenvectors (columns of v) of the symmetric matrix whose
// upper triangle is that of a. Clears the error state; sets it after 50 sweeps without
// convergence.
void Diagonalize_Symm3x3(const Mat3f& a, Vec3f& e, Mat3f& v);

// ---------------------------------------------------------------------------------------
// Coordinate conversions. mode: first character "D"/"d" means angles in degrees; anything
// else (or empty) radians.
// ---------------------------------------------------------------------------------------
Vec3f Get_Cartesian_From_Cylindrical(float rho, float phi, float z, std::string_view mode = {});
Vec3d Get_Cartesian_From_Cylindrical_dp(double rho, double phi, double z, std::string_view mode = {});
void Get_Cylindrical_Coordinates(const Vec3f& xyz, float& rho, float& phi, float& z,
                                 std::string_view mode = {});
void Get_Cylindrical_Coordinates_dp(const Vec3d& xyz, double& rho, double& phi, double& z,
                                    std::string_view mode = {});
Vec3f Get_Cartesian_From_Spherical(float r, float theta, float phi, std::string_view mode = {});
Vec3d Get_Cartesian_From_Spherical_dp(double r, double theta, double phi, std::string_view mode = {});
void Get_Spherical_Coordinates(const Vec3f& xyz, float& r, float& theta, float& phi,
                               std::string_view mode = {});
void Get_Spherical_Coordinates_dp(const Vec3d& xyz, double& r, double& theta, double& phi,
                                  std::string_view mode = {});
inline Vec3d Get_Cartesian_From_Cylindrical(double rho, double phi, double z, std::string_view mode = {}) {
  return Get_Cartesian_From_Cylindrical_dp(rho, phi, z, mode);
}
inline void Get_Cylindrical_Coordinates(const Vec3d& xyz, double& rho, double& phi, double& z,
                                        std::string_view mode = {}) {
  Get_Cylindrical_Coordinates_dp(xyz, rho, phi, z, mode);
}
inline Vec3d Get_Cartesian_From_Spherical(double r, double theta, double phi, std::string_view mode = {}) {
  return Get_Cartesian_From_Spherical_dp(r, theta, phi, mode);
}
inline void Get_Spherical_Coordinates(const Vec3d& xyz, double& r, double& theta, double& phi,
                                      std::string_view mode = {}) {
  Get_Spherical_Coordinates_dp(xyz, r, theta, phi, mode);
}

// ---------------------------------------------------------------------------------------
// Small integer linear systems A x = t (A integer, t real). Outputs: particular solution x,
// slopes ts and free-variable indices ip (1-based, 0 = fixed): x_k = x(k) + ts(k) *
// lambda(ip(k)). Every solver clears the error state and sets it on an inconsistent system;
// a solution that does not satisfy every equation of the system given is reported too.
// A2x3 is 2 rows of 3 coefficients, A2x2 2 rows of 2.
// ---------------------------------------------------------------------------------------
using Int_Row2 = std::array<int, 2>;
using Int_Row3 = std::array<int, 3>;
using Int_Mat2x2 = std::array<Int_Row2, 2>;
using Int_Mat2x3 = std::array<Int_Row3, 2>;
using Real2 = std::array<float, 2>;
using Index2 = std::array<int, 2>;

void Solve_Int_System_1x2(const Int_Row2& a, float t, Real2& x, Real2& ts, Index2& ip);
void Solve_Int_System_1x3(const Int_Row3& a, float t, Vec3f& x, Vec3f& ts, Vec3i& ip);
void Solve_Int_System_2x2(const Int_Mat2x2& a, const Real2& t, Real2& x, Real2& ts, Index2& ip);
void Solve_Int_System_2x3(const Int_Mat2x3& a, const Real2& t, Vec3f& x, Vec3f& ts, Vec3i& ip);
void Solve_Int_System_3x3(const Mat3i& a, const Vec3f& t, Vec3f& x, Vec3f& ts, Vec3i& ip);

// ---------------------------------------------------------------------------------------
// Polyhedra, centroids and planes (single precision). Points are given as a list of
// 3-vectors; the routines that can fail clear the error state and zero their outputs first.
// ---------------------------------------------------------------------------------------
// The perturbation generator of the plane fit (advanced by every perturbed run).
extern std::array<float, 3> Math3D_Perturbation_State;

float Calc_Polyhedron_Volume(int n, std::span<const Vec3f> vertices, const Vec3f& centre);
// bary: mean of the points; sbary (when given, with s): mean absolute standard deviation.
void Calc_Baricenter(int n, std::span<const Vec3f> x, Vec3f& bary, std::span<const Vec3f> s = {},
                     Vec3f* sbary = nullptr);
// Circumcentre of three vertices or centre of the least-squares sphere through n >= 4.
void Calc_Polyhedron_Centroid(int n, std::span<const Vec3f> vertices, Vec3f& centre, Vec3f& bary);
// a x + b y + c z + d = 0 with (a, b, c) a unit normal; three points on one line give zeros
// and set the error state.
void Get_Plane_From_Three_Points(const Vec3f& p1, const Vec3f& p2, const Vec3f& p3, float& a, float& b,
                                 float& c, float& d);
// Weighted best plane through n >= 3 points with standard deviations s, and the standard
// deviations of its coefficients from 200 fits of perturbed points. mode "F"/"f" (first
// non-blank character): fractional coordinates, converted with m (fractional to Cartesian).
void Get_Plane_From_Points(int n, std::span<const Vec3f> x, std::span<const Vec3f> s, std::array<float, 4>& plane,
                           std::array<float, 4>* splane = nullptr, std::string_view mode = {},
                           const Mat3f* m = nullptr);

}  // namespace gemlat
