// The structure file of the bond-valence run of phase k.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Bond_Valence_Gmx(int k);

}  // namespace rivano
