// The magnetic structure factors of phase k in pattern n at the end of a run: the .mstf
// file of the magnetic structure-factor and interaction vectors (pattern 1, phases with
// SAVE_MAG_STRF) and the magnetic reflection listing with its RF2, on the phase's reflection
// file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Magnetic_Strf_File(int n, int reflections, int k);

std::vector<std::string> Magnetic_Strf_Lines(int n, int reflections, int k);      // the .mstf records
std::vector<std::string> Magnetic_Reflection_Lines(int n, int reflections, int k);  // the listing

}  // namespace rivano
