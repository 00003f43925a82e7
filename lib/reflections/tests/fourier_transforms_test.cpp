// Fourier transforms: the 1D split-radix transform, the profile convolutions, the
// mixed-radix transform (against numpy.fft values kept as a fixture and direct sums) and
// the 3D power-of-two transform.
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lib/reflections/fourier_transforms.h"

using namespace gemlat;
using CD = std::complex<double>;

namespace {

std::vector<Complex_F> Test_Input(int n) {
  std::vector<Complex_F> x(n);
  for (int j = 0; j < n; ++j)
    x[j] = Complex_F(static_cast<float>(std::cos(0.37 * j)), static_cast<float>(0.5 * std::sin(1.3 * j + 0.2)));
  return x;
}

// Direct DFT in double precision, sign of the exponent given.
std::vector<CD> Direct_DFT(const std::vector<Complex_F>& x, int sign) {
  const int n = static_cast<int>(x.size());
  std::vector<CD> out(n);
  for (int k = 0; k < n; ++k) {
    CD s = 0;
    for (int j = 0; j < n; ++j) s += CD(x[j]) * std::polar(1.0, sign * 2.0 * M_PI * double(j) * k / n);
    out[k] = s;
  }
  return out;
}

double Max_Abs(const std::vector<CD>& v) {
  double m = 0;
  for (auto c : v) m = std::max(m, std::abs(c));
  return m;
}

struct Reference {
  std::map<int, std::vector<CD>> one_d;
  std::vector<int> shape3;
  std::vector<CD> three_d;
};

const Reference& Numpy_Reference() {
  static Reference ref = [] {
    Reference r;
    std::ifstream in(std::string(RVS_TEST_DATA) + "/fft_numpy_reference.txt");
    EXPECT_TRUE(in.good());
    std::string line;
    std::vector<CD>* cur = nullptr;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream ls(line);
      std::string tag;
      ls >> tag;
      if (tag == "1d") {
        int n;
        ls >> n;
        cur = &r.one_d[n];
      } else if (tag == "3d") {
        r.shape3.resize(3);
        ls >> r.shape3[0] >> r.shape3[1] >> r.shape3[2];
        cur = &r.three_d;
      } else {
        double re = std::stod(tag), im;
        ls >> im;
        cur->push_back(CD(re, im));
      }
    }
    return r;
  }();
  return ref;
}

}  // namespace

// ---------------------------------------------------------------- 1D

TEST(FFT1D, SmallCasesAndModes) {
  std::vector<Complex_F> v = {{3, 1}, {1, -2}};
  Calc_FFT_Complex_1D(v);
  EXPECT_EQ(v[0], Complex_F(4, -1));
  EXPECT_EQ(v[1], Complex_F(2, 3));
  v = {{3, 1}, {1, -2}};
  Calc_FFT_Complex_1D(v, "INV  ");
  EXPECT_EQ(v[0], Complex_F(2, -0.5f));
  EXPECT_EQ(v[1], Complex_F(1, 1.5f));
  // "inv" and "INVERSE" are forward.
  for (const char* mode : {"inv", "INVERSE"}) {
    v = {{3, 1}, {1, -2}};
    Calc_FFT_Complex_1D(v, mode);
    EXPECT_EQ(v[0], Complex_F(4, -1)) << mode;
  }
  // Impulse and constant.
  std::vector<Complex_F> imp(16), ones(16, Complex_F(1, 0));
  imp[0] = 1;
  Calc_FFT_Complex_1D(imp);
  Calc_FFT_Complex_1D(ones);
  for (int k = 0; k < 16; ++k) {
    EXPECT_NEAR(imp[k].real(), 1.0f, 1e-6f);
    EXPECT_NEAR(imp[k].imag(), 0.0f, 1e-6f);
    EXPECT_NEAR(std::abs(ones[k]), k == 0 ? 16.0f : 0.0f, 1e-5f);
  }
}

