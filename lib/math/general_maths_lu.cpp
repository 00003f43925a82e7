// General_Maths: LU decomposition with scaled partial pivoting, determinants, inversion,
// back substitution and Gauss-Jordan inversion, all in single precision.
#include <cmath>
#include <limits>
#include <vector>

#include "lib/math/general_maths.h"

namespace gemlat {

namespace {
// Factors a matrix in place into L and U with recorded row interchanges, and builds determinants
// and the column-by-column inverse on those factors. The factorisation must come first, and its
// pivot record must accompany the factors into the back substitution. A second inversion works
// without factors, by full pivoting in the matrix itself. The floor below is absolute and decides
// when a row or pivot counts as singular.
constexpr float kPivotFloor = 1.0E-7f;

// Determinant from the factors of a regular matrix: the signed parity times the exponential
// of the sum of the logarithms of the pivots, which keeps the product from overflowing.
float Determinant_From_Factors(const Matrix<float>& lu, float parity) {
  float d = parity, sum = 0.0f;
  for (std::size_t i = 0; i < lu.rows(); ++i) {
    // Signs are collected apart, as the logarithm takes absolute values: pivots 2 and -3 with
    // parity 1 give -exp(ln 6) = -6.
    d *= lu(i, i) < 0.0f ? -1.0f : 1.0f;
    sum += std::log(std::fabs(lu(i, i)));
  }
  return d * std::exp(sum);
}
}  // namespace

// On return U lies on and above the diagonal and L below it, its unit diagonal not being stored. A
// pivot span shorter than the row count is ignored.
void LU_Decompose(Matrix<float>& a, float& parity, bool& singular, std::span<int> pivot) {
  const int n = static_cast<int>(a.rows());
  const int nc = static_cast<int>(a.cols());
  const bool record = pivot.size() >= static_cast<std::size_t>(n) && n > 0;
  singular = false;
  if (record)
    for (int i = 0; i < n; ++i) pivot[i] = i + 1;
  parity = 1.0f;
  std::vector<float> vv(n);
  for (int i = 0; i < n; ++i) {
    float big = nc > 0 ? std::fabs(a(i, 0)) : -std::numeric_limits<float>::max();
    for (int j = 1; j < nc; ++j) big = std::max(big, std::fabs(a(i, j)));
    vv[i] = big;
  }
  // A row without an element above the floor ends the call before any elimination, and keeps the
  // reciprocals below from dividing by zero.
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(vv[i]) > kPivotFloor)) {
      singular = true;
      return;
    }
  for (int i = 0; i < n; ++i) vv[i] = 1.0f / vv[i];
  const int m = std::min(n, nc);
  for (int j = 0; j < m; ++j) {
    int imax = j;
    float best = -std::numeric_limits<float>::infinity();
    for (int i = j; i < n; ++i) {
      // Pivots are compared relative to the largest element of their row: with rows (10, 1000) and
      // (1, 1) the scaled values are 0.01 and 1, so the second row is chosen.
      const float prod = vv[i] * std::fabs(a(i, j));
      if (prod > best) {
        best = prod;
        imax = i;
      }
    }
    if (imax != j) {
      for (int k = 0; k < nc; ++k) std::swap(a(imax, k), a(j, k));
      parity = -parity;
      // One way is enough, since the scale of row j is not read again.
      vv[imax] = vv[j];
    }
    // Records the interchange made at step j, counted from 1. The entries are swaps to be replayed
    // in order, not a finished permutation.
    if (record) pivot[j] = imax + 1;
    // The floor replaces a vanishing pivot so that the division below is defined and the
    // factorisation can go on, with singular set.
    if (!(std::fabs(a(j, j)) > kPivotFloor)) {
      a(j, j) = kPivotFloor;
      singular = true;
    }
    const float piv = a(j, j);
    for (int i = j + 1; i < n; ++i) a(i, j) /= piv;
    for (int i = j + 1; i < n; ++i) {
      const float f = a(i, j);
      for (int k = j + 1; k < m; ++k) a(i, k) -= f * a(j, k);
    }
  }
}

void Determinant_R(const Matrix<float>& a, int n, float& determinant) {
  if (n < 0) n = 0;
  if (static_cast<std::size_t>(n) > a.rows() || static_cast<std::size_t>(n) > a.cols()) {
    Set_Math_Error("Determinant_R: the order exceeds the matrix");
    determinant = 0.0f;
    return;
  }
  Matrix<float> w(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) w(i, j) = a(i, j);
  float parity;
  bool singular;
  LU_Decompose(w, parity, singular);
  determinant = singular ? 0.0f : Determinant_From_Factors(w, parity);
}

// The result is the determinant of the real matrix of order 2n, which equals |det a|^2: the single
// element 3 + 4i gives 3 * 3 + 4 * 4 = 25.
void Determinant_C(const Matrix<Complex_sp>& a, int n, float& determinant) {
  if (n < 0) n = 0;
  if (static_cast<std::size_t>(n) > a.rows() || static_cast<std::size_t>(n) > a.cols()) {
    Set_Math_Error("Determinant_C: the order exceeds the matrix");
    determinant = 0.0f;
    return;
  }
  Matrix<float> w(2 * n, 2 * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const float re = a(i, j).real(), im = a(i, j).imag();
      w(i, j) = re;
      w(n + i, j) = im;
      w(n + i, n + j) = re;
      w(i, n + j) = -im;
    }
  float parity;
  bool singular;
  LU_Decompose(w, parity, singular);
  determinant = singular ? 0.0f : Determinant_From_Factors(w, parity);
}

