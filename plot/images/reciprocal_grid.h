// The reciprocal-space grid of the detector-image window: every pixel of every frame of the
// numor shown, mapped to h, k, l by the current orientation and the detector geometry,
// averaged on a regular grid whose steps follow the pixel spacing at the centre of the
// measurement, scaled so that the grid has about as many cells as the numor has values.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/instrument/instrument_state.h"

namespace grafel {

extern int Grid_NH, Grid_NK, Grid_NL;
extern std::vector<float> H_Values, K_Values, L_Values;
// Grid_HKL(i, j, m) at [((m - 1) * Grid_NK + j - 1) * Grid_NH + i - 1].
extern std::vector<float> Grid_HKL;
// The six report lines of the last build (also written to the standard output).
extern std::vector<std::string> Grid_Report;

inline float Grid_Value(int i, int j, int m) {
  return Grid_HKL[(static_cast<std::size_t>(m - 1) * Grid_NK + (j - 1)) * Grid_NH + (i - 1)];
}

// Builds the grid from the record with the detector geometry set by Set_Detector_Geometry
// and Current_Orientation. A record whose frames do not hold NXg x NYg pixels, or whose
// pixel spacing gives a zero step along an axis, is refused with a message (the grid is then
// empty). False when nothing was built.
bool Build_Reciprocal_Grid(const gemlat::SXTAL_Numor_Type& numor);

// h, k, l of pixel (x, y) in frame f: ub_inverse times the scattering vector. False when the
// geometry cannot give it.
bool Pixel_HKL(const gemlat::SXTAL_Numor_Type& numor, int x, int y, int f, std::array<float, 3>& hkl);

}  // namespace grafel
