// What the atom tables of the conditions report leave for the rest of the run: the site
// multiplicity of every atom and the normalised occupations of the atoms of the phase
// whose table was written last (read by the cell-content block of that phase).
#pragma once

#include <array>
#include <vector>

#include "refine/pcr/pcr_model.h"

namespace rivano {

struct Atom_Site_State {
  Per_Atom_Table<int> Mult;                         // atom 1..NATS at [g-1]
  std::vector<float> Normalised_Occupation;     // atom j of the current phase at [j-1]
};
Atom_Site_State& Atom_Site_Data();

// Mult of atom g from its position and the space group of phase p, and, when occupation
// is true, its normalised occupation P5 / (Mult / general multiplicity) stored at slot j
// of the current phase.
int Store_Site_Multiplicity(int p, int g, int j, bool occupation);

}  // namespace rivano
