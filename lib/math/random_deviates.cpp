// Random_Deviates: the uniform source, normal and Poisson deviates, simple inversions,
// permutations, the continuous samplers with saved set-ups and the binomial samplers.
#include "lib/math/random_deviates.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

// The parameter-checking samplers clear this flag on entry and set it when they refuse their
// arguments, so it describes the latest such call only. A refused call returns before writing its
// result, so the caller must test the flag before using the value. The normal, Poisson and
// binomial routines never touch it.
bool Random_Error = false;
std::string Random_Error_Message(Random_Error_Message_Length, ' ');

void Reset_Random_Error() {
  Random_Error = false;
  Random_Error_Message.assign(Random_Error_Message_Length, ' ');
}
void Set_Random_Error(std::string_view msg) {
  Random_Error = true;
  Random_Error_Message = ftext::Fixed(msg, Random_Error_Message_Length);
}

// ---------------------------------------------------------------------------------------
// Uniform source: xoshiro128**, 24 bits of each output make the single-precision value.
// ---------------------------------------------------------------------------------------
namespace {
constexpr std::uint32_t kDefaultState[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x6A09E667u};
// One state feeds every deviate here, so the order of calls decides the numbers each routine gets.
// It has no lock: callers on several threads must serialise their calls.
std::uint32_t g_state[4] = {kDefaultState[0], kDefaultState[1], kDefaultState[2], kDefaultState[3]};

// k must stay within 1 to 31, since a shift by 32 bits is undefined; the callers use 7 and 11.
std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
// The result and t are taken from the old state before the exclusive-ors change it. Each later
// step uses words already updated above it, so reordering the lines gives a different sequence.
std::uint32_t Next() {
  const std::uint32_t result = Rotl(g_state[1] * 5u, 7) * 9u;
  const std::uint32_t t = g_state[1] << 9;
  g_state[2] ^= g_state[0];
  g_state[3] ^= g_state[1];
  g_state[1] ^= g_state[2];
  g_state[0] ^= g_state[3];
  g_state[2] ^= t;
  g_state[3] = Rotl(g_state[3], 11);
  return result;
}

constexpr float kTinyF = 1.1754944E-38f;     // smallest normal single
constexpr float kHugeF = 3.4028235E38f;      // largest single
constexpr double kPi = 3.141592653589793;

float U() { return Random_Uniform(); }

// Nearest integer, halves away from zero, clamped to the integer range (NaN gives 0).
int Round_Int(double y) {
  if (!(y == y)) return 0;
  const double r = std::round(y);
  if (r >= 2147483647.0) return INT_MAX;
  if (r <= -2147483648.0) return INT_MIN;
  return static_cast<int>(r);
}
// Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2. The ends are tested first because
// casting a double outside the range of int is undefined.
int Trunc_Int(double y) {
  if (!(y == y)) return 0;
  if (y >= 2147483647.0) return INT_MAX;
  if (y <= -2147483648.0) return INT_MIN;
  return static_cast<int>(y);
}
}  // namespace

// The top 24 bits fit a single exactly and are scaled by 2 to the power -24, so values run from 0
// to 0.99999994. Zero can occur and 1 cannot, which is why code that takes a logarithm or divides
// by a uniform rejects 0 first.
float Random_Uniform() { return static_cast<float>(Next() >> 8) * 5.9604645E-8f; }
int Random_Seed_Size() { return 4; }
// Takes the first four words of the seed; missing ones come from the default state and extra ones
// are ignored. A seed of just {5} gives 5 followed by the last three default words. The saved
// set-ups of the samplers are not affected.
void Random_Set_Seed(std::span<const int> seed) {
  bool all_zero = true;
  for (int k = 0; k < 4; ++k) {
    g_state[k] = k < static_cast<int>(seed.size()) ? static_cast<std::uint32_t>(seed[k]) : kDefaultState[k];
    if (g_state[k] != 0) all_zero = false;
  }
  if (all_zero)   // the all-zero state is a fixed point of the generator
    for (int k = 0; k < 4; ++k) g_state[k] = kDefaultState[k];
}

// The prompt goes to standard output even when out_unit is given; only the echo of the seeds goes
// to that unit. The echo shows the numbers as read, so four zeros are echoed as zeros although
// Random_Set_Seed then falls back to its default state.
void Seed_Random_Generator(std::optional<int> in_unit, std::optional<int> out_unit) {
  const int k = Random_Seed_Size();
  std::vector<int> seed(k, 0);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%2d", k);
  units::Write_Record(units::STDOUT_UNIT, std::string(" Enter ") + buf + " integers for random no. seeds: ");
  units::Read_List(in_unit.value_or(units::STDIN_UNIT), seed);
  const int out = out_unit.value_or(units::STDOUT_UNIT);
  std::string line = " Random no. seeds: ";
  for (int i = 0; i < k; ++i) {
    if (i > 0 && i % 7 == 0) {
      units::Write_Record(out, line);
      line.clear();
    }
    std::snprintf(buf, sizeof buf, "%10d", seed[i]);
    line += buf;
  }
  units::Write_Record(out, line);
  Random_Set_Seed(seed);
}

