// Width_Derivatives: the profile factors of the TCH pseudo-Voigt with axial-divergence
// asymmetry. For one reflection at one point, every refined parameter's stored reflection
// derivative (the derivative of the reflection quantity it acts on: HG^2, HL, the position,
// S_L, ...) is multiplied by the logarithmic derivative of the profile with respect to that
// quantity and by the reflection's common factor, and added to the point's derivative vector.
#pragma once

#include <cstdint>
#include <span>

namespace rivano {

// What a refined parameter acts on, fixed once per cycle for each phase and pattern.
enum class Width_Factor : std::uint8_t {
  Intensity,    // scale, structure: factor 1
  Gauss_Width,  // U, V, W (both wavelengths), GauSiz, special values S0 and S3: HG^2
  Strain,       // the strain record: the strain width Hs^2
  Xi,           // the Lorentzian fraction of the strain width
  X_Tan,        // X: HL through tan(theta)
  Lorentz,      // Y, active size parameters, special values S1 and S4: HL
  Position,     // zero, sycos, sysin, wavelength, shifts, special value S2: the position
  Cell,         // cell coefficients and propagation-vector components (stored at twice the
                // position derivative)
  Asym_SL,      // S_L and D_L of the axial divergence
  Asym_DL,
  Asym_Fa,      // Asy1 and Asy3, Asy2 and Asy4 of the Berar-Baldinozzi correction
  Asym_Fb,
};

// The reflection at the point: its Gaussian and Lorentzian FWHM HG and HL, the strain width
// Hs, tan(theta), the phase's xi, the common factor K (Omega * A * intensity factor), the
// profile value Omega, the Berar-Baldinozzi functions Fa, Fb and the factor A.
struct Width_Point {
  float HG = 0, HL = 0, Hs = 0, Tan_Theta = 0, Xi = 0;
  float K = 0, Omega = 0, Fa = 0, Fb = 0, A = 1;
};

// deriv(v) += dersto(v) * K * f_v for every v with a stored entry; reads the derivatives that
// the axial-divergence profile left in the profile work area (dOm_dT, dOm_dH, dOm_dEta,
// dOm_dSL, dOm_dDL, Fwhm, Asym_Flag). Does nothing with no parameter.
void Calc_Width_Derivatives(std::span<const Width_Factor> classes, std::span<const float> dersto,
                            const Width_Point& p, std::span<float> deriv);

}  // namespace rivano
