// Random deviates: the uniform source, seeding, the samplers' parameter checks and saved
// set-ups, and the moments of the distributions over many draws.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>

#include "lib/math/random_deviates.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

using namespace gemlat;

namespace {

// Tests the uniform source, its seeding and the samplers that draw from it. The generator state is
// shared by all samplers, so reseeding with the same four integers replays the same draws, and
// exact comparisons rest on that. Several samplers also keep constants between calls: first = true
// computes them and first = false reuses them, which is why loops pass true once and then false.
// Distributions are judged by mean and variance over many draws, failures by Random_Error and its
// message, and the last tests place a uniform of exactly 0 at a chosen draw.
std::string Msg() { return std::string(ftext::Trim(Random_Error_Message)); }

class Rng : public ::testing::Test {
 protected:
  // A fixed seed makes each test repeatable, so a moment check cannot pass on one run and fail on
  // the next. Constants saved inside the samplers are not cleared here, so a test has to begin
  // with first = true.
  void SetUp() override {
    const int seed[4] = {12345, 678, 91011, 1213};
    Random_Set_Seed(seed);
    Reset_Random_Error();
  }
};

// Returns the mean and the variance as the mean square minus the squared mean, dividing by count,
// which must be above 0. Draws of 1 and 3 give s = 4 and s2 = 10, so the mean is 2 and the
// variance 10 / 2 - 4 = 1. Sums are kept in double although most draws are float or int.
template <class F>
std::pair<double, double> Moments(int count, F draw) {
  double s = 0, s2 = 0;
  for (int i = 0; i < count; ++i) {
    const double v = draw();
    s += v;
    s2 += v * v;
  }
  const double m = s / count;
  return {m, s2 / count - m * m};
}

TEST_F(Rng, UniformSourceAndSeeding) {
  EXPECT_EQ(Random_Seed_Size(), 4);
  auto [m, v] = Moments(200000, [] { return Random_Uniform(); });
  // The standard error of this mean is sqrt(1 / 12 / 200000), about 0.00065, so the tolerance is
  // more than seven of them wide.
  EXPECT_NEAR(m, 0.5, 0.005);
  EXPECT_NEAR(v, 1.0 / 12.0, 0.002);
  for (int i = 0; i < 100000; ++i) {
    const float u = Random_Uniform();
    // The range is half open: 0 may occur and 1 may not. A sampler that takes a logarithm or
    // divides has to allow for the 0.
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
  const int seed[4] = {5, 7, 0, 0};
  Random_Set_Seed(seed);
  // Five is odd on purpose for the check: a normal sampler that held back the second deviate of a
  // pair across a reseed would shift the second sequence.
  float a[5], b[5];
  for (float& x : a) Random_Normal(x);
  Random_Set_Seed(seed);
  for (float& x : b) Random_Normal(x);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], b[i]);
  const int zero[4] = {0, 0, 0, 0};
  Random_Set_Seed(zero);   // the all-zero state would be stuck
  EXPECT_NE(Random_Uniform(), Random_Uniform());
}

TEST_F(Rng, SeedPromptAndEcho) {
  std::vector<std::string> out;
  // The sink and the source stand in for the console: the sink collects each written record, and
  // the source hands out one line and then reports the end of input.
  units::Set_Output_Sink(units::STDOUT_UNIT, [&](std::string_view t, bool) { out.emplace_back(t); });
  std::vector<std::string> in{"5 7 11 13"};
  std::size_t next = 0;
  units::Set_Input_Source([&](std::string& rec) {
    if (next >= in.size()) return false;
    rec = in[next++];
    return true;
  });
  Seed_Random_Generator();
  // Both callbacks hold references to locals of this test, so they must be removed before it
  // returns, or later input or output would reach destroyed objects.
  units::Set_Output_Sink(units::STDOUT_UNIT, {});
  units::Set_Input_Source({});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], " Enter  4 integers for random no. seeds: ");
  EXPECT_EQ(out[1], " Random no. seeds:          5         7        11        13");
  // Seeds typed at the prompt must lead to the same state as the same integers passed to
  // Random_Set_Seed.
  const float u1 = Random_Uniform();
  const int seed[4] = {5, 7, 11, 13};
  Random_Set_Seed(seed);
  EXPECT_EQ(Random_Uniform(), u1);
}

