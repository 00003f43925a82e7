// The input of a structure-drawing program for phase k (the code, k and ".sch"): Schakal
// for Jvi 1, STRUPLO for Jvi 2.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Drawing_Input(int k);

std::vector<std::string> Drawing_Input_Lines(int k);

}  // namespace rivano
