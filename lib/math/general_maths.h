// General_Maths: the numerical core of the library.
//
// Module state: the error flag and message through which a failing routine reports, and the
// tolerance of the comparison and integer tests. Routines that clear the state on entry say
// so; the others only set it, and a caller clears it with Reset_Math_Error before the call
// whose outcome it tests.
//
// Families: a family name is an overload set over element types (Cosd(float), Cosd(double));
// every member also exists under its suffixed name (_I integer, _R/_sp 32-bit real,
// _C/_csp single-precision complex, _dp 64-bit real). Each member computes in its own
// precision unless its comment says otherwise.
//
// Positions and counts that routines take or return count from 1; a count n means "the first
// n elements" (the leading n x n block of a matrix). A count beyond the arrays given is
// never read past: the tests answer false, the others report it or clamp (each says so).
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

using Complex_sp = std::complex<float>;
using Complex_dp = std::complex<double>;

// ---------------------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------------------
constexpr std::size_t Math_Error_Message_Length = 150;
extern bool Math_Error;
extern std::string Math_Error_Message;   // always 150 characters, blank-padded
extern float Math_Tolerance;              // 1.0E-5 at start

void Reset_Math_Error();
void Set_Math_Tolerance(float value);
void Set_Math_Tolerance_Default();
// Sets Math_Error and stores msg (cut or blank-padded to 150 characters).
void Set_Math_Error(std::string_view msg);

// ---------------------------------------------------------------------------------------
// Trigonometry in degrees. Single-precision members: Cosd/Sind/Tand widen the argument and
// work in 64 bits, rounding once; the inverse functions use the 32-bit library function and
// convert to degrees in 64 bits.
// ---------------------------------------------------------------------------------------
double Acosd_dp(double x);
float Acosd_sp(float x);
double Asind_dp(double x);
float Asind_sp(float x);
double Atan2d_dp(double y, double x);
float Atan2d_sp(float y, float x);
double Atand_dp(double x);
float Atand_sp(float x);
double Cosd_dp(double angle);
float Cosd_sp(float angle);
double Sind_dp(double angle);
float Sind_sp(float angle);
double Tand_dp(double angle);
float Tand_sp(float angle);

inline double Acosd(double x) { return Acosd_dp(x); }
inline float Acosd(float x) { return Acosd_sp(x); }
inline double Asind(double x) { return Asind_dp(x); }
inline float Asind(float x) { return Asind_sp(x); }
inline double Atan2d(double y, double x) { return Atan2d_dp(y, x); }
inline float Atan2d(float y, float x) { return Atan2d_sp(y, x); }
inline double Atand(double x) { return Atand_dp(x); }
inline float Atand(float x) { return Atand_sp(x); }
inline double Cosd(double a) { return Cosd_dp(a); }
inline float Cosd(float a) { return Cosd_sp(a); }
inline double Sind(double a) { return Sind_dp(a); }
inline float Sind(float a) { return Sind_sp(a); }
inline double Tand(double a) { return Tand_dp(a); }
inline float Tand(float a) { return Tand_sp(a); }

// ---------------------------------------------------------------------------------------
// Comparisons and integer tests (eps = Math_Tolerance at the time of the call). None of
// these writes the error state except Get_GCD on two zero arguments.
// ---------------------------------------------------------------------------------------
bool Is_Negligible_R(float x);
bool Is_Negligible_C(Complex_sp x);
inline bool Is_Negligible(float x) { return Is_Negligible_R(x); }
inline bool Is_Negligible(Complex_sp x) { return Is_Negligible_C(x); }

bool Equal_Vector_I(std::span<const int> a, std::span<const int> b, int n);
bool Equal_Vector_R(std::span<const float> a, std::span<const float> b, int n);
inline bool Equal_Vector(std::span<const int> a, std::span<const int> b, int n) {
  return Equal_Vector_I(a, b, n);
}
inline bool Equal_Vector(std::span<const float> a, std::span<const float> b, int n) {
  return Equal_Vector_R(a, b, n);
}