TEST_F(Rng, NormalDeviates) {
  // 0 is this test's own label for Random_Normal; only 2 and 3 are passed on as method numbers.
  for (int method : {0, 2, 3}) {
    auto [m, v] = Moments(100000, [method] {
      float z = 0;
      if (method == 0) Random_Normal(z);
      else Random_Normal_By_Method(method, z);
      return z;
    });
    EXPECT_NEAR(m, 0.0, 0.02) << method;
    EXPECT_NEAR(v, 1.0, 0.03) << method;
  }
  float z = 42.0f;
  // Method 1 writes no deviate, so z keeps the value it had before the call.
  Random_Normal_By_Method(1, z);
  EXPECT_EQ(z, 42.0f);
}

TEST_F(Rng, PoissonBranches) {
  int k = -1;
  Random_Poisson(0.0f, k);
  EXPECT_EQ(k, 0);
  // A negative mean is returned cut towards zero: -2.7 gives -2, where rounding would give -3.
  Random_Poisson(-2.7f, k);
  EXPECT_EQ(k, -2);
  for (float mean : {3.5f, 30.0f, 120.0f, 800.0f}) {
    auto [m, v] = Moments(50000, [mean] {
      int n = 0;
      Random_Poisson(mean, n);
      EXPECT_GE(n, 0);
      return n;
    });
    // A Poisson variance equals its mean, so both ratios approach 1 whatever the mean is.
    EXPECT_NEAR(m / mean, 1.0, 0.02) << mean;
    EXPECT_NEAR(v / mean, 1.0, 0.06) << mean;
  }
  int j = 7;
  Random_Poisson_Normal_Approx(50.0f, 2, 2, j);
  EXPECT_EQ(j, 0);
  // With a normal deviate of 0 nothing is added to the mean, so the count is exactly 50.
  Random_Poisson_Normal_Approx(50.0f, 9, 0, j);   // z = 0
  EXPECT_EQ(j, 50);
  EXPECT_FALSE(Random_Error);
}

TEST_F(Rng, PoissonProductWithALargeMeanEnds) {
  // exp(-200) is no single-precision number: products of uniforms would never fall below it
  int k = -1;
  // exp(-200) is about 1.4e-87, far below the smallest positive float of about 1.4e-45, and so
  // becomes 0. The bounds only ask for a plausible count: the standard deviation is sqrt(200),
  // about 14, so they lie some seven deviations away.
  Random_Poisson_Product(200.0f, k);
  EXPECT_GT(k, 100);
  EXPECT_LT(k, 300);
  Random_Poisson_Product(4.0f, k);
  EXPECT_GE(k, 0);
}

TEST_F(Rng, SimpleInversionsAndPermutation) {
  auto [me, ve] = Moments(100000, [] { float x; Random_Exponential(x); return x; });
  EXPECT_NEAR(me, 1.0, 0.02);
  EXPECT_NEAR(ve, 1.0, 0.05);
  auto [mw, vw] = Moments(100000, [] { float x; Random_Weibull(2.0f, x); return x; });
  // For shape 2 the mean is Gamma(1.5) = sqrt(pi) / 2, about 0.886.
  EXPECT_NEAR(mw, std::sqrt(M_PI) / 2.0, 0.01);
  float c;
  // A Cauchy variable has no mean or variance, so there are no moments to compare and only
  // finiteness is checked.
  Random_Cauchy(c);
  EXPECT_TRUE(std::isfinite(c));
  std::vector<int> order(1, 0);
  const float before = Random_Uniform();
  (void)before;
  Random_Permutation(order, 1);
  // Permutations run from 1 to n, not from 0. A caller using them as vector indices must subtract
  // 1.
  EXPECT_EQ(order[0], 1);
  std::vector<int> p(10);
  Random_Permutation(p, 10);
  std::vector<int> s = p;
  std::sort(s.begin(), s.end());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s[i], i + 1);
  std::vector<int> none{9};
  // A length of 0 must leave the vector untouched.
  Random_Permutation(none, 0);
  EXPECT_EQ(none[0], 9);
}

