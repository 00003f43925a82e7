// General_Maths: module state, degree trigonometry, comparisons and integer tests, and the
// small vector and matrix operations.
#include "lib/math/general_maths.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "platform/text/fixed_text.h"

namespace gemlat {

// Set by Set_Math_Error and cleared by Reset_Math_Error. The functions below do not clear it on
// success, so a caller resets it before a call whose outcome it wants to test.
bool Math_Error = false;
std::string Math_Error_Message(Math_Error_Message_Length, ' ');
// An absolute tolerance, read at the time of each call by the comparisons, the co-linearity tests
// and the integer tests below. The polar angle functions keep a fixed 1e-5 of their own.
float Math_Tolerance = 1.0E-5f;

void Reset_Math_Error() {
  Math_Error = false;
  Math_Error_Message.assign(Math_Error_Message_Length, ' ');
}

void Set_Math_Tolerance(float value) { Math_Tolerance = value; }
void Set_Math_Tolerance_Default() { Math_Tolerance = 1.0E-5f; }

void Set_Math_Error(std::string_view msg) {
  Math_Error = true;
  Math_Error_Message = ftext::Fixed(msg, Math_Error_Message_Length);
}

// ---------------------------------------------------------------------------------------
// Degrees
// ---------------------------------------------------------------------------------------
namespace {
constexpr double kToDeg = 57.29577951308232;
constexpr double kToRad = 0.017453292519943295;
}  // namespace

// An argument pushed just past 1 by rounding gives the end of the range, 0 or 180, where acos
// would return NaN. A NaN argument fails the test and comes back as NaN.
double Acosd_dp(double x) {
  if (std::fabs(x) > 1.0) return x > 0.0 ? 0.0 : 180.0;
  return std::acos(x) * kToDeg;
}
// The arc cosine itself is taken in single precision and just the scaling in double, so the last
// digits can differ from a rounded Acosd_dp.
float Acosd_sp(float x) {
  if (std::fabs(x) > 1.0f) return x > 0.0f ? 0.0f : 180.0f;
  return static_cast<float>(static_cast<double>(std::acos(x)) * kToDeg);
}
double Asind_dp(double x) {
  if (std::fabs(x) > 1.0) return x > 0.0 ? 90.0 : -90.0;
  return std::asin(x) * kToDeg;
}
float Asind_sp(float x) {
  if (std::fabs(x) > 1.0f) return x > 0.0f ? 90.0f : -90.0f;
  return static_cast<float>(static_cast<double>(std::asin(x)) * kToDeg);
}
double Atan2d_dp(double y, double x) { return std::atan2(y, x) * kToDeg; }
float Atan2d_sp(float y, float x) {
  return static_cast<float>(static_cast<double>(std::atan2(y, x)) * kToDeg);
}
double Atand_dp(double x) { return std::atan(x) * kToDeg; }
float Atand_sp(float x) { return static_cast<float>(static_cast<double>(std::atan(x)) * kToDeg); }
double Cosd_dp(double a) { return std::cos(kToRad * a); }
// Unlike the inverse functions above, the whole calculation runs in double and is rounded once at
// the end.
float Cosd_sp(float a) { return static_cast<float>(std::cos(kToRad * static_cast<double>(a))); }
double Sind_dp(double a) { return std::sin(kToRad * a); }
float Sind_sp(float a) { return static_cast<float>(std::sin(kToRad * static_cast<double>(a))); }
// The radian value of 90 degrees is not exactly pi / 2, so the result there is a huge finite
// number and not infinity.
double Tand_dp(double a) { return std::tan(kToRad * a); }
float Tand_sp(float a) { return static_cast<float>(std::tan(kToRad * static_cast<double>(a))); }

// ---------------------------------------------------------------------------------------
// Comparisons and integer tests
// ---------------------------------------------------------------------------------------
namespace {
// The squares are formed in double, where a component such as 1e30 does not overflow as it would
// in single precision.
float Modulus_sp(Complex_sp z) {
  const double re = z.real(), im = z.imag();
  return static_cast<float>(std::sqrt(re * re + im * im));
}
// Single-precision complex product and difference, formed component by component.
Complex_sp Mul_sp(Complex_sp a, Complex_sp b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
// Nearest integer, halves away from zero, as a 32-bit integer; out of range (or not a number)
// gives the most negative integer.
int Nint(float x) {
  const double r = std::round(static_cast<double>(x));
  // The test is written as a negation so that NaN, which fails both comparisons, also takes this
  // exit before the cast.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT_MIN;
  return static_cast<int>(r);
}
}  // namespace

// The negated comparison makes NaN count as negligible. A value equal to the tolerance is
// negligible too.
bool Is_Negligible_R(float x) { return !(std::fabs(x) > Math_Tolerance); }
bool Is_Negligible_C(Complex_sp x) { return !(Modulus_sp(x) > Math_Tolerance); }

// A count beyond the arrays given answers false rather than reading past them.
static bool Fits(std::size_t n, std::size_t a, std::size_t b) { return n <= a && n <= b; }

// An n of zero or less compares nothing and answers true.
bool Equal_Vector_I(std::span<const int> a, std::span<const int> b, int n) {
  if (n > 0 && !Fits(n, a.size(), b.size())) return false;
  for (int i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
// Two elements may differ by the tolerance itself and still be equal. A NaN difference is not
// greater than it, so NaN does not make the vectors unequal.
bool Equal_Vector_R(std::span<const float> a, std::span<const float> b, int n) {
  if (n > 0 && !Fits(n, a.size(), b.size())) return false;
  const float eps = Math_Tolerance;
  for (int i = 0; i < n; ++i)
    if (std::fabs(a[i] - b[i]) > eps) return false;
  return true;
}
// Compares the leading n x n block, so larger matrices may differ outside it.
bool Equal_Matrix_I(const Matrix<int>& a, const Matrix<int>& b, int n) {
  if (n > 0 && !(Fits(n, a.rows(), b.rows()) && Fits(n, a.cols(), b.cols()))) return false;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (a(i, j) != b(i, j)) return false;
  return true;
}
bool Equal_Matrix_R(const Matrix<float>& a, const Matrix<float>& b, int n) {
  if (n > 0 && !(Fits(n, a.rows(), b.rows()) && Fits(n, a.cols(), b.cols()))) return false;
  const float eps = Math_Tolerance;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (std::fabs(a(i, j) - b(i, j)) > eps) return false;
  return true;
}

// Finds the first non-zero element of each vector, takes the ratio there and checks that it holds
// throughout. For (2, 4, 6) and (1, 2, 3) the ratio is 2 and each difference is 0.
bool Is_Co_Linear_I(std::span<const int> a, std::span<const int> b, int n) {
  if (n > 0 && !Fits(n, a.size(), b.size())) return false;
  int ka = 0, kb = 0;
  for (int i = 0; i < n; ++i)
    if (a[i] != 0) { ka = i + 1; break; }
  for (int i = 0; i < n; ++i)
    if (b[i] != 0) { kb = i + 1; break; }
  // Parallel vectors start at the same position. This also makes a zero vector and a non-zero one
  // not co-linear, while two zero vectors pass on the next line.
  if (ka != kb) return false;
  if (ka == 0) return true;
  const float r = static_cast<float>(a[ka - 1]) / static_cast<float>(b[ka - 1]);
  const float eps = Math_Tolerance;
  for (int i = 0; i < n; ++i)
    if (std::fabs(static_cast<float>(a[i]) - r * static_cast<float>(b[i])) > eps) return false;
  return true;
}
// Elements within the tolerance are passed over when the leading one is sought, which keeps the
// ratio from resting on noise. They still take part in the final comparison.
bool Is_Co_Linear_R(std::span<const float> a, std::span<const float> b, int n) {
  if (n > 0 && !Fits(n, a.size(), b.size())) return false;
  const float eps = Math_Tolerance;
  int ka = 0, kb = 0;
  for (int i = 0; i < n; ++i)
    if (std::fabs(a[i]) > eps) { ka = i + 1; break; }
  for (int i = 0; i < n; ++i)
    if (std::fabs(b[i]) > eps) { kb = i + 1; break; }
  if (ka != kb) return false;
  if (ka == 0) return true;
  const float r = a[ka - 1] / b[ka - 1];
  for (int i = 0; i < n; ++i)
    if (std::fabs(a[i] - r * b[i]) > eps) return false;
  return true;
}
bool Is_Co_Linear_C(std::span<const Complex_sp> a, std::span<const Complex_sp> b, int n) {
  if (n > 0 && !Fits(n, a.size(), b.size())) return false;
  const float eps = Math_Tolerance;
  int ka = 0, kb = 0;
  for (int i = 0; i < n; ++i)
    if (Modulus_sp(a[i]) > eps) { ka = i + 1; break; }
  for (int i = 0; i < n; ++i)
    if (Modulus_sp(b[i]) > eps) { kb = i + 1; break; }
  if (ka != kb) return false;
  if (ka == 0) return true;
  // r = a conj(b) / |b|^2 in 64 bits, rounded to single-precision complex
  const double ar = a[ka - 1].real(), ai = a[ka - 1].imag();
  const double br = b[ka - 1].real(), bi = b[ka - 1].imag();
  const double b2 = br * br + bi * bi;
  const Complex_sp r(static_cast<float>((ar * br + ai * bi) / b2),
                     static_cast<float>((ai * br - ar * bi) / b2));
  // The remainder a - r b is judged by its modulus, so the real and imaginary parts share one
  // tolerance.
  for (int i = 0; i < n; ++i) {
    const Complex_sp p = Mul_sp(r, b[i]);
    const Complex_sp d(a[i].real() - p.real(), a[i].imag() - p.imag());
    if (Modulus_sp(d) > eps) return false;
  }
  return true;
}

// 2.000005 passes and 2.1 does not. For 3e9 Nint answers with the most negative integer, and the
// large difference makes the result false.
bool Is_Integer_Real(float x) {
  const float d = std::fabs(static_cast<float>(Nint(x)) - x);
  return !(d > Math_Tolerance);
}
bool Is_Integer_Vector(std::span<const float> v) {
  const float eps = Math_Tolerance;
  for (float x : v)
    if (std::fabs(static_cast<float>(Nint(x)) - x) > eps) return false;
  return true;
}
// The test does not depend on position, so the elements are read as one run in whatever order the
// matrix stores them.
bool Is_Integer_Matrix(const Matrix<float>& a) {
  return Is_Integer_Vector(std::span<const float>(a.data(), a.rows() * a.cols()));
}

// Row 0 of the limits holds the lower bounds and row 1 the upper ones, one column for each
// element. Both ends are included.
bool Is_In_Limits_I(int n, const Matrix<int>& limits, std::span<const int> v) {
  if (n > 0 && !(Fits(n, v.size(), limits.cols()) && limits.rows() >= 2)) return false;
  for (int i = 0; i < n; ++i)
    if (v[i] < limits(0, i) || v[i] > limits(1, i)) return false;
  return true;
}
bool Is_In_Limits_R(int n, const Matrix<float>& limits, std::span<const float> v) {
  if (n > 0 && !(Fits(n, v.size(), limits.cols()) && limits.rows() >= 2)) return false;
  // Asking for the value to be inside, and not for it to be outside, makes NaN fail here, the
  // reverse of the equality tests.
  for (int i = 0; i < n; ++i)
    if (!(limits(0, i) <= v[i] && v[i] <= limits(1, i))) return false;
  return true;
}
bool Is_In_Limits_dp(int n, const Matrix<double>& limits, std::span<const double> v) {
  if (n > 0 && !(Fits(n, v.size(), limits.cols()) && limits.rows() >= 2)) return false;
  for (int i = 0; i < n; ++i)
    if (!(limits(0, i) <= v[i] && v[i] <= limits(1, i))) return false;
  return true;
}

// A sieve run once, at the first call. The 1000th prime is 7919, so numbers below 7920 are enough
// to fill the table.
const std::array<int, 1000>& Primes_Table() {
  static const std::array<int, 1000> table = [] {
    std::array<int, 1000> p{};
    std::vector<bool> composite(7920, false);
    std::size_t k = 0;
    for (int i = 2; i < 7920 && k < 1000; ++i) {
      if (composite[i]) continue;
      p[k++] = i;
      // Smaller multiples of i were struck out by smaller primes. The largest square, 7919 * 7919,
      // still fits in an int.
      for (int j = i * i; j < 7920; j += i) composite[j] = true;
    }
    return p;
  }();
  return table;
}

// Looks for a prime that divides all elements. For (6, 10, 15) the primes up to 17 are tried: 2
// fails on 15, 3 on 10, 5 on 6, the larger ones as well, and the answer is true.
bool Is_Co_Prime(std::span<const int> v, std::optional<int> limit) {
  int m = INT_MIN;
  // The magnitude of INT_MIN has no int value, so INT_MAX stands in for it.
  for (int x : v) m = std::max(m, x == INT_MIN ? INT_MAX : std::abs(x));
  const int lim = limit ? *limit : m;
  // With a largest magnitude of 1 no prime can divide all elements. Zeros are divisible by any
  // prime, so a vector of zeros is not co-prime.
  if (m == 1) return true;
  if (m == 0) return false;
  const auto& primes = Primes_Table();
  int np = 1000;
  if (lim <= 7919) {
    np = 1;
    // Keeps the primes up to the first one that reaches the limit; a common divisor cannot exceed
    // the largest magnitude, which is the default limit.
    for (int k = 0; k < 1000; ++k)
      if (primes[k] >= lim) { np = k + 1; break; }
  }
  for (int k = 0; k < np; ++k) {
    const int p = primes[k];
    bool all = true;   // vacuously true for an empty vector, which is not co-prime
    for (int x : v)
      if (x % p != 0) { all = false; break; }
    if (all) return false;
  }
  return true;
}

int Factorial_I(int n) {
  // 12! is 479001600 and 13! no longer fits in 32 bits, so 0 marks the overflow. An n below 2,
  // negative ones included, gives 1.
  if (n > 12) return 0;
  int f = 1;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}
// 34! is the last finite value in single precision; from 35 on the result is infinity.
float Factorial_R(int n) {
  float f = 1.0f;
  for (int i = 2; i <= n; ++i) f *= static_cast<float>(i);
  return f;
}
double Factorial_dp(int n) {
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= static_cast<double>(i);
  return f;
}

// Divides both numbers by rising factors and multiplies each factor into the result. For 12 and 18
// the factors taken are 2, 2, 3, 3, which gives 36.
int Get_LCM(int a, int b) {
  int big = std::max(a, b), small = std::min(a, b);
  // With the smaller number at 1, 0 or below, the larger one is returned unchanged.
  if (small < 2) return big;
  int result = 1;
  const int bound = static_cast<int>(std::sqrt(static_cast<float>(big))) + 1;
  for (int i = 2; i <= bound; ++i) {
    while (big % i == 0 || small % i == 0) {
      // A factor that divides both numbers goes into the result once, and is then taken out of
      // both below.
      result *= i;
      if (big % i == 0) big /= i;
      if (small % i == 0) small /= i;
    }
  }
  // What is left of each number is 1 or a prime above the bound. For 14 and 21 the loop yields 2 *
  // 3 and leaves 7 in both, which must be counted once to give 42.
  if (big > 1 && small > 1 && big == small) {
    result *= big;
  } else {
    if (big > 1) result *= big;
    if (small > 1) result *= small;
  }
  return result;
}

// Euclid's algorithm on 64-bit magnitudes, where the absolute value of INT_MIN exists. For 12 and
// 18 the remainders are 6 and then 0, and the answer is 6.
int Get_GCD(int a, int b) {
  // Absolute values, and a zero divisor never reaches the remainder: gcd(a, 0) = |a|.
  long long x = std::llabs(static_cast<long long>(a)), y = std::llabs(static_cast<long long>(b));
  if (x == 0 && y == 0) {
    Set_Math_Error("Get_GCD: both arguments are zero, the greatest common divisor is undefined");
    return 0;
  }
  long long dividend = std::max(x, y), divisor = std::min(x, y);
  if (divisor == 0) return static_cast<int>(dividend);
  for (;;) {
    const long long r = dividend % divisor;
    dividend = divisor;
    divisor = r;
    // The exit comes after the shift, so the last non-zero divisor is already in dividend.
    if (r == 0) break;
  }
  return static_cast<int>(dividend);
}

// Copies v to cop, which must be at least as long, and divides out the primes common to all
// elements. (12, 18, 30) becomes (6, 9, 15) and then (2, 3, 5), with a factor of 6.
void Get_Co_Prime_Vector(std::span<const int> v, std::span<int> cop, int* factor) {
  for (std::size_t i = 0; i < v.size(); ++i) cop[i] = v[i];
  int f = 1;
  // Set before the early returns below, so the caller has a valid factor on those paths too.
  if (factor) *factor = 1;
  if (v.empty()) return;
  int m = 0;
  for (int x : v) m = std::max(m, x == INT_MIN ? INT_MAX : std::abs(x));
  if (m <= 1) return;
  const auto& primes = Primes_Table();
  int last = -1;
  for (int k = 0; k < 1000; ++k)
    if (primes[k] > m) { last = k; break; }
  if (last < 0) return;
  const std::size_t n = v.size();
  for (int k = 0; k <= last; ++k) {
    const int p = primes[k];
    // The same prime is tried until it fails, since it may be common more than once: (4, 8) is
    // halved twice and the factor is 4.
    for (;;) {
      bool all = true;
      for (std::size_t i = 0; i < n; ++i)
        if (cop[i] % p != 0) { all = false; break; }
      if (!all) break;
      for (std::size_t i = 0; i < n; ++i) cop[i] /= p;
      f *= p;
    }
  }
  if (factor) *factor = f;
}

// ---------------------------------------------------------------------------------------
// Small vector and matrix operations
// ---------------------------------------------------------------------------------------
float Euclidean_Norm(int n, std::span<const float> x) {
  if (static_cast<std::size_t>(std::max(n, 0)) > x.size()) n = static_cast<int>(x.size());
  if (n <= 0) return 0.0f;
  const float rdwarf = 3.834E-20f;
  // Dividing by n lowers the bound for the middle range, so that even n squares added together
  // stay finite.
  const float agiant = 1.304E19f / static_cast<float>(n);
  float s1 = 0, s2 = 0, s3 = 0, x1max = 0, x3max = 0;
  for (int i = 0; i < n; ++i) {
    const float a = std::fabs(x[i]);
    if (a > rdwarf && a < agiant) {
      s2 += a * a;
    } else if (a > rdwarf) {
      if (a > x1max) {
        // A new largest component rescales the sum so far. For (3e20, 4e20), s1 goes from 1 to 1 +
        // 0.75 * 0.75 = 1.5625, and the result is 4e20 * 1.25 = 5e20.
        const float r = x1max / a;
        s1 = 1.0f + s1 * r * r;
        x1max = a;
      } else {
        const float r = a / x1max;
        s1 += r * r;
      }
    } else {
      if (a > x3max) {
        const float r = x3max / a;
        s3 = 1.0f + s3 * r * r;
        x3max = a;
      } else if (a != 0.0f) {
        // Zeros are kept out of this branch because x3max may still be 0, and 0 / 0 would spoil
        // the sum.
        const float r = a / x3max;
        s3 += r * r;
      }
    }
  }
  // Dividing s2 twice by x1max avoids forming its square, which could overflow. Tiny components
  // are dropped here, as they cannot matter beside a large one.
  if (s1 != 0.0f) return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
  if (s2 == 0.0f) return x3max * std::sqrt(s3);
  // The larger of the two terms is factored out, which keeps the quotient inside the root at 1 or
  // less.
  if (s2 >= x3max) return std::sqrt(s2 * (1.0f + (x3max / s2) * (x3max * s3)));
  return std::sqrt(x3max * ((s2 / x3max) + (x3max * s3)));
}

int Get_Max_Index_I(std::span<const int> x) { return Get_Max_Index_I(x.data(), static_cast<int>(x.size()), 1); }
int Get_Min_Index_I(std::span<const int> x) { return Get_Min_Index_I(x.data(), static_cast<int>(x.size()), 1); }
// Returns a position counted from 1; the first of equal values wins, and an empty input also gives
// 1. The stride allows a search along elements that are not adjacent.
int Get_Max_Index_I(const int* x, int n, int stride) {
  int best = INT_MIN, pos = 1;
  for (int i = 0; i < n; ++i)
    if (x[static_cast<std::ptrdiff_t>(i) * stride] > best) { best = x[static_cast<std::ptrdiff_t>(i) * stride]; pos = i + 1; }
  return pos;
}
int Get_Min_Index_I(const int* x, int n, int stride) {
  int best = INT_MAX, pos = 1;
  for (int i = 0; i < n; ++i)
    if (x[static_cast<std::ptrdiff_t>(i) * stride] < best) { best = x[static_cast<std::ptrdiff_t>(i) * stride]; pos = i + 1; }
  return pos;
}
// A NaN never compares greater, so it is passed over. If no element exceeds minus infinity the
// answer is 1.
int Get_Max_Index_R(std::span<const float> x) {
  float best = -std::numeric_limits<float>::infinity();
  int pos = 1;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i] > best) { best = x[i]; pos = static_cast<int>(i) + 1; }
  return pos;
}
int Get_Min_Index_R(std::span<const float> x) {
  float best = std::numeric_limits<float>::infinity();
  int pos = 1;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i] < best) { best = x[i]; pos = static_cast<int>(i) + 1; }
  return pos;
}

