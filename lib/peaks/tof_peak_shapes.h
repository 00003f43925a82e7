// TOF_Peak_Shapes: the complementary error function, exp(z)E1(z), and the normalised peak
// shapes of neutron time-of-flight powder diffraction with their derivatives:
//   back-to-back exponentials convoluted with a Gaussian, or with a pseudo-Voigt, and the
//   Ikeda-Carpenter moderator pulse convoluted with a pseudo-Voigt.
// Shapes take and return single precision and compute in double. Derivatives go to the
// optional array, in the order: alpha, beta, dt, sigma^2, H, eta, kappa (as far as the shape
// has them); only the entries that fit the given span are written.
#pragma once

#include <complex>
#include <span>

namespace gemlat {

// When true, the pseudo-Voigt shapes add their Lorentzian component; false at start.
// (The refinement and fitting code calls it the time-of-flight Lorentzian flag, or the
// pseudo-Voigt switch: it is this variable.) Each thread has its own: every caller sets it
// before the shapes it calls, and threads computing profiles at once must not see each
// other's.
extern thread_local bool Use_Lorentzian;

float Calc_Erfc_SP(float x);
double Calc_Erfc_DP(double x);
float Calc_Erfc_Deriv_SP(float x);
double Calc_Erfc_Deriv_DP(double x);

// exp(z) * E1(z) for complex z; (1.0E300, 0) at z = 0.
std::complex<double> Calc_Exp_E1(std::complex<double> z);

// Back-to-back exponentials (rates alpha, beta) with a Gaussian of variance sig2; dt is the
// time of the point minus the peak position. Derivatives: alpha, beta, dt, sig2, H.
void Calc_Back_To_Back_Pure_Gauss(float dt, float alpha, float beta, float sig2, float& value,
                                  std::span<float> derivatives = {});

// Back-to-back exponentials with a pseudo-Voigt of FWHM H and mixing eta.
// Derivatives: alpha, beta, dt, sigma^2, H, eta.
void Calc_Back_To_Back_Gauss(float dt, float alpha, float beta, float H, float eta, float& value,
                             std::span<float> derivatives = {});

// Ikeda-Carpenter pulse with a pseudo-Voigt; the wavelength is q * p (angstrom).
// Derivatives: alpha, beta, dt, sigma^2, H, eta, kappa.
void Calc_Ikeda_Carpenter_Gauss(float dt, float q, float alpha, float beta, float H, float eta,
                                float kappa, float p, float& value,
                                std::span<float> derivatives = {});

}  // namespace gemlat
