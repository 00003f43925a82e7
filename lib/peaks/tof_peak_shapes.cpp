// TOF_Peak_Shapes: error function, scaled exponential integral and time-of-flight profiles.
#include "lib/peaks/tof_peak_shapes.h"

#include <algorithm>
#include <cmath>

namespace gemlat {

// Each thread has its own copy, starting as false. It has to be set on the thread that evaluates
// the profiles; setting it elsewhere has no effect there.
thread_local bool Use_Lorentzian = false;

namespace {

constexpr double kSig2PerH2 = 0.18033688011112042;   // sigma^2 = H^2 / (8 ln 2)
constexpr double kDSig2DH = 0.36067376022224085;     // d sigma^2 / dH = this * H
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kOneOverPi = 0.3183098861837907;
constexpr double kPi = 3.141592653589793;
constexpr double kSqrtPi = 1.7724538509055159;
constexpr double kEuler = 0.5772156649015328;

// A polynomial in t = 1 / (1 + |x| / 2) inside the exponent keeps the relative error small even
// where erfc is tiny. At x = 0, t is 1 and the coefficients add up to about 3e-8, so the result is
// 1 to that accuracy.
template <class T>
T Erfc_Formula(T x) {
  const T z = std::abs(x);
  const T t = T(1) / (T(1) + T(0.5) * z);
  const T r =
      t * std::exp(-z * z - T(1.26551223) +
                   t * (T(1.00002368) +
                        t * (T(0.37409196) +
                             t * (T(0.09678418) +
                                  t * (T(-0.18628806) +
                                       t * (T(0.27886807) +
                                            t * (T(-1.13520398) +
                                                 t * (T(1.48851587) +
                                                      t * (T(-0.82215223) + t * T(0.17087277))))))))));
  // The fit covers x >= 0; negative arguments use erfc(-x) = 2 - erfc(x).
  return x < T(0) ? T(2) - r : r;
}

// exp(u) * g without overflowing exp(u) before the small factor g brings the product down:
// for a large u the product is formed as exp(u + ln|g|), in one step whatever the size of u
// (a refinement that runs away can make u enormous).
struct Split_Exp {
  double u = 0.0, e = 0.0;
  bool large = false;
  explicit Split_Exp(double u_) : u(u_) {
    // The switch comes at u of about 500, where exp(u) is near 1e217 and still far from overflow.
    // In the large case e is a placeholder of 0, so products have to go through Times.
    large = std::isfinite(u) && std::round(0.003 * u) >= 2.0;
    e = large ? 0.0 : std::exp(u);
  }
  double Times(double g) const {
    if (!large) return e * g;
    if (g == 0.0 || !std::isfinite(g)) return g == 0.0 ? 0.0 : std::exp(u) * g;
    // The logarithm loses the sign of g, so copysign restores it. For u = 800 and g = -exp(-700),
    // exp(u) alone would overflow, while this gives -exp(100).
    return std::copysign(std::exp(u + std::log(std::abs(g))), g);
  }
};

// Slots beyond the end of d are skipped, so a caller may pass a shorter or empty span.
void Put(std::span<float> d, std::size_t i, double v) {
  if (i < d.size()) d[i] = static_cast<float>(v);
}

}  // namespace

float Calc_Erfc_SP(float x) { return Erfc_Formula<float>(x); }
double Calc_Erfc_DP(double x) { return Erfc_Formula<double>(x); }
// This is the exact derivative, -2 / sqrt(pi) * exp(-x^2), not the derivative of the fitted
// formula.
float Calc_Erfc_Deriv_SP(float x) { return -1.1283792f * std::exp(-x * x); }
double Calc_Erfc_Deriv_DP(double x) { return -1.128379167096 * std::exp(-x * x); }

std::complex<double> Calc_Exp_E1(std::complex<double> z) {
  const double a = std::abs(z);
  if (a == 0.0) return {1.0e300, 0.0};
  // The power series serves small |z| and, up to |z| = 20, the left half-plane, where the
  // continued fraction converges poorly near the negative axis. So z = 10 and z = -15 + 0.5i use
  // the series, z = 15 and z = -25 the fraction.
  if (a <= 10.0 || (z.real() <= 0.0 && a < 20.0)) {
    std::complex<double> s = 1.0, c = 1.0;
    for (int k = 1; k <= 150; ++k) {
      const double kk = k;
      // Builds the terms of 1 - z/4 + z^2/18 - ... from one another, without forming powers or
      // factorials that could grow large.
      c = -c * kk * z / ((kk + 1.0) * (kk + 1.0));
      s += c;
      if (std::abs(c) <= 1.0e-15 * std::abs(s)) break;
    }
    // std::log takes the principal branch, so on the negative axis with a +0 imaginary part the
    // result has the imaginary part -pi * exp(z): -0.02117 at z = -5.
    const std::complex<double> e1 = -kEuler - std::log(z) + z * s;
    return std::exp(z) * e1;
  }
  std::complex<double> c = 0.0;
  for (int k = 120; k >= 1; --k) {
    const double kk = k;
    // The fraction is evaluated from its innermost level outwards, so its depth is fixed at 120
    // and there is no convergence test.
    c = kk / (1.0 + kk / (z + c));
  }
  std::complex<double> r = 1.0 / (z + c);
  // On the negative axis the fraction yields a real number. Subtracting i * pi * exp(z) puts it on
  // the same branch as the series; at z = -25 the term is 4.36e-11.
  if (z.real() <= 0.0 && std::abs(z.imag()) <= 1.0e-9)
    r -= std::complex<double>(0.0, kPi) * std::exp(z);
  return r;
}

namespace {

// Gaussian part of the back-to-back shape: value and the derivative terms
// (alpha, beta, dt, sigma^2), zero when the value is below 1.0E-30.
struct B2B_Gauss {
  double omega = 0, g_a = 0, g_b = 0, g_dt = 0, g_s2 = 0;
};

// Each side of the peak contributes exp(u) * erfc(y). Since u - y^2 = -dt^2 / (2 sig2) on both
// sides, the product stays moderate even when u is huge, which is why the factors are combined
// through Split_Exp. sig2, alpha and beta must be positive, as s and the rates appear in
// denominators.
B2B_Gauss B2B_Gauss_Terms(double dt, double alpha, double beta, double sig2) {
  B2B_Gauss r;
  const double s = std::sqrt(2.0 * sig2);
  const double N = alpha * beta / (2.0 * (alpha + beta));
  const double ua = 0.5 * alpha * (alpha * sig2 + 2.0 * dt);
  const double ya = (alpha * sig2 + dt) / s;
  const double ub = 0.5 * beta * (beta * sig2 - 2.0 * dt);
  const double yb = (beta * sig2 - dt) / s;
  const Split_Exp ea(ua), eb(ub);
  const double Ta = ea.Times(Calc_Erfc_DP(ya));
  const double Tb = eb.Times(Calc_Erfc_DP(yb));
  const double Da = ea.Times(Calc_Erfc_Deriv_DP(ya));
  const double Db = eb.Times(Calc_Erfc_Deriv_DP(yb));
  r.omega = N * (Ta + Tb);
  if (r.omega > 1.0e-30) {
    const double s3 = s * s * s;
    // Pa and Pb are twice the derivatives of ya and yb by sig2; the factor 0.5 in g_s2 makes up
    // for it.
    const double Pa = 2.0 * (alpha * sig2 - dt) / s3;
    const double Pb = 2.0 * (beta * sig2 + dt) / s3;
    r.g_dt = N * (alpha * Ta - beta * Tb + (Da - Db) / s);
    // The first term is the derivative of N, using dN/dalpha = 2 N^2 / alpha^2. The second follows
    // from dua/dalpha = s * ya and dya/dalpha = s / 2. g_b mirrors it.
    r.g_a = N * (2.0 * r.omega / (alpha * alpha) + s * (ya * Ta + 0.5 * Da));
    r.g_b = N * (2.0 * r.omega / (beta * beta) + s * (yb * Tb + 0.5 * Db));
    r.g_s2 = 0.5 * N * (alpha * alpha * Ta + beta * beta * Tb + Da * Pa + Db * Pb);
  }
  return r;
}

}  // namespace

void Calc_Back_To_Back_Pure_Gauss(float dt, float alpha, float beta, float sig2, float& value,
                                  std::span<float> d) {
  const B2B_Gauss g = B2B_Gauss_Terms(dt, alpha, beta, sig2);
  value = static_cast<float>(g.omega);
  if (d.empty()) return;
  // This is dsigma^2/dH = 2 * kSig2PerH2 * H written in terms of sig2, because H is not an
  // argument here.
  const double g_h = 2.0 * std::sqrt(kSig2PerH2 * static_cast<double>(sig2)) * g.g_s2;
  Put(d, 0, g.g_a);
  Put(d, 1, g.g_b);
  Put(d, 2, g.g_dt);
  Put(d, 3, g.g_s2);
  Put(d, 4, g.omega > 1.0e-30 ? g_h : 0.0);
}

void Calc_Back_To_Back_Gauss(float dt_f, float alpha_f, float beta_f, float H_f, float eta_f,
                             float& value, std::span<float> d) {
  const double dt = dt_f, alpha = alpha_f, beta = beta_f, H = H_f, eta = eta_f;
  const double sig2 = kSig2PerH2 * H * H;
  const B2B_Gauss g = B2B_Gauss_Terms(dt, alpha, beta, sig2);
  const double g_h = kDSig2DH * H * g.g_s2;
  if (!Use_Lorentzian) {
    value = static_cast<float>(g.omega);
    Put(d, 0, g.g_a);
    Put(d, 1, g.g_b);
    Put(d, 2, g.g_dt);
    Put(d, 3, g.g_s2);
    Put(d, 4, g_h);
    Put(d, 5, 0.0);
    return;
  }
  const double N = alpha * beta / (2.0 * (alpha + beta));
  // For positive rates and H the imaginary parts are positive, which keeps both arguments off the
  // branch cut along the negative real axis.
  const std::complex<double> za(alpha * dt, alpha * H / 2.0), zb(-beta * dt, beta * H / 2.0);
  const std::complex<double> fa = Calc_Exp_E1(za), fb = Calc_Exp_E1(zb);
  const double La = -kTwoOverPi * fa.imag(), Ra = -kTwoOverPi * fa.real();
  const double Lb = -kTwoOverPi * fb.imag(), Rb = -kTwoOverPi * fb.real();
  const double omega_l = N * (La + Lb);
  value = static_cast<float>((1.0 - eta) * g.omega + eta * omega_l);
  if (d.empty()) return;
  // With F(z) = exp(z) E1(z), F' = F - 1/z. The 1/z parts of the two sides cancel in the
  // derivatives by dt and H, and are real in those by alpha and beta, so they drop out of the
  // imaginary part and do not appear below.
  const double l_dt = N * (alpha * La - beta * Lb);
  const double l_a = N * (2.0 * omega_l / (alpha * alpha) + dt * La + 0.5 * H * Ra);
  const double l_b = N * (2.0 * omega_l / (beta * beta) - dt * Lb + 0.5 * H * Rb);
  const double l_h = 0.5 * N * (alpha * Ra + beta * Rb);
  const double d5 = (1.0 - eta) * g_h + eta * l_h;
  Put(d, 0, (1.0 - eta) * g.g_a + eta * l_a);
  Put(d, 1, (1.0 - eta) * g.g_b + eta * l_b);
  Put(d, 2, (1.0 - eta) * g.g_dt + eta * l_dt);
  // The same width derivative expressed per sigma^2 instead of per H, Lorentzian part included; H
  // must not be zero.
  Put(d, 3, d5 / (kDSig2DH * H));
  Put(d, 4, d5);
  Put(d, 5, omega_l - g.omega);
}

void Calc_Ikeda_Carpenter_Gauss(float dt_f, float q, float alpha_f, float beta_f, float H_f,
                                float eta_f, float kappa_f, float p, float& value,
                                std::span<float> d) {
  const double dt = dt_f, alpha = alpha_f, H = H_f, eta = eta_f, kappa = kappa_f;
  const double lambda = static_cast<double>(q) * static_cast<double>(p);
  constexpr double k = 0.05;
  const double am = (1.0 - k) * alpha, ap = (1.0 + k) * alpha;
  // A decay rate beta equal to alpha-, alpha or alpha+ makes single coefficients infinite
  // while the shape itself stays finite (the infinite terms cancel): beta is then moved a
  // relative 1.0E-4 away from the rate it meets.
  double beta = beta_f;
  for (double g : {am, alpha, ap}) {
    const double gap = 1.0e-4 * std::abs(beta);
    // For alpha = beta = 0.2 the gap is 2e-5 and beta becomes 0.20002. The rates lie 5 per cent of
    // alpha apart, so leaving one does not run into the next. The derivatives below use the
    // shifted beta too.
    if (std::abs(g - beta) < gap) beta = beta >= g ? g + gap : g - gap;
  }
  const double lam2 = lambda * lambda;
  const double R = std::exp(-81.799 / (kappa * lam2));
  // With k = 0.05, N is 99.75 * alpha. It is this large because the terms it multiplies nearly
  // cancel.
  const double N = 0.25 * alpha * (1.0 - k * k) / (k * k);
  const double sig2 = kSig2PerH2 * H * H;
  const double s = std::sqrt(2.0 * sig2);

  // the four terms: gamma = alpha-, alpha+, alpha, beta
  const double gam[4] = {am, ap, alpha, beta};
  const double dmb = am - beta, dpb = ap - beta, d0b = alpha - beta;
  // In exact arithmetic the four coefficients add up to zero, so the profile is a small difference
  // of larger terms and depends on double precision.
  const double c[4] = {1.0 - R * am / dmb, 1.0 - R * ap / dpb, -2.0 * (1.0 - R * alpha / d0b),
                       2.0 * R * alpha * alpha * beta * k * k / (dmb * d0b * dpb)};
  double T[4], D[4], y[4];
  double omega_g = 0.0;
  for (int i = 0; i < 4; ++i) {
    const double g = gam[i];
    y[i] = (g * sig2 - dt) / s;
    const double u = 0.5 * g * (g * sig2 - 2.0 * dt);
    const Split_Exp e(u);
    if (y[i] >= 27.0) {
      const double v = 2.0 * y[i] * y[i];
      // For large y, erfc falls out of the range of double, so its asymptotic series is used and
      // exp(-y^2) is merged with exp(u) before either is evaluated.
      T[i] = std::exp(u - y[i] * y[i]) / (kSqrtPi * y[i]) *
             (1.0 - 1.0 / v + 3.0 / (v * v) - 15.0 / (v * v * v));
    } else {
      T[i] = e.Times(Calc_Erfc_DP(y[i]));
    }
    D[i] = e.Times(Calc_Erfc_Deriv_DP(y[i]));
    omega_g += c[i] * T[i];
  }

  double L[4] = {0, 0, 0, 0}, Rr[4] = {0, 0, 0, 0};
  double omega_l = 0.0, val = 0.0;
  if (Use_Lorentzian) {
    for (int i = 0; i < 4; ++i) {
      const std::complex<double> f = Calc_Exp_E1({-gam[i] * dt, gam[i] * H / 2.0});
      L[i] = -kTwoOverPi * f.imag();
      Rr[i] = -kTwoOverPi * f.real();
      omega_l += c[i] * L[i];
    }
    val = N * ((1.0 - eta) * omega_g + eta * omega_l);
  } else {
    val = N * omega_g;
  }
  value = static_cast<float>(val);
  if (d.empty()) return;

  // partial derivatives of the coefficients
  const double dmb2 = dmb * dmb, dpb2 = dpb * dpb, d0b2 = d0b * d0b;
  const double dc_da[4] = {
      R * beta * (1.0 - k) / dmb2, R * beta * (1.0 + k) / dpb2, -2.0 * R * beta / d0b2,
      -2.0 * R * alpha * beta * k * k *
          (alpha * alpha * alpha - 3.0 * alpha * beta * beta - alpha * alpha * alpha * k * k +
           2.0 * beta * beta * beta) /
          (dmb2 * d0b2 * dpb2)};
  // The coefficients depend on alpha and beta only through their ratio, so alpha * dc/dalpha +
  // beta * dc/dbeta = 0, which gives the last entry from dc_da.
  const double dc_db[4] = {-R * am / dmb2, -R * ap / dpb2, 2.0 * R * alpha / d0b2,
                           -(alpha / beta) * dc_da[3]};
  const double dc_dR[4] = {-am / dmb, -ap / dpb, 2.0 * alpha / d0b,
                           2.0 * alpha * alpha * beta * k * k / (dmb * d0b * dpb)};
  const double dR_dk = 81.799 * R / (kappa * kappa * lam2);
  const double rate_factor[3] = {1.0 - k, 1.0 + k, 1.0};

  double G_dt = 0, G_a = 0, G_b = 0, G_h = 0, G_k = 0;
  if (omega_g > 1.0e-35) {
    double sum_cgT = 0, sum_cD = 0, sum_cg2T = 0, sum_cD2 = 0, sum_dR = 0;
    for (int i = 0; i < 4; ++i) {
      sum_cgT += c[i] * gam[i] * T[i];
      sum_cD += c[i] * D[i];
      sum_cg2T += c[i] * gam[i] * gam[i] * T[i];
      sum_cD2 += c[i] * (gam[i] * sig2 + dt) * D[i];
      G_a += dc_da[i] * T[i];
      G_b += dc_db[i] * T[i];
      sum_dR += dc_dR[i] * T[i];
    }
    // The rates alpha-, alpha+ and alpha move with alpha by rate_factor, and dT/dgamma = s * (y *
    // T + D / 2). The fourth rate is beta, so its term goes to G_b.
    for (int i = 0; i < 3; ++i) G_a += s * c[i] * rate_factor[i] * (y[i] * T[i] + 0.5 * D[i]);
    G_b += s * c[3] * (y[3] * T[3] + 0.5 * D[3]);
    G_dt = -sum_cgT - sum_cD / s;
    G_h = kSig2PerH2 * H * sum_cg2T + kDSig2DH * H / (s * s * s) * sum_cD2;
    G_k = dR_dk * sum_dR;
  }

  double d1, d2, d3, d5, d6, d7;
  if (Use_Lorentzian) {
    // Each argument of Calc_Exp_E1 above is gamma * (-dt + iH/2), so gamma / z is this same rho
    // for the four terms, and the 1/z parts of the derivatives collect into rho * sum_c.
    const std::complex<double> rho = 1.0 / std::complex<double>(-dt, H / 2.0);
    double sum_c = 0, sum_cgL = 0, sum_cgR = 0, sum_dR = 0;
    double L_a = 0, L_b = 0;
    for (int i = 0; i < 4; ++i) {
      sum_c += c[i];
      sum_cgL += c[i] * gam[i] * L[i];
      sum_cgR += c[i] * gam[i] * Rr[i];
      L_a += dc_da[i] * L[i];
      L_b += dc_db[i] * L[i];
      sum_dR += dc_dR[i] * L[i];
    }
    for (int i = 0; i < 3; ++i) L_a += c[i] * rate_factor[i] * (-dt * L[i] + 0.5 * H * Rr[i]);
    L_b += c[3] * (-dt * L[3] + 0.5 * H * Rr[3]);
    const double L_dt = -sum_cgL - kTwoOverPi * rho.imag() * sum_c;
    const double L_h = 0.5 * sum_cgR + kOneOverPi * rho.real() * sum_c;
    const double L_k = dR_dk * sum_dR;
    // val / alpha is the derivative of N, which is proportional to alpha; the other parameters do
    // not enter N.
    d1 = val / alpha + N * ((1.0 - eta) * G_a + eta * L_a);
    d2 = N * ((1.0 - eta) * G_b + eta * L_b);
    d3 = N * ((1.0 - eta) * G_dt + eta * L_dt);
    d5 = N * ((1.0 - eta) * G_h + eta * L_h);
    d7 = N * ((1.0 - eta) * G_k + eta * L_k);
    d6 = N * (omega_l - omega_g);
  } else {
    d1 = val / alpha + N * G_a;
    d2 = N * G_b;
    d3 = N * G_dt;
    d5 = N * G_h;
    d7 = N * G_k;
    d6 = 0.0;
  }
  Put(d, 0, d1);
  Put(d, 1, d2);
  Put(d, 2, d3);
  Put(d, 3, d5 / (kDSig2DH * H));
  Put(d, 4, d5);
  Put(d, 5, d6);
  Put(d, 6, d7);
}

}  // namespace gemlat
