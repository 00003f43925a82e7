// The magnetic structure factors of the current phase k in pattern n.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Magnetic_Strf_File(int n, int reflections, int k);

}  // namespace rivano
