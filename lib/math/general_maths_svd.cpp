// General_Maths: singular value decomposition, matrix rank and linear dependence.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lib/math/general_maths.h"

namespace gemlat {

namespace {

// Smallest normal number of each precision, used as the threshold below which a value is not
// divided by.
template <class T>
T Tiny();
template <>
double Tiny<double>() { return 2.2250738585072014E-308; }
template <>
float Tiny<float>() { return 1.1754944E-38f; }

// Square root of p * p + q * q without squaring the operands themselves: the smaller is divided by
// the larger, so the squared ratio cannot exceed 1. For 3 and 4 the ratio is 0.75 and the result 4
// * 1.25 = 5.
template <class T>
T Hypot_T(T p, T q) {
  const T a = std::fabs(p), b = std::fabs(q);
  if (a > b) {
    const T r = b / a;
    return a * std::sqrt(T(1) + r * r);
  }
  // Here b is the larger of the two, so both are negligible; returning zero avoids 0 / 0.
  if (b < Tiny<T>()) return T(0);
  const T r = a / b;
  return b * std::sqrt(T(1) + r * r);
}

// Magnitude of x with the sign of y; a zero y counts as positive.
template <class T>
T Sign(T x, T y) { return y >= T(0) ? std::fabs(x) : -std::fabs(x); }

// Golub-Reinsch decomposition; indices in the comments and lambdas count from 1.
template <class T>
void SVD(Matrix<T>& A, std::span<T> W, Matrix<T>& V, const char* name) {
  // On success A is overwritten by the left vectors, W receives the non-negative singular values
  // and V the right vectors, not transposed. The values are not sorted. The error flag is cleared
  // first, so that afterwards it speaks for this call alone.
  Reset_Math_Error();
  const int m = static_cast<int>(A.rows()), n = static_cast<int>(A.cols());
  if (V.rows() != static_cast<std::size_t>(n) || V.cols() != static_cast<std::size_t>(n) ||
      W.size() != static_cast<std::size_t>(n)) {
    Set_Math_Error(std::string(" => Physical dimensions of arguments in ") + name + " are not compatible ");
    return;
  }
  const T tiny = Tiny<T>();
  auto a = [&](int i, int j) -> T& { return A(i - 1, j - 1); };
  auto v = [&](int i, int j) -> T& { return V(i - 1, j - 1); };
  auto w = [&](int i) -> T& { return W[i - 1]; };
  std::vector<T> ev(n + 1), tv(n + 1), qv(m + 1);
  auto e = [&](int i) -> T& { return ev[i - 1]; };
  auto t = [&](int i) -> T& { return tv[i - 1]; };
  auto q = [&](int i) -> T& { return qv[i - 1]; };
  // True when adding x to B changes nothing at the precision of T. In single precision with B = 1,
  // 1.0E-9 is negligible and 1.0E-3 is not.
  auto negligible = [](T x, T B) { return static_cast<T>(std::fabs(x) + B) == B; };
  // Applies a plane rotation to columns j and i. Both old entries are read before either is
  // written.
  auto rotate = [](auto&& mat, int rows, int j, int i, T c, T s) {
    for (int r = 1; r <= rows; ++r) {
      const T x = mat(r, j), y = mat(r, i);
      mat(r, j) = x * c + y * s;
      mat(r, i) = -x * s + y * c;
    }
  };

  // Step 1: Householder bidiagonalisation.
  T g = 0, scale = 0;
  int l = 1;
  for (int i = 1; i <= n; ++i) {
    l = i + 1;
    // Stores the off-diagonal element left by the row step of the previous pass. Since g and scale
    // start at zero, e(1) is zero, and the search in step 5 relies on that.
    e(i) = scale * g;
    g = 0;
    scale = 0;
    if (i <= m) {
      // Dividing by the sum of magnitudes keeps the squares below from overflowing or vanishing. A
      // column with a negligible sum is skipped and gets a zero diagonal element.
      for (int k = i; k <= m; ++k) scale += std::fabs(a(k, i));
      if (scale > tiny) {
        T sq = 0;
        for (int k = i; k <= m; ++k) {
          a(k, i) /= scale;
          sq += a(k, i) * a(k, i);
        }
        const T f = a(i, i);
        // g takes the sign opposite to f, so f - g adds magnitudes and does not cancel. For a
        // column (3, 4) the scale is 7, f = 3/7, g = -5/7 and h = -40/49, and the diagonal element
        // becomes 7 * g = -5.
        g = -Sign(std::sqrt(sq), f);
        const T h = f * g - sq;
        a(i, i) = f - g;
        for (int j = l; j <= n; ++j) {
          T s = 0;
          for (int k = i; k <= m; ++k) s += a(k, i) * a(k, j);
          t(j) = s / h;
        }
        for (int k = i; k <= m; ++k)
          for (int j = l; j <= n; ++j) a(k, j) += a(k, i) * t(j);
        // The reflection vector stays in the column, scaled back; step 4 needs it to build the
        // left vectors.
        for (int k = i; k <= m; ++k) a(k, i) = scale * a(k, i);
      }
    }
    w(i) = scale * g;
    g = 0;
    scale = 0;
    // The row step clears what lies to the right of the superdiagonal, so the last column has
    // nothing to do.
    if (i <= m && i != n) {
      for (int j = l; j <= n; ++j) scale += std::fabs(a(i, j));
      if (scale > tiny) {
        T sq = 0;
        for (int j = l; j <= n; ++j) {
          a(i, j) /= scale;
          sq += a(i, j) * a(i, j);
        }
        const T f = a(i, l);
        g = -Sign(std::sqrt(sq), f);
        const T h = f * g - sq;
        a(i, l) = f - g;
        // From l onwards e serves as scratch space here; each of these elements gets its final
        // value at the start of its own pass.
        for (int j = l; j <= n; ++j) e(j) = a(i, j) / h;
        for (int k = l; k <= m; ++k) {
          T s = 0;
          for (int j = l; j <= n; ++j) s += a(k, j) * a(i, j);
          q(k) = s;
        }
        for (int k = l; k <= m; ++k)
          for (int j = l; j <= n; ++j) a(k, j) += q(k) * e(j);
        for (int j = l; j <= n; ++j) a(i, j) = scale * a(i, j);
      }
    }
  }

  // Step 2: norm bound (sums that are not numbers take no part).
  T B = -std::numeric_limits<T>::infinity();
  // B becomes the largest column sum of the bidiagonal form and is the yardstick for every
  // negligible test in step 5.
  for (int i = 1; i <= n; ++i) {
    const T s = std::fabs(w(i)) + std::fabs(e(i));
    if (s > B) B = s;
  }

  // Step 3: right transformations.
  l = n + 1;
  // Accumulates the row reflections backwards, so that each one touches only the block already
  // built. g and l are carried over from the previous pass, where they were set to e(i + 1) and i
  // + 1.
  for (int i = n; i >= 1; --i) {
    if (i < n) {
      if (std::fabs(g) > tiny) {
        // Two divisions in turn, because the product a(i, l) * g could underflow.
        for (int j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (int j = l; j <= n; ++j) {
          T s = 0;
          for (int k = l; k <= n; ++k) s += a(i, k) * v(k, j);
          t(j) = s;
        }
        for (int k = l; k <= n; ++k)
          for (int j = l; j <= n; ++j) v(k, j) += v(k, i) * t(j);
      }
      for (int j = l; j <= n; ++j) {
        v(i, j) = 0;
        v(j, i) = 0;
      }
    }
    v(i, i) = 1;
    g = e(i);
    l = i;
  }

  // Step 4: left transformations.
  for (int i = std::min(m, n); i >= 1; --i) {
    l = i + 1;
    g = w(i);
    // This wipes the row vectors stored by step 1, so step 3 must have used them before.
    for (int j = l; j <= n; ++j) a(i, j) = 0;
    if (std::fabs(g) > tiny) {
      g = T(1) / g;
      for (int j = l; j <= n; ++j) {
        T s = 0;
        for (int k = l; k <= m; ++k) s += a(k, i) * a(k, j);
        t(j) = (s / a(i, i)) * g;
      }
      for (int k = i; k <= m; ++k)
        for (int j = l; j <= n; ++j) a(k, j) += a(k, i) * t(j);
      for (int k = i; k <= m; ++k) a(k, i) = a(k, i) * g;
    } else {
      // A zero diagonal element has no reflection to apply; the column becomes a unit column
      // through the line that follows.
      for (int k = i; k <= m; ++k) a(k, i) = 0;
    }
    a(i, i) = a(i, i) + 1;
  }

  // Step 5: diagonalisation of the bidiagonal form.
  for (int k = n; k >= 1; --k) {
    // Works from the last singular value to the first. Each round looks upwards for a place where
    // the matrix splits, then either accepts w(k) or makes one more QR sweep over l to k.
    for (int its = 1;; ++its) {
      bool cancel = false;
      for (l = k; l >= 1; --l) {
        if (negligible(e(l), B)) break;
        if (negligible(w(l - 1), B)) {   // l >= 2 here: e(1) is always 0
          cancel = true;
          break;
        }
      }
      if (l < 1) l = 1;   // not reached with finite data; keeps indices in range
      // w(l - 1) is negligible but e(l) is not. Rotations of column l - 1 with columns l to k
      // remove e(l), stopping early once the element carried along is negligible.
      if (cancel) {
        T c = 0, s = 1;
        for (int i = l; i <= k; ++i) {
          const T f = s * e(i);
          e(i) = c * e(i);
          if (negligible(f, B)) break;
          const T gg = w(i);
          T h = Hypot_T(f, gg);
          w(i) = h;
          h = T(1) / h;
          c = gg * h;
          s = -f * h;
          rotate(a, m, l - 1, i, c, s);
        }
      }
      T z = w(k);
      // e(k) has become negligible, so w(k) stands alone and is final. A negative value is turned
      // positive together with its column of V, which leaves the product unchanged.
      if (l == k) {
        if (z < 0) {
          w(k) = -z;
          for (int r = 1; r <= n; ++r) v(r, k) = -v(r, k);
        }
        break;
      }
      // Giving up leaves A, W and V half transformed, so callers have to test Math_Error before
      // using them.
      if (its == 500) {
        Set_Math_Error(std::string(" => ") + name + ": convergence not reached ! ");
        return;
      }
      T x = w(l), y = w(k - 1);
      g = e(k - 1);
      T h = e(k);
      // Derives the shift from the trailing two rows of the bidiagonal form, which speeds up the
      // convergence of e(k). Sign(g, f) below makes the sum grow in magnitude, so the divisor
      // cannot cancel to zero.
      T f = ((y - z) * (y + z) + (g - h) * (g + h)) / (T(2) * h * y);
      g = Hypot_T(f, T(1));
      f = ((x - z) * (x + z) + h * (y / (f + Sign(g, f)) - h)) / x;
      T c = 1, s = 1;
      // Each step makes two rotations: the first acts on V and creates an unwanted element, the
      // second acts on A and pushes it one place further down, until it leaves the block at k.
      for (int j = l; j <= k - 1; ++j) {
        const int i = j + 1;
        g = e(i);
        y = w(i);
        h = s * g;
        g = c * g;
        z = Hypot_T(f, h);
        e(j) = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = -x * s + g * c;
        h = y * s;
        y = y * c;
        rotate(v, n, j, i, c, s);
        z = Hypot_T(f, h);
        w(j) = z;
        // With a vanishing z the previous c and s are kept instead of dividing by zero.
        if (std::fabs(z) > tiny) {
          z = T(1) / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = -s * g + c * y;
        rotate(a, m, j, i, c, s);
      }
      e(l) = 0;
      e(k) = f;
      w(k) = x;
    }
  }
}

template <class T>
Matrix<T> Outer(std::span<const T> x, std::span<const T> y) {
  Matrix<T> r(x.size(), y.size());
  for (std::size_t j = 0; j < y.size(); ++j)
    for (std::size_t i = 0; i < x.size(); ++i) r(i, j) = x[i] * y[j];
  return r;
}

// Rank of a double matrix from its singular values; 0 when the decomposition fails.
int Rank_dp(const Matrix<double>& a, double tol) {
  const std::size_t n = a.cols();
  // The decomposition overwrites its argument, hence the copy.
  Matrix<double> u = a, v(n, n);
  std::vector<double> w(n);
  SVDcmp_dp(u, w, v);
  // SVDcmp_dp clears the flag on entry, so an error seen here is its own. The tolerance below is
  // absolute: singular values 3 and 1.0E-9 with tol = 1.0E-6 give rank 1.
  if (Math_Error || n == 0) return 0;
  int rank = 0;
  for (double x : w)
    if (x > tol) ++rank;
  return rank;
}

// Shared body of the dependence tests. fill(work, by_rows) fills the work matrix (order N or
// 2N) and returns nothing; cplx selects the doubled real forms.
template <class Fill>
void Dependence(int na, int size_a, int nr, int nc, int rows_b, int cols_b, bool cplx, const char* name,
                bool& dependent, Fill fill) {
  Reset_Math_Error();
  // Dependent is the default: dimension errors, early returns and a failed decomposition (rank 0)
  // all leave it true.
  dependent = true;
  if (nr > rows_b || nc > cols_b || na > size_a || nr < 0 || nc < 0 || na < 0) {
    Set_Math_Error(std::string(" ") + name + ": Error in dimension of input matrix or vector");
    return;
  }
  const int N = std::max(nr, nc) + 1;
  const int order = cplx ? 2 * N : N;
  // One more than the larger dimension leaves room for the appended vector. The unused rows and
  // columns stay zero and do not affect the rank.
  Matrix<double> work(order, order, 0.0);
  if (na == nc) {
    // The vector joins the rows of b. With nr >= nc there would be more than nc vectors in nc
    // dimensions, which are always dependent. This branch also takes the square case, as it is
    // tested first.
    if (nr >= nc) return;
    fill(work, true);
    const int rank = Rank_dp(work, 1.0E-6);
    const int full = cplx ? std::min(2 * nr + 2, 2 * nc) : std::min(nr + 1, nc);
    // Full rank means that all rows and the vector together are independent. Rows of b that
    // already depend on each other therefore also give true.
    if (rank == full) dependent = false;
  } else if (na == nr) {
    if (nc >= nr) return;
    fill(work, false);
    const int rank = Rank_dp(work, 1.0E-6);
    const int full = cplx ? std::min(2 * nr, 2 * nc + 2) : std::min(nr, nc + 1);
    if (rank == full) dependent = false;
  } else {
    Set_Math_Error(std::string(" ") + name + ": input dimension of vector incompatible with matrix");
  }
}

template <class A, class B>
void Fill_Real(Matrix<double>& w, bool by_rows, std::span<const A> a, const Matrix<B>& b, int nr, int nc) {
  // Values pass through single precision first, so large integers are rounded: 16777217 becomes
  // 16777216.
  auto cv = [](auto x) { return static_cast<double>(static_cast<float>(x)); };
  for (int i = 0; i < nr; ++i)
    for (int j = 0; j < nc; ++j) w(i, j) = cv(b(i, j));
  if (by_rows)
    for (int j = 0; j < nc; ++j) w(nr, j) = cv(a[j]);
  else
    for (int i = 0; i < nr; ++i) w(i, nc) = cv(a[i]);
}

}  // namespace

double Hypot_dp(double p, double q) { return Hypot_T(p, q); }
float Hypot_sp(float p, float q) { return Hypot_T(p, q); }
Matrix<double> Outer_Product_dp(std::span<const double> x, std::span<const double> y) { return Outer(x, y); }
Matrix<float> Outer_Product_sp(std::span<const float> x, std::span<const float> y) { return Outer(x, y); }

void SVDcmp_dp(Matrix<double>& a, std::span<double> w, Matrix<double>& v) { SVD(a, w, v, "SVDcmp_dp"); }
void SVDcmp_sp(Matrix<float>& a, std::span<float> w, Matrix<float>& v) { SVD(a, w, v, "SVDcmp_sp"); }

void Matrix_Rank_dp(const Matrix<double>& a, double tol, int& rank) { rank = Rank_dp(a, tol); }

// Same count as the double version, but decomposed in single precision; a failure likewise gives
// rank 0 with Math_Error set.
void Matrix_Rank_sp(const Matrix<float>& a, float tol, int& rank) {
  const std::size_t n = a.cols();
  Matrix<float> u = a, v(n, n);
  std::vector<float> w(n);
  SVDcmp_sp(u, w, v);
  rank = 0;
  if (Math_Error || n == 0) return;
  for (float x : w)
    if (x > tol) ++rank;
}

void Linear_DependentI(std::span<const int> a, int na, const Matrix<int>& b, int nr, int nc, bool& dependent) {
  Dependence(na, static_cast<int>(a.size()), nr, nc, static_cast<int>(b.rows()), static_cast<int>(b.cols()),
             false, "Linear_DependentI", dependent,
             [&](Matrix<double>& w, bool by_rows) { Fill_Real(w, by_rows, a, b, nr, nc); });
}

void Linear_DependentR(std::span<const float> a, int na, const Matrix<float>& b, int nr, int nc, bool& dependent) {
  Dependence(na, static_cast<int>(a.size()), nr, nc, static_cast<int>(b.rows()), static_cast<int>(b.cols()),
             false, "Linear_DependentR", dependent,
             [&](Matrix<double>& w, bool by_rows) { Fill_Real(w, by_rows, a, b, nr, nc); });
}

// Replaces each complex number by a 2 by 2 real block, which doubles the rank, so the real
// decomposition can be used. By rows, 1 + 2i becomes (1, 2) over (-2, 1), of rank 2.
void Linear_DependentC(std::span<const Complex_sp> a, int na, const Matrix<Complex_sp>& b, int nr, int nc,
                       bool& dependent) {
  Dependence(na, static_cast<int>(a.size()), nr, nc, static_cast<int>(b.rows()), static_cast<int>(b.cols()),
             true, "Linear_DependentC", dependent, [&](Matrix<double>& w, bool by_rows) {
               auto re = [](Complex_sp z) { return static_cast<double>(z.real()); };
               auto im = [](Complex_sp z) { return static_cast<double>(z.imag()); };
               if (by_rows) {
                 for (int i = 0; i < nr; ++i)
                   for (int j = 0; j < nc; ++j) {
                     w(i, j) = re(b(i, j));
                     w(i, nc + j) = im(b(i, j));
                     w(nr + i, j) = -im(b(i, j));
                     w(nr + i, nc + j) = re(b(i, j));
                   }
                 // The vector takes the two rows after the 2 * nr rows of b, in the same block
                 // pattern.
                 for (int j = 0; j < nc; ++j) {
                   w(2 * nr, j) = re(a[j]);
                   w(2 * nr, nc + j) = im(a[j]);
                   w(2 * nr + 1, j) = -im(a[j]);
                   w(2 * nr + 1, nc + j) = re(a[j]);
                 }
               } else {
                 // By columns the blocks are transposed: the imaginary part goes below the real
                 // one, and the vector fills columns 2 * nc and 2 * nc + 1.
                 for (int i = 0; i < nr; ++i)
                   for (int j = 0; j < nc; ++j) {
                     w(i, j) = re(b(i, j));
                     w(nr + i, j) = im(b(i, j));
                     w(i, nc + j) = -im(b(i, j));
                     w(nr + i, nc + j) = re(b(i, j));
                   }
                 for (int i = 0; i < nr; ++i) {
                   w(i, 2 * nc) = re(a[i]);
                   w(nr + i, 2 * nc) = im(a[i]);
                   w(i, 2 * nc + 1) = -im(a[i]);
                   w(nr + i, 2 * nc + 1) = re(a[i]);
                 }
               }
             });
}

}  // namespace gemlat
