// The calculated pattern of pattern n over its plot range (the data-file name and ".calc"),
// for the sequential mode: a constant-step layout, or an XYDATA layout of x, y pairs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Calc_Pattern_File(int n, float largest);

// The lines of that file, in order.
std::vector<std::string> Calc_Pattern_Lines(int n, float largest);

}  // namespace rivano
