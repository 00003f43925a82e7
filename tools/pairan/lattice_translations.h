// The lattice translations that can bring an atom pair into an r range, shortest first.
#pragma once

#include <array>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"

namespace pairan {

using Translation = std::array<float, 3>;

// The translations of the last call; the first is always (0,0,0).
extern std::vector<Translation> Lattice_Translations;
extern int N_Translations;

// What a pair calculation can reach: pair distances up to r, from fractional pair vectors
// x_cell - x_asym (before the translation) that lie within [lo, hi] along each axis.
struct Pair_Reach {
  float r = 0.0f;
  std::array<float, 3> lo{-1.0f, -1.0f, -1.0f}, hi{1.0f, 1.0f, 1.0f};
};

// Translations t with rlo <= |t| <= rhi, rhi = rhigh + dmax and rlo = rlow - dmax (at least
// 0.1), dmax the longest body diagonal of the cell (returned in diag when given), after
// (0,0,0), in increasing length. With reach, only those that can bring one of its pair
// vectors within its distance r: t_k + d_k within r a*_k along each axis, so that their
// number grows with r and not with the length of the cell. More than a pair calculation can
// take (kMax_Pair_Translation) are not collected: n is then their estimated number and t
// holds (0,0,0) alone.
void Calc_Lattice_Translations(const gemlat::Cell_Type& cell, float rlow, float rhigh, int& n,
                               std::vector<Translation>& t, float* diag = nullptr, const Pair_Reach* reach = nullptr);

// The longest of the four body diagonals of the cell, in angstrom.
float Longest_Cell_Diagonal(const gemlat::Cell_Type& cell);

// How far beyond the r range up to rhigh the pair window reaches: the longest body diagonal
// of the cell, so that every pair of atoms of one cell beside the range is seen, but no more
// than the range itself reaches (rhigh, at least 5 angstrom). A pair farther beyond the range
// than that adds only the far tail of its Gaussian to the range; without the bound a cell
// longer than the range asked (a slab, a long axis) would make the work and the pairs list
// grow with the cell.
float Pair_Window_Margin(float diagonal, float rhigh);

// The span of the fractional pair vectors x_cell - x_asym / sc (sc: the super-cell factors)
// of a phase, with the distance r.
Pair_Reach Pair_Vector_Reach(const gemlat::Atom_List_Type& asym, const gemlat::Atom_List_Type& cell_atoms,
                             const float sc[3], float r);

}  // namespace pairan
