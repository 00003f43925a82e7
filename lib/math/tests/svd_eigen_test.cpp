// Singular values, ranks, linear dependence and eigenproblems. Reference values of the
// general cases come from numpy.linalg (svd, eigvalsh), computed once and kept here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lib/math/general_maths.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

// The width comes from the first row, and an empty list gives a 0 by 0 matrix. Callers name T,
// because whole-number literals such as {{1, 0}, {0, 3}} would otherwise make it int.
template <class T>
Matrix<T> M(std::initializer_list<std::initializer_list<T>> rows) {
  Matrix<T> m(rows.size(), rows.size() ? rows.begin()->size() : 0);
  std::size_t i = 0;
  for (auto& r : rows) {
    std::size_t j = 0;
    for (T v : r) m(i, j++) = v;
    ++i;
  }
  return m;
}

// Trims the padding of the fixed-width message. The leading blank is part of the text, so the
// expected strings begin with one.
std::string Msg() { return std::string(ftext::Trim(Math_Error_Message)); }

// Checks a = u * diag(w) * transpose(v), with v passed untransposed, then that the columns of v
// are orthonormal. Columns of u are not tested that way: for a 2 by 3 input there are three of
// them in two dimensions. Callers must name T, since a vector passed as the span gives nothing to
// deduce it from.
template <class T>
void Expect_Reconstructs(const Matrix<T>& a, const Matrix<T>& u, std::span<const T> w, const Matrix<T>& v, T tol) {
  for (std::size_t i = 0; i < a.rows(); ++i)
    for (std::size_t j = 0; j < a.cols(); ++j) {
      T s = 0;
      for (std::size_t k = 0; k < w.size(); ++k) s += u(i, k) * w[k] * v(j, k);
      EXPECT_NEAR(s, a(i, j), tol) << i << "," << j;
    }
  for (std::size_t i = 0; i < v.rows(); ++i)   // V orthogonal
    for (std::size_t j = 0; j < v.cols(); ++j) {
      T s = 0;
      for (std::size_t k = 0; k < v.rows(); ++k) s += v(k, i) * v(k, j);
      EXPECT_NEAR(s, i == j ? T(1) : T(0), tol);
    }
}

TEST(SVD, DiagonalCasesGiveExactFactors) {
  Matrix<double> a = M<double>({{1, 0, 0}, {0, 3, 0}, {0, 0, 2}});
  Matrix<double> v(3, 3);
  std::vector<double> w(3);
  SVDcmp_dp(a, w, v);
  EXPECT_FALSE(Math_Error);
  // The values stay in column order and are not sorted, so other tests sort a copy before
  // comparing with references.
  EXPECT_EQ(w, (std::vector<double>{1, 3, 2}));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Both factors carry the sign -1, which cancels: (-1) * 3 * (-1) = 3.
      EXPECT_EQ(a(i, j), i == j ? -1.0 : 0.0);
      EXPECT_EQ(v(i, j), i == j ? -1.0 : 0.0);
    }
  Matrix<float> b = M<float>({{2, 0}, {0, -5}}), vb(2, 2);
  std::vector<float> wb(2);
  SVDcmp_sp(b, wb, vb);
  EXPECT_EQ(wb, (std::vector<float>{2, 5}));
  EXPECT_EQ(b(0, 0), -1.0f);
  EXPECT_EQ(b(1, 1), -1.0f);
  EXPECT_EQ(vb(0, 0), -1.0f);
  // Singular values are never negative, so the sign of -5 has to sit in one factor: (-1) * 5 * 1 =
  // -5.
  EXPECT_EQ(vb(1, 1), 1.0f);
  for (float s : {3.0f, -3.0f}) {
    Matrix<float> c(1, 1, s), vc(1, 1);
    std::vector<float> wc(1);
    SVDcmp_sp(c, wc, vc);
    EXPECT_EQ(wc[0], 3.0f);
    EXPECT_EQ(c(0, 0), -1.0f);
    EXPECT_EQ(vc(0, 0), s > 0 ? -1.0f : 1.0f);
  }
}

