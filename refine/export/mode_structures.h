// The structures of the symmetry modes of phase k.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Mode_Structures(int k, int atoms);

}  // namespace rivano