bool Equal_Matrix_I(const Matrix<int>& a, const Matrix<int>& b, int n);
bool Equal_Matrix_R(const Matrix<float>& a, const Matrix<float>& b, int n);
// Fixed-size matrices (Mat3i, 4x4 operator matrices ...): a[row][column].
template <std::size_t R, std::size_t C>
bool Equal_Matrix_I(const std::array<std::array<int, C>, R>& a,
                    const std::array<std::array<int, C>, R>& b, int n) {
  if (n > static_cast<int>(R) || n > static_cast<int>(C)) return false;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (a[i][j] != b[i][j]) return false;
  return true;
}
template <std::size_t R, std::size_t C>
bool Equal_Matrix_R(const std::array<std::array<float, C>, R>& a,
                    const std::array<std::array<float, C>, R>& b, int n) {
  if (n > static_cast<int>(R) || n > static_cast<int>(C)) return false;
  const float eps = Math_Tolerance;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const float d = a[i][j] - b[i][j];
      if ((d < 0 ? -d : d) > eps) return false;
    }
  return true;
}
inline bool Equal_Matrix(const Matrix<int>& a, const Matrix<int>& b, int n) {
  return Equal_Matrix_I(a, b, n);
}
inline bool Equal_Matrix(const Matrix<float>& a, const Matrix<float>& b, int n) {
  return Equal_Matrix_R(a, b, n);
}
template <std::size_t R, std::size_t C>
bool Equal_Matrix(const std::array<std::array<int, C>, R>& a,
                  const std::array<std::array<int, C>, R>& b, int n) {
  return Equal_Matrix_I(a, b, n);
}
template <std::size_t R, std::size_t C>
bool Equal_Matrix(const std::array<std::array<float, C>, R>& a,
                  const std::array<std::array<float, C>, R>& b, int n) {
  return Equal_Matrix_R(a, b, n);
}

bool Is_Co_Linear_I(std::span<const int> a, std::span<const int> b, int n);
bool Is_Co_Linear_R(std::span<const float> a, std::span<const float> b, int n);
bool Is_Co_Linear_C(std::span<const Complex_sp> a, std::span<const Complex_sp> b, int n);
inline bool Is_Co_Linear(std::span<const int> a, std::span<const int> b, int n) {
  return Is_Co_Linear_I(a, b, n);
}
inline bool Is_Co_Linear(std::span<const float> a, std::span<const float> b, int n) {
  return Is_Co_Linear_R(a, b, n);
}
inline bool Is_Co_Linear(std::span<const Complex_sp> a, std::span<const Complex_sp> b, int n) {
  return Is_Co_Linear_C(a, b, n);
}

bool Is_Integer_Real(float x);
bool Is_Integer_Vector(std::span<const float> v);
bool Is_Integer_Matrix(const Matrix<float>& a);
template <std::size_t R, std::size_t C>
bool Is_Integer_Matrix(const std::array<std::array<float, C>, R>& a) {
  std::vector<float> flat;
  flat.reserve(R * C);
  for (std::size_t j = 0; j < C; ++j)
    for (std::size_t i = 0; i < R; ++i) flat.push_back(a[i][j]);
  return Is_Integer_Vector(flat);
}

// limits: 2 rows (lower, upper), a column per element; limits(1,i) <= v(i) <= limits(2,i).
bool Is_In_Limits_I(int n, const Matrix<int>& limits, std::span<const int> v);
bool Is_In_Limits_R(int n, const Matrix<float>& limits, std::span<const float> v);
bool Is_In_Limits_dp(int n, const Matrix<double>& limits, std::span<const double> v);
inline bool Is_In_Limits(int n, const Matrix<int>& l, std::span<const int> v) {
  return Is_In_Limits_I(n, l, v);
}
inline bool Is_In_Limits(int n, const Matrix<float>& l, std::span<const float> v) {
  return Is_In_Limits_R(n, l, v);
}
inline bool Is_In_Limits(int n, const Matrix<double>& l, std::span<const double> v) {
  return Is_In_Limits_dp(n, l, v);
}