TEST(SVD, ZeroMatricesAndShapes) {
  for (auto [m, n] : {std::pair{3, 2}, std::pair{2, 3}, std::pair{2, 2}}) {
    Matrix<double> a(m, n, 0.0), v(n, n);
    // Filled with 7 so that a value the routine fails to write shows up as nonzero.
    std::vector<double> w(n, 7.0);
    SVDcmp_dp(a, w, v);
    EXPECT_FALSE(Math_Error);
    for (int k = 0; k < n; ++k) EXPECT_EQ(w[k], 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) EXPECT_EQ(v(i, j), i == j ? 1.0 : 0.0);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) EXPECT_EQ(a(i, j), i == j ? 1.0 : 0.0);
  }
  // An empty matrix is valid input: the call must clear the old error and raise none.
  Matrix<double> e(0, 0), ev(0, 0);
  std::vector<double> ew;
  Set_Math_Error("old");
  SVDcmp_dp(e, ew, ev);
  EXPECT_FALSE(Math_Error);
  // wrong sizes: nothing touched
  Matrix<double> a = M<double>({{1, 2}, {3, 4}}), v(2, 3, 9.0);
  // v is 2 by 3 where a 2 by 2 matrix is needed. The 9s and the first element of a show whether
  // anything was written before the sizes were checked.
  std::vector<double> w(2, 9.0);
  SVDcmp_dp(a, w, v);
  EXPECT_TRUE(Math_Error);
  // The text has 68 characters, so comparing 69 also takes in one blank of the padding.
  EXPECT_EQ(Math_Error_Message.substr(0, 69),
            " => Physical dimensions of arguments in SVDcmp_dp are not compatible ");
  EXPECT_EQ(a(0, 0), 1.0);
  EXPECT_EQ(w[0], 9.0);
  Matrix<float> af(2, 2, 1.0f), vf(2, 2);
  // Here the matrices agree and the vector of values is too long, 3 entries for 2 columns.
  std::vector<float> wf(3);
  SVDcmp_sp(af, wf, vf);
  EXPECT_EQ(Msg(), " => Physical dimensions of arguments in SVDcmp_sp are not compatible");
}

TEST(SVD, GeneralMatricesAgainstReference) {
  Matrix<double> r = M<double>({{1, 2}, {2, 4}}), rv(2, 2);
  std::vector<double> rw(2);
  SVDcmp_dp(r, rw, rv);
  // The second row is twice the first, so one value is zero up to rounding and the other is 5.
  // Sorting is needed because their order is not fixed.
  std::sort(rw.begin(), rw.end());
  EXPECT_LT(rw[0], 1.0E-15);
  EXPECT_NEAR(rw[1], 5.0, 1e-14);

  const Matrix<double> a23 = M<double>({{1, 2, 3}, {4, 5, 6}});
  Matrix<double> u = a23, v(3, 3);
  std::vector<double> w(3);
  SVDcmp_dp(u, w, v);
  EXPECT_FALSE(Math_Error);
  // Sorts a copy, because w[k] must stay paired with column k of u and v for the reconstruction
  // below. Two rows allow two nonzero values, so the third is near zero.
  std::vector<double> ws = w;
  std::sort(ws.begin(), ws.end());
  EXPECT_LT(ws[0], 1e-14);
  EXPECT_NEAR(ws[1], 0.77286964, 1e-7);
  EXPECT_NEAR(ws[2], 9.508032, 1e-6);
  Expect_Reconstructs<double>(a23, u, w, v, 1e-12);

  const Matrix<double> a54 = M<double>(
      {{2, -1, 0.5, 3}, {1, 4, -2, 0}, {0.3, 0.7, 5, -1}, {2, 2, 2, 2}, {-1, 0, 1, -3}});
  const double ref[4] = {0.64413121, 4.64021079, 5.65781474, 5.90530873};
  Matrix<double> u5 = a54, v5(4, 4);
  std::vector<double> w5(4);
  SVDcmp_dp(u5, w5, v5);
  std::vector<double> s5 = w5;
  std::sort(s5.begin(), s5.end());
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(s5[k], ref[k], 1e-8);
  Expect_Reconstructs<double>(a54, u5, w5, v5, 1e-12);

  Matrix<float> f54(5, 4), vf(4, 4);
  // The same matrix in single precision is held to the same references, with tolerances widened to
  // suit float.
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) f54(i, j) = static_cast<float>(a54(i, j));
  Matrix<float> uf = f54;
  std::vector<float> wf(4);
  SVDcmp_sp(uf, wf, vf);
  std::vector<float> sf = wf;
  std::sort(sf.begin(), sf.end());
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(sf[k], ref[k], 1e-5);
  Expect_Reconstructs<float>(f54, uf, wf, vf, 2e-5f);
}

