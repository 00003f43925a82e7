// The instrumental part of a reflection's peak: Gaussian and Lorentzian terms, the
// axial-divergence asymmetry and, for time of flight, the decay constants and shift, from
// the formulas or tables of the pattern's resolution file.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "refine/pcr/resolution_file.h"

namespace rivano {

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
