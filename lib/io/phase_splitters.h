// The phases of a control file and the data blocks of a CIF file: how many there are,
// their names and the lines each spans, read from the file by name, so that a caller can
// offer them for selection. Each clears the Structure_IO state first.
//
// ranges[k] is (first line, last line) of phase k+1. Only as many phases as both names
// and ranges hold are returned (number counts those).
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace gemlat {

using Line_Range = std::array<int, 2>;

// By the extension of the name: ".cif" or ".pcr" in any case.
void Get_Phases_File(std::string_view filename, int& number, std::span<std::string> names,
                     std::span<Line_Range> ranges);
void Get_Phases_Cif(std::string_view filename, int& number, std::span<std::string> names,
                    std::span<Line_Range> ranges);
void Get_Phases_Pcr(std::string_view filename, int& number, std::span<std::string> names,
                    std::span<Line_Range> ranges);

}  // namespace gemlat