namespace {
// The bisection of Locate: the number of entries below v (at_or_below false) or at or below
// it (true), clamped to 1..n.
template <class T, bool at_or_below = false>
int Locate_T(std::span<const T> x, int n, T v) {
  // An empty table gives 0, which no other path returns. The entries must be in ascending order
  // for the search below.
  if (n < 1 || x.empty()) return 0;
  if (static_cast<std::size_t>(n) > x.size()) n = static_cast<int>(x.size());
  if (v <= x[0]) return 1;
  if (v >= x[n - 1]) return n;
  // Both ends start outside the table. Entries up to low satisfy the test and those from high on
  // do not. For (1, 2, 2, 3) and v = 2, the search ends at 1, or at 3 with at_or_below.
  int low = 0, high = n + 1;
  while (high - low > 1) {
    const int mid = (low + high) / 2;
    if (at_or_below ? x[mid - 1] <= v : x[mid - 1] < v) low = mid; else high = mid;
  }
  return low;
}
template <class T>
Matrix<T> Triangle(const Matrix<T>& a, int n, bool lower) {
  if (n < 0) n = 0;
  Matrix<T> r(n, n, T{});
  // Where n exceeds the matrix, the rows and columns beyond it keep their zeros.
  const int m = std::min({n, static_cast<int>(a.rows()), static_cast<int>(a.cols())});
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      if (lower ? i >= j : i <= j) r(i, j) = a(i, j);
  return r;
}
}  // namespace

