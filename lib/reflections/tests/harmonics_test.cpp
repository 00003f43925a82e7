// Harmonics: Legendre functions and real harmonics (against scipy values), the density
// normalisation, cubic harmonics and their symmetry, the allowed lists, spherical Bessel
// functions and the Slater integrals.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/reflections/harmonics.h"
#include "platform/units/units.h"

using namespace gemlat;

TEST(Harmonics, RealHarmonicsAgainstReference) {
  // sqrt(2) Re/Im of the complex harmonics (scipy.special.sph_harm, same (-1)^m phase).
  Vec3f u = {0.3f, -0.5f, 0.8f};
  struct { int l, m; double c, s; } ref[] = {
      {1, 1, -1.48068921e-01, 2.46781535e-01}, {2, 1, -2.67562881e-01, 4.45938135e-01},
      {3, 2, -1.90691168e-01, -3.57545939e-01}, {4, 4, -4.19656616e-02, 6.25575079e-02},
      {6, 3, 6.35648777e-01, 3.21034736e-02},  {10, 7, -1.52575166e-01, 2.04350484e-01}};
  for (const auto& r : ref) {
    EXPECT_NEAR(Calc_Real_Spher_Harm(r.l, r.m, 1, u), r.c, 2e-6) << r.l << r.m;
    EXPECT_NEAR(Calc_Real_Spher_Harm(r.l, r.m, -1, u), r.s, 2e-6) << r.l << r.m;
    // The angles go in as degrees. The polar angle needs z divided by the length sqrt(0.98),
    // giving about 36.1; the azimuth is a ratio of x and y and needs no scaling.
    const double th = std::acos(0.8 / std::sqrt(0.98)) * 180 / M_PI, ph = std::atan2(-0.5, 0.3) * 180 / M_PI;
    EXPECT_NEAR(Calc_Real_Spher_Harm_Ang(r.l, r.m, 1, th, ph), r.c, 2e-5) << r.l << r.m;
    EXPECT_NEAR(Calc_Real_Spher_Harm_Ang(r.l, r.m, -1, th, ph), r.s, 2e-5) << r.l << r.m;
  }
  // For m = 0 there is no sqrt(2): sqrt(5 / 4 pi) (3 z^2 - 1) / 2 with z^2 = 0.64 / 0.98 gives
  // 0.30252. The sine part does not exist and is 0, as is every m outside 0..l tried here.
  EXPECT_NEAR(Calc_Real_Spher_Harm(2, 0, 1, u), 3.02518440e-01, 2e-6);
  EXPECT_EQ(Calc_Real_Spher_Harm(2, 0, -1, u), 0.0f);
  EXPECT_EQ(Calc_Real_Spher_Harm(2, 3, 1, u), 0.0f);
  EXPECT_EQ(Calc_Real_Spher_Harm(2, -1, 1, u), 0.0f);
}

TEST(Harmonics, VectorRulesAndPhase) {
  const Vec3f zero = {0, 0, 0};
  // 1 / sqrt(4 pi), which needs no direction, so even the zero vector gives it. The vector form
  // ignores the parity for l = 0, while the angle form returns 0 for parity -1.
  EXPECT_EQ(Calc_Real_Spher_Harm(0, 0, 1, zero), 0.28209478f);
  EXPECT_EQ(Calc_Real_Spher_Harm(0, 0, -1, zero), 0.28209478f);
  EXPECT_EQ(Calc_Real_Spher_Harm_Ang(0, 0, -1, 10, 20), 0.0f);
  EXPECT_EQ(Calc_Real_Spher_Harm(2, 0, 1, zero), 0.0f);
  // A pole, scaled or unchanged.
  for (Vec3f v : {Vec3f{0, 0, 2}, Vec3f{0, 0, 1}}) {
    for (int l = 1; l <= 6; ++l) {
      // P_l(1) = 1 leaves only the normalisation at the pole, e.g. 0.4886 for l = 1; harmonics
      // with m > 0 carry a power of sin(theta) and vanish.
      EXPECT_NEAR(Calc_Real_Spher_Harm(l, 0, 1, v), std::sqrt((2 * l + 1) / (4 * M_PI)), 1e-6);
      EXPECT_EQ(Calc_Real_Spher_Harm(l, 1, 1, v), 0.0f);
    }
  }
  // Used unchanged with |z| > 1: every l > 0 harmonic is 0.
  EXPECT_EQ(Calc_Real_Spher_Harm(2, 0, 1, Vec3f{0, 0, 1.000005f}), 0.0f);
  // The minus sign on +x and +y is the (-1)^m phase; dropping it would flip every harmonic of odd
  // m.
  EXPECT_NEAR(Calc_Real_Spher_Harm(1, 1, 1, Vec3f{1, 0, 0}), -0.48860252f, 1e-7);
  EXPECT_NEAR(Calc_Real_Spher_Harm(1, 1, -1, Vec3f{0, 1, 0}), -0.48860252f, 1e-7);
  EXPECT_EQ(Calc_Assoc_Legendre(2, 1, 1.5f), 0.0f);
  // P_3^1(x) = -1.5 (5 x^2 - 1) sqrt(1 - x^2), about -0.3248 at x = 0.5, with the same phase.
  EXPECT_NEAR(Calc_Assoc_Legendre(3, 1, 0.5f), -1.5 * (5 * 0.25 - 1) * std::sqrt(0.75), 1e-6);
}

