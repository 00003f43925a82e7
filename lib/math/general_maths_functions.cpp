// General_Maths: Bessel functions of integer order, Debye functions and the error function.
#include <cmath>
#include <vector>

#include "lib/math/general_maths.h"

namespace gemlat {

namespace {

// Chebyshev expansions of D_n(x) + n x / (2(n+1)) on 0 <= x <= 4 in t = x^2/8 - 1, orders 1-4
// (19 coefficients each, the sum taken as a(0)/2 + a(1) T1 + ...).
const double kDebyeCheb[4][19] = {
    // order 1
    {2.4006597190381410194, 0.19372130421893600885, -0.006232912455489577029, 0.00035111747702064799777, -0.00002282224667012309902, 1.580546787502996209e-6, -1.1353781970719224517e-7, 8.3583361187517130777e-9, -6.2644247871726896964e-10, 4.7603348897406438635e-11, -3.6574154001532719798e-12, 2.8354309993196113724e-13, -2.2147290844090690054e-14, 1.7409194288323465377e-15, -1.3759428516158633829e-16, 1.0926257706369748993e-17, -8.7123702189933103505e-19, 6.9724365794989335724e-20, -5.5981010757325999211e-21},
    // order 2
    {2.5943810232570770283, 0.28633572045307198337, -0.010206265615804671287, 0.00060491097753468435277, -0.000040525765895021039955, 2.863382632881068619e-6, -2.0863943030651362248e-7, 1.5523787582644740032e-8, -1.1731280086630369477e-9, 8.973585887870868778e-11, -6.9317613710307457045e-12, 5.3980567766906750544e-13, -4.2324047546162707272e-14, 3.3377777265547172178e-15, -2.6454686866580889745e-16, 2.1059302413275169429e-17, -1.6828798262546502775e-18, 1.3493996218036116588e-19, -1.0852944357206779224e-20},
    // order 3
    {2.7077370683274409453, 0.340068135211091751, -0.012945150184440868627, 0.00079637553801738164112, -0.000054636000959082379287, 3.9243019598804851798e-6, -2.8940328235386405915e-7, 2.1731761396252739587e-8, -1.6542099949805067621e-9, 1.2727961892110927941e-10, -9.8796345882273024892e-12, 7.7250740080448267116e-13, -6.0779723478514405088e-14, 4.8075946858830329355e-15, -3.8203637011290231045e-16, 3.0481817953065816971e-17, -2.4407954700714411572e-18, 1.9606736563933277118e-19, -1.5794986963092694336e-20},
    // order 4
    {2.7818694150205234601, 0.37497678352689286364, -0.014940907399031583263, 0.000945679811437042738, -0.000066132916138932553159, 4.8156329821444891914e-6, -3.588083958759340892e-7, 2.7160118741603619901e-8, -2.0807099122330793609e-9, 1.6093838692209826456e-10, -1.2547097905924774842e-11, 9.8472647341706037355e-13, -7.7723693533104493377e-14, 6.1648306956223981544e-15, -4.9107513561796415059e-16, 3.9265809906577883555e-17, -3.1504598053790259501e-18, 2.5382616630561141556e-19, -2.0780234933722450554e-20},
};

constexpr double kEps = 2.220446049250313E-16;
constexpr double kTiny = 2.2250738585072014E-308;
constexpr double kHuge = 3.4028234663852886E38;
constexpr double kXLow = 4.2146848510894035E-8;
// Above this limit exp(-x) is below 4.5E-16, and the sum of exponential terms is cut to its first
// term.
constexpr double kXUpper = 35.35050620855721;
// exp(-kXLim) is about kTiny; from here on the exponential terms are dropped altogether.
constexpr double kXLim = 708.3964185322641;
constexpr double kTwoPi = 6.283185307179586;

// Bernoulli numbers B2, B4, ..., B24.
const double kBernoulli[12] = {1.0 / 6.0,          -1.0 / 30.0,       1.0 / 42.0,         -1.0 / 30.0,
                               5.0 / 66.0,         -691.0 / 2730.0,   7.0 / 6.0,          -3617.0 / 510.0,
                               43867.0 / 798.0,    -174611.0 / 330.0, 854513.0 / 138.0,   -236364091.0 / 2730.0};

double Horner(const double* c, int n, double x) {   // c[0] + c[1] x + ... + c[n-1] x^(n-1)
  double s = c[n - 1];
  for (int i = n - 2; i >= 0; --i) s = s * x + c[i];
  return s;
}

// The Bernoulli series of D_n(x), without the range check.
double Debye_Series(int n, double x) {
  const double dn = n;
  double sum = 0.0, xp = 1.0, fact = 1.0;
  // xp and fact run along as x^(2k) and (2k)!. For n = 1 and x = 1 the first term is (1/6) / (3 *
  // 2) = 1/36, and with the linear part 1 - 1/4 this already gives 0.7778; the second term,
  // -1/3600, brings it to 0.7775. Negative x works too, since just the linear part changes sign.
  for (int k = 1; k <= 12; ++k) {
    xp = xp * x * x;
    fact = fact * static_cast<double>(2 * k - 1) * static_cast<double>(2 * k);
    sum += kBernoulli[k - 1] * xp / ((2.0 * k + dn) * fact);
  }
  return 1.0 - dn * x / (2.0 * (dn + 1.0)) + dn * sum;
}

// phi(s) = s / (e^s - 1), 1 at s = 0.
double Phi(double s) { return s == 0.0 ? 1.0 : s / std::expm1(s); }

// D_n(x) = n x int_0^1 u^n / (e^(xu) - 1) du = n int_0^1 u^(n-1) phi(x u) du, by adaptive
// 10-point Gauss-Legendre quadrature. Nothing overflows: 0 <= u^(n-1) <= 1 and phi is
// bounded by 1 + |x| on the interval.
double Debye_Quadrature(int n, double x) {
  static const double xg[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244, 0.8650633666889845,
                               0.9739065285171717};
  static const double wg[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820, 0.1494513491505806,
                               0.0666713443086881};
  auto f = [&](double u) { return std::pow(u, n - 1) * Phi(x * u); };
  auto gl = [&](double a, double b) {
    const double c = 0.5 * (a + b), h = 0.5 * (b - a);
    double s = 0.0;
    for (int i = 0; i < 5; ++i) s += wg[i] * (f(c - h * xg[i]) + f(c + h * xg[i]));
    return s * h;
  };
  // whole is the estimate over [a, b] already found by the parent, kept so that it need not be
  // computed again.
  struct Seg {
    double a, b, whole;
    int depth;
  };
  std::vector<Seg> stack;
  stack.push_back({0.0, 1.0, gl(0.0, 1.0), 0});
  double total = 0.0;
  // An explicit stack replaces recursion. Each segment is halved and its estimate compared with
  // the sum over the two halves; the order in which segments are handled affects nothing but
  // rounding.
  while (!stack.empty()) {
    const Seg s = stack.back();
    stack.pop_back();
    const double m = 0.5 * (s.a + s.b);
    const double left = gl(s.a, m), right = gl(m, s.b);
    const double both = left + right;
    // A segment is accepted when halving changes it by no more than 1.0E-15 of its value. The
    // depth limit of 40 guarantees an end where rounding noise keeps that from being met, and the
    // absolute test covers contributions near zero.
    if (std::fabs(both - s.whole) <= 1.0E-15 * std::fabs(both) || s.depth >= 40 ||
        std::fabs(both - s.whole) < 1.0E-300) {
      total += both;
    } else {
      stack.push_back({s.a, m, left, s.depth + 1});
      stack.push_back({m, s.b, right, s.depth + 1});
    }
  }
  return static_cast<double>(n) * total;
}

// The Bernoulli series is used where 12 terms reach double precision (its terms fall as
// (x / 2 pi)^2k); further out the integral is evaluated numerically.
constexpr double kSeriesLimit = 1.5;

struct Debye_Order {
  double c;                  // n x c is subtracted from the Chebyshev sum
  double x_max;              // 0: no upper limit
};

// The first three terms of the Bernoulli series in nested form. Order 1 gives 1 - x/4 + x^2/36,
// order 4 gives 1 - 2x/5 + x^2/18. The default branch stands for order 4, as in the three
// functions that follow.
double Debye_Low(int n, double x) {   // x < x_low
  switch (n) {
    case 1: return ((x - 9.0) * x + 36.0) / 36.0;
    case 2: return ((x - 8.0) * x + 24.0) / 24.0;
    case 3: return ((x - 7.5) * x + 20.0) / 20.0;
    default: return ((2.5 * x - 18.0) * x + 45.0) / 45.0;
  }
}
// The value D_n approaches for large x, a constant over x^n; the exponential terms are subtracted
// from it by the caller.
double Debye_Leading(int n, double x) {
  switch (n) {
    case 1: return 1.0 / (0.6079271018540267 * x);
    case 2: return 4.808227612638377 / (x * x);
    case 3: return 1.0 / (0.05132991127342167 * x * x * x);
    default: return 99.54506449376352 / (x * x * x * x);
  }
}
// Equals Debye_T at xk = x, written as one fraction: for n = 2 and x = 40 both give 1682 / 1600 =
// 1.05125.
double Debye_S(int n, double x) {   // closed-form correction factor for x > x_upper
  switch (n) {
    case 1: return 1.0 + 1.0 / x;
    case 2: return ((x + 2.0) * x + 2.0) / (x * x);
    case 3: return (((x + 3.0) * x + 6.0) * x + 6.0) / (x * x * x);
    default: return ((((x + 4.0) * x + 12.0) * x + 24.0) * x + 24.0) / (x * x * x * x);
  }
}
// The polynomial factor of the term exp(-k x), with xk = k x. Its coefficients are n, n(n-1) and
// so on down to n!, as repeated partial integration of t^n exp(-k t) yields them.
double Debye_T(int n, double xk) {
  switch (n) {
    case 1: return 1.0 + 1.0 / xk;
    case 2: return 1.0 + 2.0 / xk + 2.0 / (xk * xk);
    case 3: return 1.0 + 3.0 / xk + 6.0 / (xk * xk) + 6.0 / (xk * xk * xk);
    default: return 1.0 + 4.0 / xk + 12.0 / (xk * xk) + 24.0 / (xk * xk * xk) + 24.0 / (xk * xk * xk * xk);
  }
}

// Serves orders 1 to 4 for x >= 0 in three ranges: a short polynomial below kXLow, the Chebyshev
// sum up to 4, and beyond that the leading term less its exponential corrections. n indexes the
// tables directly, so the caller must keep it within 1 to 4.
double Debye_1_To_4(int n, double x) {
  if (x < 0.0) {
    Set_Math_Error("DEBYE" + std::to_string(n) + " doesn't work with negative Argument");
    return 0.0;
  }
  static const double c_n[4] = {0.25, 1.0 / 3.0, 0.375, 2.0 / 5.0};
  // Beyond these arguments the leading term would fall below kTiny, and the function returns 0
  // before any power of x is formed. The limit for order 2 is about 1.5E154; order 1 has none, and
  // its entry is not read.
  static const double x_max[4] = {0.0, 2.1927671131787747 / std::sqrt(kTiny),
                                  std::cbrt(19.48181820680049) / std::cbrt(kTiny),
                                  std::pow(99.54506449376352, 0.25) / std::pow(kTiny, 0.25)};
  const double* a = kDebyeCheb[n - 1];
  // Drops trailing coefficients too small to matter in double precision. For order 1 the elements
  // 18, 17 and 16 are below 2.2E-18, so m ends at 15.
  int m = 18;
  while (m >= 0 && std::fabs(a[m]) <= kEps / 100.0) --m;
  if (x <= 4.0) {
    if (x < kXLow) return Debye_Low(n, x);
    // Maps x from 0 to 4 onto t from -1 to 1, x = 2 giving -0.5. Taking 1 off in two halves limits
    // the rounding loss where x^2/8 is close to 1.
    const double t = (x * (x / 8.0) - 0.5) - 0.5;
    return Calc_Chebyshev_Series(m, std::span<const double>(a, 19), t) - c_n[n - 1] * x;
  }
  if (n > 1 && x > x_max[n - 1]) return 0.0;
  double value = Debye_Leading(n, x);
  if (x < kXLim) {
    const double e = std::exp(-x);
    const double dn = n;
    if (x > kXUpper) {
      value -= dn * e * Debye_S(n, x);
    } else {
      // The number of terms whose exp(-k x) stays above kTiny: x = 5 gives 141 terms, starting at
      // xk = 705. The loop runs from the smallest term to the largest, and each pass multiplies
      // the earlier ones by another exp(-x); the last factor is applied after the loop.
      double rk = std::trunc(kXLim / x);
      const int k = static_cast<int>(rk);
      double xk = rk * x, sum = 0.0;
      for (int i = 0; i < k; ++i) {
        sum = sum * e + Debye_T(n, xk) / rk;
        rk -= 1.0;
        xk -= x;
      }
      value -= dn * e * sum;
    }
  }
  return value;
}

float Poly32(const double* c, int n, double x) { return static_cast<float>(Horner(c, n, x)); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Bessel functions
// ---------------------------------------------------------------------------------------
float Bessel_J0(float x) {
  const float ax = std::fabs(x);
  // The neglected x^2/4 is below 2.5E-11, which a float near 1 cannot show.
  if (ax < 1.0E-5f) return 1.0f;
  if (ax < 8.0f) {
    static const double p[6] = {57568490574.0, -13362590354.0, 651619640.7, -11214424.18, 77392.33017, -184.9052456};
    static const double q[6] = {57568490411.0, 1029532985.0, 9494680.718, 59272.64853, 267.8532712, 1.0};
    const double y = static_cast<double>(x * x);
    return static_cast<float>(Horner(p, 6, y) / Horner(q, 6, y));
  }
  static const double p[5] = {1.0, -0.1098628627E-2, 0.2734510407E-4, -0.2073370639E-5, 0.2093887211E-6};
  static const double q[5] = {-0.1562499995E-1, 0.1430488765E-3, -0.6911147651E-5, 0.7621095161E-6, -0.934945152E-7};
  // From 8 on the function is a damped wave: amplitude sqrt(2 / (pi ax)), phase ax - pi/4, and two
  // polynomials in (8/ax)^2 that correct the cosine and sine parts. z stays within 0 to 1.
  const float z = 8.0f / ax;
  const double y = static_cast<double>(z * z);
  const float xx = ax - 0.785398164f;
  const float amp = std::sqrt(0.636619772f / ax);
  return static_cast<float>(static_cast<double>(amp) * (static_cast<double>(std::cos(xx)) * Horner(p, 5, y) -
                                                       static_cast<double>(z) * static_cast<double>(std::sin(xx)) *
                                                           Horner(q, 5, y)));
}

float Bessel_J1(float x) {
  const float ax = std::fabs(x);
  // J1 is close to x/2 here, so the values replaced by zero are below 5.0E-6 in size.
  if (ax < 1.0E-5f) return 0.0f;
  if (ax < 8.0f) {
    static const double p[6] = {72362614232.0, -7895059235.0, 242396853.1, -2972611.439, 15704.4826, -30.16036606};
    static const double q[6] = {144725228442.0, 2300535178.0, 18583304.74, 99447.43394, 376.9991397, 1.0};
    const double y = static_cast<double>(x * x);
    return static_cast<float>(static_cast<double>(x) * Horner(p, 6, y) / Horner(q, 6, y));
  }
  static const double p[5] = {1.0, 0.183105E-2, -0.3516396496E-4, 0.2457520174E-5, -0.240337019E-6};
  static const double q[5] = {0.04687499995, -0.2002690873E-3, 0.8449199096E-5, -0.88228987E-6, 0.105787412E-6};
  const float z = 8.0f / ax;
  const double y = static_cast<double>(z * z);
  const float xx = ax - 2.356194491f;
  const float amp = std::sqrt(0.636619772f / ax);
  double r = static_cast<double>(amp) * (static_cast<double>(std::cos(xx)) * Horner(p, 5, y) -
                                         static_cast<double>(z) * static_cast<double>(std::sin(xx)) * Horner(q, 5, y));
  // The asymptotic form was evaluated for ax; J1 is odd, so the sign of x is put back. Below 8 the
  // factor x does this.
  if (x < 0.0f) r = -r;
  return static_cast<float>(r);
}

float Bessel_Jn(int n, float x) {
  if (n < 0) {   // J(-n) = (-1)^n J(n)
    const float v = Bessel_Jn(-n, x);
    return (n % 2 != 0) ? -v : v;
  }
  if (n == 0) return Bessel_J0(x);
  if (n == 1) return Bessel_J1(x);
  const float ax = std::fabs(x);
  // Zero is the exact value for n >= 2, and it must be returned before tox divides by ax.
  if (ax == 0.0f) return 0.0f;
  const float tox = 2.0f / ax;
  float ans;
  // The recurrence J(j+1) = (2j/x) J(j) - J(j-1) is stable upwards while the order stays below x.
  // Otherwise rounding errors would grow, so the other branch runs it downwards from an arbitrary
  // start and normalises at the end.
  if (ax > static_cast<float>(n)) {
    float bjm = Bessel_J0(ax), bj = Bessel_J1(ax);
    for (int j = 1; j < n; ++j) {
      const float bjp = static_cast<float>(j) * tox * bj - bjm;
      bjm = bj;
      bj = bjp;
    }
    ans = bj;
  } else {
    // An even starting order well above n, so that the arbitrary start has died out on reaching n.
    // For n = 3, sqrt(120) truncates to 10 and m = 2 * (13 / 2) = 12.
    const int m = 2 * ((n + static_cast<int>(std::sqrt(static_cast<float>(40 * n)))) / 2);
    bool jsum = false;
    float bjp = 0.0f, sum = 0.0f, bj = 1.0f;
    ans = 0.0f;
    for (int j = m; j >= 1; --j) {
      const float bjm = static_cast<float>(j) * tox * bj - bjp;
      bjp = bj;
      bj = bjm;
      // The values have no fixed scale yet. All four must shrink by the same factor, since it
      // cancels in the final division.
      if (std::fabs(bj) > 1.0E10f) {
        bj *= 1.0E-10f;
        bjp *= 1.0E-10f;
        ans *= 1.0E-10f;
        sum *= 1.0E-10f;
      }
      // bj now holds order j-1, and the flag lets the even orders through. m must be even for this
      // to end with order 0 included. As J0 + 2 (J2 + J4 + ...) = 1, the divisor is 2 sum - bj,
      // with bj then holding order 0.
      if (jsum) sum += bj;
      jsum = !jsum;
      if (j == n) ans = bjp;
    }
    ans = ans / (2.0f * sum - bj);
  }
  return (x < 0.0f && (n % 2) != 0) ? -ans : ans;
}

// ---------------------------------------------------------------------------------------
// Debye functions
// ---------------------------------------------------------------------------------------
double Calc_Chebyshev_Series(int m, std::span<const double> a, double t) {
  if (m < 0) return 0.0;
  // m is the index of the last coefficient, not a count. It is cut to the span, and an empty span
  // leaves m = -1, so the loops are skipped and the result is 0.
  if (static_cast<std::size_t>(m) >= a.size()) m = static_cast<int>(a.size()) - 1;
  // Clenshaw recurrence, from the last coefficient down. Half the difference u0 - u2 gives a(0)
  // its factor 1/2: for m = 1 and t = 0.5, u0 = a(0) + a(1) and u2 = 0, so the result is a(0)/2 +
  // a(1)/2.
  if (std::fabs(t) < 0.6) {
    const double tt = 2.0 * t;
    double u0 = 0.0, u1 = 0.0, u2 = 0.0;
    for (int i = m; i >= 0; --i) {
      u2 = u1;
      u1 = u0;
      u0 = tt * u1 + a[i] - u2;
    }
    return (u0 - u2) / 2.0;
  }
  if (t > 0.0) {
    // Near t = 1 the plain recurrence loses digits, so the differences of successive u are carried
    // instead and t enters through t - 1. At t = 1, tt is 0 and m = 1 gives (a(0) + 2 a(1)) / 2.
    const double tt = 2.0 * ((t - 0.5) - 0.5);
    double d1 = 0.0, d2 = 0.0, u1 = 0.0, u2 = 0.0;
    for (int i = m; i >= 0; --i) {
      d2 = d1;
      u2 = u1;
      d1 = tt * u2 + a[i] + d2;
      u1 = d1 + u2;
    }
    return (d1 + d2) / 2.0;
  }
  // The mirror case near t = -1, carrying sums of successive u and using t + 1; the signs of d2
  // and u2 change accordingly.
  const double tt = 2.0 * ((t + 0.5) + 0.5);
  double d1 = 0.0, d2 = 0.0, u1 = 0.0, u2 = 0.0;
  for (int i = m; i >= 0; --i) {
    d2 = d1;
    u2 = u1;
    d1 = tt * u2 + a[i] - d2;
    u1 = d1 - u2;
  }
  return (d1 - d2) / 2.0;
}

double DEBYE1(double x) { return Debye_1_To_4(1, x); }
double DEBYE2(double x) { return Debye_1_To_4(2, x); }
double DEBYE3(double x) { return Debye_1_To_4(3, x); }
double DEBYE4(double x) { return Debye_1_To_4(4, x); }

double Calc_Debye_Series_dp(int n, double x) {
  if (std::fabs(x) > kTwoPi) {
    Set_Math_Error("The absolute value of argument for DEBYEN was greater than 2PI ");
    return 0.0;
  }
  return Debye_Series(n, x);
}

double DEBYEN_dp(int n, double x) {
  if (n <= 0) {
    Set_Math_Error("The order for Debye function was ZERO!");
    return 0.0;
  }
  // Negative arguments are accepted down to -2 pi for all positive orders, and must be handled
  // before the branch for orders up to 4, which refuses them.
  if (x < 0.0) {
    if (std::fabs(x) > kTwoPi) {
      Set_Math_Error("The argument is negative and less than 2Pi");
      return 0.0;
    }
    return std::fabs(x) <= kSeriesLimit ? Debye_Series(n, x) : Debye_Quadrature(n, x);
  }
  if (n <= 4) return Debye_1_To_4(n, x);
  // At the limit of 1.5 successive series terms shrink by about (1.5 / 2 pi)^2 = 0.057.
  return x <= kSeriesLimit ? Debye_Series(n, x) : Debye_Quadrature(n, x);
}

// The error flag is cleared first so that a failure of this very call can be recognised, then
// combined with its former state, so an earlier error outlives a successful call.
float DEBYEN(int n, float x) {
  const bool had_error = Math_Error;
  Math_Error = false;
  const double v = DEBYEN_dp(n, static_cast<double>(x));
  const bool failed = Math_Error;
  Math_Error = had_error || failed;
  if (failed) return 0.0f;
  if (v > kHuge) {
    Set_Math_Error("The value is greater than huge value for real case! in Debye Function");
    return 0.0f;
  }
  return static_cast<float>(v);
}

// ---------------------------------------------------------------------------------------
// Error function (Cody's rational approximations), single precision
// ---------------------------------------------------------------------------------------
float Calc_Erf(float x) {
  const float ax = std::fabs(x);
  // P and Q depend on x^2 alone, so the factor x gives the result its sign.
  if (ax <= 0.5f) {
    static const double p[5] = {1.128379167095513, 0.0479137145607681, 0.0323076579225834, -0.00133733772997339,
                                7.7105849500132E-5};
    static const double q[4] = {1.0, 0.375795757275549, 0.0538971687740286, 0.00301048631703895};
    const float y = x * x;
    const float P = Poly32(p, 5, y), Q = Poly32(q, 4, y);
    return x * P / Q;
  }
  // Here erfc is approximated for |x| and taken from 1; the sign is restored afterwards.
  if (ax <= 4.0f) {
    static const double p[8] = {300.459261020162, 451.918953711873, 339.320816734344, 152.98928504694,
                                43.1622272220567, 7.21175825088309, 0.564195517478974, -1.36864857382717E-7};
    static const double q[8] = {300.459260956983, 790.950925327898, 931.35409485061, 638.980264465631,
                                277.585444743988, 77.0001529352295, 12.7827273196294, 1.0};
    const float P = Poly32(p, 8, ax), Q = Poly32(q, 8, ax);
    const float erfc = std::exp(-(x * x)) * P / Q;
    const float r = 1.0f - erfc;
    return x < 0.0f ? -r : r;
  }
  // Expansion in 1/x^2 about the limit 1/sqrt(pi) = 0.5641896. erfc is at most about 1.5E-8 in
  // this range, less than half the spacing of floats just below 1.
  if (ax < 5.8f) {
    static const double p[5] = {0.282094791773523, 4.6580782871847, 21.3688200555087, 26.2370141675169,
                                2.10144126479064};
    static const double q[5] = {1.0, 18.0124575948747, 99.0191814623914, 187.11481179959, 94.153775055546};
    const float x2 = x * x;
    const float z = 1.0f / x2;
    const float P = Poly32(p, 5, z), Q = Poly32(q, 5, z);
    const float R = P / (x2 * Q);
    const float erfc = std::exp(-x2) * (0.5641896f - R) / ax;
    const float r = 1.0f - erfc;
    return x < 0.0f ? -r : r;
  }
  return x < 0.0f ? -1.0f : 1.0f;
}

}  // namespace gemlat
