// The UB matrix typed or pasted into the detector-image window's "Reading UB-Matrix" dialog:
// three rows of three reals on three lines, read list-directed; the matrix so read replaces
// the numors' own one at the next numor shown.
#pragma once

#include <string>

#include "lib/math/math_types.h"

namespace grafel {

extern gemlat::Mat3f User_UB;
extern bool User_UB_Set;

// The rows written (3F10.6) with the line break between them.
std::string Format_UB_Text(const gemlat::Mat3f& ub, const std::string& line_break);

// Row 1 from the text before the first line break, row 2 between the first and the last,
// row 3 after the last (the whole text without a break). Each row read into a copy of the
// User_UB row and stored only when its read succeeds; User_UB_Set when row 3 was read,
// else false with " Error reading the UB-Matrix" in message. The text is taken to 256
// characters; carriage returns before a line feed belong to the break.
bool Read_UB_Text(const std::string& text, const std::string& line_break, std::string& message);

}  // namespace grafel
