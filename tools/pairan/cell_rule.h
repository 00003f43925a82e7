// The crystal-system rule of a phase's cell in a refinement: which of its six entries (a, b,
// c, alpha, beta, gamma) move freely, which take the value of another (b of a tetragonal
// cell or of a trigonal or hexagonal one on hexagonal axes; b and c of a cubic cell; b and c,
// beta and gamma of a trigonal cell on rhombohedral axes) and which angles the system fixes.
// The write-back sets the cell by it, the Jacobian follows it (a refined a carries the
// derivatives of the lengths that move with it), and a cell read that breaks it is refused.
#pragma once

#include <array>
#include <string>

#include "lib/symmetry/space_group_types.h"

namespace pairan {

struct Cell_Rule {
  // Per entry: the entry whose value it takes (itself when free), or -1 when fixed.
  std::array<int, 6> source{0, 1, 2, 3, 4, 5};
  std::array<float, 6> fixed{};   // the value of a fixed entry
  std::string system;             // the crystal system, as the group names it
  std::string axes;               // "hexagonal axes" or "rhombohedral axes" of a trigonal group
};

// By the crystal-system name of the group (for a trigonal one, by the axes its operators are
// on; for a monoclinic one, the unique axis of its table setting: the first of "b", "c", "a"
// in it); any other name leaves all six free.
Cell_Rule Phase_Cell_Rule(const gemlat::Space_Group_Type& space_group);

// The six entries tied and fixed by the rule (followers take their source's value).
std::array<float, 6> Tied_Cell(const Cell_Rule& rule, const std::array<float, 6>& cell);

// The relations of the rule in words: "a = b, alpha = beta = 90, gamma = 120"; empty when
// the rule sets nothing.
std::string Cell_Rule_Text(const Cell_Rule& rule);

// Whether the cell keeps the rule: every length within 1e-4 of it (relative) and every angle
// within 0.01 degree of what the rule gives.
bool Cell_Fits_Rule(const Cell_Rule& rule, const std::array<float, 6>& cell);

}  // namespace pairan
