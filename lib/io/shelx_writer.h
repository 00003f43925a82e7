// The SHELX instruction-file writer: title, wavelength and cell, deviations with Z,
// lattice code, operators, empty SFAC and UNIT lines and the instructions of one job
// (0 Patterson, 1 direct methods, 2 refinement with the atoms). The file is replaced as a
// whole; a failure to write it is reported through the Structure_IO state.
#pragma once

#include <string>
#include <string_view>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// The fixed site occupation factor of an atom as SHELX reads it, 10 + occupancy (the
// occupancy the share of the general position), in a field of width columns: with five
// decimals, or more when five would move the chemical occupancy (the occupancy times
// chemical_factor, the general multiplicity over the site's) by more than half its fifth
// decimal (1/48 is 10.0208333, not 10.02083, which reads as 0.99984), eight at most and one
// blank kept before the field.
std::string Shelx_Sof_Field(float occupancy, double chemical_factor, int width = 12);

void Write_Shx_Template(std::string_view filename, int job, std::string_view title, float lambda,
                        int z, const Cell_Type& cell, const Space_Group_Type& spg,
                        const Atom_List_Type& atoms);

}  // namespace gemlat