// ---------------------------------------------------------------------------------------
// Normal, Poisson and simple deviates
// ---------------------------------------------------------------------------------------
void Random_Normal(float& z) {
  // Ratio of uniforms: a point (u, v) is accepted when v * v < -4 u * u ln u, and v / u is then
  // normal. The quadratic form q bounds that region from inside (r1) and outside (r2), so the
  // logarithm is needed only for points between the two curves.
  const float s = 0.449871f, t = -0.386595f, a = 0.19600f, b = 0.25472f, r1 = 0.27597f, r2 = 0.27846f;
  float u, v;
  for (;;) {
    u = U();
    v = U();
    if (!(u > 0.0f)) continue;   // the ratio v / u needs a uniform above 0
    v = 1.7156f * (v - 0.5f);
    const float x = u - s;
    const float y = std::fabs(v) - t;
    const float q = x * x + y * (a * y - b * x);
    if (q < r1) break;
    if (q > r2) continue;
    if (v * v < -4.0f * std::log(u) * u * u) break;
  }
  z = v / u;
}

// A method other than 2 or 3 leaves z as the caller set it.
void Random_Normal_By_Method(int method, float& z) {
  if (method == 2) {
    // ln u1 needs a uniform above 0: a pair whose u1 is 0 is drawn again, as method 3 does.
    float u1, u2;
    do {
      u1 = U();
      u2 = U();
    } while (!(u1 > 0.0f));
    // Only the cosine half of the pair is used, so nothing is kept between calls. The smallest
    // accepted u1 is 2 to the power -24, which limits the size of z to about 5.77.
    z = std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831855f * u2);
  } else if (method == 3) {
    float u1, x;
    for (;;) {
      u1 = U();
      const float u2 = U();
      // Scales the second uniform to the half-width of the acceptance region, the square root of
      // 2/e. The test below is the exact one, without the quick bounds of Random_Normal.
      x = (2.0f * u2 - 1.0f) * 0.8577639f;
      if (u1 > 0.0f && -std::log(u1) >= 0.25f * x * x / (u1 * u1)) break;
    }
    z = x / u1;
  }
}

// Counts how many uniforms can be multiplied before the product falls below exp(-mean). With mean
// 1 the limit is 0.368: uniforms 0.8, 0.6, 0.5 give products 0.8, 0.48, 0.24, so k = 2. A mean of
// zero or less, or not a number, gives 0.
void Random_Poisson_Product(float mean, int& k) {
  const float f = std::exp(-mean);
  // This happens for means above about 87.3. The two routines cannot call each other endlessly,
  // because Random_Poisson comes back here only for means below 30.
  if (!(f >= kTinyF) && mean == mean) {
    // exp(-mean) is no normal single: the products would never fall below it.
    Random_Poisson(mean, k);
    return;
  }
  float c = U();
  k = 0;
  while (c >= f) {
    ++k;
    c *= U();
  }
}

// Form 0 or less rounds mean + z * sqrt(mean); form 1 squares a shifted root, which follows the
// skewness better. For mean 100 and z = 2 they give 120 and 121 (11 * 11 - 0.33 = 120.67). Another
// form gives 0, and another method leaves z at 0. A negative mean makes the root not a number,
// which Round_Int turns into 0.
void Random_Poisson_Normal_Approx(float mean, int method, int form, int& k) {
  float z = 0.0f;
  if (method == 2 || method == 3) Random_Normal_By_Method(method, z);
  if (form <= 0) {
    k = Round_Int(mean + z * std::sqrt(mean));
  } else if (form == 1) {
    const float r = std::sqrt(mean) + z / 2.0f;
    k = Round_Int(r * r - 0.33f);
  } else {
    k = 0;
  }
  k = std::max(k, 0);
}

// The cost of the product method grows with the mean, so from 30 upward one normal deviate is
// transformed instead.
void Random_Poisson(float mean, int& k) {
  const double m = mean;
  if (!(m == m)) {   // not a number
    k = 0;
    return;
  }
  // A negative mean draws nothing and comes back as its own whole part: -3.7 gives k = -3. This is
  // the only path with a negative result.
  if (m < 0.0) {
    k = Trunc_Int(m);
  } else if (m < 30.0) {
    Random_Poisson_Product(mean, k);
  } else if (m < 87.0) {
    float z = 0.0f;
    Random_Normal_By_Method(2, z);
    const float r = std::sqrt(mean) + z / 2.0f;
    k = std::max(0, Round_Int(r * r - 0.33f));
  } else if (m < 500.0) {
    float z = 0.0f;
    Random_Normal_By_Method(3, z);
    const float r = std::sqrt(mean) + z / 2.0f;
    k = std::max(0, Round_Int(r * r - 0.33f));
  } else {
    float z = 0.0f;
    Random_Normal_By_Method(2, z);
    // The sum is formed in double, and Round_Int holds a mean beyond the range of int at INT_MAX.
    k = std::max(0, Round_Int(m + std::sqrt(m) * static_cast<double>(z)));
  }
}

// Inverts the distribution function for mean 1. With the smallest positive uniform the result is
// about 16.6, the largest this can return.
void Random_Exponential(float& x) {
  float u;
  do u = U(); while (!(u > 0.0f));
  x = -std::log(u);
}

// If e is exponential, e to the power 1/a is Weibull with shape a and scale 1: a = 2 and e = 4
// give 2. The shape is not checked, so the caller must pass a positive one.
void Random_Weibull(float a, float& x) {
  float e;
  Random_Exponential(e);
  x = std::pow(e, 1.0f / a);
}

