// The Grace project file of pattern n.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Grace_File(int n, int reflections, float largest, int points);

}  // namespace rivano
