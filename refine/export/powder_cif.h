// The powder CIF profile block of pattern n.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Powder_Cif_Blocks(const std::string& name, int n);

}  // namespace rivano
