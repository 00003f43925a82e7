// The structure-drawing input file of phase k.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Drawing_Input(int k);

}  // namespace rivano