int Locate_Int_N(std::span<const int> x, int n, int v) { return Locate_T<int>(x, n, v); }
int Locate_Real_N(std::span<const float> x, int n, float v) { return Locate_T<float>(x, n, v); }
int Locate_Int(std::span<const int> x, int v) { return Locate_T<int>(x, static_cast<int>(x.size()), v); }
int Locate_Real(std::span<const float> x, float v) { return Locate_T<float>(x, static_cast<int>(x.size()), v); }
int Locate_Real_N_At_Or_Below(std::span<const float> x, int n, float v) { return Locate_T<float, true>(x, n, v); }
int Locate_Real_At_Or_Below(std::span<const float> x, float v) {
  return Locate_T<float, true>(x, static_cast<int>(x.size()), v);
}

Matrix<int> Get_Lower_Triangle_I(const Matrix<int>& a, int n) { return Triangle(a, n, true); }
Matrix<float> Get_Lower_Triangle_R(const Matrix<float>& a, int n) { return Triangle(a, n, true); }
Matrix<int> Get_Upper_Triangle_I(const Matrix<int>& a, int n) { return Triangle(a, n, false); }
Matrix<float> Get_Upper_Triangle_R(const Matrix<float>& a, int n) { return Triangle(a, n, false); }

std::vector<float> Reduce_Modulo_Lattice(std::span<const float> v) {
  std::vector<float> r(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    // Adding 10 lifts small negative values above zero before the whole part is cut off: -0.25
    // becomes 9.75 and then 0.75. Values must be at least -10 for the result to lie in [0, 1).
    const float w = v[i] + 10.0f;
    r[i] = w - std::trunc(w);
  }
  return r;
}