// The first 1000 primes (2 .. 7919); Primes_Table()[k-1] is prime number k.
const std::array<int, 1000>& Primes_Table();
bool Is_Co_Prime(std::span<const int> v, std::optional<int> limit = std::nullopt);

int Factorial_I(int n);      // 0 above 12
float Factorial_R(int n);
double Factorial_dp(int n);
int Get_LCM(int a, int b);
// Greatest common divisor of |a| and |b| (Euclid). One zero argument gives the absolute
// value of the other; two zeros give 0 with Math_Error set.
int Get_GCD(int a, int b);
// cop receives v divided by the common factor of its components (cop.size() >= v.size()).
void Get_Co_Prime_Vector(std::span<const int> v, std::span<int> cop, int* factor = nullptr);

// ---------------------------------------------------------------------------------------
// Small vector and matrix operations, search and selection. No error state.
// ---------------------------------------------------------------------------------------
float Euclidean_Norm(int n, std::span<const float> x);

int Get_Max_Index_I(std::span<const int> x);
int Get_Max_Index_R(std::span<const float> x);
int Get_Min_Index_I(std::span<const int> x);
int Get_Min_Index_R(std::span<const float> x);
// Strided forms: n elements x[0], x[stride], ... (a column or row of a matrix).
int Get_Min_Index_I(const int* x, int n, int stride);
int Get_Max_Index_I(const int* x, int n, int stride);
inline int Get_Max_Index(std::span<const int> x) { return Get_Max_Index_I(x); }
inline int Get_Max_Index(std::span<const float> x) { return Get_Max_Index_R(x); }
inline int Get_Min_Index(std::span<const int> x) { return Get_Min_Index_I(x); }
inline int Get_Min_Index(std::span<const float> x) { return Get_Min_Index_R(x); }

// Bisection in the ascending table x(1..n): the number of entries smaller than v, clamped
// to 1..n. An empty table gives 0.
int Locate_Int_N(std::span<const int> x, int n, int v);
int Locate_Real_N(std::span<const float> x, int n, float v);
int Locate_Int(std::span<const int> x, int v);
int Locate_Real(std::span<const float> x, float v);
inline int Locate(std::span<const int> x, int n, int v) { return Locate_Int_N(x, n, v); }
inline int Locate(std::span<const float> x, int n, float v) { return Locate_Real_N(x, n, v); }
inline int Locate(std::span<const int> x, int v) { return Locate_Int(x, v); }
inline int Locate(std::span<const float> x, float v) { return Locate_Real(x, v); }
// The same bisection with the other rule at an entry: the number of entries at or below v
// (the index i with x(i) <= v < x(i+1)), clamped to 1..n; a v equal to an entry x(k) gives
// k. An empty table gives 0. The point lookups of peak windows, excluded regions and
// backgrounds take a bound that falls on a point as that point.
int Locate_Real_N_At_Or_Below(std::span<const float> x, int n, float v);
int Locate_Real_At_Or_Below(std::span<const float> x, float v);

Matrix<int> Get_Lower_Triangle_I(const Matrix<int>& a, int n);
Matrix<float> Get_Lower_Triangle_R(const Matrix<float>& a, int n);
Matrix<int> Get_Upper_Triangle_I(const Matrix<int>& a, int n);
Matrix<float> Get_Upper_Triangle_R(const Matrix<float>& a, int n);
inline Matrix<int> Get_Lower_Triangle(const Matrix<int>& a, int n) { return Get_Lower_Triangle_I(a, n); }
inline Matrix<float> Get_Lower_Triangle(const Matrix<float>& a, int n) { return Get_Lower_Triangle_R(a, n); }
inline Matrix<int> Get_Upper_Triangle(const Matrix<int>& a, int n) { return Get_Upper_Triangle_I(a, n); }
inline Matrix<float> Get_Upper_Triangle(const Matrix<float>& a, int n) { return Get_Upper_Triangle_R(a, n); }

