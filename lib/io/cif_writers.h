// CIF writers: the submission form of a structure report (forms 0 single crystal and 1
// powder, with the journal's items left as "?"), the structural data alone (form 2 and
// above, form 3 without the section heading), and the empty frame of a powder profile.
// The file is replaced as a whole; a failure to write it is reported through the
// Structure_IO state and leaves the old file as it was.
#pragma once

#include <string_view>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

inline constexpr double kEight_Pi2_Writer = 78.95683520871486;

void Write_Cif_Template(std::string_view filename, int form, std::string_view block_name,
                        const Cell_Type& cell, const Space_Group_Type& spg,
                        const Atom_List_Type& atoms);

void Write_Cif_Powder_Profile(std::string_view filename, int block_number);

}  // namespace gemlat