void Invert_Matrix(const Matrix<float>& a, Matrix<float>& inverse, bool& singular,
                   std::span<int> permutation) {
  const int n = static_cast<int>(a.rows());
  if (a.cols() < a.rows()) {   // not square: no inverse can be formed
    singular = true;
    inverse = a;
    return;
  }
  Matrix<float> w = a;
  std::vector<int> indx(n);
  float parity;
  LU_Decompose(w, parity, singular, indx);
  if (permutation.size() >= static_cast<std::size_t>(n))
    for (int i = 0; i < n; ++i) permutation[i] = indx[i];
  // On a singular result inverse receives the work matrix, not an inverse; the caller must test
  // singular.
  if (singular) {
    inverse = w;
    return;
  }
  // The determinant is tested as well as the pivots: a 10 x 10 diagonal matrix of 1.0E-4 passes
  // the floor but has determinant 1.0E-40 and is reported singular.
  if (!(std::fabs(Determinant_From_Factors(w, parity)) > 1.0E-36f)) {
    singular = true;
    inverse = w;
    return;
  }
  inverse.resize(n, n, 0.0f);
  std::vector<float> b(n);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) b[i] = i == j ? 1.0f : 0.0f;
    LU_Back_Substitute(w, indx, b);
    for (int i = 0; i < n; ++i) inverse(i, j) = b[i];
  }
}

void LU_Back_Substitute(const Matrix<float>& lu, std::span<const int> indx, std::span<float> b) {
  const int n = static_cast<int>(lu.rows());
  if (indx.size() < static_cast<std::size_t>(n) || b.size() < static_cast<std::size_t>(n)) {
    Set_Math_Error("LU_Back_Substitute: the pivot record or the vector is shorter than the matrix");
    return;
  }
  // ii is the first row with a nonzero right-hand side, 0 until one is found; for unit vectors
  // this skips the leading zeros.
  int ii = 0;
  for (int i = 1; i <= n; ++i) {
    const int ip = indx[i - 1];
    if (ip < 1 || ip > n) {
      Set_Math_Error("LU_Back_Substitute: row number of the pivot record out of range");
      return;
    }
    // Replays the row interchange of step i on b while substituting forwards.
    float sum = b[ip - 1];
    b[ip - 1] = b[i - 1];
    if (ii != 0) {
      for (int j = ii; j <= i - 1; ++j) sum -= lu(i - 1, j - 1) * b[j - 1];
    } else if (sum != 0.0f) {
      ii = i;
    }
    b[i - 1] = sum;
  }
  // Backward substitution through U, last unknown first. The pivots must be nonzero.
  for (int i = n; i >= 1; --i) {
    float sum = b[i - 1];
    for (int j = i + 1; j <= n; ++j) sum -= lu(i - 1, j - 1) * b[j - 1];
    b[i - 1] = sum / lu(i - 1, i - 1);
  }
}

// Replaces the leading n x n block by its inverse. If a pivot fails, the return leaves the block
// partly transformed.
void Invert_Matrix_Gauss_Jordan(Matrix<float>& a, int n) {
  if (n <= 0) return;
  if (a.rows() < static_cast<std::size_t>(n) || a.cols() < static_cast<std::size_t>(n)) {
    Set_Math_Error("Invert_Matrix_Gauss_Jordan: the matrix is smaller than n x n");
    return;
  }
  std::vector<int> prow(n), pcol(n);
  for (int k = 0; k < n; ++k) {
    float amax = 0.0f;
    prow[k] = pcol[k] = k;
    for (int i = k; i < n; ++i)
      for (int j = k; j < n; ++j)
        if (std::fabs(amax) <= std::fabs(a(i, j))) {
          amax = a(i, j);
          prow[k] = i;
          pcol[k] = j;
        }
    if (amax == 0.0f || !std::isfinite(amax)) {
      Set_Math_Error("Invert_Matrix_Gauss_Jordan: singular matrix, zero pivot");
      return;
    }
    // One of the two lines changes sign in each interchange, which the closing loop has to
    // reverse.
    if (prow[k] > k)
      for (int j = 0; j < n; ++j) {
        const float t = a(k, j);
        a(k, j) = a(prow[k], j);
        a(prow[k], j) = -t;
      }
    if (pcol[k] > k)
      for (int i = 0; i < n; ++i) {
        const float t = a(i, k);
        a(i, k) = a(i, pcol[k]);
        a(i, pcol[k]) = -t;
      }
    // The order matters: column k is scaled first, the other elements are updated with the still
    // unscaled row k, and row k and the pivot follow. For ((4, 2), (2, 3)) the first step gives
    // ((0.25, 0.5), (-0.5, 2)).
    for (int i = 0; i < n; ++i)
      if (i != k) a(i, k) = a(i, k) / (-amax);
    for (int i = 0; i < n; ++i) {
      if (i == k) continue;
      for (int j = 0; j < n; ++j)
        if (j != k) a(i, j) = a(i, j) + a(i, k) * a(k, j);
    }
    for (int j = 0; j < n; ++j)
      if (j != k) a(k, j) = a(k, j) / amax;
    a(k, k) = 1.0f / amax;
  }
  // Interchanges are undone last to first, and crosswise: a row interchange of the matrix becomes
  // a column interchange of its inverse, and the reverse.
  for (int k = n - 1; k >= 0; --k) {
    if (prow[k] > k)
      for (int i = 0; i < n; ++i) {
        const float t = a(i, k);
        a(i, k) = -a(i, prow[k]);
        a(i, prow[k]) = t;
      }
    if (pcol[k] > k)
      for (int j = 0; j < n; ++j) {
        const float t = a(k, j);
        a(k, j) = -a(pcol[k], j);
        a(pcol[k], j) = t;
      }
  }
}

}  // namespace gemlat