// Each component becomes w - aint(w) with w = v + 10: components from -10 up land in [0, 1).
std::vector<float> Reduce_Modulo_Lattice(std::span<const float> v);
inline Vec3f Reduce_Modulo_Lattice(const Vec3f& v) {   // inline: the symmetry code calls it in its loops
  Vec3f r;
  for (int i = 0; i < 3; ++i) {
    const float w = v[i] + 10.0f;
    r[i] = w - std::trunc(w);
  }
  return r;
}

// Length and scalar product in the metric g (n x n for vectors of n). Mismatched sizes give
// 1.17549435E-38.
float Metric_Norm_I(std::span<const int> x, const Matrix<float>& g);
float Metric_Norm_R(std::span<const float> x, const Matrix<float>& g);
float Metric_Scalar_I(std::span<const int> x, std::span<const int> y, const Matrix<float>& g);
float Metric_Scalar_R(std::span<const float> x, std::span<const float> y, const Matrix<float>& g);
float Metric_Norm_I(const Vec3i& x, const Mat3f& g);
float Metric_Norm_R(const Vec3f& x, const Mat3f& g);
float Metric_Scalar_I(const Vec3i& x, const Vec3i& y, const Mat3f& g);
float Metric_Scalar_R(const Vec3f& x, const Vec3f& y, const Mat3f& g);
inline float Metric_Norm(std::span<const int> x, const Matrix<float>& g) { return Metric_Norm_I(x, g); }
inline float Metric_Norm(std::span<const float> x, const Matrix<float>& g) { return Metric_Norm_R(x, g); }
inline float Metric_Norm(const Vec3i& x, const Mat3f& g) { return Metric_Norm_I(x, g); }
inline float Metric_Norm(const Vec3f& x, const Mat3f& g) { return Metric_Norm_R(x, g); }
inline float Metric_Scalar(std::span<const int> x, std::span<const int> y, const Matrix<float>& g) {
  return Metric_Scalar_I(x, y, g);
}
inline float Metric_Scalar(std::span<const float> x, std::span<const float> y, const Matrix<float>& g) {
  return Metric_Scalar_R(x, y, g);
}
inline float Metric_Scalar(const Vec3i& x, const Vec3i& y, const Mat3f& g) { return Metric_Scalar_I(x, y, g); }
inline float Metric_Scalar(const Vec3f& x, const Vec3f& y, const Mat3f& g) { return Metric_Scalar_R(x, y, g); }

// Angle of the point (x, y); in degrees when `degrees` is true (the optional argument
// given), otherwise in radians. Both coordinates below 1.0E-5 in magnitude give 0.
void Get_Polar_Angle_R(float y, float x, float& angle, bool degrees = false);
void Get_Polar_Angle_dp(double y, double x, double& angle, bool degrees = false);
inline void Get_Polar_Angle(float y, float x, float& angle, bool degrees = false) {
  Get_Polar_Angle_R(y, x, angle, degrees);
}
inline void Get_Polar_Angle(double y, double x, double& angle, bool degrees = false) {
  Get_Polar_Angle_dp(y, x, angle, degrees);
}

// Median of x(1..n) by Hoare's selection; x is left partially reordered.
void Get_Median(std::span<float> x, int n, float& median);

