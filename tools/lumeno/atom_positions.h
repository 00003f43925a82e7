// The equivalent positions of a scene atom inside one unit cell: the images of its site
// under the operators of the space group, reduced into the cell, each site once.
#pragma once

#include <span>
#include <vector>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace lumeno {

// Column 1 is the position reduced into the cell (an atom at the origin is kept at
// (0.0001, 0.0001, 0.0001)); every further image is reduced and kept raised to at least
// 0.0001 per coordinate. An image is a duplicate of a kept one when their unraised
// difference, taken modulo the lattice, sums below 0.0002 over the three axes, so 0.0001
// and 0.9999 are one site.
// In molecule mode the position is kept exactly and alone. ops[0] is the identity.
std::vector<gemlat::Vec3f> Expand_Atom_Positions(const gemlat::Vec3f& position,
                                                 std::span<const gemlat::Sym_Oper_Type> ops,
                                                 bool molecule_mode);

}  // namespace lumeno
