// The profile file of pattern n in IGOR text form: the waves of the pattern, of the ticks of
// every phase and of the excluded regions, then the commands that draw the graph. Written
// on unit 17, which the caller has opened, and closed at the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Igor_File(int n, int reflections, int phases, int points);

// The lines of that file, with the date and time texts given.
std::vector<std::string> Igor_File_Lines(int n, int reflections, int phases, int points, const std::string& date,
                                         const std::string& time);

}  // namespace rivano