TEST(Harmonics, DensityNormalisation) {
  const Vec3f u = {0.3f, -0.5f, 0.8f};
  EXPECT_EQ(Calc_Real_Spher_Harm_Parity(11, 0, 1, u), 0.0f);
  EXPECT_EQ(Calc_Real_Spher_Harm_Parity(3, 4, 1, u), 0.0f);
  // l = 0 is the exception to the normalisation checked below: its integral over the sphere is 1,
  // not 2, hence 1 / (4 pi).
  EXPECT_NEAR(Calc_Real_Spher_Harm_Parity(0, 0, 1, u), 1.0 / (4 * M_PI), 1e-8);
  // Indices are l, m and parity, with 0 for the cosine and 1 for the sine; the sine entry of m = 0
  // is therefore 0. The comparisons are exact, so the two (3,1) entries must stay distinct
  // although they differ only in the seventh decimal.
  EXPECT_EQ(Density_Norm_Factors[10][10][0], 0.88188988);
  EXPECT_EQ(Density_Norm_Factors[3][1][1], 0.70087820);
  EXPECT_EQ(Density_Norm_Factors[3][1][0], 0.70087814);
  EXPECT_EQ(Density_Norm_Factors[4][0][1], 0.0);
  // The factors make the absolute integral 2 (l > 0): a Monte-Carlo-free check by a
  // product quadrature over the sphere for a few (l, m, p).
  for (auto [l, m, p] : {std::array<int, 3>{1, 0, 1}, {2, 1, -1}, {4, 3, 1}, {6, 6, -1}}) {
    double sum = 0;
    // Midpoint rule on 200 x 200 cells. The half-step offsets keep the samples off the poles,
    // sin(th) is the area weight, and the constant cell size is multiplied in after the loops.
    const int nt = 200, np = 200;
    for (int i = 0; i < nt; ++i) {
      const double th = (i + 0.5) * M_PI / nt;
      for (int k = 0; k < np; ++k) {
        const double ph = (k + 0.5) * 2 * M_PI / np;
        Vec3f v = {float(std::sin(th) * std::cos(ph)), float(std::sin(th) * std::sin(ph)), float(std::cos(th))};
        sum += std::fabs(Calc_Real_Spher_Harm_Parity(l, m, p, v)) * std::sin(th);
      }
    }
    sum *= (M_PI / nt) * (2 * M_PI / np);
    EXPECT_NEAR(sum, 2.0, 2e-3) << l << m << p;
  }
}

namespace {
// Only permutes and negates components, so the operation itself adds no rounding. Case 3 is case 2
// followed by the inversion, and applying either of them twice gives case 1.
Vec3f Rot(const Vec3f& v, int which) {
  switch (which) {
    case 0: return {v[2], v[0], v[1]};    // 120 degrees about [111]
    case 1: return {-v[0], -v[1], v[2]};  // 180 about z
    case 2: return {-v[1], v[0], v[2]};   // 90 about z
    case 3: return {v[1], -v[0], -v[2]};  // -4 about z
    default: return {-v[0], -v[1], -v[2]};  // inversion
  }
}
}  // namespace

