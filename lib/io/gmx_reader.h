// The reader of the library's keyword structure file (.gmx): one phase of the file into a
// cell, a space group and an atom list (and a job description when asked), and the
// readers of single keyword items of such lines (cell, wavelengths, sin(theta)/lambda
// range, space-group text, setting transformation, a lone CELL line).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/io/job_info.h"
#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

inline constexpr int kMax_Gmx_Phases = 20;
inline constexpr int kMax_Symmetry_Lines = 192;

// First and last line of phase `phase` of the lines (the n-th "phase_" line starts
// phase n; without such lines the whole file is phase 1). A phase that the file does not
// hold, or one outside 1..20, is the last line alone.
void Get_Gmx_Phase_Range(std::span<const std::string> lines, int count, int phase, int& first,
                         int& last);

// Reads phase `phase` (1 when absent) into cell, spg and atoms; frame is the Cartesian
// frame of the cell ('A' when absent). Errors through the Structure_IO state.
void Read_GMX_Structure(std::span<const std::string> lines, int count, Cell_Type& cell,
                        Space_Group_Type& spg, Atom_List_Type& atoms,
                        std::optional<char> frame = std::nullopt,
                        std::optional<int> phase = std::nullopt, Job_Info_Type* job = nullptr);

// The cell of lines first..last: the first line whose first word begins with "cell" (any
// case), which must hold exactly six numbers. Every keyword of the file, here and in the item
// readers below, is the first word of its line; the word inside a line (a title, a comment,
// an atom's label) is none.
void Read_GMX_Cell(std::span<const std::string> lines, int first, int last, Cell_Type& cell,
                   std::optional<char> frame = std::nullopt);

// Single items; each clears the error state first.
void Read_GMX_Cell_Params(std::span<const std::string> lines, int first, int last,
                          std::array<float, 6>& cell6);
void Read_GMX_Wavelengths(std::span<const std::string> lines, int first, int last,
                          float& lambda1, float& lambda2, float& ratio);
void Read_GMX_Stl_Range(std::span<const std::string> lines, int first, int last, float& stl_min,
                        float& stl_max);
// "spgr" (or "subg" when subgroup is given, whatever its value), then "spaceg".
void Read_GMX_Spgr(std::span<const std::string> lines, int first, int last, std::string& symbol,
                   const bool* subgroup = nullptr);
void Read_GMX_Transformation(std::span<const std::string> lines, int first, int last,
                             Mat3f& matrix, Vec3f& origin);

// A line "CELL a b c alpha beta gamma"; the line comes back without its first word.
void Read_Cell_Line(std::string& line, std::array<float, 6>& cell6);

}  // namespace gemlat