TEST(FFT1D, InvalidLengthsWithStatus) {
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{12}, std::size_t{1} << 21}) {
    std::vector<Complex_F> v(n, Complex_F(1, 2));
    int status = -5;
    Calc_FFT_Complex_1D(v, {}, &status);
    EXPECT_EQ(status, 1) << n;
    for (auto c : v) ASSERT_EQ(c, Complex_F(1, 2));
    // Without a status an invalid length is refused the same way.
    Calc_FFT_Complex_1D(v);
    for (auto c : v) ASSERT_EQ(c, Complex_F(1, 2));
  }
  std::vector<Complex_F> v(8);
  int status = -5;
  Calc_FFT_Complex_1D(v, {}, &status);
  EXPECT_EQ(status, 0);
}

TEST(FFT1D, MatchesDirectSumsAndRoundTrips) {
  for (int n : {2, 4, 8, 64, 1024, 4096}) {
    std::vector<Complex_F> x = Test_Input(n);
    std::vector<CD> ref = Direct_DFT(x, -1);
    std::vector<Complex_F> y = Get_FFT_Complex_1D(x);
    double scale = Max_Abs(ref);
    for (int k = 0; k < n; ++k) ASSERT_LT(std::abs(CD(y[k]) - ref[k]), 2e-6 * scale * std::log2(n) + 1e-6) << n << " " << k;
    std::vector<Complex_F> back = Get_FFT_Complex_1D(y, "INV");
    for (int k = 0; k < n; ++k) ASSERT_LT(std::abs(back[k] - x[k]), 1e-5f) << n;
  }
}

namespace {
float Gauss(float x, std::span<const float> p) { return std::exp(-x * x / (2 * p[0] * p[0])); }
float Lorentz(float x, std::span<const float> p) { return 1.0f / (1.0f + x * x / (p[0] * p[0])); }
}  // namespace

TEST(FFT1D, ConvolutionsAreNormalised) {
  const float p1[] = {0.5f}, p2[] = {0.3f};
  Profile_Grid_Type grid{256, -4.0f, 4.0f};
  std::vector<float> r = Convolve_Profiles(Gauss, p1, Lorentz, p2, grid);
  ASSERT_EQ(r.size(), 256u);
  const float h = 8.0f / 255.0f;
  double sum = 0;
  for (float v : r) sum += v;
  EXPECT_NEAR(h * sum, 1.0, 1e-4);
  // Gaussian with Gaussian: the result is a Gaussian of sigma sqrt(s1^2 + s2^2) centred
  // half a step off the middle of the grid (the mean of neighbours).
  std::vector<float> gg = Convolve_Profiles(Gauss, p1, Gauss, p2, grid);
  const double sig = std::sqrt(0.25 + 0.09);
  int imax = 0;
  for (int k = 1; k < 256; ++k)
    if (gg[k] > gg[imax]) imax = k;
  EXPECT_NEAR(gg[imax], 1.0 / (sig * std::sqrt(2 * M_PI)), 0.01);

  std::vector<float> s = Convolve_Profiles_Symmetric(Gauss, p1, Lorentz, p2, 8.0f, 512);
  ASSERT_EQ(s.size(), 512u);
  const float hs = 2 * 4.0f / 511.0f;
  sum = 0;
  for (float v : s) sum += v;
  EXPECT_NEAR(hs * sum, 1.0, 1e-4);
  // Not a power of two: interpolated, last value equals the last fine-grid value.
  std::vector<float> t = Convolve_Profiles_Symmetric(Gauss, p1, Lorentz, p2, 8.0f, 300);
  ASSERT_EQ(t.size(), 300u);
  EXPECT_EQ(t[299], s[511]);
  EXPECT_NEAR(t[150], s[256], 0.02f);
  // Refused sizes and profiles without area.
  EXPECT_TRUE(Convolve_Profiles_Symmetric(Gauss, p1, Lorentz, p2, 8.0f, 0).empty());
  EXPECT_EQ(Convolve_Profiles(Gauss, p1, Gauss, p2, Profile_Grid_Type{100, -1, 1}), std::vector<float>(100, 0.0f));
  auto zero = [](float, std::span<const float>) { return 0.0f; };
  for (float v : Convolve_Profiles(zero, p1, Gauss, p2, grid)) ASSERT_EQ(v, 0.0f);
}

