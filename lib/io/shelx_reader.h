// Readers of SHELX instruction and result files (.ins, .res) held as lines: the whole
// structure, its atom lines, and the single instructions CELL/ZERR, SFAC/UNIT, FVAR, LATT,
// SYMM and TITL. An instruction is the first line of the range (not beginning with "!")
// that holds its name anywhere, in any case; n_ini comes back as that line. The single
// instruction readers set no error state: missing instructions give their defaults. The
// atom and structure readers refuse, naming the line, an atom line they cannot read whole.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

inline constexpr int kMax_Shx_Types = 15;
inline constexpr int kMax_Shx_Fvar = 10;

// CELL with exactly seven numbers gives the wavelength and the cell; ZERR (searched from
// the CELL line) with exactly seven numbers gives Z and the six deviations; zeros else.
void Read_Shx_Cell(std::span<const std::string> lines, int& n_ini, int n_end,
                   std::array<float, 6>& cell6, std::array<float, 6>* std6 = nullptr,
                   float* lambda = nullptr, int* z = nullptr);
// SFAC symbols (at most as many as the array holds) and, when numbers is given, the first
// numbers of the UNIT line searched from the SFAC line.
void Read_Shx_Sfac_Unit(std::span<const std::string> lines, int& n_ini, int n_end, int& n_types,
                        std::span<std::string> symbols, std::span<float>* numbers = nullptr);
// Free variables: all 1.0 and one of them by default; FVAR with numbers gives them (at
// most as many as the array holds).
void Read_Shx_Fvar(std::span<const std::string> lines, int& n_ini, int n_end,
                   std::span<float> fvar, int& n_fvar);
// LATT with exactly one number gives it; 1 else.
void Read_Shx_Latt(std::span<const std::string> lines, int& n_ini, int n_end, int& latt);
// Every SYMM line from n_ini on, one operator each (at most as many as ops holds); n_ini
// comes back as the line after the last SYMM line.
void Read_Shx_Symm(std::span<const std::string> lines, int& n_ini, int n_end, int& n_ops,
                   std::span<std::string> ops);
void Read_Shx_Titl(std::span<const std::string> lines, int& n_ini, int n_end, std::string& title);

// The atoms of lines n_ini..n_end with their scattering types (SFAC symbols, sfac the
// list), fixed coordinates and occupancies, free variables and riding isotropic U values.
// A line whose first word is no SHELX instruction and whose second is a number is an atom
// line: label, type, x, y, z, [sof, [U | U11 U22 = / U33 U23 U13 U12 | U11 ... U12]], a
// peak height after U in a result file. One that is cut, holds a word that is no number or
// text beyond column 80, or names a type beyond the SFAC list, sets the Structure_IO error
// state with its line.
void Read_Shx_Atoms(std::span<const std::string> lines, int n_ini, int n_end, int n_fvar,
                    std::span<const float> fvar, std::span<const std::string> sfac,
                    const Cell_Type& cell, Atom_List_Type& atoms);

// The whole file: cell (an angle must lie between 0 and 180 degrees), space group (from
// LATT and SYMM), atoms (the types of every SFAC line).
void Read_Shx_Structure(std::span<const std::string> lines, int count, Cell_Type& cell,
                        Space_Group_Type& spg, Atom_List_Type& atoms,
                        std::optional<char> frame = std::nullopt);

}  // namespace gemlat
