// The atom file of phase k.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Phase_Atom_File(int k, int atoms_before);

}  // namespace rivano
