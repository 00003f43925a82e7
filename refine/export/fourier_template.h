// The Fourier-program template of pattern n.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Fourier_Template(int n);

}  // namespace rivano
