// Width_Derivatives: the profile factors of the pseudo-Voigt shapes with axial-divergence
// asymmetry (the TCH pseudo-Voigt and the pseudo-Voigt whose mixing is linear in 2theta and
// in the width). For one reflection at one point, every refined parameter's stored
// reflection derivative (the derivative of the reflection quantity it acts on: HG^2, HL, the
// position, S_L, ...) is multiplied by the logarithmic derivative of the profile with
// respect to that quantity and by the reflection's common factor, and added to the point's
// derivative vector.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace rivano {

// What a refined parameter acts on, fixed once per cycle for each phase and pattern. The
// first classes serve every shape; the others the shapes without axial divergence.
enum class Width_Factor : std::uint8_t {
  Intensity,    // scale, structure: factor 1
  Gauss_Width,  // U, V, W (both wavelengths), GauSiz, special values S0 and S3: HG^2 (for
                // the split pseudo-Voigt the low-side width squared)
  Strain,       // TCH: the strain record, the strain width Hs^2
  Xi,           // TCH: the Lorentzian fraction of the strain width
  X_Tan,        // TCH: X, HL through tan(theta)
  Lorentz,      // TCH: Y, active size parameters, special values S1 and S4: HL
  Position,     // zero, sycos, sysin, wavelength, shifts, special value S2: the position
  Cell,         // cell coefficients and propagation-vector components (stored at twice the
                // position derivative)
  Asym_SL,      // S_L and D_L of the axial divergence
  Asym_DL,
  Asym_Fa,      // Asy1 and Asy3, Asy2 and Asy4 of the Berar-Baldinozzi correction
  Asym_Fb,
  Right_Width,  // split pseudo-Voigt: the high-side width squared
  Both_Widths,  // split pseudo-Voigt: a term of both squared widths (strain, GauSiz)
  Eta,          // the mixing (the low-side mixing of the split pseudo-Voigt)
  Eta_Right,    // split pseudo-Voigt: the high-side mixing
  Pearson_M,    // Pearson VII exponent
  Triple_X,     // tripled pseudo-Voigt: weight of the low satellite
  Triple_Y,     // tripled pseudo-Voigt: weight of the high satellite
  Triple_Sep,   // tripled pseudo-Voigt: the satellite separation
  Count
};
inline constexpr std::size_t Width_Factor_Count = static_cast<std::size_t>(Width_Factor::Count);
using Width_Factor_Table = std::array<float, Width_Factor_Count>;

// The reflection at the point: its Gaussian and Lorentzian FWHM HG and HL (HG is the width H
// of the shape-12 pseudo-Voigt), the strain width Hs, tan(theta), the phase's xi, the common
// factor K (Omega * A * intensity factor), the profile value Omega, the Berar-Baldinozzi
// functions Fa, Fb, the factor A and the slope d(am)/dz of the asymmetry sum at z =
// Delta/H (0 when the correction is off or A was clamped).
struct Width_Point {
  float HG = 0, HL = 0, Hs = 0, Tan_Theta = 0, Xi = 0;
  float K = 0, Omega = 0, Fa = 0, Fb = 0, A = 1;
  float dAm_dz = 0;
  // HG was fixed at 1.0e-10 (HG^2 < 0): the terms of HG^2 get no derivative.
  bool HG_Clamped = false;
  // HL was fixed at 1.0e-10 (its sum < 0): the terms of HL get no derivative.
  bool HL_Clamped = false;
};

// The factors of the TCH shape, from the profile work area that the axial-divergence
// profile left (dOm_dT, dOm_dH, dOm_dEta, dOm_dSL, dOm_dDL, Delta, Fwhm, Asym_Flag). Every
// class the shape does not use gets 1 (its stored entries are 0).
Width_Factor_Table Tch_Width_Factors(const Width_Point& p);
// The same for the pseudo-Voigt of shape 12, whose mixing eta0 + X 2theta + xi H moves with
// the width.
Width_Factor_Table Axial_PV_Width_Factors(const Width_Point& p);

// deriv(v) += dersto(v) * K * f_v for every v with a stored entry. Does nothing with no
// parameter.
void Calc_Width_Derivatives(std::span<const Width_Factor> classes, std::span<const float> dersto,
                            const Width_Point& p, std::span<float> deriv);

// Slope of the Berar-Baldinozzi sum am = (a1 Fa + a2 Fb)/tan(theta) + (a3 Fa + a4 Fb)/tan(2theta)
// at z: Fa' = 2 exp(-z^2)(1 - 2z^2), Fb' = Fa'(4z^2 - 3) + 8z Fa.
float Asymmetry_Sum_Slope(float z, float a1, float a2, float a3, float a4, float tan_th,
                          float tan_2th);

}  // namespace rivano
