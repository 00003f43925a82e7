// The atom-list report: one line per atom with position and isotropic parameters, then
// the anisotropic displacement parameters of the anisotropic atoms with, when a cell is
// given, their other two forms and the eigen-analysis of the displacement tensor.
#pragma once

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"

namespace gemlat {

// mode 0: short table; 1: with moment, charge and active flag; other: no atom table.
void Write_Atom_List_Info(const Atom_List_Type& list, int mode = 0, int unit = 6,
                          const Cell_Type* cell = nullptr);

}  // namespace gemlat
