// Z-matrix connectivity of a Cartesian molecule: bonds from interatomic distances and,
// for every atom, the three earlier atoms N1, N2, N3 that place it in a Z-matrix.
#pragma once

#include <optional>

#include "lib/molecules/molecule_types.h"

namespace gemlat {

// Two atoms are bonded when their distance lies in [dmin, dmax] (defaults 0.6 and 3.0
// Angstrom) and they are not both hydrogen ("H" after leading blanks, case-sensitive).
// When some atom has no bonded atom before it, the atoms are renumbered once (atom 1
// first, then the partners of atoms 1, 2, ... in index order; atoms without any bond
// last, in their old order). Then every atom i gets its nearest bonded earlier atoms as
// references, with fallbacks to the lowest free index, and Conn is rewritten. Fails with
// "Error in Connectivity: Some Index are zeros" when an atom still has no bonded earlier
// atom (the renumbering stays). The bonds are kept per atom, in the room of the bonds; a
// molecule whose limits make more than two million bonds is refused. Works in place;
// never clears the error state.
void Connectivity(Molecule_Type& molecule, std::optional<float> dmin = std::nullopt,
                  std::optional<float> dmax = std::nullopt);

}  // namespace gemlat
