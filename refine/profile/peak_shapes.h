// Peak_Shapes: the refinement program's normalised peak shapes. Calc_Profile_Value gives the
// profile Omega of the current reflection at the current point (unit area over the pattern's
// abscissa) for the phase's shape code, and leaves the logarithmic slope -d(ln Omega)/dt,
// t = (Delta/H)^2, in the work area. Beside it: the Gaussian and Lorentzian widths of a
// pseudo-Voigt and the Pearson VII normalisation. The pseudo-Voigt itself with its
// derivatives, the Thompson-Cox-Hastings width and mixing relations and the Berar-Baldinozzi
// asymmetry functions are the library's (lib/peaks/pseudo_voigt.h), named here as the
// engine's. Single precision throughout.
#pragma once

#include <array>
#include <string>

#include "lib/peaks/pseudo_voigt.h"

namespace rivano {

inline constexpr int Shape_Max_Phases = 16;
inline constexpr int Shape_Max_Patterns = 80;
inline constexpr int Shape_Table_U = 150;  // abscissae of the numerical profile
inline constexpr int Shape_Table_V = 25;   // second-variable columns of the numerical profile

// Inputs and outputs of Calc_Profile_Value, filled by the caller before each call.
struct Profile_Work_Type {
  int Current_Phase = 1;        // 1..16
  bool Asym_Flag = false;       // axial-divergence asymmetry on for this reflection
  bool Dl_Zero_Flag = false;    // second switch of the axial-divergence routine
  float Delta = 0.0f;           // x - T
  float Fwhm = 0.0f;            // H (low-x side of the split pseudo-Voigt)
  float Fwhm_Right = 0.0f;      // high-x side of the split pseudo-Voigt
  float Dlog_Dt = 0.0f;         // output: -d(ln Omega)/dt
  float Triple_X = 0.0f, Triple_Y = 0.0f, Triple_Sep = 0.0f;
  float Asym_SL = 0.0f, Asym_DL = 0.0f;
  float X_Point = 0.0f;         // x of the point
  double Peak_Pos = 0.0;        // T (in double, as the distance of the point from it)
  float dOm_dT = 0.0f, dOm_dH = 0.0f, dOm_dEta = 0.0f, dOm_dSL = 0.0f, dOm_dDL = 0.0f;
  float Tof_Alpha = 0.0f, Tof_Beta = 0.0f, Tof_Hg = 0.0f, Tof_Eta = 0.0f, Tof_Kappa = 0.0f,
        Tof_D = 0.0f;
};

// A (phase 1..16, pattern 1..80) array of the shape module.
template <class T>
struct Phase_Pattern_Array {
  std::array<T, Shape_Max_Phases * Shape_Max_Patterns> v{};
  T& operator()(int phase, int pattern) {
    return v[static_cast<std::size_t>((pattern - 1) * Shape_Max_Phases + (phase - 1))];
  }
  const T& operator()(int phase, int pattern) const {
    return v[static_cast<std::size_t>((pattern - 1) * Shape_Max_Phases + (phase - 1))];
  }
};

struct Peak_Shape_State {
  Profile_Work_Type Profile_Work;
  Phase_Pattern_Array<int> Npr;
  Phase_Pattern_Array<float> Shape_Eta, Shape_Eta_Right;
  Phase_Pattern_Array<float> P7_S, P7_Q, P7_A, P7_MC, P7_C, P7_Norm, P7_Dlnorm;
  // Wavelength factor of each pattern for the Ikeda-Carpenter shape (wavelength = factor * d).
  std::array<float, Shape_Max_Patterns> Tof_Lambda_Factor{};
  // Numerical profile read from the shape file: Shp_U(1..Shp_Nu) ascending, Shp_V(1..Shp_Nv)
  // ascending, Shp_Table(i, j) stored at [(j - 1) * Shape_Table_U + (i - 1)].
  int Shp_Nu = 0, Shp_Nv = 0;
  std::array<float, Shape_Table_U> Shp_U{};
  std::array<float, Shape_Table_V> Shp_V{};
  std::array<float, Shape_Table_U * Shape_Table_V> Shp_Table{};
  // Error flag and message (illegal shape code, Pearson VII exponent below 0.6). The
  // listing text of the Pearson VII failure is kept in Error_Listing; the caller writes it,
  // shows Error_Message in the stop box and ends the run.
  bool Error = false;
  std::string Error_Message;
  std::string Error_Listing;
  // Widths of Calc_Gauss_Lorentz_Fwhm clamped at eta > 1 since the last reset.
  int Gauss_Lorentz_Clamps = 0;
};

Peak_Shape_State& Peak_Shapes();
// Makes Peak_Shapes() of the calling thread return `own` (null: the run's state again). A
// parallel pass gives each of its threads a copy of the run's state this way: the work
// areas and the per-phase arrays written by one reflection are then that thread's.
void Use_Peak_Shapes(Peak_Shape_State* own);
// Clears the work area, the per-phase arrays, the tables, the error and the clamp count.
void Reset_Peak_Shapes();

// Gamma(m)/Gamma(m - 1/2) and its m-derivative at m = 0.58 + 0.02 j, entries j = 1..52
// (index j - 1), computed from the gamma and digamma functions.
const std::array<float, 52>& P7_Gamma_Ratio();
const std::array<float, 52>& P7_Gamma_Ratio_Deriv();

// Omega of the current reflection for shape code npr (0..13) at t = (Delta/H)^2; shp_var is
// the second interpolation variable of the numerical profile (code 8). Sets Dlog_Dt. An
// illegal code sets the error " Illegal profile function request" and gives 0.
float Calc_Profile_Value(int pattern, int npr, float t, float shp_var = 0.0f);
// The same Omega for a caller that takes no slope: Dlog_Dt and the derivatives of the
// asymmetric shapes are left as they were where they cost work of their own (the
// pseudo-Voigt, code 5, and the axial asymmetry, codes 7 and 12).
float Calc_Profile_Value_Only(int pattern, int npr, float t, float shp_var = 0.0f);

using gemlat::Calc_Asymmetry_Functions;

// The Berar-Baldinozzi factor A = 1 - (asymmetry sum) of a point never falls below this: a
// smaller A is raised to it (true: A was clamped, and no longer moves with the asymmetry
// parameters, the position or the width). The floor is where the clamp starts, so that the
// count follows A continuously down to it and stays there.
inline constexpr float Asymmetry_Floor = 1.0e-4f;
inline bool Clamp_Asymmetry_Factor(float& A) {
  if (!(A < Asymmetry_Floor)) return false;
  A = Asymmetry_Floor;
  return true;
}

// Pearson VII values for m = Shape_Eta of the current phase and the pattern; false (and the
// error set) when m < 0.6.
bool Calc_Pearson7_Norm(int pattern);

using gemlat::Calc_TCH_Derivatives;
using gemlat::Calc_TCH_Fwhm_Eta;
using gemlat::Calc_TCH_Pseudo_Voigt;
using gemlat::Pseudo_Voigt_Deriv_Eta;
using gemlat::Pseudo_Voigt_Deriv_T;
using gemlat::Pseudo_Voigt_Unnorm;
using gemlat::Pseudo_Voigt_Unnorm_Deriv_Eta;
using gemlat::Pseudo_Voigt_Value;

// Gaussian and Lorentzian FWHM of the Voigt matching a pseudo-Voigt of FWHM H and mixing
// eta. Above eta = 1 the Voigt relations do not hold: eta is taken as 1, the widths as
// non-negative, the clamp is counted and the first one of a run is shown as a warning.
void Calc_Gauss_Lorentz_Fwhm(float H, float eta, float& HG, float& HL);

}  // namespace rivano
