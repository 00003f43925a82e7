// The SHELX instruction file of pattern n.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Shelx_Ins(int n);

}  // namespace rivano