TEST_F(Rng, LogGammaAndBinomialProbability) {
  double v;
  Log_Gamma(1.0, v);
  EXPECT_NEAR(v, 0.0, 1e-14);
  Log_Gamma(2.0, v);
  EXPECT_NEAR(v, 0.0, 1e-14);
  // 0 and -3 are poles of the gamma function; the routine returns 0 there rather than infinity.
  Log_Gamma(0.0, v);
  EXPECT_EQ(v, 0.0);
  Log_Gamma(-3.0, v);
  EXPECT_EQ(v, 0.0);
  Log_Gamma(0.5, v);
  EXPECT_NEAR(v, 0.5 * std::log(M_PI), 1e-13);
  Log_Gamma(20.5, v);
  EXPECT_NEAR(v, std::lgamma(20.5), 1e-12);
  // Gamma(-2.5) is negative, about -0.945, so the result is the logarithm of its absolute value,
  // as std::lgamma gives.
  Log_Gamma(-2.5, v);
  EXPECT_NEAR(v, std::lgamma(-2.5), 1e-12);
  float prob;
  Binomial_Probability(4, 0.5f, 2, prob);
  // 6 ways to choose 2 of 4, times 0.5 to the fourth power: 6 / 16 = 0.375.
  EXPECT_NEAR(prob, 0.375f, 1e-6f);
}

TEST_F(Rng, ContinuousSamplersMoments) {
  // Shapes below, at and above 1. The separate samplers for either side both refuse exactly 1, so
  // Random_Gamma has to deal with that value itself. Mean and variance both equal the shape.
  for (float s : {0.4f, 1.0f, 3.0f}) {
    bool first = true;
    auto [m, v] = Moments(60000, [&] { float x; Random_Gamma(s, first, x); first = false; return x; });
    EXPECT_NEAR(m / s, 1.0, 0.03) << s;
    EXPECT_NEAR(v / s, 1.0, 0.06) << s;
  }
  bool first = true;
  auto [mc, vc] = Moments(60000, [&] { float x; Random_Chi_Square(5, first, x); first = false; return x; });
  EXPECT_NEAR(mc, 5.0, 0.1);
  EXPECT_NEAR(vc, 10.0, 0.5);
  for (auto [a, b] : {std::pair{2.0f, 3.0f}, std::pair{0.5f, 0.7f}, std::pair{4.0f, 0.8f}}) {
    first = true;
    auto [mb, vb] = Moments(60000, [&] { float x; Random_Beta(a, b, first, x); first = false; return x; });
    // For 2 and 3 the mean is 2 / 5 = 0.4 and the variance 6 / (25 * 6) = 0.04.
    EXPECT_NEAR(mb, a / (a + b), 0.01) << a << " " << b;
    EXPECT_NEAR(vb, a * b / ((a + b) * (a + b) * (a + b + 1)), 0.005);
  }
  auto [mt, vt] = Moments(60000, [] { float x; Random_Student_T(6, x); return x; });
  EXPECT_NEAR(mt, 0.0, 0.03);
  // With 6 degrees of freedom the variance is 6 / (6 - 2) = 1.5.
  EXPECT_NEAR(vt, 1.5, 0.1);
  first = true;
  auto [mv, vv] = Moments(40000, [&] { float x; random_von_Mises(2.0f, first, x); first = false; return x; });
  EXPECT_NEAR(mv, 0.0, 0.02);
  // A wide bracket around 1 / k = 0.5, the variance for large k. Angles spread evenly over the
  // circle would give pi * pi / 3, about 3.29, and fail.
  EXPECT_GT(vv, 0.3);
  EXPECT_LT(vv, 0.9);
  first = true;
  auto [mi, vi] = Moments(40000, [&] { float x; Random_Inverse_Gaussian(2.0f, 3.0f, first, x); first = false; return x; });
  EXPECT_GT(mi, 0.5);
  EXPECT_TRUE(std::isfinite(vi));
  EXPECT_FALSE(Random_Error);
}

