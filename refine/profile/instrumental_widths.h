// The instrumental part of a reflection's peak: Gaussian and Lorentzian terms, the
// axial-divergence asymmetry and, for time of flight, the decay constants and shift, from
// the formulas or tables of the pattern's resolution file.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace rivano {

// The time-of-flight (and energy) conversion and width coefficients of a resolution file.
struct Tof_Resolution {
  float Dtt1_i = 0, Dtt2_i = 0, Zero_i = 0;   // energy patterns: StE1, StE2, Zero
  float TwoThetaBank = 0;
  float Zerot_i = 0, Dtt1t_i = 0, Dtt2t_i = 0, xcross_i = 0, wcross_i = 0;
  float Sig2_i = 0, Sig1_i = 0, Sig0_i = 0;
  float Gamma2_i = 0, Gamma1_i = 0, Gamma0_i = 0;
  float Alpha0_i = 0, Beta0_i = 0, Alpha1_i = 0, Beta1_i = 0;
  float Alpha0t_i = 0, Beta0t_i = 0, Alpha1t_i = 0, Beta1t_i = 0;
  float Tof_min = 0, Tof_max = 0;
};

// What the resolution file gives for one pattern.
struct Resolution_Data {
  int Res = 0;                       // resolution kind
  std::array<std::array<float, 6>, 2> UVWXYZ{};   // U_inst .. Z_inst per wavelength index
  Tof_Resolution Tof;
  bool Res_Has_Wave = false, Res_Has_Rpolarz = false, Res_Has_Range = false, Res_Has_Cthm = false;
  bool Res_Has_Asym = false;
  // Tables on one abscissa (2theta, energy or d): Res_Npoints rows, every column as long
  // as the abscissa (row 1 of S_L and D_L also holds the "ASYM" values).
  std::vector<float> Res_Tab_X, Res_Tab_G, Res_Tab_L, Res_Tab_SL, Res_Tab_DL;
  std::vector<float> Res_Tab_Alpha, Res_Tab_Beta, Res_Tab_Shift;
  bool Res_List_SigGam = false, Res_List_AlfBet = false, Res_List_Shift = false;
  std::string File_Name;             // named in warnings
  int Res_Npoints() const { return static_cast<int>(Res_Tab_X.size()); }
};

// The instrumental terms of one reflection; a term a kind does not write keeps its value.
struct Instrumental_Terms {
  float GGI = 0, CCI = 0, SL_I = 0, DL_I = 0, ALFI = 0, BETI = 0;
};

// 2theta patterns: x = 2theta, a5 = tan^2 theta, a6 = tan theta, a7 = cos theta; energy
// patterns: x = E, a5 = E^2, a6 = E, a7 = 1. k is the wavelength index (1 or 2).
// Returns false when a value had to be mended (see the listing line in `warning`).
bool Calc_Instrumental_Widths(const Resolution_Data& r, int k, float x, float a5, float a6, float a7,
                              Instrumental_Terms& t, std::string* warning = nullptr);

// Time of flight: the tabulated terms at d-spacing d.
void Interpolate_Resolution_Table(const Resolution_Data& r, float d, Instrumental_Terms& t);

// Value of column c on the abscissa X at x; false when nothing may be written (an empty or
// unsorted table, x not a number, a column shorter than the abscissa).
bool Resolution_Lookup(const std::vector<float>& X, const std::vector<float>& c, float x, float& v);

}  // namespace rivano