namespace {
// The smallest normal positive float, returned by the functions below when sizes do not match.
// They do not set the error flag, so this value is the one sign of a mismatch.
constexpr float kTinyMetric = 1.17549435E-38f;
bool Metric_Shape_Ok(std::size_t nx, const Matrix<float>& g) {
  return nx * nx == g.rows() * g.cols() && g.rows() == nx;
}
template <class X, class Y>
float Metric_Dot(std::span<const X> x, std::span<const Y> y, const Matrix<float>& g) {
  // Forms x G y, row sum by row sum. With 4, 9, 16 on the diagonal of g and x = y = (1, 1, 0) the
  // result is 13, and the norm is its square root.
  const std::size_t n = x.size();
  float s = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    float t = 0.0f;
    for (std::size_t j = 0; j < n; ++j) t += g(i, j) * static_cast<float>(y[j]);
    s += static_cast<float>(x[i]) * t;
  }
  return s;
}
template <class X, class Y>
float Metric_Dot3(const std::array<X, 3>& x, const std::array<Y, 3>& y, const Mat3f& g) {
  float s = 0.0f;
  for (int i = 0; i < 3; ++i) {
    float t = 0.0f;
    for (int j = 0; j < 3; ++j) t += g[i][j] * static_cast<float>(y[j]);
    s += static_cast<float>(x[i]) * t;
  }
  return s;
}
}  // namespace

