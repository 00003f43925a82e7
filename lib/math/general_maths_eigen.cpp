// General_Maths: eigenvalues and eigenvectors of real symmetric and complex Hermitian
// matrices by Householder tridiagonalisation and QL iterations, in single precision.
#include <cmath>
#include <string>
#include <vector>

#include "lib/math/general_maths.h"

namespace gemlat {

namespace {

// Both solvers copy their input into a real symmetric work matrix, reduce it to tridiagonal form,
// run implicit QL sweeps on that form and sort the values. Two arrays pass the diagonal and
// off-diagonal elements from stage to stage; when vectors are wanted, the work matrix also carries
// the accumulated transformation into the QL stage, so the order of the calls matters. A Hermitian
// matrix takes the same path as a real one of twice the order.
constexpr float kZero = 1.0E-12f;

// Reads the diagonal and lower triangle of A and overwrites A. On return E(i) joins rows i-1 and
// i, with E(1) zero; with Vectors, A holds the orthogonal transformation.
template <bool Vectors>
void Tridiagonalize(Matrix<float>& A, int n, std::span<float> D, std::span<float> E) {
  auto a = [&](int i, int j) -> float& { return A(i - 1, j - 1); };
  auto d = [&](int i) -> float& { return D[i - 1]; };
  auto e = [&](int i) -> float& { return E[i - 1]; };
  if (n < 1) return;
  if (n > 1) {
    for (int i = n; i >= 2; --i) {
      const int l = i - 1;
      float h = 0.0f;
      if (l == 1) {
        e(i) = a(i, l);
      } else {
        float scale = 0.0f;
        for (int k = 1; k <= l; ++k) scale += std::fabs(a(i, k));
        // A row that is negligible left of the diagonal is not transformed; h stays 0 and goes
        // into d(i), which makes the accumulation below skip this step.
        if (!(std::fabs(scale) > kZero)) {
          e(i) = a(i, l);
        } else {
          for (int k = 1; k <= l; ++k) {
            a(i, k) /= scale;
            h += a(i, k) * a(i, k);
          }
          float f = a(i, l);
          // g takes the sign opposite to f so that f - g cannot cancel. For a row (3, 4), scale is
          // 7, h = 25/49, f = 4/7 and g = -5/7; e(i) becomes -5 and h becomes 45/49, half the
          // squared length of the Householder vector.
          float g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
          e(i) = scale * g;
          h -= f * g;
          a(i, l) = f - g;
          f = 0.0f;
          for (int j = 1; j <= l; ++j) {
            if (Vectors) a(j, i) = a(i, j) / h;
            g = 0.0f;
            for (int k = 1; k <= j; ++k) g += a(j, k) * a(i, k);
            for (int k = j + 1; k <= l; ++k) g += a(k, j) * a(i, k);
            e(j) = g / h;
            f += e(j) * a(i, j);
          }
          const float hh = f / (h + h);
          for (int j = 1; j <= l; ++j) {
            f = a(i, j);
            g = e(j) - hh * f;
            e(j) = g;
            for (int k = 1; k <= j; ++k) a(j, k) = (a(j, k) - f * e(k)) - g * a(i, k);
          }
        }
      }
      d(i) = h;
    }
  }
  if (!Vectors) {
    e(1) = 0.0f;
    for (int i = 1; i <= n; ++i) d(i) = a(i, i);
    return;
  }
  d(1) = 0.0f;
  e(1) = 0.0f;
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    // d(i) still holds h from the reduction and must be tested before the diagonal element
    // replaces it. Row and column i are then reset to the identity, ready for the next, larger
    // block.
    if (std::fabs(d(i)) > kZero) {
      for (int j = 1; j <= l; ++j) {
        float g = 0.0f;
        for (int k = 1; k <= l; ++k) g += a(i, k) * a(k, j);
        for (int k = 1; k <= l; ++k) a(k, j) -= g * a(k, i);
      }
    }
    d(i) = a(i, i);
    a(i, i) = 1.0f;
    for (int j = 1; j <= l; ++j) a(i, j) = a(j, i) = 0.0f;
  }
}

template <bool Vectors>
void Tqli(std::span<float> D, std::span<float> E, int n, Matrix<float>* Z, const char* name) {
  Reset_Math_Error();
  if (n < 1) return;
  auto d = [&](int i) -> float& { return D[i - 1]; };
  auto e = [&](int i) -> float& { return E[i - 1]; };
  // Moves the off-diagonals down one place, so that e(i) joins i and i+1 and e(n) = 0 closes the
  // matrix.
  for (int i = 1; i <= n - 1; ++i) e(i) = e(i + 1);
  e(n) = 0.0f;
  for (int l = 1; l <= n; ++l) {
    int iter = 0;
    for (;;) {
      int m = l;
      for (; m <= n - 1; ++m) {
        const float dd = std::fabs(d(m)) + std::fabs(d(m + 1));
        // The matrix splits where adding e(m) to dd changes nothing beyond kZero: with dd = 1, an
        // e(m) of 1.0E-9 is lost in float rounding.
        if (!(std::fabs((std::fabs(e(m)) + dd) - dd) > kZero)) break;
      }
      if (m == l) break;
      // The value for this l is left unconverged and the outer loop goes on with the next.
      if (iter == 200) {
        Set_Math_Error(std::string(" Too many iterations in ") + name);
        break;
      }
      ++iter;
      float g = (d(l + 1) - d(l)) / (2.0f * e(l));
      float r = std::sqrt(g * g + 1.0f);
      // g becomes d(m) minus the shift; r follows the sign of g, so the divisor is at least 1 in
      // size. With d = (2, 2) and e(1) = 1, g becomes 1 and one sweep gives d = (1, 3) up to
      // rounding.
      g = d(m) - d(l) + e(l) / (g + (g >= 0.0f ? r : -r));
      float s = 1.0f, c = 1.0f, p = 0.0f;
      bool restart = false;
      for (int i = m - 1; i >= l; --i) {
        float f = s * e(i);
        const float b = c * e(i);
        r = std::sqrt(g * g + f * f);
        e(i + 1) = r;
        // A vanishing r would divide by zero below. The pending p is taken off and the search for
        // m starts again, without the closing updates of d(l) and e(l).
        if (!(std::fabs(r) > kZero)) {
          d(i + 1) -= p;
          e(m) = 0.0f;
          restart = true;
          break;
        }
        s = f / r;
        c = g / r;
        g = d(i + 1) - p;
        r = (d(i) - g) * s + 2.0f * c * b;
        p = s * r;
        d(i + 1) = g + p;
        g = c * r - b;
        if (Vectors) {
          Matrix<float>& z = *Z;
          for (int k = 0; k < n; ++k) {
            f = z(k, i);
            z(k, i) = s * z(k, i - 1) + c * f;
            z(k, i - 1) = c * z(k, i - 1) - s * f;
          }
        }
      }
      if (restart) continue;
      d(l) -= p;
      e(l) = g;
      e(m) = 0.0f;
    }
  }
}

// Descending order by straight selection, the last of equal values first; whole columns
// of the vectors (when given) follow their values.
void Sort_Eigen(std::span<float> d, int n, Matrix<float>* z) {
  for (int i = 0; i < n - 1; ++i) {
    int k = i;
    float p = d[i];
    for (int j = i + 1; j < n; ++j)
      if (d[j] >= p) {
        k = j;
        p = d[j];
      }
    if (k != i) {
      std::swap(d[i], d[k]);
      if (z)
        for (std::size_t r = 0; r < z->rows(); ++r) std::swap((*z)(r, i), (*z)(r, k));
    }
  }
}

}  // namespace