TEST_F(Rng, ParameterErrors) {
  float x = 0;
  Random_Beta(0.0f, 1.0f, true, x);
  EXPECT_EQ(Msg(), "Impermissible Shape Parameter Value(s)");
  // A valid call straight after a refused one must clear the error flag.
  Random_Beta(2.0f, 1.0f, true, x);
  EXPECT_FALSE(Random_Error);
  Random_Gamma(-1.0f, true, x);
  EXPECT_EQ(Msg(), "Shape Parameter Value Must Be Positive");
  Random_Chi_Square(0, true, x);
  EXPECT_EQ(Msg(), "Shape Parameter Value Must Be Positive");
  Random_Gamma_Shape_Above_One(1.0f, true, x);
  EXPECT_EQ(Msg(), "Impermissible Shape Parameter Value");
  Random_Gamma_Shape_Below_One(1.0f, true, x);
  EXPECT_EQ(Msg(), "Shape Parameter Value Outside Permitted Range");
  // This shape is positive but lies below the smallest normal float, about 1.18e-38, and is
  // refused with its own message.
  Random_Gamma(1.0E-39f, true, x);
  EXPECT_EQ(Msg(), "Shape Parameter Value Too Small");
  Random_Inverse_Gaussian(-1.0f, 1.0f, true, x);
  EXPECT_EQ(Msg(), "Impermissible Distribution Parameter Values");
  Random_Student_T(0, x);
  EXPECT_EQ(Msg(), "Impermissible Degrees Of Freedom");
  random_von_Mises(10.0f, true, x);
  EXPECT_EQ(Msg(), "Error in argument k for random_von_Mises");
  // The accepted range for k ends somewhere between 9.7 and 10.
  random_von_Mises(9.7f, true, x);
  EXPECT_FALSE(Random_Error);
  random_von_Mises(0.5f, true, x);
  EXPECT_FALSE(Random_Error);
  EXPECT_LE(std::fabs(x), 3.1415927f);
  std::vector<float> mean{5}, cov{0}, factor(1), out(1, -1);
  int status = -1;
  Random_Multivariate_Normal(0, mean, cov, factor, true, out, status);
  EXPECT_EQ(Msg(), "Size Of Vector Is Non Positive");
  int r;
  Random_Negative_Binomial(0.0f, 0.5f, r);
  EXPECT_EQ(Msg(), "impermissible distribution parameter values");
  Random_Negative_Binomial(200.0f, 0.5f, r);
  EXPECT_EQ(Msg(), " P Is Too Large For This Value Of Sk");
  // The refusal depends on both parameters together: 200 is refused with 0.5 yet drawn with the
  // larger 0.8.
  Random_Negative_Binomial(200.0f, 0.8f, r);
  EXPECT_FALSE(Random_Error);
  EXPECT_GT(r, 0);
}

TEST_F(Rng, SavedSetUps) {
  // first = false keeps the constants of the last set-up: the shape given is not used
  float a[50], b[50];
  const int seed[4] = {1, 2, 3, 4};
  // The set-up call also draws a deviate, so the seed is set after it. Both loops then start from
  // the same state and overwrite the first element.
  Random_Gamma(3.0f, true, a[0]);
  Random_Set_Seed(seed);
  for (float& x : a) Random_Gamma(5.0f, false, x);
  Random_Gamma(3.0f, true, b[0]);
  Random_Set_Seed(seed);
  for (float& x : b) Random_Gamma(3.0f, false, x);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a[i], b[i]);
  float x;
  Random_Chi_Square(2, true, x);   // shape 1: twice an exponential deviate
  Random_Set_Seed(seed);
  Random_Chi_Square(2, true, x);
  Random_Set_Seed(seed);
  float e;
  Random_Exponential(e);
  // The reseed gives both calls the same uniforms, so the comparison can be exact.
  EXPECT_EQ(x, 2.0f * e);
  Random_Student_T(1, x);
  Random_Student_T(0, x);   // an error leaves the saved degrees of freedom
  EXPECT_TRUE(Random_Error);
}

