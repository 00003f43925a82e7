// The correction factor of one observation of a Laue pattern (Uni 10): the calculated
// intensity is scale x CORR x F^2 with CORR = Lp x Ext x Flux x Eff, the Lorentz factor, the
// extinction of the phase (Shelx-like isotropic or anisotropic), the incident spectrum at the
// observation's wavelength (constant, exponential of Chebyshev polynomials, a fixed histogram
// from a file, or a refinable histogram) and the detector efficiency (1/cos nu, or Chebyshev
// polynomials). No absorption factor enters.
//
// The relative derivatives (1/CORR) dCORR/dp of the refined extinction, spectrum and
// efficiency parameters go into deriv at their parameter numbers; the flux, efficiency,
// extinction and indices of the observation go into the Laue observation arrays for the
// listings.
//
// Wavelengths outside the Chebyshev range are taken at its nearest end; the fixed histogram
// takes its last value at and past its last wavelength; a wavelength outside the refinable
// histogram gets a flux of 1 and one screen line per pattern and run.
#pragma once

#include <array>
#include <span>

namespace rivano {

void Calc_Laue_Corrections(int n, int iref, int ip, const std::array<float, 3>& H, float s, float lambda, float F2,
                           int iobs, std::span<float> deriv);

// The refinable-histogram flux at lambda with the parameter numbers and derivative weights of
// the two points around it (0 when a point is not refined); ok false (flux 1, no weight)
// outside the histogram.
struct Histogram_Flux {
  float f = 1.0f;
  int p_left = 0, p_right = 0;
  float w_left = 0.0f, w_right = 0.0f;
  bool ok = false;
};
Histogram_Flux Incident_Spectrum_Interpolate(int n, float lambda);

// T_i(x) - T_i(x_n), i = 1..k, of the Chebyshev polynomials at the reduced wavelengths
// x = 2 (lambda - mid) / w and x_n (the normalisation wavelength), over the pattern's range,
// each reduced value held to [-1, 1].
void Chebyshev_Differences(int n, float lambda, int k, std::span<float> d);

// Forgets which patterns have said that a wavelength fell outside their histogram (each run
// says it once per pattern).
void Reset_Laue_Corrections();

}  // namespace rivano
