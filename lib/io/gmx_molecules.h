// Molecules of .gmx files: the MOLE/MOLEX blocks of a phase (read by the molecules
// library) with the XYZ_FRAME lines that place them by three points of the crystal; the
// whole file read into a molecular crystal; and the writers of a molecular crystal.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/io/job_info.h"
#include "lib/io/structure_io.h"
#include "lib/molecules/molecule_types.h"

namespace gemlat {

// The molecules of phase `phase` (1 when absent) into the crystal, whose cell is read for
// the frames. A phase without molecule lines leaves the crystal's molecules as they are.
// The molecules library's error state is copied into the Structure_IO state.
void Read_GMX_Molecules(std::span<const std::string> lines, int count,
                        Molecular_Crystal_Type& crystal, std::optional<int> phase = std::nullopt);

// Read_Structure_File for a molecular crystal: cell, group and free atoms of the phase,
// and for .gmx files its molecules.
void Read_Molecular_Crystal_File(std::string_view filename, Molecular_Crystal_Type& crystal,
                                 std::optional<std::string_view> mode = std::nullopt,
                                 std::optional<int> phase = std::nullopt,
                                 Job_Info_Type* job = nullptr,
                                 File_Line_List_Type* line_list = nullptr,
                                 std::optional<char> frame = std::nullopt);

// The header lines from the crystal's cell and group, then Write_GMX_Molecular_Crystal.
void Write_GMX_Molecular(int unit, const Molecular_Crystal_Type& crystal,
                         std::optional<std::string_view> title = std::nullopt);
// The free atoms (nothing when there are none) and every molecule block.
void Write_GMX_Molecular_Crystal(const Molecular_Crystal_Type& crystal, int unit = 6);
// The atom block of the free atoms ("!  No atoms ..." when there are none).
void Write_GMX_Free_Atoms(const Molecular_Crystal_Type& crystal, int unit = 6);

}  // namespace gemlat