TEST(Harmonics, CubicHarmonicsSymmetry) {
  EXPECT_NEAR(Calc_Cubic_Harmonic(4, 1, Vec3f{0, 0, 1}), 0.7637626 * std::sqrt(9 / (4 * M_PI)), 1e-6);
  // l = 4 has a single cubic harmonic, and a second index of 7 gives the same value as 1:
  // 0.7637626 x 0.84628 = 0.64636.
  EXPECT_NEAR(Calc_Cubic_Harmonic(4, 7, Vec3f{0, 0, 1}), 0.64636, 1e-5);
  const float r3 = 1 / std::sqrt(3.0f);
  // The l = 3 harmonic goes as xyz, so its sign follows the product of the components; the second
  // vector is also not of unit length.
  EXPECT_GT(Calc_Cubic_Harmonic(3, 1, Vec3f{r3, r3, r3}), 0.0f);
  EXPECT_LT(Calc_Cubic_Harmonic(3, 1, Vec3f{1, 1, -1}), 0.0f);
  EXPECT_EQ(Calc_Cubic_Harmonic(5, 1, Vec3f{0, 0, 1}), 0.0f);
  EXPECT_EQ(Calc_Cubic_Harmonic(22, 1, Vec3f{0, 0, 1}), 0.0f);
  // The angle form gives 0 for l = 12, although the vector form has that harmonic; the loop below
  // therefore compares the two only up to l = 10.
  EXPECT_EQ(Calc_Cubic_Harmonic_Ang(12, 1, 30, 40), 0.0f);
  const Vec3f v = {0.31f, -0.52f, 0.79f};
  // The two signs are tied by sign4bar = (-1)^l sign90, because the two operations differ by the
  // inversion. For (9, 2) that is -1 x 1 = -1; a new row must satisfy it too.
  struct Row { int l, j; int sign90, sign4bar; };
  // Sign under the 90-degree rotation about z and under (y, -x, -z).
  const Row rows[] = {{0, 1, 1, 1},   {3, 1, -1, 1},  {4, 1, 1, 1},   {6, 1, 1, 1},  {6, 2, -1, -1},
                      {7, 1, -1, 1},  {8, 1, 1, 1},   {9, 1, -1, 1},  {9, 2, 1, -1}, {10, 1, 1, 1},
                      {10, 2, -1, -1}, {12, 1, 1, 1}, {12, 2, 1, 1},  {14, 1, 1, 1}, {16, 1, 1, 1},
                      {16, 2, 1, 1},  {18, 1, 1, 1},  {18, 2, 1, 1},  {20, 1, 1, 1}, {20, 2, 1, 1}};
  for (const Row& r : rows) {
    const float k0 = Calc_Cubic_Harmonic(r.l, r.j, v);
    // A harmonic that vanished at v would pass all the symmetry checks below trivially, so v must
    // stay a general direction.
    ASSERT_GT(std::fabs(k0), 1e-3f) << r.l << " " << r.j;
    EXPECT_NEAR(Calc_Cubic_Harmonic(r.l, r.j, Rot(v, 0)), k0, 2e-5f) << r.l << " " << r.j;
    EXPECT_NEAR(Calc_Cubic_Harmonic(r.l, r.j, Rot(v, 1)), k0, 2e-5f) << r.l << " " << r.j;
    EXPECT_NEAR(Calc_Cubic_Harmonic(r.l, r.j, Rot(v, 2)), r.sign90 * k0, 2e-5f) << r.l << " " << r.j;
    EXPECT_NEAR(Calc_Cubic_Harmonic(r.l, r.j, Rot(v, 3)), r.sign4bar * k0, 2e-5f) << r.l << " " << r.j;
    EXPECT_NEAR(Calc_Cubic_Harmonic(r.l, r.j, Rot(v, 4)), (r.l % 2 ? -1 : 1) * k0, 2e-5f) << r.l;
    if (r.l <= 10) {
      const double th = std::acos(v[2] / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])) * 180 / M_PI;
      const double ph = std::atan2(v[1], v[0]) * 180 / M_PI;
      EXPECT_NEAR(Calc_Cubic_Harmonic_Ang(r.l, r.j, th, ph), k0, 5e-5f) << r.l;
    }
  }
}