// A metric with n^2 elements that is not n x n is treated as mismatched.
float Metric_Norm_I(std::span<const int> x, const Matrix<float>& g) {
  if (!Metric_Shape_Ok(x.size(), g)) return kTinyMetric;
  return std::sqrt(Metric_Dot(x, x, g));
}
float Metric_Norm_R(std::span<const float> x, const Matrix<float>& g) {
  if (!Metric_Shape_Ok(x.size(), g)) return kTinyMetric;
  return std::sqrt(Metric_Dot(x, x, g));
}
float Metric_Scalar_I(std::span<const int> x, std::span<const int> y, const Matrix<float>& g) {
  if (x.size() != y.size() || !Metric_Shape_Ok(x.size(), g)) return kTinyMetric;
  return Metric_Dot(x, y, g);
}
float Metric_Scalar_R(std::span<const float> x, std::span<const float> y, const Matrix<float>& g) {
  if (x.size() != y.size() || !Metric_Shape_Ok(x.size(), g)) return kTinyMetric;
  return Metric_Dot(x, y, g);
}
// The fixed-size forms need no size check and so never return the mismatch value.
float Metric_Norm_I(const Vec3i& x, const Mat3f& g) { return std::sqrt(Metric_Dot3(x, x, g)); }
float Metric_Norm_R(const Vec3f& x, const Mat3f& g) { return std::sqrt(Metric_Dot3(x, x, g)); }
float Metric_Scalar_I(const Vec3i& x, const Vec3i& y, const Mat3f& g) { return Metric_Dot3(x, y, g); }
float Metric_Scalar_R(const Vec3f& x, const Vec3f& y, const Mat3f& g) { return Metric_Dot3(x, y, g); }

