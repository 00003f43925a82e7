// The operators of a group the structure-factor sums run over, and the factor each sum
// takes for the operators left out. The reduced set leaves out the inversion partners
// whatever the centre's position: they stand for a factor 2 when the centre is at the origin
// (Centred 2); with the centre elsewhere (Centred 0) the partners, which follow the reduced
// set in the operator list, are summed as well. The centring copies stand for a factor of
// the lattice points. A group given as a fixed list of all its operators (the FIX form of
// Set_SpaceGroup: its reduced set is the whole list, the centre and the centring copies
// among it) is summed whole, times 1: the factors once multiplied what it already held.
#pragma once

#include <algorithm>

#include "lib/symmetry/space_group_types.h"

namespace gemlat::sfac_detail {

inline bool Whole_List(const Space_Group_Type& g) { return g.Multiplicity > 0 && g.Num_Reduced_Ops >= g.Multiplicity; }

inline int Summed_Operator_Count(const Space_Group_Type& g) {
  const int size = static_cast<int>(g.Operators.size());
  if (Whole_List(g)) return std::min(g.Multiplicity, size);
  const int n = std::max(g.Num_Reduced_Ops, 0);
  return std::min(g.Centred == 0 ? 2 * n : n, size);
}

inline float Centre_Factor(const Space_Group_Type& g) { return !Whole_List(g) && g.Centred == 2 ? 2.0f : 1.0f; }

inline float Lattice_Factor(const Space_Group_Type& g) {
  return !Whole_List(g) && g.Num_Lattice >= 2 ? static_cast<float>(g.Num_Lattice) : 1.0f;
}

}  // namespace gemlat::sfac_detail
