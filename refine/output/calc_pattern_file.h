// The calculated pattern of pattern n (.calc) for the sequential mode.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Calc_Pattern_File(int n, float largest);

}  // namespace rivano