TEST_F(Rng, MultivariateNormal) {
  std::vector<float> mean{5}, cov{0}, factor(1), x(1);
  int status = -1;
  Random_Multivariate_Normal(1, mean, cov, factor, true, x, status);
  EXPECT_EQ(status, 0);
  // With zero variance the deviate is the mean itself, without rounding.
  EXPECT_EQ(x[0], 5.0f);
  cov[0] = -1.0f;
  Random_Multivariate_Normal(1, mean, cov, factor, true, x, status);
  EXPECT_EQ(status, 1);
  // 2 x 2: variances 4 and 1, covariance 1 (upper triangle by columns: c11, c12, c22)
  std::vector<float> m2{1, -1}, c2{4, 1, 1}, f2(3), x2(2);
  double s0 = 0, s1 = 0, s01 = 0, q0 = 0, q1 = 0;
  const int N = 50000;
  for (int i = 0; i < N; ++i) {
    // Only the first pass computes the factor. Later passes read it back from f2, so the caller
    // must keep that vector unchanged between calls; it holds n * (n + 1) / 2 = 3 values.
    Random_Multivariate_Normal(2, m2, c2, f2, i == 0, x2, status);
    ASSERT_EQ(status, 0);
    s0 += x2[0];
    s1 += x2[1];
    q0 += x2[0] * x2[0];
    q1 += x2[1] * x2[1];
    s01 += x2[0] * x2[1];
  }
  EXPECT_NEAR(s0 / N, 1.0, 0.03);
  EXPECT_NEAR(s1 / N, -1.0, 0.02);
  EXPECT_NEAR(q0 / N - (s0 / N) * (s0 / N), 4.0, 0.15);
  // The covariance is the mean product minus the product of the means; the means 1 and -1
  // contribute -1, so the raw mean product is near 0.
  EXPECT_NEAR(s01 / N - (s0 / N) * (s1 / N), 1.0, 0.06);
  // A zero first variance beside a non-zero covariance is not positive semi-definite: the
  // division by the zero pivot is reported instead of filling the factor with infinities.
  std::vector<float> bad{0, 1, 1};
  Random_Multivariate_Normal(2, m2, bad, f2, true, x2, status);
  EXPECT_EQ(status, 1);
  // a zero variance with zero covariances is fine: that component stays at its mean
  std::vector<float> semi{0, 0, 1};
  Random_Multivariate_Normal(2, m2, semi, f2, true, x2, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(x2[0], 1.0f);
  EXPECT_TRUE(std::isfinite(x2[1]));
}

TEST_F(Rng, Binomial) {
  int r = -1;
  // Probabilities of 1 and 0 leave nothing to chance, so the counts are exact.
  Random_Binomial(10, 1.0f, true, r);
  EXPECT_EQ(r, 10);
  Random_Binomial(10, 0.0f, true, r);
  EXPECT_EQ(r, 0);
  for (auto [n, p] : {std::pair{20, 0.3f}, std::pair{400, 0.4f}, std::pair{1000, 0.9f}}) {
    bool first = true;
    auto [m, v] = Moments(40000, [&] { int k; Random_Binomial(n, p, first, k); first = false; return k; });
    // The mean is n * p and the variance n * p * (1 - p): for 1000 and 0.9 these are 900 and 90.
    // Each pair starts with first = true because the saved constants belong to one n and p.
    EXPECT_NEAR(m / (n * p), 1.0, 0.01) << n;
    EXPECT_NEAR(v / (n * p * (1 - p)), 1.0, 0.06) << n;
    first = true;
    auto [mm, vm] = Moments(40000, [&] { int k; Random_Binomial_Modal(n, p, first, k); first = false; return k; });
    EXPECT_NEAR(mm / (n * p), 1.0, 0.01) << n;
    EXPECT_NEAR(vm / (n * p * (1 - p)), 1.0, 0.06) << n;
  }
  // after a set-up for 0.3, first = false with 0.7 draws with p = 0.3 and returns n - ix
  const int seed[4] = {9, 9, 9, 9};
  int a, b;
  Random_Binomial(20, 0.3f, true, a);
  Random_Set_Seed(seed);
  Random_Binomial(20, 0.3f, false, a);
  Random_Set_Seed(seed);
  Random_Binomial(20, 0.7f, false, b);
  // Equal seeds give equal underlying counts, so if a is 6 then b must be 14.
  EXPECT_EQ(b, 20 - a);
  auto [mn, vn] = Moments(40000, [] { int k; Random_Negative_Binomial(3.5f, 0.4f, k); return k; });
  // The mean is sk * p / (1 - p), about 2.33, and the variance divides by (1 - p) squared instead,
  // about 3.89.
  EXPECT_NEAR(mn, 3.5 * 0.4 / 0.6, 0.05);
  EXPECT_NEAR(vn, 3.5 * 0.4 / 0.36, 0.3);
}

// The uniform source's value is exactly 0 when the second word of its state is 0. The state
// one draw earlier undoes the generator's step, so a seed can put that 0 at any draw.
std::array<std::uint32_t, 4> State_Before(const std::array<std::uint32_t, 4>& n) {
  // Rotating right by 11 bits undoes the left rotation that ends the generator's step.
  const std::uint32_t s3x = (n[3] >> 11) | (n[3] << 21);   // s3 ^ s1
  const std::uint32_t s0 = n[0] ^ s3x;
  const std::uint32_t x = n[1] ^ n[2];                     // s1 ^ (s1 << 9)
  // Inverts s1 ^ (s1 << 9) by repeating the shift; the series stops at 27 because a shift of 36
  // would leave nothing in a 32-bit word. For s1 = 1, x is 0x201, and the four terms cancel back
  // to 1.
  const std::uint32_t s1 = x ^ (x << 9) ^ (x << 18) ^ (x << 27);
  const std::uint32_t s2x = n[1] ^ s1;                     // s2 ^ s0
  return {s0, s1, s2x ^ s0, s3x ^ s1};
}
// Starts from a state whose second word is 0 and steps it back draw - 1 times, so the uniform of
// that 1-based draw is exactly 0. For draw = 1 the state is used as it stands. The other words are
// non-zero, which keeps the seed clear of the all-zero state.
void Seed_With_Zero_At(int draw) {
  std::array<std::uint32_t, 4> s = {0x12345678u, 0u, 0x9ABCDEF0u, 0x0FEDCBA9u};
  for (int k = 1; k < draw; ++k) s = State_Before(s);
  // The casts carry bit patterns, not quantities: a word with its top bit set, such as 0x9ABCDEF0,
  // becomes a negative int.
  const int seed[4] = {static_cast<int>(s[0]), static_cast<int>(s[1]), static_cast<int>(s[2]), static_cast<int>(s[3])};
  Random_Set_Seed(seed);
}

// Every deviate of the module meets a uniform of exactly 0 at its first, second, third or
// fourth draw (about once in 1.7e7 draws): none takes the logarithm of it or divides by it.
// (Box-Muller did: Random_Poisson(50) then returned 2147483647.)
TEST_F(Rng, AUniformOfZeroGivesAFiniteDeviate) {
  // Checks the helper first. If the zero did not fall on the intended draw, the cases below would
  // prove nothing, so a miss ends the test.
  for (int draw = 1; draw <= 4; ++draw) {
    Seed_With_Zero_At(draw);
    for (int k = 1; k < draw; ++k) EXPECT_GT(Random_Uniform(), 0.0f);
    ASSERT_EQ(Random_Uniform(), 0.0f) << draw;
  }
  struct Case {
    const char* name;
    std::function<double()> draw;
    double lo, hi;   // the counts' sensible range (reals: any finite value)
  };
  const double inf = HUGE_VAL;
  // The start value NAN makes a sampler that writes nothing fail the finiteness check. The
  // function is captured by copy, so the returned callable does not depend on the temporary passed
  // in.
  auto real = [](std::function<void(float&)> f) {
    return [f] {
      float x = NAN;
      f(x);
      return static_cast<double>(x);
    };
  };
  // The start value -1 lies below the lower bound of 0 used by the counts, so an unwritten result
  // is caught as well.
  auto count = [](std::function<void(int&)> f) {
    return [f] {
      int k = -1;
      f(k);
      return static_cast<double>(k);
    };
  };
  const std::vector<float> mean2{1, -1}, cov2{4, 1, 1};
  const Case cases[] = {
      {"normal", real([](float& z) { Random_Normal(z); }), -inf, inf},
      {"Box-Muller", real([](float& z) { Random_Normal_By_Method(2, z); }), -inf, inf},
      {"ratio of uniforms", real([](float& z) { Random_Normal_By_Method(3, z); }), -inf, inf},
      {"Poisson 3.5", count([](int& k) { Random_Poisson(3.5f, k); }), 0, 40},
      {"Poisson 50", count([](int& k) { Random_Poisson(50.0f, k); }), 0, 200},
      {"Poisson 120", count([](int& k) { Random_Poisson(120.0f, k); }), 0, 400},
      {"Poisson 800", count([](int& k) { Random_Poisson(800.0f, k); }), 0, 1200},
      {"Poisson by normal approximation", count([](int& k) { Random_Poisson_Normal_Approx(40.0f, 2, 1, k); }), 0, 200},
      {"exponential", real([](float& x) { Random_Exponential(x); }), 0, inf},
      {"Weibull", real([](float& x) { Random_Weibull(2.0f, x); }), 0, inf},
      {"Cauchy", real([](float& x) { Random_Cauchy(x); }), -inf, inf},
      {"gamma 3", real([](float& x) { Random_Gamma(3.0f, true, x); }), 0, inf},
      {"gamma 0.4", real([](float& x) { Random_Gamma(0.4f, true, x); }), 0, inf},
      {"chi-square 5", real([](float& x) { Random_Chi_Square(5, true, x); }), 0, inf},
      {"beta 2 3", real([](float& x) { Random_Beta(2.0f, 3.0f, true, x); }), 0, 1},
      {"beta 0.5 0.7", real([](float& x) { Random_Beta(0.5f, 0.7f, true, x); }), 0, 1},
      {"Student t", real([](float& x) { Random_Student_T(6, x); }), -inf, inf},
      {"inverse Gaussian", real([](float& x) { Random_Inverse_Gaussian(2.0f, 3.0f, true, x); }), 0, inf},
      {"von Mises", real([](float& x) { random_von_Mises(2.0f, true, x); }), -3.1415927, 3.1415927},
      {"multivariate normal",
       real([&](float& x) {
         std::vector<float> f(3), out(2);
         int status = -1;
         Random_Multivariate_Normal(2, mean2, cov2, f, true, out, status);
         // A failed factorisation is turned into NAN so that it shows up as a failed case instead
         // of a stale sum.
         x = status == 0 ? out[0] + out[1] : NAN;
       }),
       -inf, inf},
      {"binomial by inversion", count([](int& k) { Random_Binomial(20, 0.3f, true, k); }), 0, 20},
      {"binomial BTPE", count([](int& k) { Random_Binomial(400, 0.4f, true, k); }), 0, 400},
      {"binomial modal", count([](int& k) { Random_Binomial_Modal(400, 0.4f, true, k); }), 0, 400},
      {"negative binomial", count([](int& k) { Random_Negative_Binomial(3.5f, 0.8f, k); }), 0, 200},
  };
  for (const Case& c : cases)
    for (int draw = 1; draw <= 4; ++draw) {
      // Reseeding before each draw keeps the cases independent, and those with a first flag pass
      // true, so their set-up is computed afresh too. A sampler that needs fewer uniforms than
      // draw simply does not reach the zero in that round.
      Seed_With_Zero_At(draw);
      const double v = c.draw();
      EXPECT_TRUE(std::isfinite(v)) << c.name << ", a zero at draw " << draw;
      EXPECT_GE(v, c.lo) << c.name << ", a zero at draw " << draw;
      EXPECT_LE(v, c.hi) << c.name << ", a zero at draw " << draw;
    }
  EXPECT_FALSE(Random_Error);
}

TEST_F(Rng, BinomialModalSearchEndsWhenRoundingLeavesTheUniformAbove) {
  // n = 200, p = 0.5: the single-precision probabilities do not sum to exactly 1; every
  // draw must come back with a count in range.
  bool first = true;
  for (int i = 0; i < 200000; ++i) {
    // A call that returned without writing would leave -1 and fail the lower bound.
    int k = -1;
    Random_Binomial_Modal(200, 0.5f, first, k);
    first = false;
    ASSERT_GE(k, 0);
    ASSERT_LE(k, 200);
  }
}

}  // namespace
