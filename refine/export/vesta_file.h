// The VESTA file of phase k (no text and phase 0: of the run).
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Vesta_File(std::string_view text, int k);

}  // namespace rivano