// The ratio of the coordinates of a point uniform in the unit disc is a Cauchy deviate. Points
// outside the disc would favour the diagonals, and w2 = 0 would divide by zero, so both are drawn
// again.
void Random_Cauchy(float& x) {
  float w1, w2;
  for (;;) {
    w1 = 2.0f * (U() - 0.5f);
    w2 = 2.0f * (U() - 0.5f);
    if (std::fabs(w2) >= kTinyF && w1 * w1 + w2 * w2 < 1.0f) break;
  }
  x = w1 / w2;
}

// Fills order with 1 to n, n being cut to the length of the span, then settles positions from the
// last down. Positions above i are final, so each step picks only among the first i.
void Random_Permutation(std::span<int> order, int n) {
  n = std::min(n, static_cast<int>(order.size()));
  for (int i = 0; i < n; ++i) order[i] = i + 1;
  for (int i = n; i >= 2; --i) {
    // The uniform is below 1, so for i up to 2 to the power 24 the index j lies in 1 to i. With i
    // = 4 and a uniform of 0.6, the product 2.4 gives j = 3.
    const int j = 1 + static_cast<int>(static_cast<float>(i) * U());
    if (j < i) std::swap(order[i - 1], order[j - 1]);
  }
}

// Zero and the negative integers are poles, for which value is 0. Otherwise the argument is raised
// above 10, where the short series is accurate, and the factors passed on the way are divided out.
// For x = 3 the product 3 * 4 * ... * 10 is removed from gamma(11), leaving ln 2.
void Log_Gamma(double x, double& value) {
  if (x <= 0.0 && std::fabs(x - std::trunc(x)) <= 2.2250738585072014E-308) {
    value = 0.0;
    return;
  }
  // Negative x goes through gamma(x) * gamma(1 - x) = pi / sin(pi x), so the series sees only
  // positive arguments.
  const bool reflect = x < 0.0;
  double arg = reflect ? 1.0 - x : x;
  double product = 1.0;
  while (arg <= 10.0) {
    product *= arg;
    arg += 1.0;
  }
  arg -= 0.5;
  const double t = 1.0 / (arg * arg);
  const double a1 = -0.04166666666554424, a2 = 0.002430554511376954, a3 = -0.0007685928044064347,
               a4 = 0.0005660478426014386;
  value = 0.9189385332046727 + arg * (std::log(arg) - 1.0 + (((a4 * t + a3) * t + a2) * t + a1) * t) -
          std::log(product);
  // ln of the modulus: the sine is negative on half of the negative axis
  if (reflect) value = std::log(kPi / std::fabs(std::sin(kPi * x))) - value;
}

// Works with logarithms because the factorials would overflow long before the probability does. It
// needs 0 <= r <= n and p strictly between 0 and 1: at p = 0 with r = 0, zero times an infinite
// logarithm is not a number.
void Binomial_Probability(int n, float p, int r, float& prob) {
  double g1, g2, g3;
  Log_Gamma(static_cast<double>(n) + 1.0, g1);
  Log_Gamma(static_cast<double>(r) + 1.0, g2);
  Log_Gamma(static_cast<double>(n - r) + 1.0, g3);
  const double s = g1 - g2 - g3 + static_cast<double>(r) * static_cast<double>(std::log(p)) +
                   static_cast<double>(n - r) * static_cast<double>(std::log(1.0f - p));
  prob = static_cast<float>(std::exp(s));
}

