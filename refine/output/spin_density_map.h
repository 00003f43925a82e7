// The binary map of the calculated spin density of phase k for pattern n.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Spin_Density_Map(int n, int k, int atoms_before, int atoms);

}  // namespace rivano
