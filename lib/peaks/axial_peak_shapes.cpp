// Axial_Peak_Shapes: plain and axial-divergence asymmetric pseudo-Voigt profiles.
#include "lib/peaks/axial_peak_shapes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace gemlat {

const std::array<int, 14> GL_Point_Counts = {6,   10,  20,  40,  60,  80,  100,
                                             150, 200, 300, 400, 600, 800, 1000};
const std::array<int, 14> GL_First_Term = {0,   3,   8,   18,  38,  68,  108,
                                           158, 233, 333, 483, 683, 983, 1383};
std::array<float, 1884> GL_Abscissa{};
std::array<float, 1884> GL_Weight{};
bool Gauss_Legendre_Ready = false;

#include "lib/peaks/gauss_legendre_nodes.inc"

namespace {

constexpr float kToRad = 0.017453292519943295f;
constexpr float kToDeg = 57.29577951308232f;
constexpr float kHalfPi = 1.5707963267948966f;

// The asymmetry geometry of one peak, kept between calls. Each thread has its own, and it
// is reused only for exactly the same peak, so that a value never depends on which peak
// was computed before it.
struct Asymmetry_Cache {
  // key
  float tth0 = 0.0f, S_L = 0.0f, D_L = 0.0f;
  bool sum_form = false;
  bool valid = false;
  // model
  float A = 0, B = 0, ApB = 0, AmB = 0, ApB2 = 0;
  bool equal = false;
  float c0 = 0, phi_min = 0, phi_infl = 0;
  float dphi_min = 0;   // d(2phi_min)/d(A + B), degrees
  double dphi_min_t = 0;   // d(2phi_min)/d(2theta0)
  int rule = 0, n = 0, half_n = 0, offset = 0;
  // The quadrature points in the order visited (plus point, then minus point, of each node):
  // angle 2phi and weight W, which do not depend on the profile point. For the derivatives:
  // dW/dA and dW/dB at fixed 2phi, and, as the points follow 2phi_min, the node weight times
  // the shift factor times the slope dW/d2phi (kS) and times the weight function (kW).
  // For the peak position: the change of W when the point moves with 2theta0 as a whole
  // (dW/d2theta0 at fixed 2phi plus dW/d2phi), the node weight times it (gT).
  std::array<float, 1000> phi{}, W{};
  // tth0 - 2phi of each point: the point's distance from the profile point is the profile
  // point's distance from the peak plus it, so that the peak's position enters unrounded.
  std::array<float, 1000> off{};
  std::array<double, 1000> gA{}, gB{}, kS{}, kW{}, gT{};
  float sum_W = 0;
  double sum_gA = 0, sum_gB = 0, sum_kS = 0, sum_gT = 0;
};
// One per thread, made when the thread first computes an asymmetric peak: a static
// per-thread block of this size would be cleared at the start of every thread of the
// program, whether it computes peaks or not.
Asymmetry_Cache& Cache() {
  thread_local std::unique_ptr<Asymmetry_Cache> cache;
  if (!cache) cache = std::make_unique<Asymmetry_Cache>();
  return *cache;
}

// Fills the node tables when they are not filled, one thread at a time.
void Ensure_Tables() {
  static std::mutex m;
  const std::lock_guard<std::mutex> lock(m);
  if (!Gauss_Legendre_Ready) Init_Gauss_Legendre_Tables();
}

float Asin_Term(float x, float y) {
  if (std::abs(x - y) < 1.0e-5f) return kHalfPi;
  const float sx = std::sin(x), sy = std::sin(y);
  const float sy2 = sy * sy;
  const float a = std::min(1.0f, (sx - sy2) / std::abs(sy * (sx - 1.0f)));
  const float b = std::max(-1.0f, -(sx + sy2) / std::abs(sy * (sx + 1.0f)));
  return 0.5f * (std::asin(a) - std::asin(b));
}

// Model parameters from S_L and D_L.
void Model_Parameters(float S_L, float D_L, bool sum_form, float& A, float& B) {
  if (sum_form) {
    A = (S_L - D_L) / 2.0f;
    B = (S_L + D_L) / 2.0f;
  } else {
    A = S_L;
    B = D_L;
  }
}

// The quadrature points of the cached peak with their weights and weight derivatives.
void Fill_Points(Asymmetry_Cache& k) {
  const float mid = (k.tth0 + k.phi_min) / 2.0f;
  const float half = (k.tth0 - k.phi_min) / 2.0f;
  const float c0a = std::abs(k.c0);
  const float c02 = k.c0 * k.c0;
  const float infl_dist = std::abs(k.phi_infl - k.phi_min);
  const float minAB2 = 2.0f * std::min(k.A, k.B);
  const bool b_is_min = k.B <= k.A;
  k.sum_W = 0.0f;
  k.sum_gA = k.sum_gB = k.sum_kS = k.sum_gT = 0.0;
  const double th0 = static_cast<double>(k.tth0) * 0.017453292519943295;
  int i = 0;
  for (int j = 1; j <= k.half_n; ++j) {
    const float xj = GL_Abscissa[k.offset + j];
    const float wj = GL_Weight[k.offset + j];
    for (int sgn = 0; sgn < 2; ++sgn, ++i) {
      const float phi = sgn == 0 ? mid + half * xj : mid - half * xj;
      float c = static_cast<float>(std::cos(static_cast<double>(phi) * 0.017453292519943295));
      if (std::abs(c) < 1.0e-15f) c = 1.0e-15f;
      const float ca = std::abs(c);
      const float d = c * c - c02;
      const bool height = d > 1.0e-5f;
      const float r = height ? c0a / std::sqrt(d) : 0.0f;
      // beyond the inflection angle the weight is 2 min(A, B) r/|c|, before it ((A + B) r - 1)/|c|
      const bool beyond = std::abs(phi - k.phi_min) > infl_dist;
      const float wf = beyond ? minAB2 * r / ca : (k.ApB * r - 1.0f) / ca;
      k.phi[i] = phi;
      // tth0 - 2phi from the half-width of the range, without the cancellation of two angles.
      k.off[i] = half * (sgn == 0 ? 1.0f - xj : 1.0f + xj);
      k.W[i] = wj * wf;
      k.sum_W += k.W[i];
      // dW/dA, dW/dB at fixed angle
      const double g = static_cast<double>(wj) * r / ca;
      k.gA[i] = !beyond ? g : (b_is_min ? 0.0 : 2.0 * g);
      k.gB[i] = !beyond ? g : (b_is_min ? 2.0 * g : 0.0);
      // dW/d2phi per degree: with tau = tan(2phi) per degree, d(1/|c|) = tau/|c| and
      // dr = r c^2 tau/(c^2 - c0^2)
      const double cd = c, dd = cd * cd - static_cast<double>(k.c0) * k.c0;
      const double tau = 0.017453292519943295 * std::sqrt(std::max(0.0, 1.0 - cd * cd)) / cd;
      const double rr = height ? (c0a / std::sqrt(dd)) * (cd * cd / dd + 1.0) : 0.0;
      const double slope = (beyond ? minAB2 * rr : k.ApB * rr - 1.0) * tau / ca;
      // A point moving with 2theta0 at fixed 2theta0 - 2phi: with c^2 - c0^2 =
      // sin(2theta0 - 2phi) sin(2theta0 + 2phi), dr/d2phi + dr/d2theta0 = r c^2 (tau - tau0)/(c^2 - c0^2)
      // = -r c/(c0 sin(2theta0 + 2phi)) per radian, free of the singularity at the peak; in double
      // from the unrounded angles, as the rounding of c disturbs c^2 - c0^2 near the peak.
      double rigid = 0.0;
      if (height) {
        const double ph = static_cast<double>(phi) * 0.017453292519943295;
        const double sp = std::sin(th0 + ph), sm = std::sin(th0 - ph);
        const double ce = std::cos(ph), c0e = std::cos(th0);
        const double re = std::abs(c0e) / std::sqrt(std::max(sm * sp, 1.0e-30));
        rigid = -0.017453292519943295 * re * ce / (c0e * sp);
      }
      // the point moves with 2phi_min by (1 - x)/2 (plus point) or (1 + x)/2 (minus point)
      const double kappa = wj * (sgn == 0 ? 1.0 - xj : 1.0 + xj) / 2.0;
      k.kS[i] = kappa * slope;
      k.kW[i] = kappa * wf;
      k.sum_gA += k.gA[i];
      k.sum_gB += k.gB[i];
      k.sum_kS += k.kS[i];
      k.gT[i] = wj * (((beyond ? minAB2 : k.ApB) * rigid + wf * ca * tau) / ca);
      k.sum_gT += k.gT[i];
    }
  }
}

// Makes the cache hold the geometry of the peak at tth0; recomputed only for a new key.
void Update_Cache(Asymmetry_Cache& k, float tth0, float S_L, float D_L, bool sum_form) {
  if (k.valid && tth0 == k.tth0 && S_L == k.S_L && D_L == k.D_L && sum_form == k.sum_form) return;
  k.tth0 = tth0;
  k.S_L = S_L;
  k.D_L = D_L;
  k.sum_form = sum_form;
  k.valid = true;

  float A, B;
  Model_Parameters(S_L, D_L, sum_form, A, B);
  k.A = A;
  k.B = B;
  k.ApB = A + B;
  k.AmB = A - B;
  k.ApB2 = k.ApB * k.ApB;
  k.equal = std::abs(A - B) < 1.0e-5f;

  const float th0r = tth0 * kToRad;
  const float c0 = std::cos(th0r);
  k.c0 = c0;
  const float v = c0 * std::sqrt(k.AmB * k.AmB + 1.0f);
  if (std::abs(v) <= 1.0f && std::abs(c0) < std::abs(v)) {
    k.phi_infl = std::acos(v) * kToDeg;
  } else {
    k.phi_infl = tth0;
  }
  if (std::abs(A) <= 1.0e-6f || std::abs(B) <= 1.0e-6f || k.equal) k.phi_infl = tth0;
  const float w = c0 * std::sqrt(k.ApB2 + 1.0f);
  k.dphi_min = 0.0f;
  k.dphi_min_t = 0.0;
  if (std::abs(w) <= 1.0f) {
    k.phi_min = std::acos(w) * kToDeg;
    const float sw = std::sqrt(1.0f - w * w);
    if (sw > 0.0f) {
      k.dphi_min = -kToDeg * c0 * k.ApB / (std::sqrt(k.ApB2 + 1.0f) * sw);
      k.dphi_min_t = static_cast<double>(std::sin(th0r)) * std::sqrt(k.ApB2 + 1.0f) / sw;
    }
  } else if (w > 1.0f) {
    k.phi_min = 0.0f;
  } else {
    k.phi_min = 180.0f;
  }

  const int m = static_cast<int>(1000.0f * (tth0 - k.phi_min));
  k.rule = 13;
  for (int r = 0; r < 13; ++r) {
    if (GL_Point_Counts[r] >= m) {
      k.rule = r;
      break;
    }
  }
  k.n = GL_Point_Counts[k.rule];
  k.half_n = k.n / 2;
  k.offset = GL_First_Term[k.rule];
  Fill_Points(k);
}

struct PV {
  float value, dx0, dH, deta;
};

inline PV Pseudo_Voigt(float delta, float eta, float H) {
  PV r{0, 0, 0, 0};
  if (!(H > 0.0f)) return r;
  float G = 0, dGx = 0, dGH = 0;
  if (std::abs(delta) / H <= 6.0f) {
    const float a = 1.6651093f * delta / H;
    const float q = a * a;
    G = 0.93943727f * std::exp(-q) / H;
    dGH = (2.0f * q - 1.0f) * G / H;
    dGx = 5.545178f * delta * G / (H * H);
  }
  const float d2 = delta * delta;
  const float b = 4.0f * d2 + H * H;
  const float L = 0.63661975f * H / b;
  const float dLx = 5.092958f * H * delta / (b * b);
  const float dLH = 0.63661975f * (4.0f * d2 - H * H) / (b * b);
  r.value = (1.0f - eta) * G + eta * L;
  r.dx0 = (1.0f - eta) * dGx + eta * dLx;
  r.dH = (1.0f - eta) * dGH + eta * dLH;
  r.deta = L - G;
  return r;
}

struct Sums {
  float W = 0, P = 0, X = 0, H = 0, E = 0;
  double SA = 0, SB = 0, NP = 0, NX = 0;   // sums of gA P, gB P, kS P, kW dP/dx0
  double TP = 0;                           // sum of gT P
};

// The quadrature at the profile point `from_peak` (2theta - 2theta0) from the peak.
template <bool kDerivatives>
Sums Quadrature(const Asymmetry_Cache& k, float from_peak, float eta, float H) {
  Sums s;
  s.W = k.sum_W;
  for (int i = 0; i < k.n; ++i) {
    const float W = k.W[i];
    const float delta = from_peak + k.off[i];
    const PV p = Pseudo_Voigt(delta, eta, H);
    s.P += W * p.value;
    if constexpr (kDerivatives) {
      s.X += W * p.dx0;
      s.H += W * p.dH;
      s.E += W * p.deta;
      s.SA += k.gA[i] * p.value;
      s.SB += k.gB[i] * p.value;
      s.NP += k.kS[i] * p.value;
      s.NX += k.kW[i] * p.dx0;
      s.TP += k.gT[i] * p.value;
    }
  }
  return s;
}

}  // namespace