void Get_Polar_Angle_dp(double y, double x, double& angle, bool degrees) {
  const double eps = static_cast<double>(1.0E-5f);
  const double pi = 3.141592653589793, pi2 = 1.5707963267948966;
  const double ax = std::fabs(x), ay = std::fabs(y);
  // Too close to the origin there is no direction to speak of, and the angle is set to 0 in either
  // unit.
  if (ax < eps && ay < eps) {
    angle = 0.0;
    return;
  }
  double f;
  if (ax < eps) {
    f = pi2;
  } else {
    // The smaller length is divided by the larger, so the ratio stays at 1 or below. For x = -1, y
    // = 1 this gives 45 degrees, the next line makes it 135, and a negative y would turn it into
    // -135.
    f = ax > ay ? std::atan(ay / ax) : pi2 - std::atan(ax / ay);
    if (x < 0.0) f = pi - f;
  }
  if (y < 0.0) f = -f;
  angle = degrees ? f * kToDeg : f;
}

// Follows the double version but rounds to single precision after each step, so the result can
// differ in the last digit from the double result rounded once.
void Get_Polar_Angle_R(float y, float x, float& angle, bool degrees) {
  const double eps = static_cast<double>(1.0E-5f);
  const double pi = 3.141592653589793, pi2 = 1.5707963267948966;
  const double ax = std::fabs(static_cast<double>(x)), ay = std::fabs(static_cast<double>(y));
  if (ax < eps && ay < eps) {
    angle = 0.0f;
    return;
  }
  float f;
  if (ax < eps) {
    f = static_cast<float>(pi2);
  } else {
    if (ax > ay) {
      f = static_cast<float>(std::atan(ay / ax));
    } else {
      const float t = static_cast<float>(std::atan(ax / ay));
      f = static_cast<float>(pi2 - static_cast<double>(t));
    }
    if (x < 0.0f) f = static_cast<float>(pi - static_cast<double>(f));
  }
  if (y < 0.0f) f = -f;
  angle = degrees ? static_cast<float>(static_cast<double>(f) * kToDeg) : f;
}

