// Files for outside viewers: a grid of values on fractional coordinates of a cell as a
// VTK XML structured grid (.vts) or as a raw grid file (.pgrid / .ggrid), and a crystal
// structure as a PDB file with every atom expanded to its distinct images in the cell.
//
// Each writer appends its extension to the name (trailing blanks removed), writes the
// whole file beside its final place and renames it there, so an existing file is only
// replaced by a complete one. A failure sets Export_Error and Export_Error_Message; no
// routine clears them (callers do, before the call whose outcome they test).
#pragma once

#include <string>
#include <string_view>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/math/array3.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

constexpr std::size_t kExport_Error_Message_Len = 132;
extern bool Export_Error;
extern std::string Export_Error_Message;   // 132 characters, blank-padded

// Points (Cartesian, angstrom) and values of the grid over [min, max) in each direction.
void Write_Grid_VTK(const Array3<float>& grid, const Cell_Type& cell, float x_min, float x_max,
                    float y_min, float y_max, float z_min, float z_max, std::string_view name);
// kind 'P' or 'p' gives name.pgrid, any other code name.ggrid.
void Write_Grid_Binary(const Array3<float>& grid, const Cell_Type& cell, std::string_view title,
                       std::string_view name, char kind);
void Write_Grid_Binary_DP(const Array3<double>& grid, const Cell_Type& cell,
                          std::string_view title, std::string_view name, char kind);
void Write_PDB_File(const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms,
                    std::string_view name);

}  // namespace gemlat
