// Report of a magnetic structure described with propagation vectors.
#pragma once

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/magnetic/magnetic_structure_types.h"

namespace gemlat {

void Write_Magnetic_Structure_Info(int lun, const Magnetic_Structure_Type& s, const Magnetic_Atom_List_Type& atoms,
                                   const Magnetic_Domain_Type* domains = nullptr, const Cell_Type* cell = nullptr);

}  // namespace gemlat
