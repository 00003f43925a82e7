// The crystal-system rule of a phase's cell in a refinement: which of its six entries (a, b,
// c, alpha, beta, gamma) move freely, which take the value of a (b of a tetragonal, trigonal
// or hexagonal cell; b and c of a cubic one) and which angles the system fixes. The
// write-back sets the cell by it, and the Jacobian follows it: a refined a carries the
// derivatives of the lengths that move with it.
#pragma once

#include <array>

#include "lib/symmetry/space_group_types.h"

namespace pairan {

struct Cell_Rule {
  // Per entry: the entry whose value it takes (itself when free), or -1 when fixed.
  std::array<int, 6> source{0, 1, 2, 3, 4, 5};
  std::array<float, 6> fixed{};   // the value of a fixed entry
};

// By the crystal-system name of the group (and, for a monoclinic one, the unique axis of its
// table setting: the first of "b", "c", "a" in it); any other name leaves all six free.
Cell_Rule Phase_Cell_Rule(const gemlat::Space_Group_Type& space_group);

}  // namespace pairan
