/*
 * Peak shapes are evaluated here as plain functions of x and a positional parameter array, with no
 * state kept between calls. The _Der functions hold the formulas and hand their derivatives to
 * Put, which fits them to whatever span the caller gave. Most value functions are thin wrappers
 * around their _Der twin. The Thompson-Cox-Hastings shape first turns its two widths into one
 * width and a mixing, evaluates the pseudo-Voigt with these, and carries the derivatives back by
 * the chain rule. Widths stand in denominators, so they must not be zero.
 */
#include "tools/sablon/profile_functions.h"

#include <algorithm>
#include <cmath>

namespace sablon {

namespace {

// 4 ln 2, 2 sqrt(ln 2 / pi) and 2 / pi. With them h is the full width at half maximum and the area
// is 1: at x = h/2 the Gaussian exponent is -ln 2, which halves the peak.
constexpr float kFour_Ln2 = 2.7725887f;
constexpr float kGauss_Norm = 0.93943727f;
constexpr float kLorentz_Norm = 0.63661975f;

// Drops an entry that lies beyond the span, so a caller may pass an empty span for the value
// alone, or one element for d/dx alone.
void Put(std::span<float> d, std::size_t i, float v) {
  if (i < d.size()) d[i] = v;
}

// Gaussian and Lorentzian of width h with their derivatives in x and h.
void Gauss(float x, float h, float& g, float& dgx, float& dgh) {
  const float e = std::exp(-kFour_Ln2 * x * x / (h * h));
  g = kGauss_Norm / h * e;
  dgx = -2.0f * kFour_Ln2 * x / (h * h) * g;
  // The first term comes from the 1/h in front, the second from h in the exponent.
  dgh = g * (-1.0f / h + 2.0f * kFour_Ln2 * x * x / (h * h * h));
}
void Lorentz(float x, float h, float& l, float& dlx, float& dlh) {
  // At x = h/2 u is 2, so l is half its peak value 2/(pi h).
  const float u = 1.0f + 4.0f * x * x / (h * h);
  l = kLorentz_Norm / h / u;
  dlx = -l * (8.0f * x / (h * h)) / u;
  dlh = -l / h + l * (8.0f * x * x / (h * h * h)) / u;
}

}  // namespace

void TCH_Width_And_Mixing(float hg, float hl, float& h, float& eta) {
  const float g2 = hg * hg, g3 = g2 * hg, g4 = g3 * hg, g5 = g4 * hg;
  const float l2 = hl * hl, l3 = l2 * hl, l4 = l3 * hl, l5 = l4 * hl;
  const float poly = g5 + 2.69269f * g4 * hl + 2.42843f * g3 * l2 + 4.47163f * g2 * l3 + 0.07842f * hg * l4 + l5;
  // The width is the fifth root of the polynomial; fabs keeps pow from returning NaN for a
  // negative sum.
  h = std::pow(std::fabs(poly), 0.2f);
  const float q = h > 0.0f ? hl / h : 0.0f;
  // With hl = 0, q is 0 and the floor gives eta = 1e-6; with hg = 0, h equals hl, q is 1 and the
  // coefficients add up to 1, a pure Lorentzian.
  eta = std::max(1.0e-6f, 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q);
}

void Calc_Back_To_Back_Exp_Der(float x, std::span<const float> p, float& v, std::span<float> d) {
  const float a = p[0], b = p[1];
  const float n = 0.5f * a * b / (a + b);
  const float dn_a = 0.5f * b * b / ((a + b) * (a + b));
  const float dn_b = 0.5f * a * a / ((a + b) * (a + b));
  // The rise depends on a and the decay on b, and both meet at n for x = 0. The parameter of the
  // other side therefore enters through n alone.
  if (x < 0.0f) {
    const float e = std::exp(a * x);
    v = n * e;
    Put(d, 0, a * v);
    Put(d, 1, dn_a * e + n * x * e);
    Put(d, 2, dn_b * e);
  } else {
    const float e = std::exp(-b * x);
    v = n * e;
    Put(d, 0, -b * v);
    Put(d, 1, dn_a * e);
    Put(d, 2, dn_b * e - n * x * e);
  }
}

void Calc_Exponential_Der(float x, std::span<const float> p, float& v, std::span<float> d) {
  const float b = p[0];
  if (x < 0.0f) {
    v = 0.0f;
    Put(d, 0, 0.0f);
    Put(d, 1, 0.0f);
    return;
  }
  const float e = std::exp(-b * x);
  v = b * e;
  Put(d, 0, -b * v);
  Put(d, 1, e - b * x * e);
}

void Calc_Gaussian_Der(float x, std::span<const float> p, float& v, std::span<float> d) {
  float dx = 0.0f, dh = 0.0f;
  Gauss(x, p[0], v, dx, dh);
  Put(d, 0, dx);
  Put(d, 1, dh);
}

void Calc_Hat_Der(float x, std::span<const float> p, float& v, std::span<float> d) {
  const float h = p[0];
  // Both edges count as inside: h = 2 gives 0.5 from -1 to 1. The derivative in x is given as 0,
  // at the jumps too.
  const bool inside = x >= -0.5f * h && x <= 0.5f * h;
  v = inside ? 1.0f / h : 0.0f;
  Put(d, 0, 0.0f);
  Put(d, 1, inside ? -1.0f / (h * h) : 0.0f);
}

void Calc_Ikeda_Carpenter_Der(float x, std::span<const float> p, float& v, std::span<float> d) {
  const float a = p[0], b = p[1], r = p[2];
  if (x < 0.0f) {
    v = 0.0f;
    for (std::size_t i = 0; i < 4; ++i) Put(d, i, 0.0f);
    return;
  }
  // k is cubed in a denominator below, so alpha and beta must differ.
  const float k = a - b;
  const float ea = std::exp(-a * x), eb = std::exp(-b * x);
  const float poly = 1.0f + k * x + 0.5f * k * k * x * x;
  const float t1 = (1.0f - r) * x * x * ea;
  const float c = 2.0f * r * b / (k * k * k);
  // poly is the start of the series of exp(k x), and eb equals ea exp(k x). The bracket is thus
  // the rest from the third order on, and for small k x the term tends to r b x^3 ea / 3.
  const float t2 = c * (eb - ea * poly);
  const float pre = 0.5f * a * a * a;
  v = pre * (t1 + t2);
  // d/dx
  const float dt1x = (1.0f - r) * (2.0f * x - a * x * x) * ea;
  const float dpoly_x = k + k * k * x;
  const float dt2x = c * (-b * eb - (-a * ea * poly + ea * dpoly_x));
  Put(d, 0, pre * (dt1x + dt2x));
  // d/dalpha: through pre, ea, k.
  const float dpre_a = 1.5f * a * a;
  const float dt1a = -(1.0f - r) * x * x * x * ea;
  // c goes with k to the power -3 and dk/dalpha is 1, hence -3 c / k.
  const float dc_a = -3.0f * c / k;
  const float dpoly_a = x + k * x * x;
  const float dt2a = dc_a * (eb - ea * poly) + c * (x * ea * poly - ea * dpoly_a);
  Put(d, 1, dpre_a * (t1 + t2) + pre * (dt1a + dt2a));
  // d/dbeta: through c, eb, k (dk/dbeta = -1).
  const float dc_b = 2.0f * r / (k * k * k) + 3.0f * c / k;
  // dpoly_a is reused with its sign turned, because k falls as beta grows. t1 holds no beta and
  // adds nothing.
  const float dt2b = dc_b * (eb - ea * poly) + c * (-x * eb + ea * dpoly_a);
  Put(d, 2, pre * dt2b);
  // d/dR
  const float dt1r = -x * x * ea;
  const float dt2r = 2.0f * b / (k * k * k) * (eb - ea * poly);
  Put(d, 3, pre * (dt1r + dt2r));
}

void Calc_Lorentzian_Der(float x, std::span<const float> p, float& v, std::span<float> d) {
  float dx = 0.0f, dh = 0.0f;
  Lorentz(x, p[0], v, dx, dh);
  Put(d, 0, dx);
  Put(d, 1, dh);
}

void Calc_Pseudo_Voigt_Der(float x, std::span<const float> p, float& v, std::span<float> d) {
  const float h = p[0], eta = p[1];
  float g, gx, gh, l, lx, lh;
  Gauss(x, h, g, gx, gh);
  Lorentz(x, h, l, lx, lh);
  v = (1.0f - eta) * g + eta * l;
  Put(d, 0, (1.0f - eta) * gx + eta * lx);
  Put(d, 1, (1.0f - eta) * gh + eta * lh);
  // Both parts share the width h, so the derivative in eta is just their difference.
  Put(d, 2, l - g);
}

void Calc_Split_Pseudo_Voigt_Der(float x, std::span<const float> p, float& v, std::span<float> d) {
  const float h1 = p[0], h2 = p[1], e1 = p[2], e2 = p[3];
  const bool left = x < 0.0f;
  const float h = left ? h1 : h2, eta = left ? e1 : e2;
  // The area of the unscaled shape s, half a peak from each side. For h1 = h2 = 1 and both eta = 1
  // it is pi/2, the area of a Lorentzian of height 1. At x = 0 both sides have s = 1, so the
  // halves join without a step.
  const float n = 0.25f * (h1 * (1.0126586f * e1 + 2.128934f) + h2 * (1.0126586f * e2 + 2.128934f));
  const float eg = std::exp(-kFour_Ln2 * x * x / (h * h));
  const float u = 1.0f + 4.0f * x * x / (h * h);
  const float s = (1.0f - eta) * eg + eta / u;
  v = s / n;
  const float dsx = (1.0f - eta) * eg * (-2.0f * kFour_Ln2 * x / (h * h)) - eta * (8.0f * x / (h * h)) / (u * u);
  const float dsh = (1.0f - eta) * eg * (2.0f * kFour_Ln2 * x * x / (h * h * h)) +
                    eta * (8.0f * x * x / (h * h * h)) / (u * u);
  const float dse = -eg + 1.0f / u;
  const float dn_h1 = 0.25f * (1.0126586f * e1 + 2.128934f), dn_h2 = 0.25f * (1.0126586f * e2 + 2.128934f);
  const float dn_e1 = 0.25f * h1 * 1.0126586f, dn_e2 = 0.25f * h2 * 1.0126586f;
  Put(d, 0, dsx / n);
  // The shape term applies to the side x lies on, but the area term applies to both, since n
  // depends on all four parameters.
  Put(d, 1, (left ? dsh : 0.0f) / n - v * dn_h1 / n);
  Put(d, 2, (left ? 0.0f : dsh) / n - v * dn_h2 / n);
  Put(d, 3, (left ? dse : 0.0f) / n - v * dn_e1 / n);
  Put(d, 4, (left ? 0.0f : dse) / n - v * dn_e2 / n);
}

void Calc_TCH_Profile_Der(float x, std::span<const float> p, float& v, std::span<float> d) {
  const float hg = p[0], hl = p[1];
  float h = 0.0f, eta = 0.0f;
  TCH_Width_And_Mixing(hg, hl, h, eta);
  const float pv[2] = {h, eta};
  float dpv[3] = {0, 0, 0};
  Calc_Pseudo_Voigt_Der(x, pv, v, dpv);
  Put(d, 0, dpv[0]);
  if (d.size() < 2) return;
  const float g2 = hg * hg, g3 = g2 * hg, g4 = g3 * hg;
  const float l2 = hl * hl, l3 = l2 * hl, l4 = l3 * hl;
  // h is the fifth root of the polynomial, so its derivative is the polynomial's divided by 5 h^4.
  const float h4 = 5.0f * h * h * h * h;
  const float dh_g = (5.0f * g4 + 10.77076f * g3 * hl + 7.2852902f * g2 * l2 + 8.94326f * hg * l3 + 0.07842f * l4) / h4;
  const float dh_l = (2.69269f * g4 + 4.85686f * g3 * hl + 13.41489f * g2 * l2 + 0.31368f * hg * l3 + 5.0f * l4) / h4;
  const float q = hl / h;
  const float raw = 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q;
  // Where the floor of TCH_Width_And_Mixing holds, eta is constant and its derivative must be 0.
  const float deta_q = raw > 1.0e-6f ? 1.36603f - 0.95438f * q + 0.33348f * q * q : 0.0f;
  const float dq_g = -hl / (h * h) * dh_g;
  const float dq_l = 1.0f / h - hl / (h * h) * dh_l;
  Put(d, 1, dpv[1] * dh_g + dpv[2] * deta_q * dq_g);
  Put(d, 2, dpv[1] * dh_l + dpv[2] * deta_q * dq_l);
}

// Calls the _Der twin with its default empty span, so value and derivative share one formula.
#define RVS_VALUE_OF(name)                                  \
  float name(float x, std::span<const float> p) {           \
    float v = 0.0f;                                         \
    name##_Der(x, p, v);                                    \
    return v;                                               \
  }
RVS_VALUE_OF(Calc_Back_To_Back_Exp)
RVS_VALUE_OF(Calc_Exponential)
RVS_VALUE_OF(Calc_Gaussian)
RVS_VALUE_OF(Calc_Hat)
RVS_VALUE_OF(Calc_Ikeda_Carpenter)
RVS_VALUE_OF(Calc_Lorentzian)
RVS_VALUE_OF(Calc_Split_Pseudo_Voigt)
RVS_VALUE_OF(Calc_TCH_Profile)
#undef RVS_VALUE_OF

float Calc_Pseudo_Voigt(float x, std::span<const float> p) {
  // Written out without the derivatives; a change of the formula must be made in
  // Calc_Pseudo_Voigt_Der as well.
  const float h = p[0], eta = p[1];
  const float r = x * x / (h * h);
  return (1.0f - eta) * (kGauss_Norm / h) * std::exp(-kFour_Ln2 * r) + eta * (kLorentz_Norm / h) / (1.0f + 4.0f * r);
}

}  // namespace sablon
