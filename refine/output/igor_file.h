// The profile file of pattern n in IGOR text form.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Igor_File(int n, int reflections, int phases, int points);

}  // namespace rivano