// ---------------------------------------------------------------- mixed radix

TEST(FFTMixedRadix, MatchesNumpy) {
  const Reference& ref = Numpy_Reference();
  ASSERT_EQ(ref.one_d.size(), 8u);
  for (const auto& [n, want] : ref.one_d) {
    std::vector<Complex_F> x = Test_Input(n);
    std::vector<Complex_F> y = Calc_FFT_Rank1(x);
    EXPECT_EQ(FFT_Status, 0);
    const double s = std::sqrt(double(n)), scale = Max_Abs(want);
    for (int k = 0; k < n; ++k) ASSERT_LT(std::abs(CD(y[k]) * s - want[k]), 3e-6 * scale) << n << " " << k;
    std::vector<Complex_F> back = Calc_FFT_Rank1(y, nullptr, true);
    for (int k = 0; k < n; ++k) ASSERT_LT(std::abs(back[k] - x[k]), 2e-5f) << n;
  }
  // 1000 and a large prime against direct sums.
  for (int n : {1000, 1009}) {
    std::vector<Complex_F> x = Test_Input(n);
    std::vector<CD> want = Direct_DFT(x, +1);
    std::vector<Complex_F> y = Calc_FFT_Rank1(x, nullptr, true);
    const double s = std::sqrt(double(n)), scale = Max_Abs(want);
    for (int k = 0; k < n; ++k) ASSERT_LT(std::abs(CD(y[k]) * s - want[k]), 1e-5 * scale) << n << " " << k;
  }
}

TEST(FFTMixedRadix, ImpulseTwiceForwardAndUnitDimensions) {
  std::vector<Complex_F> x = {1, 0, 0, 0};
  std::vector<Complex_F> y = Calc_FFT_Rank1(x);
  for (auto c : y) EXPECT_EQ(c, Complex_F(0.5f, 0));
  // Forward twice reverses the order: index j goes to -j mod n.
  std::vector<Complex_F> a = Test_Input(30);
  std::vector<Complex_F> b = Calc_FFT_Rank1(Calc_FFT_Rank1(a));
  for (int j = 0; j < 30; ++j) ASSERT_LT(std::abs(b[(30 - j) % 30] - a[j]), 2e-5f);
  // All dimensions of length 1: unchanged.
  std::vector<Complex_F> one = {{2, 3}};
  EXPECT_EQ(Calc_FFT_Rank3(one, {1, 1, 1})[0], Complex_F(2, 3));
}

TEST(FFTMixedRadix, SelectedDimensionsAndGrids) {
  // A 6 x 10 array transformed along dimension 2 only.
  const int L1 = 6, L2 = 10;
  std::vector<Complex_F> x = Test_Input(L1 * L2);
  std::vector<int> dims = {2};
  std::vector<Complex_F> y = Calc_FFT_Rank2(x, {L1, L2}, &dims);
  for (int i = 0; i < L1; ++i) {
    std::vector<Complex_F> col(L2);
    for (int j = 0; j < L2; ++j) col[j] = x[i + L1 * j];
    std::vector<CD> want = Direct_DFT(col, -1);
    for (int k = 0; k < L2; ++k) ASSERT_LT(std::abs(CD(y[i + L1 * k]) * std::sqrt(double(L2)) - want[k]), 1e-5);
  }
  // dims longer than the rank: only its first r entries count.
  std::vector<int> longer = {2, 1, 1};
  std::vector<Complex_F> z = Calc_FFT_Rank2(x, {L1, L2}, &longer);
  std::vector<Complex_F> full = Calc_FFT_Rank2(x, {L1, L2});
  for (int i = 0; i < L1 * L2; ++i) ASSERT_LT(std::abs(z[i] - full[i]), 1e-5f);
  // The 3D numpy grid through the rank-3 form.
  const Reference& ref = Numpy_Reference();
  const int n1 = ref.shape3[0], n2 = ref.shape3[1], n3 = ref.shape3[2];
  std::vector<Complex_F> g = Test_Input(n1 * n2 * n3);
  std::vector<Complex_F> G = Calc_FFT_Rank3(g, {n1, n2, n3});
  const double s = std::sqrt(double(n1 * n2 * n3)), scale = Max_Abs(ref.three_d);
  for (std::size_t i = 0; i < G.size(); ++i) ASSERT_LT(std::abs(CD(G[i]) * s - ref.three_d[i]), 3e-6 * scale) << i;
}