// ---------------------------------------------------------------------------------------
// Continuous distributions with saved set-ups
// ---------------------------------------------------------------------------------------
namespace {
// These set-ups outlive the calls. Where a sampler takes first, pass true whenever a parameter
// changes, because the stored constants are not compared with the new arguments. Random_Gamma and
// Random_Chi_Square share the gamma set-ups, so alternating between them with different shapes
// needs first = true at each switch. Student compares its degrees of freedom itself, and the
// multivariate normal compares the vector size.
struct Gamma_Above { bool set = false; float b = 0, c = 0; } g_above;
struct Gamma_Below { bool set = false; float a = 0, p = 0, c = 0, uf = 0, vr = 0, d = 0; } g_below;
struct Beta_Setup { bool set = false, swap = false; float d = 0, f = 0, h = 0, t = 0, c = 0, a = 0, b = 0; } g_beta;
struct Inv_Gauss { bool set = false; float a = 0, c = 0, d = 0, e = 0; } g_ig;
struct Mvn { bool set = false; int m2 = 0; } g_mvn;
struct Student { int m = 0; float s = 0, c = 0, a = 0, f = 0, g = 0; } g_t;
struct Von_Mises { bool set = false; int nk = 0; float theta[21] = {}; float p[21] = {}; } g_vm;

// Shape above one (Cheng's method); no parameter check.
void Gamma_Above_One(float s, bool first, float& x) {
  if (first || !g_above.set) {
    g_above.b = s - 1.0f;
    g_above.c = std::sqrt(3.0f * s - 0.75f);
    g_above.set = true;
  }
  const float b = g_above.b, c = g_above.c;
  for (;;) {
    const float u = U();
    const float w = u - u * u;
    if (w <= 0.0f) continue;
    const float y = (u - 0.5f) * c / std::sqrt(w);
    x = b + y;
    if (x <= 0.0f) continue;
    const float v = U();
    const float z = 64.0f * w * w * w * v * v;
    if (z <= 0.0f) break;
    // A bound without logarithms accepts most candidates early; the exact comparison with the
    // density at its mode b follows. That one divides by b, so s must exceed 1, which the callers
    // ensure.
    if (z * x < x - 2.0f * y * y) break;
    if (std::log(z) < 2.0f * (b * std::log(x / b) - y)) break;
  }
}

// Shape below one; true on success, false after the too-small error.
bool Gamma_Below_One(float s, bool first, float& x) {
  if (first || !g_below.set) {
    // Cleared until every constant is ready, so that a refused shape is not mistaken for a
    // finished set-up by a later call with first = false.
    g_below.set = false;
    const float a = 1.0f - s;
    g_below.a = a;
    g_below.p = a / (a + s * std::exp(-a));
    if (s < kTinyF) {
      Set_Random_Error("Shape Parameter Value Too Small");
      return false;
    }
    g_below.c = 1.0f / s;
    g_below.uf = g_below.p * std::pow(kTinyF / a, s);
    g_below.vr = 1.0f - kTinyF;
    g_below.d = a * std::log(a);
    g_below.set = true;
  }
  const Gamma_Below& G = g_below;
  for (;;) {
    float r = U();
    if (r >= G.vr) continue;
    float w;
    // Candidates come from two pieces joined at a = 1 - s: an exponential tail above it and a
    // power law below it, chosen with probability p. In both, w is the exponent for which the
    // candidate is kept with probability exp(-w). A uniform at or below uf would give an x too
    // small for a normal single, so x is 0.
    if (r > G.p) {
      x = G.a - std::log((1.0f - r) / (1.0f - G.p));
      w = G.a * std::log(x) - G.d;
    } else if (r > G.uf) {
      x = G.a * std::pow(r / G.p, G.c);
      w = x;
    } else {
      x = 0.0f;
      return true;
    }
    r = U();
    // Keeps the candidate when r < exp(-w). Since exp(-w) lies between 1 - w and 1 / (1 + w), the
    // first test accepts and the second rejects without a logarithm.
    if (1.0f - r <= w && r > 0.0f) {
      if (r * (w + 1.0f) >= 1.0f) continue;
      if (-std::log(r) <= w) continue;
    }
    return true;
  }
}

// The body shared by Random_Gamma and Random_Chi_Square (s > 0).
bool Gamma_Any(float s, bool first, float& x) {
  if (s > 1.0f) {
    Gamma_Above_One(s, first, x);
    return true;
  }
  if (s < 1.0f) return Gamma_Below_One(s, first, x);
  Random_Exponential(x);
  return true;
}
}  // namespace

void Random_Gamma(float s, bool first, float& x) {
  Reset_Random_Error();
  if (!(s > 0.0f)) {
    Set_Random_Error("Shape Parameter Value Must Be Positive");
    return;
  }
  Gamma_Any(s, first, x);
}

void Random_Gamma_Shape_Above_One(float s, bool first, float& x) {
  Reset_Random_Error();
  if (!(s > 1.0f)) {
    Set_Random_Error("Impermissible Shape Parameter Value");
    return;
  }
  Gamma_Above_One(s, first, x);
}

void Random_Gamma_Shape_Below_One(float s, bool first, float& x) {
  Reset_Random_Error();
  if (!(s > 0.0f && s < 1.0f)) {
    Set_Random_Error("Shape Parameter Value Outside Permitted Range");
    return;
  }
  Gamma_Below_One(s, first, x);
}

// A chi-square deviate is twice a gamma deviate of shape ndf / 2: ndf = 1 uses shape 0.5, ndf = 2
// the plain exponential, ndf = 5 shape 2.5. x stays unchanged when the gamma step fails.
void Random_Chi_Square(int ndf, bool first, float& x) {
  Reset_Random_Error();
  const float s = 0.5f * static_cast<float>(ndf);
  if (!(s > 0.0f)) {
    Set_Random_Error("Shape Parameter Value Must Be Positive");
    return;
  }
  float g = 0.0f;
  if (Gamma_Any(s, first, g)) x = 2.0f * g;
}

