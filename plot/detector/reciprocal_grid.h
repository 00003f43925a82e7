// The reciprocal-space grid of a single-crystal numor: every pixel of every frame mapped to
// h, k, l with the current orientation and averaged on a regular grid sized to about the
// number of measured values.
#pragma once

#include <string>
#include <vector>

#include "lib/instrument/instrument_state.h"

namespace grafel {

struct Reciprocal_Grid {
  int Grid_NH = 0, Grid_NK = 0, Grid_NL = 0;
  std::vector<float> H_Values, K_Values, L_Values;
  // Grid_HKL(i, j, m) at [((m - 1) * NK + (j - 1)) * NH + (i - 1)].
  std::vector<float> Grid_HKL;
  std::array<float, 3> lo{}, hi{}, range{}, step{};
  std::vector<std::string> report;   // the six lines of the standard-output report
  float At(int i, int j, int m) const {
    return Grid_HKL[(static_cast<std::size_t>(m - 1) * Grid_NK + (j - 1)) * Grid_NH + (i - 1)];
  }
};
Reciprocal_Grid& Recip_Grid();

// Builds the grid of numor (frames = its columns) over the detector geometry's pixels. False
// with a message when the numor's frames do not hold the detector's pixels, when a direction
// of the measurement has no step (fewer than two pixels or frames, or no change of h, k, l)
// or when the grid would be empty; the grid is then left empty.
bool Build_Reciprocal_Grid(const gemlat::SXTAL_Numor_Type& numor, std::string& message);

}  // namespace grafel
