// The magnetic CIF of phase k in P1.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_P1_Mcif(int k, int atoms_before);

}  // namespace rivano