void Random_Beta(float aa, float bb, bool first, float& x) {
  Reset_Random_Error();
  if (!(aa > 0.0f) || !(bb > 0.0f)) {
    Set_Random_Error("Impermissible Shape Parameter Value(s)");
    return;
  }
  Beta_Setup& B = g_beta;
  if (first || !B.set) {
    // The set-up assumes that a is the larger parameter. The exchange is undone at the end by
    // returning 1 - value, so swap must be saved with the constants.
    B.swap = bb > aa;
    B.a = B.swap ? bb : aa;
    B.b = B.swap ? aa : bb;
    B.d = B.a / B.b;
    B.f = B.a + B.b;
    if (B.b > 1.0f) {
      B.h = std::sqrt((2.0f * B.a * B.b - B.f) / (B.f - 2.0f));
      B.t = 1.0f;
    } else {
      B.h = B.b;
      B.t = 1.0f / (1.0f + std::pow(B.a / (kHugeF * B.b), B.b));
    }
    B.c = B.a + B.h;
    B.set = true;
  }
  float value;
  for (;;) {
    const float r = U();
    const float q = U();
    if (r < kTinyF) continue;
    const float s = r * r * q;
    if (s <= 0.0f) continue;
    // At or above t the odds y would overflow a single, so the deviate is taken as 1. With both
    // parameters above 1, t is 1 and this branch always runs.
    if (r < B.t) {
      const float xx = std::log(r / (1.0f - r)) / B.h;
      const float y = B.d * std::exp(xx);
      const float z = B.c * xx + B.f * std::log((1.0f + B.d) / (1.0f + y)) - 1.3862944f;
      // The exact rule is ln s <= z. As ln s lies between 1 - 1/s and s - 1, the outer test
      // accepts and the next one rejects before the logarithm is needed.
      if (s - 1.0f > z) {
        if (s - s * z > 1.0f) continue;
        if (std::log(s) > z) continue;
      }
      value = y / (1.0f + y);
    } else {
      if (4.0f * s > std::pow(1.0f + 1.0f / B.d, B.f)) continue;
      value = 1.0f;
    }
    break;
  }
  x = B.swap ? 1.0f - value : value;
}

void Random_Student_T(int m, float& x) {
  Reset_Random_Error();
  if (m < 1) {
    Set_Random_Error("Impermissible Degrees Of Freedom");
    return;
  }
  Student& T = g_t;
  // The saved m starts at 0, which no permitted argument equals, so the first call always computes
  // the constants. For m = 1 the general formula for g would divide by zero, hence its separate
  // value.
  if (m != T.m) {
    T.s = static_cast<float>(m);
    T.c = -0.25f * (T.s + 1.0f);
    T.a = 4.0f / std::pow(1.0f + 1.0f / T.s, T.c);
    T.f = 16.0f / T.a;
    T.g = m > 1 ? std::pow((T.s + 1.0f) / (T.s - 1.0f), T.c) * std::sqrt(2.0f * T.s / (T.s - 1.0f)) : 1.0f;
    T.m = m;
  }
  for (;;) {
    const float r = U();
    if (r <= 0.0f) continue;
    float v = U();
    x = (2.0f * v - 1.0f) * T.g / r;
    // v changes from the second uniform to the square of x, which the quick tests and the exact
    // density test below use.
    v = x * x;
    if (v > 5.0f - T.a * r) {
      if (r * (v + 3.0f) > T.f) continue;
      if (r > std::pow(1.0f + v / T.s, T.c)) continue;
    }
    break;
  }
}

void Random_Inverse_Gaussian(float h, float b, bool first, float& x) {
  Reset_Random_Error();
  if (h < 0.0f || !(b > 0.0f)) {
    Set_Random_Error("Impermissible Distribution Parameter Values");
    return;
  }
  Inv_Gauss& G = g_ig;
  if (first || !G.set) {
    G.set = false;
    if (h > 4.6116857E18f * b) {
      Set_Random_Error("The Ratio H:B Is Too Small");
      return;
    }
    float e = b * b;
    float d = h + 1.0f;
    const float ym = (-d + std::sqrt(d * d + e)) / b;
    if (ym < kTinyF) {
      Set_Random_Error("The Value Of B Is Too Small");
      return;
    }
    d = h - 1.0f;
    const float xm = (d + std::sqrt(d * d + e)) / b;
    // d and e change meaning here, from working values to the halved exponents (h - 1) / 2 and -b
    // / 4. The ratio method compares r1 with the square root of the density, and c makes that root
    // 1 at the mode xm.
    d = d / 2.0f;
    e = -b / 4.0f;
    const float r = xm + 1.0f / xm;
    const float w = xm * ym;
    const float a = std::pow(w, -h / 2.0f) * std::sqrt(xm / ym) * std::exp(-e * (r - ym - 1.0f / ym));
    if (a < kTinyF) {
      Set_Random_Error("The Value Of H Is Too Large");
      return;
    }
    G.a = a;
    G.c = -d * std::log(xm) - e * r;
    G.d = d;
    G.e = e;
    G.set = true;
  }
  for (;;) {
    const float r1 = U();
    if (r1 <= 0.0f) continue;
    const float r2 = U();
    x = G.a * r2 / r1;
    if (x <= 0.0f) continue;
    if (std::log(r1) < G.d * std::log(x) + G.e * (x + 1.0f / x) + G.c) break;
  }
}

