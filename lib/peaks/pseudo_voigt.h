// Pseudo_Voigt: the pseudo-Voigt of unit FWHM and unit area as a function of t = (Delta/H)^2,
// its slope in t and its mixing derivative, the peak-height normalised form, the
// Thompson-Cox-Hastings relations between the Gaussian and Lorentzian widths and the
// pseudo-Voigt's FWHM and mixing, and the Berar-Baldinozzi asymmetry functions. Single
// precision throughout. (The shapes of a peak at x0 with FWHM H, evaluated at x, are in
// axial_peak_shapes.h: they compute in x - x0 and give other bits.)
#pragma once

#include <cmath>

namespace gemlat {

// 4 ln 2, the Gaussian's peak 2 sqrt(ln2/pi) and the Lorentzian's 2/pi at unit FWHM.
inline constexpr float PV_Four_Ln2 = 2.7725887f;
inline constexpr float PV_Gauss_Peak = 0.93943727f;
inline constexpr float PV_Lorentz_Peak = 0.63661975f;

// exp(-4 ln 2 t): beyond 104 the float exponential is exactly +0, which is given at once
// (the library takes its slow underflow path there, and a window of twelve widths spends
// most of its points in it).
inline float Gauss_Exp(float t) {
  const float a = PV_Four_Ln2 * t;
  return a > 104.0f ? 0.0f : std::exp(-a);
}

// Pseudo-Voigt of unit FWHM and unit area, its -d/dt and d/deta; the peak-height
// normalised form and its d/deta.
inline float Pseudo_Voigt_Value(float eta, float t) {
  return (1.0f - eta) * PV_Gauss_Peak * Gauss_Exp(t) + eta * PV_Lorentz_Peak / (1.0f + 4.0f * t);
}
inline float Pseudo_Voigt_Deriv_T(float eta, float t) {
  constexpr float kEightOverPi = 2.5464790f;
  constexpr float kGaussSlope = 2.6046731f;   // 4 ln2 * 0.93943727
  const float l = 1.0f + 4.0f * t;
  return eta * kEightOverPi / (l * l) + (1.0f - eta) * kGaussSlope * Gauss_Exp(t);
}
inline float Pseudo_Voigt_Deriv_Eta(float t) {
  return PV_Lorentz_Peak / (1.0f + 4.0f * t) - PV_Gauss_Peak * Gauss_Exp(t);
}
inline float Pseudo_Voigt_Unnorm(float eta, float t) {
  return (1.0f - eta) * Gauss_Exp(t) + eta / (1.0f + 4.0f * t);
}
inline float Pseudo_Voigt_Unnorm_Deriv_Eta(float t) {
  return 1.0f / (1.0f + 4.0f * t) - Gauss_Exp(t);
}

// Berar-Baldinozzi functions Fa = 2z exp(-z^2), Fb = (4z^2 - 3) Fa.
void Calc_Asymmetry_Functions(float z, float& Fa, float& Fb);

// TCH relations. Mode 0: H = |P|^(1/5), q = HL/H, eta (when given) = max(1e-6, eta(q));
// mode 1: dH/dHG, dH/dHL for the given H; mode 2: deta/dq at q. A missing output writes
// nothing.
void Calc_TCH_Pseudo_Voigt(int mode, float HG, float HL, float& H, float& q, float* eta = nullptr,
                           float* dH_dHG = nullptr, float* dH_dHL = nullptr,
                           float* deta_dq = nullptr);
void Calc_TCH_Fwhm_Eta(float HG, float HL, float& H, float& eta);
void Calc_TCH_Derivatives(float HG, float HL, float H, float& dH_dHG, float& dH_dHL,
                          float& deta_dHG, float& deta_dHL);

}  // namespace gemlat
