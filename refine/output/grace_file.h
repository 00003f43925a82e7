// The Grace project file of pattern n (the code, "_" and n with several patterns, ".agr"):
// one graph with the observed, calculated and difference curves and the Bragg ticks of
// every phase.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Grace_File(int n, int reflections, float largest, int points);

// The lines of that file, with the time-stamp text given.
std::vector<std::string> Grace_File_Lines(int n, int reflections, float largest, int points, const std::string& stamp);

}  // namespace rivano
