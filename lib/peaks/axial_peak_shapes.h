// Axial_Peak_Shapes: normalised Gaussian, Lorentzian and pseudo-Voigt peak shapes of the
// scattering angle, and the pseudo-Voigt convoluted with the asymmetry caused by axial
// divergence (J. Appl. Cryst. 27, 892 (1994)), evaluated by Gauss-Legendre quadrature.
// Angles are in degrees except for the two integral terms, which take radians. Single
// precision throughout. The geometry of the last asymmetric peak is cached per thread and
// reused only for the same peak.
#pragma once

#include <array>
#include <cmath>
#include <span>

namespace gemlat {

// Gauss-Legendre rules: point counts, offsets into the tables, positive nodes and weights
// (entry 0 unused, 0), and the flag telling that the tables are filled.
extern const std::array<int, 14> GL_Point_Counts;
extern const std::array<int, 14> GL_First_Term;
extern std::array<float, 1884> GL_Abscissa;
extern std::array<float, 1884> GL_Weight;
extern bool Gauss_Legendre_Ready;

// Fills the node and weight tables; calling it again stores the same values. The
// asymmetric profiles call it themselves when the tables are not filled yet.
void Init_Gauss_Legendre_Tables();

// Plain shapes of FWHM H centred at x0, evaluated at x; derivatives with respect to x0, H.
// A width H <= 0 gives zero values and derivatives.
void Calc_Gaussian_Peak(float x, float x0, float H, float& dx0, float& dH, float& value);
void Calc_Lorentzian_Peak(float x, float x0, float H, float& dx0, float& dH, float& value);
void Calc_PVoigt_Peak(float x, float x0, float eta, float H, float& dx0, float& dH, float& deta,
                      float& value);

// Asymmetric pseudo-Voigt at the point tth for a peak at tth0. The asymmetry is off when
// use_asymmetry is false, within 0.4 degrees of 90, or when S_L and D_L (almost) vanish;
// the plain pseudo-Voigt is then returned with zero S_L and D_L derivatives.
// The tth0, S_L and D_L derivatives are those of the returned value: the quadrature
// weights change with tth0 and the lengths, and the quadrature points move with the lower
// limit 2phi_min and, for tth0, with the upper limit tth0. The point's distance from the peak
// is formed in double: a peak position rounded to single precision (an ulp of 4e-6 degrees
// at 60 degrees) would move the whole profile in steps that the derivatives do not see.
void Calc_PV_Axial_Asymmetry(float eta, float H, float S_L, float D_L, double tth, double tth0,
                             float& d_tth0, float& d_H, float& d_eta, float& d_SL, float& d_DL,
                             float& value, bool use_asymmetry, bool sum_form);

// The value of Calc_PV_Axial_Asymmetry alone (the same bits), without its derivatives.
float Calc_PV_Axial_Asymmetry_Value(float eta, float H, float S_L, float D_L, double tth, double tth0,
                                    bool use_asymmetry, bool sum_form);

// Whether Calc_PV_Axial_Asymmetry takes the plain pseudo-Voigt for these lengths and this
// peak (no asymmetry asked, the peak near 90 degrees, or lengths too small for the model).
inline bool PV_Axial_Asymmetry_Is_Plain(float S_L, float D_L, float tth0, bool use_asymmetry, bool sum_form) {
  const bool sums_form = sum_form || D_L < 1.0e-6f;
  const float B = sums_form ? (S_L + D_L) / 2.0f : D_L;
  return !use_asymmetry || std::abs(tth0 - 90.0f) < 0.4f || std::abs(S_L) + std::abs(D_L) < 1.0e-5f ||
         B <= 1.0e-6f;
}

// The plain pseudo-Voigt of FWHM H at delta from its centre, as the asymmetric profiles give
// it (the same bits): the Gaussian part is left out beyond 6 H, and H <= 0 gives 0.
inline float Pseudo_Voigt_Plain_Value(float delta, float eta, float H) {
  if (!(H > 0.0f)) return 0.0f;
  float G = 0.0f;
  if (std::abs(delta) / H <= 6.0f) {
    const float a = 1.6651093f * delta / H;
    const float q = a * a;
    G = 0.93943727f * std::exp(-q) / H;
  }
  const float d2 = delta * delta;
  const float b = 4.0f * d2 + H * H;
  const float L = 0.63661975f * H / b;
  return (1.0f - eta) * G + eta * L;
}

// Calc_PV_Axial_Asymmetry_Value with its plain case inline, for the passes that evaluate it
// at every point of every peak.
inline float PV_Axial_Asymmetry_Value(float eta, float H, float S_L, float D_L, double tth, double tth0,
                                      bool use_asymmetry, bool sum_form) {
  if (PV_Axial_Asymmetry_Is_Plain(S_L, D_L, static_cast<float>(tth0), use_asymmetry, sum_form))
    return Pseudo_Voigt_Plain_Value(static_cast<float>(tth - tth0), eta, H);
  return Calc_PV_Axial_Asymmetry_Value(eta, H, S_L, D_L, tth, tth0, use_asymmetry, sum_form);
}

// The same value (no derivatives) at every point of tth; values receives element i for
// element i of tth (it must be at least as long).
void Calc_PV_Axial_Asymmetry_Array(std::span<const float> tth, std::span<float> values,
                                   float tth0, float eta, float H, float S_L, float D_L);

// The asin term F(x; y) and the log term 0.25 (ln|1 + sin x| - ln|sin x - 1|), radians.
float Calc_Axial_Asin_Term(float x, float y);
float Calc_Axial_Log_Term(float x);

}  // namespace gemlat
