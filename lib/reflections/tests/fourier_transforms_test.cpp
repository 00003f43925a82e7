// Fourier transforms: the 1D split-radix transform, the profile convolutions, the
// mixed-radix transform (against numpy.fft values kept as a fixture and direct sums) and
// the 3D power-of-two transform.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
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
