// The bond-valence run of phase k at the end of a run: the structure file (the code, "_",
// k and ".gmx"), read back, and the distances, angles, restraints and bond-valence sums of
// the phase in its listing (.dis), with the CIF geometry file and the restraints file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Bond_Valence_Gmx(int k);

// The lines of the structure file of phase k.
std::vector<std::string> Bond_Valence_Gmx_Lines(int k);

}  // namespace rivano