void Init_Gauss_Legendre_Tables() {
  GL_Abscissa = kGL_Nodes;
  GL_Weight = kGL_Weights;
  Gauss_Legendre_Ready = true;
}

float Calc_Axial_Asin_Term(float x, float y) { return Asin_Term(x, y); }

float Calc_Axial_Log_Term(float x) {
  const float s = std::sin(x);
  return 0.25f * (std::log(std::abs(1.0f + s)) - std::log(std::abs(s - 1.0f)));
}

void Calc_Gaussian_Peak(float x, float x0, float H, float& dx0, float& dH, float& value) {
  dx0 = dH = value = 0.0f;
  if (!(H > 0.0f)) return;
  const float delta = x - x0;
  if (std::abs(delta) / H > 6.0f) return;
  const float a = 1.6651093f * delta / H;
  const float q = a * a;
  value = 0.93943727f * std::exp(-q) / H;
  dH = (2.0f * q - 1.0f) * value / H;
  dx0 = 5.545178f * delta * value / (H * H);
}

void Calc_Lorentzian_Peak(float x, float x0, float H, float& dx0, float& dH, float& value) {
  dx0 = dH = value = 0.0f;
  if (!(H > 0.0f)) return;
  const float delta = x - x0;
  const float d2 = delta * delta;
  const float b = 4.0f * d2 + H * H;
  value = 0.63661975f * H / b;
  dx0 = 5.092958f * H * delta / (b * b);
  dH = 0.63661975f * (4.0f * d2 - H * H) / (b * b);
}

