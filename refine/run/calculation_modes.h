// The calculation mode of every pattern: the cycles of 2theta patterns take cheaper
// paths when all phases need only the common features.
#pragma once

#include <array>
#include <string_view>

#include "refine/dims/dimension_limits.h"

namespace rivano {

// Mode of each pattern (index 1..NPATT; slot 0 unused), read by the cycles.
std::array<int, NPATT + 1>& Pattern_Calculation_Modes();
std::string_view Calculation_Mode_Name(int mode);

void Calculation_Modes();

}  // namespace rivano
