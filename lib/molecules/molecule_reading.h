// Reading molecule blocks and free-atom lists from structure-file text.
//
// A molecule block:
//   MOLE[X]  N_Atoms  Molecule_Name  Coordinates_Type      (a name with blanks in "...")
//   Xc Yc Zc  ang1 ang2 ang3  TypeAngles TypeThermal      (MOLEX only)
//   codes of the six numbers above                         (MOLEX only)
//   T, T codes, L, L codes, S, S codes lines as TypeThermal asks ("TLS", "T S", ...)
//   one line per atom: label species x y z [N1 N2 N3 [Biso [Occ]]] [VARY]
//   and after an atom line ending in VARY its codes: 3 (x y z) or 5 (and Biso Occ)
// Lines beginning with "!" are comments; text from "!" on is removed. Lines are cut to
// 150 characters. The readers clear the error state on entry and set it on failure.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/molecules/molecule_types.h"

namespace gemlat {

// Reads the next molecule block of the formatted file open on `unit`, from its current
// position; the file is left after the last line used. A Z-matrix torsion is brought
// into -180..180 (one step of 360 each way).
void Read_Molecule_From_File(int unit, Molecule_Type& molecule);

// Reads a molecule block from lines[first-1 .. last-1] (indices count from 1). On return
// `first` is the index of the last line used (on failure: of the failing line, or
// last + 1 when the lines ran out). Torsions are kept as written.
void Read_Molecule_From_Lines(std::span<const std::string> lines, int& first, int last,
                              Molecule_Type& molecule);

// Reads "ATOM n" and then n free-atom lines (label species x y z [Biso [Occ]] [VARY],
// records of 80 characters) into atoms[0 .. n-1]; the array grows when it is shorter,
// atoms beyond n are not touched. count is n as read (0 until the "ATOM" line is read).
void Read_Free_Atoms_From_File(int unit, std::vector<Atom_Type>& atoms, int& count);

}  // namespace gemlat
