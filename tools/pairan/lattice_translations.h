// The lattice translations that can bring an atom pair into an r range, shortest first.
#pragma once

#include <array>
#include <vector>

#include "lib/cell/cell_types.h"

namespace pairan {

using Translation = std::array<float, 3>;

// The translations of the last call; the first is always (0,0,0).
extern std::vector<Translation> Lattice_Translations;
extern int N_Translations;

// Translations t with rlo <= |t| <= rhi, rhi = rhigh + dmax and rlo = rlow - dmax (at least
// 0.1), dmax the longest body diagonal of the cell (returned in diag when given), after
// (0,0,0), in increasing length.
void Calc_Lattice_Translations(const gemlat::Cell_Type& cell, float rlow, float rhigh, int& n,
                               std::vector<Translation>& t, float* diag = nullptr);

// The longest of the four body diagonals of the cell, in angstrom.
float Longest_Cell_Diagonal(const gemlat::Cell_Type& cell);

}  // namespace pairan