int Trace_I(const Matrix<int>& a);
float Trace_R(const Matrix<float>& a);
Complex_sp Trace_C(const Matrix<Complex_sp>& a);
template <std::size_t R, std::size_t C>
int Trace_I(const std::array<std::array<int, C>, R>& a) {
  int s = 0;
  for (std::size_t i = 0; i < (R < C ? R : C); ++i) s += a[i][i];
  return s;
}
template <std::size_t R, std::size_t C>
float Trace_R(const std::array<std::array<float, C>, R>& a) {
  float s = 0.0f;
  for (std::size_t i = 0; i < (R < C ? R : C); ++i) s += a[i][i];
  return s;
}
inline int Trace(const Matrix<int>& a) { return Trace_I(a); }
inline float Trace(const Matrix<float>& a) { return Trace_R(a); }
inline Complex_sp Trace(const Matrix<Complex_sp>& a) { return Trace_C(a); }
template <std::size_t R, std::size_t C>
int Trace(const std::array<std::array<int, C>, R>& a) { return Trace_I(a); }
template <std::size_t R, std::size_t C>
float Trace(const std::array<std::array<float, C>, R>& a) { return Trace_R(a); }

// ---------------------------------------------------------------------------------------
// Sorting and ordering
// ---------------------------------------------------------------------------------------
// Index sorts: perm(1..n) orders keys(1..n) ascending (quicksort with a 50-entry range
// stack, insertion for ranges of up to 7). Clear the error state on entry; on stack
// exhaustion " NSTACK too small in SORT". Counts larger than the arrays are reported.
void Sort_Integer(std::span<const int> keys, int n, std::span<int> perm);
void Sort_Real(std::span<const float> keys, int n, std::span<int> perm);

// In-place ascending sort of fixed-length strings (compared by unsigned character code,
// the shorter padded with blanks), and its partition step (split counts from 1).
void Sort_Strings(std::span<std::string> words);
void Partition_Strings(std::span<std::string> words, int& split);

// order_out = order_in reordered by ascending keys(order_in(i)), stable. Positions outside
// the key vector, or counts beyond the arrays, are reported and nothing is written.
void Sort_Indices_By_Counting(std::span<const int> keys, int n, std::span<const int> order_in,
                              std::span<int> order_out);

// values(1..n) descending by straight selection (the last of equal maxima first); with
// move_columns = 1 the columns of vectors (rows 1..n) follow.
void Sort_Descending_With_Columns(std::span<float> values, Matrix<float>& vectors, int n, int move_columns);

// Exchanges.
void Swap_Integer(int& a, int& b);
void Swap_Real(float& a, float& b);
void Swap_Complex(Complex_sp& a, Complex_sp& b);
void Swap_Integer_Vector(std::span<int> a, std::span<int> b);
void Swap_Real_Vector(std::span<float> a, std::span<float> b);
void Swap_Complex_Vector(std::span<Complex_sp> a, std::span<Complex_sp> b);
void Swap_Integer_Matrix(Matrix<int>& a, Matrix<int>& b);
void Swap_Real_Matrix(Matrix<float>& a, Matrix<float>& b);
void Swap_Complex_Matrix(Matrix<Complex_sp>& a, Matrix<Complex_sp>& b);
void Swap_Real_Masked(float& a, float& b, bool mask);
void Swap_Real_Vector_Masked(std::span<float> a, std::span<float> b, std::span<const bool> mask);
// The mask holds logicals: a nonzero element means true.
void Swap_Real_Matrix_Masked(Matrix<float>& a, Matrix<float>& b, const Matrix<char>& mask);
inline void Swap_I(int& a, int& b) { Swap_Integer(a, b); }
inline void Swap(int& a, int& b) { Swap_Integer(a, b); }
inline void Swap(float& a, float& b) { Swap_Real(a, b); }
inline void Swap(Complex_sp& a, Complex_sp& b) { Swap_Complex(a, b); }
inline void Swap(std::span<int> a, std::span<int> b) { Swap_Integer_Vector(a, b); }
inline void Swap(std::span<float> a, std::span<float> b) { Swap_Real_Vector(a, b); }
inline void Swap(std::span<Complex_sp> a, std::span<Complex_sp> b) { Swap_Complex_Vector(a, b); }
inline void Swap(Matrix<int>& a, Matrix<int>& b) { Swap_Integer_Matrix(a, b); }
inline void Swap(Matrix<float>& a, Matrix<float>& b) { Swap_Real_Matrix(a, b); }
inline void Swap(Matrix<Complex_sp>& a, Matrix<Complex_sp>& b) { Swap_Complex_Matrix(a, b); }
inline void Swap(float& a, float& b, bool mask) { Swap_Real_Masked(a, b, mask); }
inline void Swap(std::span<float> a, std::span<float> b, std::span<const bool> m) { Swap_Real_Vector_Masked(a, b, m); }
inline void Swap(Matrix<float>& a, Matrix<float>& b, const Matrix<char>& m) { Swap_Real_Matrix_Masked(a, b, m); }