// Factors cov into a lower triangle times its transpose, then returns mean plus the factor times
// independent normals. The caller owns factor and must pass it back unchanged when first is false.
// Status 1 means that cov is not a covariance matrix; this does not set Random_Error. Bad sizes
// set Random_Error and leave status alone.
void Random_Multivariate_Normal(int n, std::span<const float> mean, std::span<const float> cov,
                                std::span<float> factor, bool first, std::span<float> x, int& status) {
  Reset_Random_Error();
  if (n < 1) {
    Set_Random_Error("Size Of Vector Is Non Positive");
    return;
  }
  const std::size_t packed = static_cast<std::size_t>(n) * (n + 1) / 2;
  if (mean.size() < static_cast<std::size_t>(n) || x.size() < static_cast<std::size_t>(n) ||
      cov.size() < packed || factor.size() < packed) {
    Set_Random_Error("Random_Multivariate_Normal: the arrays are shorter than the size of the vector");
    return;
  }
  // cov holds the upper triangle by columns, (i, j) at j(j-1)/2 + i; factor holds the lower
  // triangle by columns, (i, j) at (j-1)(2n-j)/2 + i. For n = 3, cov element (1, 3) is number 4,
  // and factor element (2, 2) is number 4 too.
  auto cv = [&](int k) { return cov[k - 1]; };      // 1-based packed access
  auto fa = [&](int k) -> float& { return factor[k - 1]; };
  if (first || !g_mvn.set || g_mvn.m2 != 2 * n) {
    g_mvn.set = false;
    const int m2 = 2 * n;
    g_mvn.m2 = m2;
    if (cv(1) < 0.0f) {
      status = 1;
      return;
    }
    status = 0;
    fa(1) = std::sqrt(cv(1));
    // A zero pivot is accepted only when the column below it is zero too (a variable of
    // zero variance); its column of the factor is then zero.
    float y = fa(1) > 0.0f ? 1.0f / fa(1) : 0.0f;
    for (int j = 2; j <= n; ++j) {
      const float c = cv(1 + j * (j - 1) / 2);
      if (fa(1) == 0.0f && c != 0.0f) {
        status = 1;
        return;
      }
      fa(j) = c * y;
    }
    for (int i = 2; i <= n; ++i) {
      float v = cv(i * (i - 1) / 2 + i);
      for (int m = 1; m <= i - 1; ++m) {
        const float f = fa((m - 1) * (m2 - m) / 2 + i);
        v -= f * f;
      }
      if (v < 0.0f) {
        status = 1;
        return;
      }
      v = std::sqrt(v);
      y = v > 0.0f ? 1.0f / v : 0.0f;
      fa((i - 1) * (m2 - i) / 2 + i) = v;
      for (int j = i + 1; j <= n; ++j) {
        float w = cv(j * (j - 1) / 2 + i);
        for (int m = 1; m <= i - 1; ++m)
          w -= fa((m - 1) * (m2 - m) / 2 + i) * fa((m - 1) * (m2 - m) / 2 + j);
        // Subtraction leaves rounding noise, so behind a zero pivot the remainder is compared with
        // the size of the covariance rather than with exact zero.
        if (v == 0.0f && std::fabs(w) > 1.0E-6f * (std::fabs(cv(j * (j - 1) / 2 + i)) + 1.0E-30f)) {
          status = 1;
          return;
        }
        fa((i - 1) * (m2 - i) / 2 + j) = w * y;
      }
    }
    g_mvn.set = true;
  } else {
    status = 0;
  }
  const int m2 = g_mvn.m2;
  for (int i = 0; i < n; ++i) x[i] = mean[i];
  for (int j = 1; j <= n; ++j) {
    float y;
    Random_Normal(y);
    for (int i = j; i <= n; ++i) x[i - 1] += fa((j - 1) * (m2 - j) / 2 + i) * y;
  }
}

// Six-point Gauss quadrature of exp(k cos x) from a to b: three nodes mirrored about the midpoint.
void Integrate_Exp_Cos(float a, float b, float& result, double k) {
  static const double xg[3] = {0.238619186083197, 0.661209386466265, 0.932469514203152};
  static const double wg[3] = {0.467913934572691, 0.360761573048139, 0.17132449237917};
  const double mid = (static_cast<double>(a) + b) / 2.0, half = (static_cast<double>(b) - a) / 2.0;
  double s = 0.0;
  for (int i = 0; i < 3; ++i)
    s += wg[i] * (std::exp(k * std::cos(mid + xg[i] * half)) + std::exp(k * std::cos(mid - xg[i] * half)));
  result = static_cast<float>(half * s);
}

void random_von_Mises(float k, bool first, float& x) {
  Reset_Random_Error();
  Von_Mises& V = g_vm;
  if (first || !V.set) {
    V.set = false;
    if (k < 0.0f || !(k == k)) {
      Set_Random_Error("Error in argument k for random_von_Mises");
      return;
    }
    const int nk = static_cast<int>(2.0f * k + 1.0f);
    // The tables hold indices 0 to 20, so k must be below 10: k = 9.9 gives 20 segments, k = 10
    // gives 21.
    if (nk > 20) {
      Set_Random_Error("Error in argument k for random_von_Mises");
      return;
    }
    V.nk = nk;
    V.theta[0] = 0.0f;
    if (k > 0.5f) {
      float sum = 0.0f;
      for (int j = 1; j <= nk; ++j) {
        // Cuts 0 to pi where k cos(theta) has dropped by one more unit, which keeps lambda below
        // between 0 and 1 in each segment. For k = 1.2 the cuts are at about 80.4, 131.8 and 180
        // degrees.
        V.theta[j] = j < nk ? std::acos(1.0f - static_cast<float>(j) / k) : static_cast<float>(kPi);
        Integrate_Exp_Cos(V.theta[j - 1], V.theta[j], V.p[j], static_cast<double>(k));
        sum += V.p[j];
      }
      for (int j = 1; j <= nk; ++j) V.p[j] /= sum;
    } else {
      V.nk = 1;
      V.p[1] = 1.0f;
      V.theta[1] = static_cast<float>(kPi);
    }
    V.set = true;
  }
  float r = U();
  int j = 1;
  for (; j <= V.nk; ++j) {
    r -= V.p[j];
    if (r < 0.0f) break;
  }
  if (j > V.nk) j = V.nk;
  // What is left of the uniform after choosing the segment is itself uniform, so it is reused as
  // the position inside it.
  r = -r / V.p[j];
  float th, rlast;
  for (;;) {
    th = V.theta[j - 1] + r * (V.theta[j] - V.theta[j - 1]);
    const float lambda = k - static_cast<float>(j) + 1.0f - k * std::cos(th);
    int count = 1;
    rlast = lambda;
    for (;;) {
      if (!(rlast < 1.0f)) break;   // no uniform can exceed it: the run ends here
      r = U();
      if (r > rlast) break;
      ++count;
      rlast = r;
    }
    // A run of falling uniforms started from lambda has odd length with probability exp(-lambda),
    // so this accepts without an exponential. After an even run a new position is tried in the
    // same segment.
    if (count % 2 == 1) break;
    r = U();
  }
  x = ((r - rlast) / (1.0f - rlast) - 0.5f) < 0.0f ? -th : th;
}

