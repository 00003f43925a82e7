// Files that hold several patterns.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "lib/patterns/diffraction_patterns.h"

namespace gemlat {

// npat: in the capacity of the list, out the number of patterns read (mode "ISIS").
void Read_Diffraction_Patterns(std::string_view filename, std::span<Diffraction_Pattern_Type> patterns, int& npat,
                               std::optional<std::string_view> mode = std::nullopt);
void Read_Isis_Bank_Patterns(int unit, std::span<Diffraction_Pattern_Type> patterns, int& npat);

}  // namespace gemlat
