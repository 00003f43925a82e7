// A Shubnikov group from a Hermann-Mauguin symbol with primes (P 21'/c', I 4'/m ...).
#pragma once

#include <span>
#include <string_view>

#include "lib/magnetic/magnetic_structure_types.h"

namespace gemlat {

// group.SpG is the group of the symbol without primes; group.Tinv the time inversion of
// each of its operators. Each primed element marks the first operator that matches it;
// the signs of the other operators then follow by group multiplication, so that the
// operators with their signs form a group. structure is reset at the end. A symbol the
// space-group module cannot read leaves Symmetry_Error set.
void Set_Shubnikov_From_Symbol(std::string_view symbol, Shubnikov_Group_Type& group,
                               Magnetic_Structure_Type& structure);

// Completes time-inversion signs over a group of operators (given modulo lattice
// translations): tinv holds +1 or -1 where known and 0 elsewhere on entry; on return every
// operator has the sign that the products of the known ones force, the remaining free
// choices taken as +1 in operator order. False (tinv unchanged) when the known signs
// contradict each other.
bool Complete_Time_Inversion(std::span<const Sym_Oper_Type> ops, std::span<int> tinv);

}  // namespace gemlat