void Calc_PVoigt_Peak(float x, float x0, float eta, float H, float& dx0, float& dH, float& deta,
                      float& value) {
  const PV p = Pseudo_Voigt(x - x0, eta, H);
  dx0 = p.dx0;
  dH = p.dH;
  deta = p.deta;
  value = p.value;
}

void Calc_PV_Axial_Asymmetry(float eta, float H, float S_L, float D_L, double tth, double tth0,
                             float& d_tth0, float& d_H, float& d_eta, float& d_SL, float& d_DL,
                             float& value, bool use_asymmetry, bool sum_form) {
  const bool sums_form = sum_form || D_L < 1.0e-6f;
  const float from_peak = static_cast<float>(tth - tth0);
  const float tth0f = static_cast<float>(tth0);
  // Without asymmetry (or with lengths too small to define the model) the plain profile.
  if (PV_Axial_Asymmetry_Is_Plain(S_L, D_L, tth0f, use_asymmetry, sum_form)) {
    const PV p = Pseudo_Voigt(from_peak, eta, H);
    value = p.value;
    d_tth0 = p.dx0;
    d_H = p.dH;
    d_eta = p.deta;
    d_SL = d_DL = 0.0f;
    return;
  }
  Ensure_Tables();
  Asymmetry_Cache& cache = Cache();
  Update_Cache(cache, tth0f, S_L, D_L, sums_form);
  const Sums s = Quadrature<true>(cache, from_peak, eta, H);
  if (std::abs(s.W) <= 1.0e-6f) {
    value = d_tth0 = d_H = d_eta = 0.0f;
  } else {
    value = s.P / s.W;
    // The points 2phi = mid +- half x run from 2phi_min to 2theta0 and move with both ends:
    // d2phi/d2theta0 = (1 +- x)/2 + (1 -+ x)/2 d2phi_min/d2theta0, i.e. one plus the shift
    // factor times (d2phi_min/d2theta0 - 1). The weights change with 2theta0 at fixed angle
    // and along the moving points, and P follows the points (dP/d2phi = dP/dx0):
    //   dPsi/d2theta0 = [sum(gT (P - Psi)) + sum(W dP/dx0)
    //                    + (d2phi_min/d2theta0 - 1) sum(kappa (dW/d2phi (P - Psi) + W dP/dx0))]/sum(W)
    const double m1 = cache.dphi_min_t - 1.0;
    d_tth0 = static_cast<float>((s.TP - value * cache.sum_gT + s.X +
                                 m1 * (s.NP - value * cache.sum_kS + s.NX)) /
                                s.W);
    d_H = s.H / s.W;
    d_eta = s.E / s.W;
  }
  // Psi = sum(W P)/sum(W). The weights depend on A and B at each angle, and the points
  // move with 2phi_min, a function of A + B:
  //   dPsi/dA = [sum(dW/dA (P - Psi)) + d2phi_min/dA sum(kappa (dW/d2phi (P - Psi) + W dP/d2phi))]/sum(W)
  // and the same for B.
  float dA = 0.0f, dB = 0.0f;
  if (std::abs(s.W) > 1.0e-6f) {
    const double shift = cache.dphi_min * (s.NP - value * cache.sum_kS + s.NX);
    dA = static_cast<float>((s.SA - value * cache.sum_gA + shift) / s.W);
    dB = static_cast<float>((s.SB - value * cache.sum_gB + shift) / s.W);
  }
  if (sums_form) {
    d_SL = (dA + dB) / 2.0f;
    d_DL = (dB - dA) / 2.0f;
  } else {
    d_SL = dA;
    d_DL = dB;
  }
}