// ---------------------------------------------------------------------------------------
// Binomial and negative binomial
// ---------------------------------------------------------------------------------------
namespace {
struct Modal { bool set = false; int r0 = 0; float pr = 0, odds = 0; } g_modal;
struct Btpe {
  bool set = false, inversion = false;
  float p = 0, q = 0, xnp = 0;
  int m = 0;
  float fm = 0, xnpq = 0, p1 = 0, xm = 0, xl = 0, xr = 0, c = 0, xll = 0, xlr = 0, p2 = 0, p3 = 0, p4 = 0;
  float qn = 0, r = 0, g = 0;
} g_bin;
}  // namespace

// Starts at the mode and takes probabilities off the uniform alternately below and above it. For n
// = 4, p = 0.5 the mode 2 has 0.375: a uniform of 0.7 leaves 0.325, then 0.075 after r = 1, and
// goes negative at r = 3.
void Random_Binomial_Modal(int n, float p, bool first, int& r) {
  Modal& M = g_modal;
  if (first || !M.set) {
    M.r0 = Trunc_Int(static_cast<double>(static_cast<float>(n + 1) * p));
    Binomial_Probability(n, p, M.r0, M.pr);
    M.odds = p / (1.0f - p);
    M.set = true;
  }
  float u = U() - M.pr;
  if (u < 0.0f) {
    r = M.r0;
    return;
  }
  float pd = M.pr, pu = M.pr;
  int rd = M.r0, ru = M.r0;
  for (;;) {
    rd -= 1;
    if (rd >= 0) {
      pd = pd * static_cast<float>(rd + 1) / (M.odds * static_cast<float>(n - rd));
      u -= pd;
      if (u < 0.0f) {
        r = rd;
        return;
      }
    }
    ru += 1;
    if (ru <= n) {
      pu = pu * static_cast<float>(n - ru + 1) * M.odds / static_cast<float>(ru);
      u -= pu;
      if (u < 0.0f) {
        r = ru;
        return;
      }
    }
    if (rd < 0 && ru > n) {
      // Every probability has been taken and rounding left the uniform above their
      // total: the search is over; the mode is the answer.
      r = M.r0;
      return;
    }
  }
}

