#include "refine/spin/radial_functions.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "lib/math/general_maths.h"
#include "lib/reflections/harmonics.h"
#include "refine/base/message_sink.h"
#include "refine/model/scattering_tables.h"

namespace rivano {

bool Radial_Range_Error = false;
std::string Radial_Range_Error_Message;

namespace {
std::mutex Radial_Range_Mutex;
}  // namespace

void Reset_Radial_Range_Error() {
  const std::lock_guard<std::mutex> lock(Radial_Range_Mutex);
  Radial_Range_Error = false;
  Radial_Range_Error_Message.clear();
}

void Raise_Radial_Range_Error(const char* what) {
  const std::lock_guard<std::mutex> lock(Radial_Range_Mutex);
  Radial_Range_Error = true;
  Radial_Range_Error_Message = what;
}

namespace {

void Zero(std::span<float> v) { std::fill(v.begin(), v.end(), 0.0f); }

// x^n for an integer n (n < 0 gives 1/x^|n|).
double Ipow(double x, int n) {
  double r = 1.0;
  for (int i = 0; i < std::abs(n); ++i) r *= x;
  return n < 0 ? 1.0 / r : r;
}

double Fact(int n) { return static_cast<double>(gemlat::Factorial_I(n)); }

float S(int m, int l, double zeta, float k) {
  return gemlat::Calc_Slater_Bessel_Integral(m, l, static_cast<float>(zeta), k);
}

// zeta^(m+3) times the integral of r^(m+2) e^(-zeta r) j_l(k r) dr: the same integral in
// x = zeta r, so that no power of zeta overflows single precision (a small exponent or
// Zeff, a high power) on the way to a result of order one.
float Scaled_S(int m, int l, double zeta, float k) {
  return gemlat::Calc_Slater_Bessel_Integral(m, l, 1.0f, static_cast<float>(k / zeta));
}

}  // namespace

void Calc_Slater_Jn_Integrals(int n, int lmax, float zeta, float k, std::span<float> jl, std::span<float> djl) {
  Zero(jl);
  Zero(djl);
  if (lmax < 0) return;
  const int imax = lmax / 2;
  if (n > 5) {
    // [bound: radial-range]
    Raise_Radial_Range_Error(" Slater radial function with an exponent n above 5: its integrals are set to zero");
    return;
  }
  // A negative power has no integral of the family (every order would be zero, while the
  // derivative formula would not).
  if (n < 0) return;
  // A density with an exponent not above zero cannot be normalised: nothing is computed
  // (the derivative would otherwise divide by zero).
  if (!(zeta > 0.0f)) return;
  const double norm = Fact(2 * n + 2);
  for (int i = 0; i <= imax; ++i) {
    const auto q = static_cast<std::size_t>(i);
    // An order above 2n + 1 has no value here, so neither has its derivative (the integral
    // of the next power would give one).
    if (2 * i > 2 * n + 1) break;
    const double v = Scaled_S(2 * n, 2 * i, 2.0 * zeta, k) / norm;
    const double dv = ((2.0 * n + 3.0) * v - Scaled_S(2 * n + 1, 2 * i, 2.0 * zeta, k) / norm) / zeta;
    if (q < jl.size()) jl[q] = static_cast<float>(v);
    if (q < djl.size()) djl[q] = static_cast<float>(dv);
  }
}

void Calc_Hydrogen_Jn_Integrals(int n, int l, int lmax, float zeff, float k, std::span<float> jl,
                                std::span<float> djl) {
  Zero(jl);
  Zero(djl);
  if (n <= l || l < 0) {
    Show_Stop_Warning_Box(" Invalid n in hydrogen-like radial function", true);
    return;
  }
  const double f = 2.0 * zeff / (n * static_cast<double>(Bohr_Radius));
  if (!(f > 0.0)) {
    Show_Stop_Warning_Box("Zeff smaller or equal zero in hydrogen-like radial function", true);
    return;
  }
  if (n > 12 - l) {
    // [bound: radial-range]
    Raise_Radial_Range_Error(" Hydrogen-like radial function with n + l above 12: its integrals are set to zero");
    return;
  }
  if (lmax < 0) return;
  const int nr = n - l - 1;   // degree of the Laguerre polynomial
  const double w = Fact(n + l) * Fact(nr) / (2.0 * n);
  const int imax = lmax / 2;
  std::array<double, 8> sum{}, dsum{};
  for (int m = 0; m <= 2 * nr; ++m) {
    double c = 0.0;
    for (int j = std::max(0, m - nr); j <= std::min(m, nr); ++j)
      c += 1.0 / (Fact(j) * Fact(m - j) * Fact(2 * l + 1 + j) * Fact(2 * l + 1 + m - j) * Fact(nr - j) *
                  Fact(nr - m + j));
    if (m % 2 == 1) c = -c;
    const int M = m + 2 * l;
    for (int i = 0; i <= imax && i < 8; ++i) {
      if (2 * i > M + 1) break;   // no value, no derivative (as for the Slater functions)
      const double s0 = Scaled_S(M, 2 * i, f, k);
      sum[static_cast<std::size_t>(i)] += c * s0;
      dsum[static_cast<std::size_t>(i)] += c * ((M + 3) * s0 - Scaled_S(M + 1, 2 * i, f, k)) / f;
    }
  }
  const double chain = 2.0 / (n * static_cast<double>(Bohr_Radius));
  for (int i = 0; i <= imax && i < 8; ++i) {
    const auto q = static_cast<std::size_t>(i);
    if (q < jl.size()) jl[q] = static_cast<float>(w * sum[q]);
    if (q < djl.size()) djl[q] = static_cast<float>(w * chain * dsum[q]);
  }
}

bool Tabulated_Entry_Exists(int pattern, int entry) {
  if (pattern < 1 || pattern > NPATT) return false;
  return entry >= 1 && entry <= std::min(Scattering_Species_Table()(pattern).Count, Max_Species);
}

void Calc_Tabulated_Jn_Integrals(int pattern, int entry, float s2, std::span<float> jl, std::span<float> djl) {
  Zero(jl);
  Zero(djl);
  if (!Tabulated_Entry_Exists(pattern, entry)) return;
  const Scattering_Species_Pattern& t = Scattering_Species_Table()(pattern);
  const auto& b = t.Block[static_cast<std::size_t>(entry - 1)];
  const std::size_t count = std::min<std::size_t>(jl.size(), 4);
  for (std::size_t q = 0; q < count; ++q) {
    const float* g = &b[7 * q];
    jl[q] = g[6] + g[0] * std::exp(-g[1] * s2) + g[2] * std::exp(-g[3] * s2) + g[4] * std::exp(-g[5] * s2);
  }
  for (std::size_t q = 1; q < jl.size(); ++q) jl[q] *= s2;
}

void Calc_Sp_Hydrogen_J1_Integral(int n, float zeff_p, float zeff_s, float k, std::span<float> j1,
                                  std::span<float> dj1) {
  Zero(j1);
  Zero(dj1);
  if (n < 2) {
    Show_Stop_Warning_Box(" Invalid n in hydrogen-like radial function", true);
    return;
  }
  const double na0 = n * static_cast<double>(Bohr_Radius);
  const double xs = zeff_s / na0, xp = zeff_p / na0;
  if (!(xs > 0.0) || !(xp > 0.0)) {
    Show_Stop_Warning_Box("Zeff smaller or equal zero in hydrogen-like radial function", true);
    return;
  }
  if (n > 11) {
    // [bound: radial-range]
    Raise_Radial_Range_Error(" Hydrogen-like sp hybrid with n above 11: its cross integral is set to zero");
    return;
  }
  const double g = (8.0 / n) * std::sqrt(Fact(n + 1) * Fact(n) * Fact(n - 1) * Fact(n - 2));
  const double zeta = xs + xp;
  double v = 0.0, dp = 0.0, ds = 0.0;
  for (int t = 0; t <= 2 * n - 3; ++t) {
    const double i1 = S(t + 1, 1, zeta, k), i2 = S(t + 2, 1, zeta, k);
    double t0 = 0.0, ts = 0.0, tp = 0.0;
    for (int j = std::max(0, t - n + 1); j <= std::min(t, n - 2); ++j) {
      const int i = t - j;
      const double c = Ipow(-2.0, t) / (Fact(i) * Fact(i + 1) * Fact(n - 1 - i) * Fact(j) * Fact(j + 3) * Fact(n - 2 - j));
      const double a = std::pow(xs, i + 1.5), b = std::pow(xp, j + 2.5);
      t0 += c * a * b;
      ts += c * (i + 1.5) * std::pow(xs, i + 0.5) * b;
      tp += c * (j + 2.5) * a * std::pow(xp, j + 1.5);
    }
    v += t0 * i1;
    dp += tp * i1 - t0 * i2;
    ds += ts * i1 - t0 * i2;
  }
  if (!j1.empty()) j1[0] = static_cast<float>(g * v);
  if (!dj1.empty()) dj1[0] = static_cast<float>(g * dp / na0);
  if (dj1.size() > 1) dj1[1] = static_cast<float>(g * ds / na0);
}

void Calc_Sp_Slater_J1_Integral(int ns, int np, float zeta_s, float zeta_p, float k, float& j1, float& dj1_dzp,
                                float& dj1_dzs) {
  j1 = dj1_dzp = dj1_dzs = 0.0f;
  if (ns > 5 || np > 5) {
    // [bound: radial-range]
    Raise_Radial_Range_Error(" Slater sp hybrid with an exponent above 5: its cross integral is set to zero");
    return;
  }
  // Both functions must be normalisable (a fractional power of an exponent not above zero
  // has no value, nor has a negative power an integral of the family).
  if (!(zeta_s > 0.0f) || !(zeta_p > 0.0f) || ns < 0 || np < 0) return;
  const double nn = std::pow(2.0 * zeta_s, ns + 1.5) * std::pow(2.0 * zeta_p, np + 1.5) /
                    std::sqrt(Fact(2 * ns + 2) * Fact(2 * np + 2));
  const double zeta = static_cast<double>(zeta_s) + zeta_p;
  const double v = nn * S(ns + np, 1, zeta, k);
  const double s1 = nn * S(ns + np + 1, 1, zeta, k);
  j1 = static_cast<float>(v);
  if (zeta_p > 0.0001f) dj1_dzp = static_cast<float>((np + 1.5) * v / zeta_p - s1);
  if (zeta_s > 0.0001f) dj1_dzs = static_cast<float>((ns + 1.5) * v / zeta_s - s1);
}

}  // namespace rivano
