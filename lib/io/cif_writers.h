// CIF writers: the submission form of a structure report (forms 0 single crystal and 1
// powder, with the journal's items left as "?"), the structural data alone (form 2 and
// above, form 3 without the section heading), and the empty frame of a powder profile.
// The file is replaced as a whole; a failure to write it is reported through the
// Structure_IO state and leaves the old file as it was.
#pragma once

#include <string>
#include <string_view>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

inline constexpr double kEight_Pi2_Writer = 78.95683520871486;

// The code of a data block ("data_" and the code) made of a free text, a title or a file
// name: each run of blanks and of characters outside printable ASCII becomes one "_", and
// the code is cut at 75 characters, the longest block code CIF readers take. A text with
// nothing left gives the fallback.
inline constexpr std::size_t kMax_Cif_Block_Code = 75;
std::string Cif_Block_Code(std::string_view text, std::string_view fallback);

// The block of the structure is named by block_name made a block code (Cif_Block_Code,
// "?" for an empty one).
void Write_Cif_Template(std::string_view filename, int form, std::string_view block_name,
                        const Cell_Type& cell, const Space_Group_Type& spg,
                        const Atom_List_Type& atoms);

void Write_Cif_Powder_Profile(std::string_view filename, int block_number);

}  // namespace gemlat
