// Small single-precision helpers of the cell and atom code: degree trigonometry, 3x3
// inversion, vector products, co-primality, an index sort and a symmetric 3x3
// diagonalisation, with the rounding and conventions the cell routines are built on.
// Internal to the library's cell code.
#pragma once

#include <cstddef>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {
namespace cell_maths {

float Cosd_sp(float angle);
float Sind_sp(float angle);
// 0 for x > 1, 180 for x < -1 (no report).
float Acosd_sp(float x);
float Atand_sp(float x);

// Inverse of a 3x3 matrix; returns false (and stores the unscaled adjugate) when
// |determinant| < 1e-20.
bool Invert_Matrix3(const Mat3f& a, Mat3f& b);
float Determinant3(const Mat3f& a);
int Determinant3_I(const Mat3i& a);

Vec3f Cross_Product_sp(const Vec3f& x, const Vec3f& y);
float Triple_Product_sp(const Vec3f& x, const Vec3f& y, const Vec3f& z);
float Dot(const Vec3f& x, const Vec3f& y);
float Norm(const Vec3f& x);

Vec3f Mat_Vec(const Mat3f& m, const Vec3f& v);
Mat3f Mat_Mul(const Mat3f& a, const Mat3f& b);
Mat3f Transpose(const Mat3f& a);

// True when no prime up to the first prime not below `limit` divides every component
// (limit <= 0: the largest absolute component); true at once when max |v_i| is 1, false
// for the null vector.
bool Is_Co_Prime(const int* v, int n, int limit = 0);
// Components proportional within the general tolerance; false when the first non-zero components stand at
// different positions.
bool Is_Co_Linear_I(const int* a, const int* b, int n);

// Index sort (1-based indices in `index`): straight insertion for runs of up to 7
// values, which keeps equal values in their input order, quicksort with median-of-three
// partitioning otherwise.
void Sort_Real(const float* values, int n, std::vector<int>& index);

// Jacobi diagonalisation of a symmetric 3x3 matrix: eigenvalues in the final diagonal
// order, eigenvector i in column i. Returns false when 50 sweeps do not converge.
bool Diagonalize_Symm3x3(const Mat3f& a, Vec3f& values, Mat3f& vectors);

}  // namespace cell_maths
}  // namespace gemlat