// ---------------------------------------------------------------------------------------
// LU decomposition, determinants and inversion (single precision; no error state)
// ---------------------------------------------------------------------------------------
// Factors the n x n matrix (n = rows) in place, P.A = L.U; pivot (optional, n entries)
// receives the exchanged row of each step (1-based).
void LU_Decompose(Matrix<float>& a, float& parity, bool& singular, std::span<int> pivot = {});
void Determinant_R(const Matrix<float>& a, int n, float& determinant);
// Determinant of the real form of order 2n: the squared modulus of the complex determinant.
void Determinant_C(const Matrix<Complex_sp>& a, int n, float& determinant);
// inverse is resized to n x n; permutation (optional) receives the pivot record.
void Invert_Matrix(const Matrix<float>& a, Matrix<float>& inverse, bool& singular,
                   std::span<int> permutation = {});
// Solves A x = b from the factors and pivot record of LU_Decompose (b in, x out).
void LU_Back_Substitute(const Matrix<float>& lu, std::span<const int> indx, std::span<float> b);
// Inverts a(1..n, 1..n) in place by Gauss-Jordan elimination with full pivoting. A singular
// matrix (zero pivot) sets Math_Error and leaves the matrix as reached.
void Invert_Matrix_Gauss_Jordan(Matrix<float>& a, int n);

// ---------------------------------------------------------------------------------------
// Singular value decomposition A = U diag(w) V^T (Golub-Reinsch). U replaces A (m x n, any
// shape), w must have n elements and v must be n x n. Clears the error state on entry.
// The singular values are not sorted.
// ---------------------------------------------------------------------------------------
void SVDcmp_dp(Matrix<double>& a, std::span<double> w, Matrix<double>& v);
void SVDcmp_sp(Matrix<float>& a, std::span<float> w, Matrix<float>& v);
double Hypot_dp(double p, double q);
float Hypot_sp(float p, float q);
Matrix<double> Outer_Product_dp(std::span<const double> x, std::span<const double> y);
Matrix<float> Outer_Product_sp(std::span<const float> x, std::span<const float> y);

// ---------------------------------------------------------------------------------------
// Rank and linear dependence
// ---------------------------------------------------------------------------------------
// Number of singular values above tol (0 when the decomposition fails).
void Matrix_Rank_dp(const Matrix<double>& a, double tol, int& rank);
void Matrix_Rank_sp(const Matrix<float>& a, float tol, int& rank);
inline void Matrix_Rank(const Matrix<double>& a, double tol, int& rank) { Matrix_Rank_dp(a, tol, rank); }
inline void Matrix_Rank(const Matrix<float>& a, float tol, int& rank) { Matrix_Rank_sp(a, tol, rank); }
// Is a(1..na) linearly dependent on the nr rows (na = nc) or the nc columns (na = nr) of the
// leading nr x nc block of b? Clear the error state on entry.
void Linear_DependentC(std::span<const Complex_sp> a, int na, const Matrix<Complex_sp>& b, int nr, int nc,
                       bool& dependent);
void Linear_DependentI(std::span<const int> a, int na, const Matrix<int>& b, int nr, int nc, bool& dependent);
void Linear_DependentR(std::span<const float> a, int na, const Matrix<float>& b, int nr, int nc, bool& dependent);

