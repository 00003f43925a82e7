// Magnetic CIF output of a magnetic space group with its cell and magnetic atoms.
#pragma once

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/magnetic_group_types.h"

namespace gemlat {

// Writes the mCIF text to the open unit lun, one data block named by the group's BNS symbol
// ("magnetic_structure" when it has none). The cell written is `cell` when the group refers
// to the magnetic cell, else cell2 when given.
void Write_Magnetic_Group_Mcif(int lun, const Cell_Type& cell, const Magnetic_Space_Group_Type& group,
                               const Magnetic_Atom_List_Type& atoms, const Cell_Type* cell2 = nullptr);

}  // namespace gemlat
