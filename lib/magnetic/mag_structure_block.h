// The magnetic structure block ("mag_structure" ... "end_mag") of GMX structure files.
#pragma once

#include <string_view>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/io/structure_io.h"
#include "lib/magnetic/magnetic_structure_types.h"

namespace gemlat {

// Finds the block within lines first..last (0: the first or last line of the file; on
// return the lines of "mag_structure" and "end_mag", 0 when not found) and reads it.
// cell is needed for Fourier coefficients given in spherical components. Failures through
// Mag_Error, naming the line (and the file, when its name is given).
void Read_Mag_Structure_Block(const File_Line_List_Type& file, int& first, int& last,
                              Magnetic_Structure_Type& structure, Magnetic_Atom_List_Type& atoms,
                              Shubnikov_Group_Type* shubnikov = nullptr, Magnetic_Domain_Type* domains = nullptr,
                              const Cell_Type* cell = nullptr, std::string_view name = {});

}  // namespace gemlat
