// Magnetic CIF: the reader of magnetic structures (magnetic cell, magnetic space group
// given by its operators, magnetic atoms with their moments).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/magnetic_group_types.h"

namespace gemlat {

// Reads the magnetic CIF file. Failures through Mag_Error.
void Read_Magnetic_Cif_File(std::string_view filename, Cell_Type& cell, Magnetic_Space_Group_Type& group,
                            Magnetic_Atom_List_Type& atoms);
// The same on lines already in memory (filename only names the file in messages).
void Read_Magnetic_Cif_Lines(std::span<const std::string> lines, std::string_view filename, Cell_Type& cell,
                             Magnetic_Space_Group_Type& group, Magnetic_Atom_List_Type& atoms);

}  // namespace gemlat