void Tridiagonalize_Symm(Matrix<float>& a, int n, std::span<float> d, std::span<float> e) {
  Tridiagonalize<false>(a, n, d, e);
}
void Tridiagonalize_Symm_Vectors(Matrix<float>& a, int n, std::span<float> d, std::span<float> e) {
  Tridiagonalize<true>(a, n, d, e);
}
void TQLI1(std::span<float> d, std::span<float> e, int n) { Tqli<false>(d, e, n, nullptr, "TQLI1"); }
void TQLI2(std::span<float> d, std::span<float> e, int n, Matrix<float>& z) { Tqli<true>(d, e, n, &z, "TQLI2"); }

// e is cleared before the checks, so a refused call returns zeros, and elements beyond n stay
// zero. The input is copied in full before z is written; a z that is already large enough keeps
// its size.
void Diagonalize_SYMM(const Matrix<float>& a, int n, std::span<float> e, Matrix<float>* z) {
  for (float& x : e) x = 0.0f;
  Reset_Math_Error();
  if (a.rows() < static_cast<std::size_t>(std::max(n, 0)) || a.cols() < static_cast<std::size_t>(std::max(n, 0))) {
    Set_Math_Error(" Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n ");
    return;
  }
  if (n < 1) return;
  if (e.size() < static_cast<std::size_t>(n)) {
    Set_Math_Error(" Diagonalize_SYMM: the eigenvalue array is shorter than n ");
    return;
  }
  Matrix<float> w(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) w(i, j) = a(i, j);
  std::vector<float> off(n);
  std::span<float> d = e.subspan(0, n);
  if (z) {
    Tridiagonalize_Symm_Vectors(w, n, d, off);
    TQLI2(d, off, n, w);
    Sort_Eigen(d, n, &w);
    if (z->rows() < static_cast<std::size_t>(n) || z->cols() < static_cast<std::size_t>(n)) z->resize(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) (*z)(i, j) = w(i, j);
  } else {
    Tridiagonalize_Symm(w, n, d, off);
    TQLI1(d, off, n);
    Sort_Eigen(d, n, nullptr);
  }
}

