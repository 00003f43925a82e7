#include "lib/cell/cell_maths.h"

#include <span>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "lib/math/general_maths.h"

namespace gemlat {
namespace cell_maths {

float Cosd_sp(float angle) { return gemlat::Cosd_sp(angle); }
float Sind_sp(float angle) { return gemlat::Sind_sp(angle); }
float Acosd_sp(float x) { return gemlat::Acosd_sp(x); }
float Atand_sp(float x) { return gemlat::Atand_sp(x); }

float Determinant3(const Mat3f& a) {
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
         a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

int Determinant3_I(const Mat3i& a) {
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
         a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

bool Invert_Matrix3(const Mat3f& a, Mat3f& b) {
  Mat3f adj;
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
  if (std::fabs(det) < 1.0e-20f) {
    b = adj;
    return false;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b[i][j] = adj[i][j] / det;
  return true;
}

Vec3f Cross_Product_sp(const Vec3f& x, const Vec3f& y) {
  return {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
}

float Triple_Product_sp(const Vec3f& x, const Vec3f& y, const Vec3f& z) {
  return x[0] * (y[1] * z[2] - z[1] * y[2]) + x[1] * (y[2] * z[0] - z[2] * y[0]) +
         x[2] * (y[0] * z[1] - z[0] * y[1]);
}

int Triple_Product_I(const Vec3i& x, const Vec3i& y, const Vec3i& z) {
  return x[0] * (y[1] * z[2] - z[1] * y[2]) + x[1] * (y[2] * z[0] - z[2] * y[0]) +
         x[2] * (y[0] * z[1] - z[0] * y[1]);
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
  if (limit > 0) return gemlat::Is_Co_Prime(sv, limit);
  return gemlat::Is_Co_Prime(sv);
}

bool Is_Co_Linear_I(const int* a, const int* b, int n) {
  return gemlat::Is_Co_Linear_I(std::span<const int>(a, 3), std::span<const int>(b, 3), n);
}

void Sort_Real(const float* arr, int n, std::vector<int>& index) {
  constexpr int M = 7, NSTACK = 50;
  index.assign(n, 0);
  if (n <= 0) return;
  // 1-based views
  std::vector<int> indx(n + 1);
  auto A = [&](int k) { return arr[indx[k] - 1]; };
  for (int j = 1; j <= n; ++j) indx[j] = j;
  int istack[NSTACK + 1];
  int l = 1, ir = n, jstack = 0;
  for (;;) {
    if (ir - l < M) {
      for (int j = l + 1; j <= ir; ++j) {
        int indxt = indx[j];
        float a = arr[indxt - 1];
        int i;
        for (i = j - 1; i >= l; --i) {
          if (A(i) <= a) break;
          indx[i + 1] = indx[i];
        }
        indx[i + 1] = indxt;
      }
      if (jstack == 0) break;
      ir = istack[jstack--];
      l = istack[jstack--];
    } else {
      int k = (l + ir) >> 1;
      std::swap(indx[k], indx[l + 1]);
      if (A(l) > A(ir)) std::swap(indx[l], indx[ir]);
      if (A(l + 1) > A(ir)) std::swap(indx[l + 1], indx[ir]);
      if (A(l) > A(l + 1)) std::swap(indx[l], indx[l + 1]);
      int i = l + 1, j = ir;
      int indxt = indx[l + 1];
      float a = arr[indxt - 1];
      for (;;) {
        do ++i; while (A(i) < a);
        do --j; while (A(j) > a);
        if (j < i) break;
        std::swap(indx[i], indx[j]);
      }
      indx[l + 1] = indx[j];
      indx[j] = indxt;
      jstack += 2;
      if (jstack > NSTACK) break;  // cannot happen for the short lists sorted here
      if (ir - i + 1 >= j - l) {
        istack[jstack] = ir;
        istack[jstack - 1] = i;
        ir = j - 1;
      } else {
        istack[jstack] = j - 1;
        istack[jstack - 1] = l;
        l = i;
      }
    }
  }
  for (int j = 1; j <= n; ++j) index[j - 1] = indx[j];
}

bool Diagonalize_Symm3x3(const Mat3f& a, Vec3f& values, Mat3f& vectors) {
  double m[3][3], v[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      m[i][j] = a[i][j];
      v[i][j] = i == j ? 1.0 : 0.0;
    }
  auto diag_sq = [&]() { return m[0][0] * m[0][0] + m[1][1] * m[1][1] + m[2][2] * m[2][2]; };
  bool converged = false;
  double previous = diag_sq();
  for (int sweep = 0; sweep < 50; ++sweep) {
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        if (m[p][q] == 0.0) continue;
        const double theta = (m[q][q] - m[p][p]) / (2.0 * m[p][q]);
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < 3; ++k) {  // columns p, q
          const double mkp = m[k][p], mkq = m[k][q];
          m[k][p] = c * mkp - s * mkq;
          m[k][q] = s * mkp + c * mkq;
        }
        for (int k = 0; k < 3; ++k) {  // rows p, q
          const double mpk = m[p][k], mqk = m[q][k];
          m[p][k] = c * mpk - s * mqk;
          m[q][k] = s * mpk + c * mqk;
        }
        for (int k = 0; k < 3; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
    const double current = diag_sq();
    const double off = m[0][1] * m[0][1] + m[0][2] * m[0][2] + m[1][2] * m[1][2];
    if (off == 0.0 || std::fabs(current - previous) <= 1.0e-7 * std::fabs(current)) {
      converged = true;
      break;
    }
    previous = current;
  }
  for (int i = 0; i < 3; ++i) {
    values[i] = static_cast<float>(m[i][i]);
    for (int j = 0; j < 3; ++j) vectors[i][j] = static_cast<float>(v[i][j]);
  }
  return converged;
}

}  // namespace cell_maths
}  // namespace gemlat
