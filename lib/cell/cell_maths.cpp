/*
 * Gives the cell code one set of small matrix, vector and trigonometry helpers. Some pass straight
 * to the maths library under the same name, adapting pointers to spans where needed; the inversion
 * and the plain matrix and vector products are worked out here. Matrices are indexed row first and
 * act on column vectors.
 */
#include "lib/cell/cell_maths.h"

#include <span>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"

namespace gemlat {
namespace cell_maths {

// The gemlat:: prefix is essential in these wrappers: without it the name would resolve to the
// wrapper itself and recurse without end.
float Cosd_sp(float angle) { return gemlat::Cosd_sp(angle); }
float Sind_sp(float angle) { return gemlat::Sind_sp(angle); }
float Acosd_sp(float x) { return gemlat::Acosd_sp(x); }
float Atand_sp(float x) { return gemlat::Atand_sp(x); }

float Determinant3(const Mat3f& a) { return gemlat::Determinant3_sp(a); }

int Determinant3_I(const Mat3i& a) { return gemlat::Determinant3_I(a); }

// The cell matrices are inverted here rather than by the maths library, whose inversion
// also resets its own error state: a cell setting leaves that state alone.
bool Invert_Matrix3(const Mat3f& a, Mat3f& b) {
  Mat3f adj;
  // adj[i][j] is already the cofactor of a[j][i], so no transpose is needed later. For a diagonal
  // matrix 2, 4, 5, adj[0][0] is 20 and the determinant 40, giving 0.5.
  adj[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  adj[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
  adj[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
  adj[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  adj[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
  adj[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
  adj[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  adj[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
  adj[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  const float det = a[0][0] * adj[0][0] + a[0][1] * adj[1][0] + a[0][2] * adj[2][0];
  // The limit is absolute, not relative to the size of the elements, so a matrix of very small
  // elements can be refused although it is regular.
  if (std::fabs(det) < 1.0e-20f) {
    b = adj;
    return false;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b[i][j] = adj[i][j] / det;
  return true;
}

Vec3f Cross_Product_sp(const Vec3f& x, const Vec3f& y) { return gemlat::Cross_Product_sp(x, y); }

float Triple_Product_sp(const Vec3f& x, const Vec3f& y, const Vec3f& z) {
  return gemlat::Triple_Product_sp(x, y, z);
}

float Dot(const Vec3f& x, const Vec3f& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }
float Norm(const Vec3f& x) { return std::sqrt(Dot(x, x)); }

Vec3f Mat_Vec(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

Mat3f Mat_Mul(const Mat3f& a, const Mat3f& b) {
  Mat3f r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}

Mat3f Transpose(const Mat3f& a) {
  Mat3f r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[j][i];
  return r;
}

bool Is_Co_Prime(const int* v, int n, int limit) {
  std::span<const int> sv(v, static_cast<std::size_t>(n));
  // A limit of zero or less is not passed on; the library's own default applies instead.
  if (limit > 0) return gemlat::Is_Co_Prime(sv, limit);
  return gemlat::Is_Co_Prime(sv);
}

bool Is_Co_Linear_I(const int* a, const int* b, int n) {
  // Both pointers must give three readable integers whatever n is.
  return gemlat::Is_Co_Linear_I(std::span<const int>(a, 3), std::span<const int>(b, 3), n);
}

void Sort_Real(const float* arr, int n, std::vector<int>& index) {
  // The index is resized before the early return, so n <= 0 leaves it empty instead of holding an
  // earlier result.
  index.assign(static_cast<std::size_t>(std::max(n, 0)), 0);
  if (n <= 0) return;
  gemlat::Sort_Real(std::span<const float>(arr, static_cast<std::size_t>(n)), n, std::span<int>(index));
}

bool Diagonalize_Symm3x3(const Mat3f& a, Vec3f& values, Mat3f& vectors) {
  gemlat::Diagonalize_Symm3x3(a, values, vectors);
  // Success is read from the maths library's shared Math_Error flag, so no other maths call may
  // come between the two lines.
  return !Math_Error;
}

}  // namespace cell_maths
}  // namespace gemlat
