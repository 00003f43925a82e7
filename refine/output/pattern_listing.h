// The point-by-point listing of pattern n in the output file.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Pattern_Listing(int n);

}  // namespace rivano
