// The SHELX instruction file of phase 1 with the wavelength and the species of pattern n
// (the code and ".ins"), for an outside structure program to start from the refined model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Shelx_Ins(int n);

// The number of formula units of a cell holding counts[i] atoms of species i: their largest
// common divisor (species with no atom left out), at least 1.
int Formula_Units(const std::vector<int>& counts);

// The lines of that file, in order.
std::vector<std::string> Shelx_Ins_Lines(int n);

}  // namespace rivano
