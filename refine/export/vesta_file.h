// The VESTA file of the run: it imports the structure CIF (no text, phase 0) or the
// magnetic CIF of phase k (a text and k >= 1) and the density grid, with the display bound,
// bond rules and polyhedra that phase 1's comments ask for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Vesta_File(std::string_view text, int k);

// The lines of that file, in order.
std::vector<std::string> Vesta_File_Lines(bool magnetic, int k);

}  // namespace rivano