// Works on the real symmetric matrix ((Re, -Im), (Im, Re)) of order 2n, in which each eigenvalue
// of a appears twice.
void Diagonalize_HERM(const Matrix<Complex_sp>& a, int n, std::span<float> e, Matrix<Complex_sp>* z) {
  for (float& x : e) x = 0.0f;
  Reset_Math_Error();
  if (a.rows() < static_cast<std::size_t>(std::max(n, 0)) || a.cols() < static_cast<std::size_t>(std::max(n, 0))) {
    Set_Math_Error(" Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n ");
    return;
  }
  if (n < 1) return;
  if (e.size() < static_cast<std::size_t>(n)) {
    Set_Math_Error(" Diagonalize_HERM: the eigenvalue array is shorter than n ");
    return;
  }
  const int n2 = 2 * n;
  Matrix<float> w(n2, n2);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const float re = a(i, j).real(), im = a(i, j).imag();
      w(i, j) = re;
      w(n + i, n + j) = re;
      w(n + i, j) = im;
      w(i, n + j) = -im;
    }
  std::vector<float> d(n2), off(n2);
  if (z) {
    Tridiagonalize_Symm_Vectors(w, n2, d, off);
    TQLI2(d, off, n2, w);
    Sort_Eigen(d, n2, &w);
  } else {
    Tridiagonalize_Symm(w, n2, d, off);
    TQLI1(d, off, n2);
    Sort_Eigen(d, n2, nullptr);
  }
  // Equal pairs are adjacent after sorting, so one of each is taken: eigenvalues 1 and -1 arrive
  // as 1, 1, -1, -1, and e gets d[0] and d[2].
  for (int j = 0; j < n; ++j) e[j] = d[2 * j];
  if (z) {
    if (z->rows() < static_cast<std::size_t>(n) || z->cols() < static_cast<std::size_t>(n)) z->resize(n, n);
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) (*z)(k, j) = Complex_sp(w(k, 2 * j), w(n + k, 2 * j));
  }
}

}  // namespace gemlat