void Random_Binomial(int n, float pp, bool first, int& r) {
  Btpe& B = g_bin;
  if (first || !B.set) {
    // Both methods need p of at most 0.5; the last line mirrors the count back. With n = 100 and
    // pp = 0.8, a draw of 23 at p = 0.2 returns 77.
    B.p = std::min(pp, 1.0f - pp);
    B.q = 1.0f - B.p;
    B.xnp = static_cast<float>(n) * B.p;
    B.inversion = !(B.xnp > 30.0f);
    if (!B.inversion) {
      const float ffm = B.xnp + B.p;
      B.m = Trunc_Int(ffm);
      B.fm = static_cast<float>(B.m);
      B.xnpq = B.xnp * B.q;
      B.p1 = static_cast<float>(Trunc_Int(2.195f * std::sqrt(B.xnpq) - 4.6f * B.q)) + 0.5f;
      B.xm = B.fm + 0.5f;
      B.xl = B.xm - B.p1;
      B.xr = B.xm + B.p1;
      B.c = 0.134f + 20.5f / (15.3f + B.fm);
      float al = (ffm - B.xl) / (ffm - B.xl * B.p);
      B.xll = al * (1.0f + 0.5f * al);
      al = (B.xr - ffm) / (B.xr * B.q);
      B.xlr = al * (1.0f + 0.5f * al);
      // p1 to p4 are cumulative areas of the envelope: central triangle, parallelograms, left
      // tail, right tail. One uniform scaled by p4 picks the region.
      B.p2 = B.p1 * (1.0f + 2.0f * B.c);
      B.p3 = B.p2 + B.c / B.xll;
      B.p4 = B.p3 + B.c / B.xlr;
    } else {
      // Here n p is at most 30 and p at most 0.5, so q to the power n is no smaller than about 2
      // to the power -60 and does not underflow.
      B.qn = std::pow(B.q, static_cast<float>(n));
      B.r = B.p / B.q;
      B.g = B.r * static_cast<float>(n + 1);
    }
    B.set = true;
  }
  int ix = 0;
  if (B.inversion) {
    for (;;) {
      ix = 0;
      float f = B.qn, u = U();
      bool restart = false;
      while (u >= f) {
        // Rounding can leave u above the sum of all terms; this limit ends such a search and a new
        // uniform is drawn.
        if (ix > 110) {
          restart = true;
          break;
        }
        u -= f;
        ++ix;
        f *= (B.g / static_cast<float>(ix) - B.r);
      }
      if (!restart) break;
    }
  } else {
    const float p = B.p, q = B.q;
    for (;;) {
      const float u = U() * B.p4;
      float v = U();
      if (u <= B.p1) {
        ix = Trunc_Int(B.xm - B.p1 * v + u);
        break;
      }
      if (u <= B.p2) {
        const float x = B.xl + (u - B.p1) / B.c;
        v = v * B.c + 1.0f - std::fabs(B.xm - x) / B.p1;
        if (v > 1.0f || v <= 0.0f) continue;
        ix = Trunc_Int(x);
      } else if (u <= B.p3) {
        if (!(v > 0.0f)) continue;   // the exponential tails take ln v
        ix = Trunc_Int(B.xl + std::log(v) / B.xll);
        if (ix < 0) continue;
        v = v * (u - B.p2) * B.xll;
      } else {
        if (!(v > 0.0f)) continue;
        ix = Trunc_Int(B.xr - std::log(v) / B.xlr);
        if (ix > n) continue;
        v = v * (u - B.p3) * B.xlr;
      }
      const int k = std::abs(ix - B.m);
      // Near the mode, or very far out, the ratio to the modal probability is multiplied out term
      // by term. In between, bounds on its logarithm decide first, and Stirling's series only when
      // they do not.
      if (static_cast<float>(k) <= 20.0f || static_cast<float>(k) >= B.xnpq / 2.0f - 1.0f) {
        float f = 1.0f;
        const float rr = p / q, g = static_cast<float>(n + 1) * rr;
        if (B.m < ix)
          for (int i = B.m + 1; i <= ix; ++i) f *= (g / static_cast<float>(i) - rr);
        else if (B.m > ix)
          for (int i = ix + 1; i <= B.m; ++i) f /= (g / static_cast<float>(i) - rr);
        if (v > f) continue;
        break;
      }
      const float kf = static_cast<float>(k);
      const float amaxp = (kf / B.xnpq) * ((kf * (kf / 3.0f + 0.625f) + 0.16666667f) / B.xnpq + 0.5f);
      const float ynorm = -kf * kf / (2.0f * B.xnpq);
      const float alv = std::log(v);
      if (alv < ynorm - amaxp) break;
      if (alv > ynorm + amaxp) continue;
      const float x1 = static_cast<float>(ix + 1), f1 = B.fm + 1.0f, z = static_cast<float>(n + 1) - B.fm,
                  w = static_cast<float>(n - ix + 1);
      auto S = [](float y) {
        const float y2 = y * y;
        return (13860.0f - (462.0f - (132.0f - (99.0f - 140.0f / y2) / y2) / y2) / y2) / y / 166320.0f;
      };
      const float bound = B.xm * std::log(f1 / x1) + (static_cast<float>(n - B.m) + 0.5f) * std::log(z / w) +
                          static_cast<float>(ix - B.m) * std::log(w * p / (x1 * q)) + S(f1) + S(z) + S(x1) + S(w);
      if (alv - bound > 0.0f) continue;
      break;
    }
  }
  r = pp > 0.5f ? n - ix : ix;
}

void Random_Negative_Binomial(float sk, float p, int& r) {
  Reset_Random_Error();
  if (!(sk > 0.0f) || !(p > 0.0f) || !(p < 1.0f)) {
    Set_Random_Error("impermissible distribution parameter values");
    return;
  }
  const float q = 1.0f - p;
  float x = 0.0f, st = sk;
  // For large p the whole part of sk is handled as a sum of geometric deviates, leaving less than
  // 1 for the inversion, whose first term q to the power st then stays larger.
  if (p > 0.7f) {
    const int kk = Trunc_Int(st);
    const float lp = std::log(p);
    for (int i = 1; i <= kk; ++i) {
      float u;
      do u = U(); while (!(u > 0.0f));
      x += std::trunc(std::log(u) / lp);
    }
    st -= static_cast<float>(kk);
  }
  // Beyond this limit q to the power st is below the smallest normal single, and the summation
  // could not start from it.
  if (st > -87.33655f / std::log(q)) {
    Set_Random_Error(" P Is Too Large For This Value Of Sk");
    return;
  }
  float y = std::pow(q, st), g = st, s = 0.0f;
  float u = U();
  // Subtracts successive probabilities from u. For sk = 2, p = 0.5 the terms are 0.25, 0.25,
  // 0.1875: u = 0.6 falls to 0.35, then 0.10, which is below the third term, so the count is 2.
  while (u >= y) {
    if (!(y > 0.0f)) break;   // the terms have underflowed: rounding left u above their sum
    u -= y;
    s += 1.0f;
    y = y * p * g / s;
    g += 1.0f;
  }
  r = Trunc_Int(static_cast<double>(x + s + 0.5f));
}

}  // namespace gemlat