TEST(FFTMixedRadix, BadArgumentsLeaveDataUntouched) {
  std::vector<Complex_F> x = Test_Input(12);
  const std::vector<Complex_F> x0 = x;
  int status = 0;
  const int shape8[8] = {1, 1, 1, 1, 1, 1, 1, 12};
  Calc_FFT_Mixed_Radix(x, std::span<const int>(shape8, 8), nullptr, false, &status);  // rank 8
  EXPECT_EQ(status, FFT_BAD_ARGUMENT);
  std::vector<int> bad = {3};
  const int shape2[2] = {3, 4};
  Calc_FFT_Mixed_Radix(x, shape2, &bad, false, &status);  // dimension outside 1..2
  EXPECT_EQ(status, FFT_BAD_ARGUMENT);
  const int shape_big[2] = {4, 4};
  Calc_FFT_Mixed_Radix(x, shape_big, nullptr, false, &status);  // data shorter than shape
  EXPECT_EQ(status, FFT_BAD_ARGUMENT);
  const int shape_zero[2] = {0, 4};
  Calc_FFT_Mixed_Radix(x, shape_zero, nullptr, false, &status);
  EXPECT_EQ(status, FFT_BAD_ARGUMENT);
  EXPECT_EQ(x, x0);
  Calc_FFT_Mixed_Radix(x, shape2, nullptr, false, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(x, x0);
}

// ---------------------------------------------------------------- 3D

TEST(FFT3D, ImpulseStatusAndNumpy) {
  std::vector<Complex_F> g(512);
  g[0] = 1;
  int status = -1;
  Calc_FFT_3D(g, 8, 8, 8, +1, status);
  EXPECT_EQ(status, 0);
  for (auto c : g) ASSERT_NEAR(std::abs(c - Complex_F(1, 0)), 0.0f, 1e-6f);
  std::fill(g.begin(), g.end(), Complex_F(0, 0));
  g[0] = 1;
  Calc_FFT_3D(g, 8, 8, 8, -1, status);
  for (auto c : g) ASSERT_NEAR(std::abs(c - Complex_F(1.0f / 512, 0)), 0.0f, 1e-8f);
  for (auto dims : {std::array<int, 3>{4, 8, 8}, {8, 6, 8}, {8, 8, 1 << 21}}) {
    std::vector<Complex_F> h(64, Complex_F(1, 1));
    Calc_FFT_3D(h, dims[0], dims[1], dims[2], 1, status);
    EXPECT_EQ(status, 1);
    for (auto c : h) ASSERT_EQ(c, Complex_F(1, 1));
  }
  std::vector<Complex_F> h = Test_Input(512), h0 = h;
  Calc_FFT_3D(h, 8, 8, 8, 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(h, h0);
  Calc_FFT_3D(h, 8, 8, 8, 2, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(h, h0);

  const Reference& ref = Numpy_Reference();
  const int n1 = ref.shape3[0], n2 = ref.shape3[1], n3 = ref.shape3[2];
  std::vector<Complex_F> x = Test_Input(n1 * n2 * n3), y = x;
  Calc_FFT_3D(y, n1, n2, n3, -1, status);
  const double N = n1 * n2 * n3, scale = Max_Abs(ref.three_d);
  for (std::size_t i = 0; i < y.size(); ++i) ASSERT_LT(std::abs(CD(y[i]) * N - ref.three_d[i]), 3e-6 * scale) << i;
  Calc_FFT_3D(y, n1, n2, n3, +1, status);
  for (std::size_t i = 0; i < y.size(); ++i) ASSERT_LT(std::abs(y[i] - x[i]), 2e-5f);
  // A short axis beside a long one.
  std::vector<Complex_F> w = Test_Input(8 * 128 * 8);
  std::vector<Complex_F> v = w;
  Calc_FFT_3D(v, 8, 128, 8, +1, status);
  std::vector<Complex_F> u = Calc_FFT_Rank3(w, {8, 128, 8}, nullptr, true);
  const float s = std::sqrt(8.0f * 128 * 8);
  for (std::size_t i = 0; i < v.size(); ++i) ASSERT_LT(std::abs(v[i] - u[i] * s), 2e-3f);
}

namespace {

// The plain radix-2 transform of the 3D grids, kept here as the reference the library's must
// match bit for bit: every line of every axis transformed with std::complex arithmetic, the
// inverse's 1/N applied to the whole grid at the end.
void Reference_FFT_3D(std::vector<Complex_F>& g, const int len[3], int sign) {
  const std::size_t total = static_cast<std::size_t>(len[0]) * len[1] * len[2];
  for (int axis = 0; axis < 3; ++axis) {
    const int n = len[axis];
    std::size_t stride = 1;
    for (int k = 0; k < axis; ++k) stride *= static_cast<std::size_t>(len[k]);
    std::vector<Complex_F> w(n / 2);
    for (int j = 0; j < n / 2; ++j) {
      const double a = sign * 2.0 * M_PI * j / n;
      w[j] = Complex_F(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
    }
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    std::vector<Complex_F> line(n);
    for (std::size_t base = 0; base < total; base += stride * n)
      for (std::size_t i = 0; i < stride; ++i) {
        Complex_F* p = g.data() + base + i;
        for (int k = 0; k < n; ++k) {
          int r = 0;
          for (int b = 0; b < bits; ++b)
            if (k & (1 << b)) r |= 1 << (bits - 1 - b);
          line[r] = p[k * stride];
        }
        for (int size = 2; size <= n; size *= 2)
          for (int s = 0; s < n; s += size)
            for (int k = 0; k < size / 2; ++k) {
              const Complex_F t = w[k * (n / size)] * line[s + k + size / 2];
              line[s + k + size / 2] = line[s + k] - t;
              line[s + k] = line[s + k] + t;
            }
        for (int k = 0; k < n; ++k) p[k * stride] = line[k];
      }
  }
  if (sign == -1) {
    const float fn = static_cast<float>(total);
    for (Complex_F& x : g) x = Complex_F(x.real() / fn, x.imag() / fn);
  }
}

// The same bits in every part, NaN apart: a NaN matches any NaN (which NaN an operation on
// two of them gives back is the compiler's choice of operand order).
bool Same_Bits(const std::vector<Complex_F>& a, const std::vector<Complex_F>& b, std::size_t& at) {
  const auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y)); };
  for (at = 0; at < a.size(); ++at)
    if (!same(a[at].real(), b[at].real()) || !same(a[at].imag(), b[at].imag())) return false;
  return true;
}

int Wrapped(int i, int n) { return ((i % n) + n) % n; }

}  // namespace

// The transform against the plain radix-2 reference, bit for bit: dense grids, grids that are
// non-zero only on a small sphere of indices (the spin-density maps' case: whole lines of
// +0 skipped), with -0 parts, Friedel pairs, infinities and NaN among the values, in both
// directions, and with the lines shared out over threads in uneven ranges.
TEST(FFT3D, BitwiseAsThePlainRadix2) {
  struct Case {
    std::array<int, 3> n;
    int radius;   // 0: dense; -1: one infinity; -2: zeros of both signs
    int sign;
    bool odd_values;
  };
  const Case cases[] = {{{8, 8, 8}, 0, +1, false},  {{8, 8, 8}, 0, -1, false},  {{16, 8, 32}, 0, -1, false},
                        {{32, 32, 32}, 7, -1, false}, {{32, 32, 32}, 7, +1, true}, {{16, 32, 8}, 3, -1, true},
                        {{8, 16, 16}, 1, -1, false},  {{32, 16, 8}, 5, -1, true},
                        {{8, 8, 8}, -1, +1, false},   {{16, 8, 8}, -1, -1, false},
                        {{8, 16, 8}, -2, +1, false},   {{8, 8, 16}, -2, -1, false}};
  for (const Case& c : cases) {
    const int n1 = c.n[0], n2 = c.n[1], n3 = c.n[2];
    const std::size_t total = static_cast<std::size_t>(n1) * n2 * n3;
    std::vector<Complex_F> g(total, Complex_F(0.0f, 0.0f));
    unsigned seed = 12345u + static_cast<unsigned>(total) + static_cast<unsigned>(c.radius);
    const auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) & 0xFFFF) / 32768.0f - 1.0f;
    };
    if (c.radius == 0) {
      for (Complex_F& x : g) x = Complex_F(next(), next());
    } else if (c.radius > 0) {
      const int r = c.radius;
      const auto at = [&](int a, int b, int e) {
        return static_cast<std::size_t>(Wrapped(a, n1)) +
               static_cast<std::size_t>(n1) * (Wrapped(b, n2) + static_cast<std::size_t>(n2) * Wrapped(e, n3));
      };
      for (int l = -r; l <= r; ++l)
        for (int k = -r; k <= r; ++k)
          for (int h = -r; h <= r; ++h) {
            if (h * h + k * k + l * l > r * r) continue;
            if (l < 0 || (l == 0 && h < 0) || (l == 0 && h == 0 && k < 0)) continue;
            // Values with zero parts of both signs; the mate at -h is the conjugate.
            const Complex_F f((h + k) % 3 == 0 ? -0.0f : next(), (h - l) % 4 == 0 ? 0.0f : next());
            g[at(h, k, l)] = f;
            g[at(-h, -k, -l)] = std::conj(f);
          }
      // Lines whose only values are zeros, one of them -0: not lines of +0, so transformed.
      g[at(0, r + 1, 0)] = Complex_F(-0.0f, 0.0f);
      g[at(1, 0, r + 1)] = Complex_F(0.0f, -0.0f);
    }
    if (c.radius == -1) {
      // One infinite value in a grid of +0: products whose plain formula gives NaN in both
      // parts, which std::complex takes again to infinities.
      g[static_cast<std::size_t>(n1) * n2 + 2] = Complex_F(INFINITY, INFINITY);
    } else if (c.radius == -2) {
      // Zeros only, two of them -0: the signs of the zeros the transform gives.
      g[static_cast<std::size_t>(n1) * 3 + 1] = Complex_F(-0.0f, 0.0f);
      g[static_cast<std::size_t>(n1) * n2 * 2 + 5] = Complex_F(0.0f, -0.0f);
    } else if (c.odd_values) {
      g[1] = Complex_F(INFINITY, 0.0f);
      g[2 * n1 + 1] = Complex_F(NAN, -0.0f);
      g[total - 1] = Complex_F(-INFINITY, INFINITY);
      g[n1 * n2] = Complex_F(0.0f, -0.0f);
    }
    std::vector<Complex_F> want = g;
    const int len[3] = {n1, n2, n3};
    Reference_FFT_3D(want, len, c.sign);
    std::size_t at = 0;
    std::vector<Complex_F> one = g;
    int status = -1;
    Calc_FFT_3D(one, n1, n2, n3, c.sign, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(Same_Bits(one, want, at)) << n1 << "x" << n2 << "x" << n3 << " radius " << c.radius << " at " << at;
    // Lines shared out in uneven ranges over four threads, the ranges in reverse order.
    const FFT_Range_Runner runner = [](std::size_t n, const std::function<void(std::size_t, std::size_t)>& fn) {
      std::vector<std::size_t> cuts{0, n / 7, n / 3, n / 3 + 1, n};
      std::vector<std::thread> threads;
      for (std::size_t k = cuts.size() - 1; k-- > 0;)
        threads.emplace_back([&, k] { fn(cuts[k], cuts[k + 1]); });
      for (std::thread& t : threads) t.join();
    };
    std::vector<Complex_F> shared = g;
    Calc_FFT_3D(shared, n1, n2, n3, c.sign, status, runner);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(Same_Bits(shared, want, at)) << n1 << "x" << n2 << "x" << n3 << " threaded, at " << at;
  }
}