// ---------------------------------------------------------------------------------------
// Symmetric and Hermitian eigenproblems (single precision). Eigenvalues descending in
// e(1..n) (the rest of e set to 0), eigenvectors in the columns of z when given (z is
// resized to n x n when smaller). Clear the error state on entry.
// ---------------------------------------------------------------------------------------
void Diagonalize_SYMM(const Matrix<float>& a, int n, std::span<float> e, Matrix<float>* z = nullptr);
void Diagonalize_HERM(const Matrix<Complex_sp>& a, int n, std::span<float> e, Matrix<Complex_sp>* z = nullptr);
// Householder reduction of the symmetric a (order n, lower triangle read) to the tridiagonal
// d, e (e(i) couples rows i-1 and i). The vectors form leaves the transformation in a.
void Tridiagonalize_Symm(Matrix<float>& a, int n, std::span<float> d, std::span<float> e);
void Tridiagonalize_Symm_Vectors(Matrix<float>& a, int n, std::span<float> d, std::span<float> e);
// QL with implicit shifts: d returns the eigenvalues (unsorted); TQLI2 also z times the
// rotations. Clear the error state on entry.
void TQLI1(std::span<float> d, std::span<float> e, int n);
void TQLI2(std::span<float> d, std::span<float> e, int n, Matrix<float>& z);

// ---------------------------------------------------------------------------------------
// Special functions
// ---------------------------------------------------------------------------------------
float Bessel_J0(float x);
float Bessel_J1(float x);
float Bessel_Jn(int n, float x);   // negative orders by J(-n) = (-1)^n J(n)
// Debye functions D_n(x) = (n / x^n) int_0^x t^n / (e^t - 1) dt. DEBYE1-4 take x >= 0.
double DEBYE1(double x);
double DEBYE2(double x);
double DEBYE3(double x);
double DEBYE4(double x);
// Any order n >= 1: orders 1-4 for x >= 0 through DEBYE1-4; otherwise the Bernoulli series
// where it reaches double precision (|x| <= 1.5) and the integral evaluated numerically
// beyond. Negative arguments below -2 pi are refused.
double DEBYEN_dp(int n, double x);
float DEBYEN(int n, float x);
// The Bernoulli series alone, for |x| <= 2 pi.
double Calc_Debye_Series_dp(int n, double x);
// a(0)/2 + a(1) T1(t) + ... + a(m) Tm(t)
double Calc_Chebyshev_Series(int m, std::span<const double> a, double t);
float Calc_Erf(float x);

// ---------------------------------------------------------------------------------------
// Splines, smoothing and sampled curves (single precision). Fewer than two nodes, equal
// neighbouring abscissae or too short arrays set Math_Error and leave the outputs alone.
// The coefficient routines test the whole table once; Spline_Interpolate, called once a
// point, tests the sizes and the one interval it uses, so a look-up stays logarithmic in n.
// ---------------------------------------------------------------------------------------
// End slopes above 1.0E30 make a natural end.
void Calc_Spline_Coeffs(std::span<const float> x, std::span<const float> y, int n, float slope_first,
                        float slope_last, std::span<float> y2);
void Calc_Spline_Coeffs_Secant(std::span<const float> x, std::span<const float> y, int n, std::span<float> y2);
void Spline_Interpolate(std::span<const float> x, std::span<const float> y, std::span<const float> y2, int n,
                        float xv, float& yv);
void Spline_First_Derivative(std::span<const float> x, std::span<const float> y, int n, std::span<const float> y2,
                             std::span<float> dy);
// Weighted means of three neighbours on each side, `passes` times; the result goes to ys
// when given (each pass then starts again from y), otherwise back into y. Needs n >= 6.
void Smooth_Vector(std::span<float> y, int n, int passes, std::span<float> ys = {});
// n equally spaced points from p1 to p2 in the columns of the 2-row matrix points (resized
// when it has fewer than n columns).
void Get_Points_On_Line2D(const std::array<float, 2>& p1, const std::array<float, 2>& p2, int n,
                          Matrix<float>& points);

}  // namespace gemlat