TEST(Harmonics, AllowedCubicLists) {
  std::vector<std::string> lines;
  // The sink keeps a reference to the local vector, so it has to be replaced before the test ends,
  // or later output on unit 6 would write to a destroyed object.
  units::Set_Output_Sink(6, [&](std::string_view t, bool) { lines.emplace_back(t); });
  std::vector<std::array<int, 2>> lj;
  int nc = -1;
  // A trailing blank in the symbol is accepted; the leading blank tried further down is not.
  pikout_lj_cubic("m3m ", lj, nc, 6);
  EXPECT_FALSE(Harmonics_Error);
  EXPECT_EQ(nc, 5);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " => Allowed cubic harmonics for point group < Oh, m3m >");
  EXPECT_EQ(lines[1], " => Five coefficients");
  EXPECT_EQ(lines[2], "  (  0  1)  (  4  1)  (  6  1)  (  8  1)  ( 10  1)");
  pikout_lj_cubic("23", lj, nc);
  // The counts agree with the sign table of the symmetry test up to l = 10: 23 takes all 11 rows,
  // -43m the 8 with sign4bar = 1, and m3m the 5 of even l with both signs 1.
  EXPECT_EQ(nc, 11);
  EXPECT_EQ(lj[10], (std::array<int, 2>{10, 2}));
  pikout_lj_cubic("-43m", lj, nc, 0);
  EXPECT_EQ(nc, 8);
  EXPECT_EQ(lines.size(), 3u);
  for (const char* bad : {"M3M", " m3m", "m-3m"}) {
    pikout_lj_cubic(bad, lj, nc, 6);
    EXPECT_TRUE(Harmonics_Error) << bad;
    // A refused symbol leaves the count of the preceding -43m call in place, so callers must look
    // at the error flag, not at nc.
    EXPECT_EQ(nc, 8);
  }
  units::Set_Output_Sink(6, {});
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_EQ(Harmonics_Error_Message.size(), 150u);
  EXPECT_EQ(Harmonics_Error_Message.substr(0, 63), " Wrong cubic point group passed to subroutine: pikout_lj_cubic ");
  // The error flag is module-wide state and would otherwise stay set for whatever runs next.
  Reset_Harmonics_Error();
  EXPECT_FALSE(Harmonics_Error);
}

TEST(Harmonics, SphericalBessel) {
  struct { double x; double j[5]; double dj5; } ref[] = {
      {1.0, {8.414709848078965e-01, 3.011686789397571e-01, 6.203505201137392e-02, 9.256115861125825e-05, 7.116552640047341e-11}, 4.556488567462043e-04},
      {5.0, {-1.917848549326277e-01, -9.508940807917080e-02, 1.347312100851252e-01, 1.068111614565046e-01, 4.073442442494620e-04}, 5.884426159708367e-02},
      {20.0, {4.564726253638138e-02, -1.812173996385053e-02, -4.836552353095896e-02, 1.668390806309570e-02, 3.968669864462637e-02}, 4.547097679041903e-02}};
  const int orders[5] = {0, 1, 2, 5, 10};
  for (const auto& r : ref) {
    std::vector<double> sj, dj;
    int nm = -1;
    Calc_Spher_Bessel(10, r.x, nm, sj, dj);
    EXPECT_EQ(nm, 10);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(sj[orders[i]], r.j[i], 1e-12 + 1e-10 * std::fabs(r.j[i])) << r.x;
    EXPECT_NEAR(dj[5], r.dj5, 1e-12) << r.x;
  }
  std::vector<double> sj, dj;
  int nm = -1;
  Calc_Spher_Bessel(2, 0.0, nm, sj, dj);
  EXPECT_EQ(nm, 2);
  EXPECT_EQ(sj, (std::vector<double>{1, 0, 0}));
  // j_1(x) goes as x / 3 near 0, so its derivative there is 1/3 while the other two vanish.
  EXPECT_EQ(dj, (std::vector<double>{0, 1.0 / 3.0, 0}));
  // Cut short for high orders: entries above nm untouched.
  sj.assign(151, -9.0);
  dj.assign(151, -9.0);
  Calc_Spher_Bessel(150, 1.0, nm, sj, dj);
  // nm reports the highest order actually computed, here 105 of the 150 asked for. Callers must
  // read only entries 0..nm, since the rest keep their old contents, here -9.
  EXPECT_EQ(nm, 105);
  EXPECT_EQ(sj[106], -9.0);
  EXPECT_EQ(sj[150], -9.0);
  EXPECT_GT(sj[105], 0.0);
  Calc_Spher_Bessel(50, 1.0, nm, sj, dj);
  EXPECT_EQ(nm, 50);
  // Short arrays are grown instead of overrun; a negative order writes nothing.
  std::vector<double> a, b;
  Calc_Spher_Bessel(5, 2.0, nm, a, b);
  EXPECT_EQ(a.size(), 6u);
  Calc_Spher_Bessel(-1, 2.0, nm, a, b);
  // With nm = -1 a loop over 0..nm runs zero times.
  EXPECT_EQ(nm, -1);
  // Start orders with a zero argument do not loop or overflow.
  (void)Get_Bessel_Start_Magnitude(0.0, 200);
  (void)Get_Bessel_Start_Digits(0.0, 5, 15);
}

