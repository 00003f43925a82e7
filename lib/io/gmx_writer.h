// Writers of the library's .gmx structure file on a unit opened for formatted sequential
// writing: the header (title, cell, space group) and the atom block with the anisotropic
// lines. The writers neither open nor close the unit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

void Write_GMX(int unit, const Cell_Type& cell, const Space_Group_Type& spg,
               const Atom_List_Type& atoms, std::optional<std::string_view> title = std::nullopt);
// The atom block alone. The comment line that repeats an anisotropic tensor in the other
// convention needs the cell: without one only the tensor as stored is written.
void Write_GMX_Atoms(const Atom_List_Type& atoms, int unit = 6, const Cell_Type* cell = nullptr);

namespace io_detail {

// The header lines of a .gmx file. Exact: a value without a deviation is written with the
// digits that read back as it (Format_Value_Sigma_Exact), for a file a run starts from again.
std::vector<std::string> Gmx_Header_Lines(const Cell_Type& cell, const Space_Group_Type& spg,
                                          std::optional<std::string_view> title, bool exact = false);
// The atom block of atoms[0..n): the "!  No atoms ..." line when n is 0.
std::vector<std::string> Gmx_Atom_Lines(const std::vector<Atom_Type>& atoms, int n, const Cell_Type* cell,
                                        bool exact = false);
void Write_Lines(int unit, const std::vector<std::string>& lines);

}  // namespace io_detail

}  // namespace gemlat
