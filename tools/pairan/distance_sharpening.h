// Which atom pairs of each phase get the sharpening factor of their Gaussian widths
// (Sharp_Pairs), from the distance mode of each phase, and the optional list of them.
#pragma once

#include <array>
#include <string>

#include "tools/pairan/pdf_data.h"

namespace pairan {

// modes: 1 restraint distances, 2 distances inside the asymmetric unit, 3 all distances,
// any other value none (for every phase). With list, code + "_dist_sharp.out" is written.
void Set_Distance_Sharpening(const std::array<int, kMax_Phases + 1>& modes, const std::string& code,
                             bool list);

}  // namespace pairan