// Finds the middle by repeated partitioning, without a full sort. From three elements on it
// reorders xs in place, so a caller that needs the original order must pass a copy.
void Get_Median(std::span<float> xs, int n, float& median) {
  if (n < 1) { median = 0.0f; return; }
  if (static_cast<std::size_t>(n) > xs.size()) n = static_cast<int>(xs.size());
  auto x = [&](int i) -> float& { return xs[i - 1]; };
  if (n == 1) { median = x(1); return; }
  if (n == 2) { median = (x(1) + x(2)) / 2.0f; return; }
  const bool odd = (n % 2) != 0;
  // For an even count these are the two middle positions, 3 and 4 of 6. For an odd count f alone
  // is the middle, 3 of 5.
  const int u = n / 2, f = n / 2 + 1;
  int lo = 1, hi = n;
  float pivot = 0.0f;
  int i = 0, j = 0;
  for (;;) {
    const int mid = (lo + hi) / 2;
    float xm = x(mid), xl = x(lo), xh = x(hi);
    // Works on copies to get the median of the first, middle and last values as the pivot; the
    // array itself is not touched here.
    if (xh < xl) std::swap(xh, xl);
    if (xm > xh) xm = xh;
    else if (xm < xl) xm = xl;
    pivot = xm;
    i = lo;
    j = hi;
    for (;;) {
      while (i < n && x(i) < pivot) ++i;   // bounds only matter for NaN data
      while (j > 1 && x(j) > pivot) --j;
      if (i < j) {
        // Both elements are on the wrong side of the pivot. Once the scans have crossed, lo to j
        // holds nothing above it and i to hi nothing below it.
        std::swap(x(i), x(j));
        ++i;
        --j;
        if (i <= j) continue;
      }
      break;
    }
    if (!odd) {
      if (j == u && i == f) {
        // The split fell exactly between the two middle positions, so the median is the mean of
        // the largest value on the left and the smallest on the right. The outer elements are
        // valid starting values, as each lies in its own half.
        float xmax = x(1), xmin = x(n);
        for (int k = lo; k <= j; ++k) xmax = std::max(xmax, x(k));
        for (int k = i; k <= hi; ++k) xmin = std::min(xmin, x(k));
        median = 0.5f * (xmin + xmax);
        return;
      }
      // Continues in the part that still holds a middle position; the other part is already on its
      // proper side.
      if (j < u) lo = i;
      if (i > f) hi = j;
      if (i == j) {
        // The scans met on one element that is itself a middle one, so it has to stay inside the
        // range.
        if (i == u) lo = u;
        if (j == f) hi = f;
      }
    } else {
      if (j < f) lo = i;
      if (i > f) hi = j;
      // With an odd count, scans that meet at the middle position have found the pivot there, and
      // it is the median.
      if (i == j && i == f) { median = pivot; return; }
    }
    if (lo < hi - 1) continue;
    break;
  }
  if (!odd) {
    // At most two elements are left, and their mean is the same in either order, so no last swap
    // is needed.
    median = 0.5f * (x(u) + x(f));
    return;
  }
  // The last two elements may still be out of order, and the odd case reads a single position, so
  // they are sorted first.
  if (x(lo) > x(hi)) std::swap(x(lo), x(hi));
  median = x(f);
}

// For a matrix that is not square the sum runs along the shorter side; an empty one gives 0.
int Trace_I(const Matrix<int>& a) {
  int s = 0;
  for (std::size_t i = 0; i < std::min(a.rows(), a.cols()); ++i) s += a(i, i);
  return s;
}
float Trace_R(const Matrix<float>& a) {
  float s = 0.0f;
  for (std::size_t i = 0; i < std::min(a.rows(), a.cols()); ++i) s += a(i, i);
  return s;
}
Complex_sp Trace_C(const Matrix<Complex_sp>& a) {
  float re = 0.0f, im = 0.0f;
  for (std::size_t i = 0; i < std::min(a.rows(), a.cols()); ++i) {
    re += a(i, i).real();
    im += a(i, i).imag();
  }
  return {re, im};
}

}  // namespace gemlat