float Calc_PV_Axial_Asymmetry_Value(float eta, float H, float S_L, float D_L, double tth, double tth0,
                                    bool use_asymmetry, bool sum_form) {
  const float from_peak = static_cast<float>(tth - tth0);
  const float tth0f = static_cast<float>(tth0);
  if (PV_Axial_Asymmetry_Is_Plain(S_L, D_L, tth0f, use_asymmetry, sum_form))
    return Pseudo_Voigt_Plain_Value(from_peak, eta, H);
  const bool sums_form = sum_form || D_L < 1.0e-6f;
  Ensure_Tables();
  Asymmetry_Cache& cache = Cache();
  Update_Cache(cache, tth0f, S_L, D_L, sums_form);
  const Sums s = Quadrature<false>(cache, from_peak, eta, H);
  return std::abs(s.W) <= 1.0e-6f ? 0.0f : s.P / s.W;
}

void Calc_PV_Axial_Asymmetry_Array(std::span<const float> tth, std::span<float> values,
                                   float tth0, float eta, float H, float S_L, float D_L) {
  const std::size_t n = std::min(tth.size(), values.size());
  const bool sums_form = std::abs(D_L) < 1.0e-5f || D_L < 1.0e-6f;
  float A, B;
  Model_Parameters(S_L, D_L, sums_form, A, B);
  const bool plain = std::abs(S_L) + std::abs(D_L) < 1.0e-5f || std::abs(tth0 - 90.0f) < 0.4f ||
                     B <= 1.0e-6f;
  Asymmetry_Cache* cache = nullptr;
  if (!plain) {
    Ensure_Tables();
    cache = &Cache();
    Update_Cache(*cache, tth0, S_L, D_L, sums_form);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (plain) {
      values[i] = Pseudo_Voigt(tth[i] - tth0, eta, H).value;
      continue;
    }
    const Sums s = Quadrature<false>(*cache, tth[i] - tth0, eta, H);
    values[i] = std::abs(s.W) <= 1.0e-6f ? 0.0f : s.P / s.W;
  }
}

}  // namespace gemlat
