// The SHELX instruction-file writer: title, wavelength and cell, deviations with Z,
// lattice code, operators, empty SFAC and UNIT lines and the instructions of one job
// (0 Patterson, 1 direct methods, 2 refinement with the atoms). The file is replaced as a
// whole; a failure to write it is reported through the Structure_IO state.
#pragma once

#include <string_view>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

void Write_Shx_Template(std::string_view filename, int job, std::string_view title, float lambda,
                        int z, const Cell_Type& cell, const Space_Group_Type& spg,
                        const Atom_List_Type& atoms);

}  // namespace gemlat
