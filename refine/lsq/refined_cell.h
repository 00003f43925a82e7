// The refined cell of a phase in a pattern as the cycles left it, its volume with the
// variance propagated from the refined cell parameters, and what the maximum-entropy files
// take of the phase and the pattern. Read by the end-of-run listings and exchange files and
// by the single-crystal agreement files.
#pragma once

#include <array>

#include "refine/reflections/mem_exports.h"

namespace rivano {

// The refined cell a, b, c, alpha, beta, gamma of phase p in pattern n.
std::array<float, 6> Refined_Cell(int p, int n);

// The pattern whose cell is the cell of phase p as a whole (the one its distances, moments,
// restraints and structure files take): the first active pattern the phase contributes to
// in which one of its cell parameters is refined; 0 when the cell is refined in none (then
// every pattern's report gives the phase its cell, as each leaves it unchanged). A cell held
// fixed in another pattern, an integrated-intensity pattern for one, does not take the
// place of the refined one.
int Phase_Cell_Pattern(int p);

// The refined cell volume of phase p in pattern n (from the cell the cycles left for the
// pattern) and its variance: the deviations of the refined cell parameters propagated to
// the volume, parameters tied to one refined value moving together. 0 when the cycles
// left no deviations.
struct Cell_Volume_Value {
  float V = 0.0f, Variance = 0.0f;
};
Cell_Volume_Value Refined_Cell_Volume(int p, int n);

// The maximum-entropy files of phase p in pattern n.
Mem_Setup Mem_Setup_Of(int p, int n);

}  // namespace rivano
