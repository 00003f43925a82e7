// The magnetic CIF of phase k in P1: the magnetic structure given by propagation vectors
// and magnetic operators (or basis functions) expanded into the magnetic cell, every atom
// of that cell with its moment along the cell axes.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_P1_Mcif(int k, int atoms_before);

// The magnetic cell of phase k: the multipliers of the axes (1..8) that make its
// propagation vectors commensurate, and the vectors used; Commensurate false (with the
// axis and component that need more than 8) when there are none.
struct P1_Cell {
  std::array<int, 3> M{1, 1, 1};
  std::vector<std::array<float, 3>> Vectors;
  bool Commensurate = true;
  int Axis = 0;
  float Component = 0.0f;
};
P1_Cell P1_Magnetic_Cell(int k);

// The translations of the magnetic cell with multipliers m for a lattice letter: the cell
// points (na, nb, nc), nc innermost, each followed by its centring copies.
std::vector<std::array<float, 3>> P1_Translations(char lattice, const std::array<int, 3>& m);

// The lines of the file (none when the structure is not commensurate within 8 cells).
std::vector<std::string> P1_Mcif_Lines(int k, int atoms_before);

// The file name: the code, k and ".mcif" without blanks.
std::string P1_Mcif_Name(int k);

}  // namespace rivano
