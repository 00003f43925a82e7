// Fetchor: the numors of the high-resolution powder diffractometer R8B (128 detectors of
// 128 cells) re-binned into one 2theta image, written as "r8b.bin", and integrated
// vertically over a band of cells into a pattern.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "lib/instrument/numor_lists.h"
#include "lib/instrument/numor_records.h"
#include "lib/patterns/diffraction_patterns.h"

namespace fetchor {

// The efficiency and active-cell tables kept between calls (a later call without a
// calibration uses what the last one left); Reset puts them back to 1 and all active.
void Reset_R8B_Tables();

// Fills pattern from the active numors and writes the image file (replaced whole). On a
// failure the instrument-data error state holds the message, the pattern is reset and no
// file is written. M: the normalisation monitor, P: the percentage of vertical cells; a
// calibration of another shape than 128 detectors of 128 cells is refused.
void Integrate_R8B_Numors(const std::vector<gemlat::Powder_Numor_Type>& numors, int n,
                          const std::vector<bool>& active, const std::array<bool, 128>& excluded,
                          gemlat::Diffraction_Pattern_Type& pattern, const float* M, const float* P,
                          const gemlat::Calibration_Type* calibration, std::ostream& console,
                          const std::string& image_file = "r8b.bin");

}  // namespace fetchor