TEST(SVD, NotANumberEndsWithinTheIterationLimit) {
  Matrix<double> a = M<double>({{1, std::nan("")}, {2, 3}}), v(2, 2);
  std::vector<double> w(2);
  SVDcmp_dp(a, w, v);   // must return; the result is not a decomposition
  SUCCEED();
}

TEST(SVD, HypotAndOuterProduct) {
  EXPECT_EQ(Hypot_sp(3, 4), 5.0f);
  EXPECT_EQ(Hypot_dp(-3, 4), 5.0);
  EXPECT_EQ(Hypot_dp(0, 0), 0.0);
  // Squaring 1.0E200 directly would overflow a double, so this passes only if the larger argument
  // is factored out first.
  EXPECT_NEAR(Hypot_dp(1.0E200, 1.0E200) / 1.41421356E200, 1.0, 1e-8);
  // Arguments of 1.0E-310 lie below the normal double range. These three cases fix the result
  // there, which depends on the order of the arguments: (0, 1.0E-310) gives 0 but (1.0E-310, 0)
  // gives 1.0E-310.
  EXPECT_EQ(Hypot_dp(1.0E-310, 1.0E-310), 0.0);
  EXPECT_EQ(Hypot_dp(0, 1.0E-310), 0.0);
  EXPECT_EQ(Hypot_dp(1.0E-310, 0), 1.0E-310);
  Matrix<double> o = Outer_Product_dp(std::vector<double>{1, 2}, std::vector<double>{3, 4, 5});
  ASSERT_EQ(o.rows(), 2u);
  ASSERT_EQ(o.cols(), 3u);
  EXPECT_EQ(o(1, 2), 10.0);
  EXPECT_EQ(o(0, 1), 4.0);
  EXPECT_EQ(Outer_Product_sp(std::vector<float>{}, std::vector<float>{1}).rows(), 0u);
}

TEST(Rank, MatrixRank) {
  int rank = -1;
  Matrix_Rank_dp(M<double>({{1, 2}, {2, 4}}), 1.0E-6, rank);
  EXPECT_EQ(rank, 1);
  // The singular values are 1 and 1.0E-7; the second is below the tolerance of 1.0E-6 and doesn't
  // count.
  Matrix_Rank_dp(M<double>({{1, 0}, {0, 1.0E-7}}), 1.0E-6, rank);
  EXPECT_EQ(rank, 1);
  Matrix_Rank_dp(Matrix<double>(2, 0), 1.0E-6, rank);
  EXPECT_EQ(rank, 0);
  Set_Math_Error("left by an earlier routine");
  // The third row is the sum of the first two, so the rank is 2. The stale error set above must be
  // gone afterwards.
  Matrix<float> s = M<float>({{1, 2, 3}, {0, 1, 4}, {1, 3, 7}});
  Matrix_Rank_sp(s, 1.0E-5f * 9.0f, rank);
  EXPECT_EQ(rank, 2);
  EXPECT_FALSE(Math_Error);
  Matrix_Rank(M<float>({{1, 0}, {0, 2}}), 0.5f, rank);
  EXPECT_EQ(rank, 2);
}

