// The calculated pattern of pattern n over its plot range (the data-file name and ".calc"),
// for the sequential mode: a constant-step layout, or an XYDATA layout of x, y pairs.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Calc_Pattern_File(int n, float largest);

// The start and the end of the head of the constant-step layout: those of the values
// written, points i1 to last of a pattern from thmin by step (the range as given when no
// value is written).
struct Calc_Pattern_Head {
  float First = 0, Last = 0;
};
Calc_Pattern_Head Calc_Pattern_Head_Of(float thmin, float step, int i1, int last, const std::array<float, 2>& range);

// The lines of that file, in order.
std::vector<std::string> Calc_Pattern_Lines(int n, float largest);

}  // namespace rivano
