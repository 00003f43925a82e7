// The magnetic CIF of phase k with the cell of pattern n.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Magnetic_Cif(const std::string& name, int k, int n);

}  // namespace rivano