TEST(Rank, LinearDependence) {
  bool dep = false;
  Matrix<float> b = M<float>({{1, 0, 0}, {0, 1, 0}});
  // The vector length decides what it is compared with. Three entries match the columns of this 2
  // by 3 matrix, so the rows form the set, and (1, 1, 0) is their sum.
  Linear_DependentR(std::vector<float>{1, 1, 0}, 3, b, 2, 3, dep);
  EXPECT_TRUE(dep);
  Linear_DependentR(std::vector<float>{0, 0, 1}, 3, b, 2, 3, dep);
  EXPECT_FALSE(dep);
  // The zero vector counts as dependent on any set.
  Linear_DependentR(std::vector<float>{0, 0, 0}, 3, b, 2, 3, dep);
  EXPECT_TRUE(dep);
  Matrix<float> c = M<float>({{1, 0}, {0, 1}, {0, 0}});
  // Three entries now match the rows of the 3 by 2 matrix, so its columns form the set: (1, 2, 0)
  // is the first plus twice the second.
  Linear_DependentR(std::vector<float>{1, 2, 0}, 3, c, 3, 2, dep);
  EXPECT_TRUE(dep);
  Linear_DependentR(std::vector<float>{0, 0, 5}, 3, c, 3, 2, dep);
  EXPECT_FALSE(dep);
  EXPECT_FALSE(Math_Error);
  Matrix<int> bi = M<int>({{1, 0, 0}, {0, 1, 0}});
  Linear_DependentI(std::vector<int>{0, 0, 2}, 3, bi, 2, 3, dep);
  EXPECT_FALSE(dep);
  Linear_DependentI(std::vector<int>{2, -3, 0}, 3, bi, 2, 3, dep);
  EXPECT_TRUE(dep);
  // nr >= nc with na = nc: dependent without a decomposition
  Linear_DependentR(std::vector<float>{1, 2}, 2, c, 3, 2, dep);
  EXPECT_TRUE(dep);
  EXPECT_FALSE(Math_Error);
  // The stated length of 4 exceeds the three entries given.
  Linear_DependentR(std::vector<float>{1, 2, 3}, 4, b, 2, 3, dep);
  EXPECT_TRUE(dep);
  EXPECT_EQ(Msg(), " Linear_DependentR: Error in dimension of input matrix or vector");
  // A length of 1 matches neither the 2 rows nor the 3 columns, which has a message of its own.
  Linear_DependentR(std::vector<float>{1}, 1, b, 2, 3, dep);
  EXPECT_TRUE(dep);
  EXPECT_EQ(Msg(), " Linear_DependentR: input dimension of vector incompatible with matrix");

  Matrix<Complex_sp> bc(1, 2);
  bc(0, 0) = {1, 0};
  bc(0, 1) = {0, 1};
  Linear_DependentC(std::vector<Complex_sp>{{0, 1}, {-1, 0}}, 2, bc, 1, 2, dep);   // i times the row
  EXPECT_TRUE(dep);
  // A multiple of (1, i) with first entry 1 must have i as its second, so (1, 0) is independent.
  Linear_DependentC(std::vector<Complex_sp>{{1, 0}, {0, 0}}, 2, bc, 1, 2, dep);
  EXPECT_FALSE(dep);
  EXPECT_FALSE(Math_Error);
}

TEST(Eigen, SymmetricSmallCases) {
  std::vector<float> e(2);
  Matrix<float> z;
  Diagonalize_SYMM(M<float>({{1, 0}, {0, 1}}), 2, e, &z);
  EXPECT_EQ(e, (std::vector<float>{1, 1}));
  // Both eigenvalues are 1, so the order of the vectors is open in theory; the checks fix it as
  // exchanged, with column 0 the second unit vector.
  EXPECT_EQ(z(0, 0), 0.0f);
  EXPECT_EQ(z(0, 1), 1.0f);
  EXPECT_EQ(z(1, 0), 1.0f);
  EXPECT_EQ(z(1, 1), 0.0f);

  std::vector<float> e3(4, 9.0f);
  Diagonalize_SYMM(M<float>({{1, 0, 0}, {0, 3, 0}, {0, 0, 2}}), 3, e3, &z);
  // Eigenvalues come in descending order, and the spare fourth entry is set to zero instead of
  // keeping its 9.
  EXPECT_EQ(e3, (std::vector<float>{3, 2, 1, 0}));
  const int unit[3] = {1, 2, 0};   // columns are unit vectors 2, 3, 1
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::fabs(z(i, j)), i == unit[j] ? 1.0f : 0.0f);

  Diagonalize_SYMM(M<float>({{2, 1}, {1, 2}}), 2, e, &z);
  EXPECT_FLOAT_EQ(e[0], 3.0f);
  EXPECT_FLOAT_EQ(e[1], 1.0f);
  // An eigenvector is fixed only up to its sign, so the checks use the size of one entry and the
  // relation between the two.
  EXPECT_NEAR(std::fabs(z(0, 0)), 0.70710677f, 1e-6f);
  EXPECT_NEAR(z(0, 0), z(1, 0), 1e-6f);
  EXPECT_NEAR(z(0, 1), -z(1, 1), 1e-6f);
  EXPECT_FALSE(Math_Error);
}

