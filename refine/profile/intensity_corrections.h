// Preferred-orientation and intensity corrections of one reflection, for constant
// wavelength, time-of-flight and energy-dispersive patterns.
//
// Each operation computes the correction C of the reflection (texture, overall B, and by
// the kind of pattern microabsorption and the wavelength factor, or absorption and
// extinction), stores it in the reflection's CORR entry, multiplies the running intensity
// by it and, when derivatives are asked for, rescales the derivatives accumulated so far
// and adds the logarithmic derivatives of its own refined parameters.
//
// The values of a phase in a pattern are gathered in a PO_Settings record (filled from the
// model by the run set-up); a parameter number 0 means "not refined".
#pragma once

#include <array>
#include <span>
#include <vector>

namespace rivano {

struct PO_Axis {
  std::array<float, 3> P{0, 0, 1};   // reciprocal-lattice direction
  float Norm = 0;                    // P M P with the phase's metric
  float r = 1;                       // March-Dollase parameter (PO_MDol_i)
  int r_Number = 0;
  float f = 0;                       // volume fraction (PO_Frac_i); the last axis takes the rest
  int f_Number = 0;
  float r_Mult = 1, f_Mult = 1;      // multipliers of their codes
};

// A refinable value with its refined-parameter number (0: fixed) and the multiplier of its
// code: a shift of parameter Number moves the value by Multiplier times the shift, so the
// derivative with respect to the parameter is Multiplier times that with respect to the value.
struct Refined_Value {
  float Value = 0;
  int Number = 0;
  float Multiplier = 1;
};

using Rotation_Matrix = std::array<std::array<int, 3>, 3>;

struct PO_Settings {
  int Phase = 0, Pattern = 0;        // named by a stop of the calculation
  int NORI = 0;
  Refined_Value Bover, Pref1, Pref2;
  int naxes = 0;                     // axes of models 2 and 3 (at most 5)
  int N_Int_steps = 1;               // azimuthal steps of model 3
  std::array<PO_Axis, 5> Axes{};     // axis 1 is also the direction of models 0 and 1
  // Constant wavelength.
  Refined_Value P0_mabs, Cp_mabs, Tau_mabs, Lambda_rat;
  std::array<float, 2> Wavelength_Factor{1.0f, 0.0f};
  int MORE = 0, Ilo = 0, Job = 0;
  // Time of flight.
  Refined_Value Extinc, ABSCOR1, ABSCOR2;
  int Iabscor = 0;
  float Tof_2SinTh = 0;              // 2 sin(theta) of the bank
  std::array<float, 10> Absorption_Coefficients{};
  float Volume = 1;
  // The phase's symmetry: rotation parts of the operators (the reduced set first), the
  // number of reduced operators, the centrosymmetry indicator and whether the operators
  // came as a complete list from the control file.
  std::vector<Rotation_Matrix> Rotations;
  int Reduced_Ops = 0;
  int Centro = 0;
  bool Fixed_Operators = false;
};

// One reflection as the corrections see it. Q = 1/d^2, S2 = (sin(theta)/lambda)^2, M the
// phase's reciprocal metric (diagonal: h^2, k^2, l^2 coefficients; upper triangle: the
// cross-product coefficients), Sin2 = sin^2(theta), D the d-spacing (REFS column 4) and
// FF the squared structure factor.
struct PO_Reflection {
  float Q = 0, S2 = 0;
  std::array<float, 3> H{};
  std::array<std::array<float, 3>, 3> M{};
  float Sin2 = 0;
  float D = 0, FF = 0;
};

// corr receives C; intensity is multiplied by C; deriv holds the derivatives of the refined
// parameters (entry n-1 for parameter n) and is updated when derivatives is true.
void Calc_PO_Cw(const PO_Settings& s, int wavelength, const PO_Reflection& r, float& corr,
                float& intensity, std::span<float> deriv, bool derivatives);
void Calc_PO_Tof(const PO_Settings& s, const PO_Reflection& r, float& corr, float& intensity,
                 std::span<float> deriv, bool derivatives);
void Calc_PO_Energy(const PO_Settings& s, const PO_Reflection& r, float& corr, float& intensity,
                    std::span<float> deriv, bool derivatives);

// The mixed form q(h, P) of a reflection and an axis with the metric M.
float PO_Mixed_Form(const std::array<std::array<float, 3>, 3>& M, const std::array<float, 3>& h,
                    const std::array<float, 3>& p);

}  // namespace rivano
