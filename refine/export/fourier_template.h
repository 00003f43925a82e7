// The job file of the Fourier-map programs for phase 1 (the code, the pattern suffix and
// ".inp"), naming the reflection file the run writes for pattern n.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Fourier_Template(int n);

std::vector<std::string> Fourier_Template_Lines(int n);

}  // namespace rivano
