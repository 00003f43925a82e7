// The CIF structure reader: one data block of a CIF file, held as lines, into a cell, a
// space group and an atom list; the atom-site loops; the Hermann-Mauguin symbol with its
// setting suffix. Errors through the Structure_IO state, which these readers only set.
//
// Values may be quoted or not, may stand on the line after their item, and may carry a
// standard uncertainty in parentheses; "?" and "." are unknown values; tabs count as
// blanks and the lines of multi-line text fields are not searched for items.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

inline constexpr int kMax_Cif_Blocks = 249;
inline constexpr int kMax_Cif_Operators = 192;
inline constexpr float kEight_Pi2 = 78.95683f;   // B = 8 pi^2 U

// First and last line of data block `block`: block n runs from its "data_" line to the
// next one (the last to the end of the file); "data_global" before the first block is
// no block; a file without "data_" lines is one block. A block the file does not hold is
// its last line alone. Returns the number of blocks, or -1 for more than 249.
int Get_Cif_Block_Range(std::span<const std::string> lines, int count, int block, int& first,
                        int& last);

void Read_Cif_Structure(std::span<const std::string> lines, int count, Cell_Type& cell,
                        Space_Group_Type& spg, Atom_List_Type& atoms,
                        std::optional<char> frame = std::nullopt,
                        std::optional<int> phase = std::nullopt);

// The atoms of the "_atom_site_" loop of lines n_ini..n_end, with the U values of the
// "_atom_site_aniso_" loop after it. n_ini comes back as the line where the last loop
// scan stopped. " Error reading atoms" when the loop has no x, y or z column.
void Read_Cif_Atoms(std::span<const std::string> lines, int& n_ini, int n_end, int& n_atoms,
                    Atom_List_Type& atoms);

// The Hermann-Mauguin symbol ("_symmetry_space_group_name_H-M", then
// "_space_group_name_H-M_alt") with its setting suffix turned to the library's form
// (R -3 R gives R -3 :R, R -3 H gives R -3). Blank when there is none. symbol keeps its
// length unless it is empty.
void Read_Cif_HM(std::span<const std::string> lines, int& n_ini, int n_end, std::string& symbol);

}  // namespace gemlat
