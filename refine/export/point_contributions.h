// The contribution of every reflection to each point of pattern n (.spr).
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Point_Contributions(int n, int points);

}  // namespace rivano