TEST(Harmonics, SlaterIntegrals) {
  // Against numerical quadrature (scipy.integrate.quad).
  struct { int n, l; float z, s; double want; } ref[] = {
      {2, 1, 3.0f, 2.0f, 2.296838346e-02}, {4, 2, 2.5f, 1.5f, 2.119053497e-01},
      {3, 0, 1.0f, 4.0f, 1.707215759e-03}, {6, 3, 4.0f, 2.0f, 2.540160000e-02}};
  for (const auto& r : ref) EXPECT_NEAR(Calc_Slater_Bessel_Integral(r.n, r.l, r.z, r.s), r.want, 2e-6 * std::fabs(r.want) + 1e-9) << r.n << r.l;
  // n = l - 1: l! (2s)^l / (s^2 + z^2)^(l+1).
  EXPECT_NEAR(Calc_Slater_Bessel_Integral(2, 3, 1.5f, 0.7f), 6 * std::pow(1.4, 3) / std::pow(0.49 + 2.25, 4), 1e-6);
  // s = 0, l = 0: (n+2)! / z^(n+3).
  EXPECT_NEAR(Calc_Slater_Bessel_Integral(3, 0, 2.0f, 0.0f), 120.0 / 64.0, 1e-5);
  // j_2(0) = 0, so the integrand vanishes everywhere when s = 0 and l > 0.
  EXPECT_EQ(Calc_Slater_Bessel_Integral(3, 2, 2.0f, 0.0f), 0.0f);
  // Outside the domain, and z = s = 0 (divergent) give 0 instead of a division by zero.
  EXPECT_EQ(Calc_Slater_Bessel_Integral(-2, 0, 1, 1), 0.0f);
  // The domain ends at n = l - 1, the closed form used above; n = 2 with l = 4 lies just below it.
  EXPECT_EQ(Calc_Slater_Bessel_Integral(2, 4, 1, 1), 0.0f);
  EXPECT_EQ(Calc_Slater_Bessel_Integral(2, 1, 0, 0), 0.0f);
  // l above 12 (l! beyond 32-bit integers) still follows the closed form.
  const int l = 14;
  // Accumulated in double because 14! = 87178291200 does not fit 32 bits.
  double fact = 1;
  for (int k = 2; k <= l; ++k) fact *= k;
  // With z = s = 1 the closed form is 14! 2^14 / 2^15, that is 14! / 2 = 43589145600.
  const double want = fact * std::pow(2 * 1.0 / 2.0, l) / 2.0;   // z = 1, s = 1
  EXPECT_NEAR(Calc_Slater_Bessel_Integral(l - 1, l, 1.0f, 1.0f), want, 1e-6 * want);
}
