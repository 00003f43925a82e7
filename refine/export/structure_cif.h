// The structure CIF of the run for pattern n.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Structure_Cif(const std::string& name, int phases, int n);

}  // namespace rivano
