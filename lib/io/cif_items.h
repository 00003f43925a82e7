// Single-item readers of CIF files held as lines: each takes a range n_ini..n_end, returns
// one item (or its default when the item is missing or unreadable) and gives n_ini back as
// the line where the item was found. None of them sets the Structure_IO error state.
#pragma once

#include <array>
#include <span>
#include <string>

namespace gemlat {

// a, b, c, alpha, beta, gamma (defaults 1, 1, 1, 90, 90, 90; deviations 0); n_ini comes
// back as the line of "_cell_angle_gamma" when it was found.
void Read_Cif_Cell(std::span<const std::string> lines, int& n_ini, int n_end,
                   std::array<float, 6>& cell6, std::array<float, 6>* std6 = nullptr);
// "_chemical_name_common", then "_chemical_name_systematic".
void Read_Cif_Chemical_Name(std::span<const std::string> lines, int& n_ini, int n_end,
                            std::string& name);
// "_chemical_formula_sum": element symbols and, when asked, their numbers ('Si O2' gives
// Si 1 and O 2). At most as many elements as the arrays hold (and 15).
void Read_Cif_Chemical_Formula(std::span<const std::string> lines, int& n_ini, int n_end,
                               int& n_elements, std::span<std::string> symbols,
                               std::span<float> numbers = {});
// "_symmetry_space_group_name_Hall", then "_space_group_name_Hall".
void Read_Cif_Hall(std::span<const std::string> lines, int& n_ini, int n_end, std::string& hall);
void Read_Cif_Wave(std::span<const std::string> lines, int& n_ini, int n_end, float& lambda);
// Pressure in GPa (the file's kPa times 1.0e-6) and its deviation; 0 and 1.0e-5 by default.
void Read_Cif_Pressure(std::span<const std::string> lines, int& n_ini, int n_end, float& p,
                       float& sp);
// Temperature and deviation; 298 and 1 by default.
void Read_Cif_Temp(std::span<const std::string> lines, int& n_ini, int n_end, float& t, float& st);
// The operators of "_symmetry_equiv_pos_as_xyz" (then "_space_group_symop_operation_xyz"),
// quoted or not, in a loop with other columns or alone; at most as many as ops holds.
void Read_Cif_Symm(std::span<const std::string> lines, int& n_ini, int n_end, int& n_ops,
                   std::span<std::string> ops);
void Read_Cif_Title(std::span<const std::string> lines, int& n_ini, int n_end, std::string& title);
void Read_Cif_Z(std::span<const std::string> lines, int& n_ini, int n_end, int& z);

}  // namespace gemlat