TEST(Eigen, SymmetricAgainstReference) {
  const Matrix<float> s = M<float>(
      {{4, 1, -2, 0.5f, 1}, {1, 3, 0, 2, -1}, {-2, 0, 5, 1, 0}, {0.5f, 2, 1, 6, 2}, {1, -1, 0, 2, 2}});
  const float ref[5] = {7.74608662f, 6.71413262f, 3.54183915f, 2.19856559f, -0.20062398f};
  std::vector<float> e(5), e2(5);
  Matrix<float> z;
  Diagonalize_SYMM(s, 5, e, &z);
  // Without the last argument no vectors are returned, and the eigenvalues must agree with the
  // same references. These add up to 20, the trace of s.
  Diagonalize_SYMM(s, 5, e2);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(e[k], ref[k], 2e-5f);
    EXPECT_NEAR(e2[k], ref[k], 2e-5f);
  }
  // Each column k of z must satisfy s * z = e[k] * z, which holds for either sign of the vector.
  for (int k = 0; k < 5; ++k)
    for (int i = 0; i < 5; ++i) {
      float az = 0;
      for (int j = 0; j < 5; ++j) az += s(i, j) * z(j, k);
      EXPECT_NEAR(az, e[k] * z(i, k), 5e-5f);
    }
}

TEST(Eigen, Hermitian) {
  Matrix<Complex_sp> d(2, 2);
  d(0, 0) = {2, 0};
  d(1, 1) = {1, 0};
  std::vector<float> e(2);
  Matrix<Complex_sp> z;
  Diagonalize_HERM(d, 2, e, &z);
  EXPECT_EQ(e, (std::vector<float>{2, 1}));
  // A complex eigenvector is free up to a factor of modulus 1; here that factor is i.
  EXPECT_EQ(z(0, 0), Complex_sp(0, 1));
  EXPECT_EQ(z(1, 1), Complex_sp(0, 1));
  EXPECT_EQ(z(0, 1), Complex_sp(0, 0));

  Matrix<Complex_sp> h(2, 2);
  h(0, 0) = {2, 0};
  h(0, 1) = {0, 1};
  h(1, 0) = {0, -1};
  h(1, 1) = {2, 0};
  Diagonalize_HERM(h, 2, e, &z);
  // The eigenvalues are 2 + 1 and 2 - 1. For 3 the first row demands x = i * y, which -0.7071 and
  // 0.7071i satisfy.
  EXPECT_NEAR(e[0], 3.0f, 1e-6f);
  EXPECT_NEAR(e[1], 1.0f, 1e-6f);
  EXPECT_NEAR(z(0, 0).real(), -0.70710677f, 1e-6f);
  EXPECT_NEAR(z(0, 0).imag(), 0.0f, 1e-6f);
  EXPECT_NEAR(z(1, 0).real(), 0.0f, 1e-6f);
  EXPECT_NEAR(z(1, 0).imag(), 0.70710677f, 1e-6f);

  Matrix<Complex_sp> h3(3, 3);
  // Entries across the diagonal are conjugates, as in 1 + 2i and 1 - 2i, and the diagonal is real.
  // The trace of 6 is also the sum of the reference eigenvalues.
  const Complex_sp vals[3][3] = {{{3, 0}, {1, 2}, {0, -1}}, {{1, -2}, {2, 0}, {0.5f, 0.5f}}, {{0, 1}, {0.5f, -0.5f}, {1, 0}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) h3(i, j) = vals[i][j];
  const float ref[3] = {4.83361247f, 1.79891589f, -0.63252836f};
  std::vector<float> e3(3);
  Diagonalize_HERM(h3, 3, e3, &z);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(e3[k], ref[k], 2e-5f);
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 3; ++i) {   // H z = e z
      Complex_sp hz(0, 0);
      for (int j = 0; j < 3; ++j) hz += h3(i, j) * z(j, k);
      EXPECT_NEAR(std::abs(hz - e3[k] * z(i, k)), 0.0f, 5e-5f);
    }
  }
  EXPECT_FALSE(Math_Error);
}

TEST(Eigen, DimensionErrors) {
  std::vector<float> e(3, 5.0f);
  // Order 3 is asked of a 2 by 2 matrix. The output is zeroed as well as the error raised, so the
  // old 5s can't pass for eigenvalues.
  Diagonalize_SYMM(M<float>({{1, 0}, {0, 1}}), 3, e);
  EXPECT_TRUE(Math_Error);
  EXPECT_EQ(Msg(), " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n");
  EXPECT_EQ(e, (std::vector<float>{0, 0, 0}));
  Diagonalize_HERM(Matrix<Complex_sp>(1, 1), 2, e);
  EXPECT_EQ(Msg(), " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n");
}

}  // namespace
