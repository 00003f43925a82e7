// Lorentz, polarization, absorption and intensity-correction factor of one reflection.
//
// The factor multiplies |F|^2, the multiplicity and the scale to give the integrated
// intensity. What it depends on of a pattern is gathered in an LP_Settings record (filled
// from the control-file model by LP_Settings_Of_Pattern, or by a caller that has its own).
#pragma once

#include <array>
#include <vector>

namespace rivano {

// The user's intensity correction of a pattern: a table of (position, factor) pairs when
// the pattern's Cor is 1, otherwise a polynomial c(1) + c(2) x + ... when Polynomial is set.
struct Intensity_Correction_Data {
  bool Polynomial = true;
  std::vector<float> Position;   // table positions (ascending)
  std::vector<float> Value;      // table factors, or the polynomial coefficients
  Intensity_Correction_Data() : Value{1.0f} {}
};

struct LP_Settings {
  int Uni = 0;        // 1 time of flight, 2 energy, other angle-dispersive
  int Job = 0;        // 0 and 2: X-rays
  int Ilo = 0;        // geometry
  int Iabscor = 2;    // absorption formula of geometries 0, 3, -2
  int Ins = 0;        // data-file format (4: synchrotron polarization)
  int Cor = 0;        // 1: tabulated intensity correction
  float Sent0 = 0;    // overfilling angle 2theta (geometry 6: 2 gamma), degrees
  float PSD = 0;      // fixed incidence omega, degrees
  float Cthm = 0.91f; // monochromator polarization coefficient
  float Rpolarz = 0;  // polarization fraction K
  float muR = 0, muR2 = 0;
  float Tof_2SinTh = 0;                 // pattern parameter 9 of a time-of-flight pattern
  std::array<float, 16> Layer_Absorption{};   // geometries 5 and 6, per phase
  Intensity_Correction_Data Correction;
};

// The settings of pattern q from the control-file model (layer absorptions and the
// correction data keep their reset values: the model does not hold them).
LP_Settings LP_Settings_Of_Pattern(int q);

// The factor for a reflection of phase `phase` (1..16). v is the d-spacing in time of
// flight and energy (unused otherwise); sin(theta), cos(theta) of the reflection; x its
// position in the pattern's units; wavelength 1 or 2.
float Calc_LP_Factor(const LP_Settings& p, int phase, float v, float sinth, float costh, float x,
                     int wavelength);

// The intensity-correction factor at position x.
float Intensity_Correction_Factor(const Intensity_Correction_Data& c, int cor, float x);

}  // namespace rivano
