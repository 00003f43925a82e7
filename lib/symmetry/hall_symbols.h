// Interpreter of Hall symbols ("-P 2ybc", "P 61 2 (0 0 -1)", "P 2 2 -1n"): lattice,
// centre of symmetry and the operators modulo the lattice translations (at most 24, the
// inversion-related half of a centric group left out).
#pragma once

#include <string_view>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

// Outputs: crystal system 1..7, centred (0, 1, 2), lattice index P 1 .. F 7, the operators
// (n_ops of them in rot and tr, which are resized to at least 24), the Bravais symbol, the
// centre when centred is 0 and the number of rotation parts read. Sets the current lattice.
// Failures through Symmetry_Error.
void Read_Hall_Symbol(int& crystal_system, int& centred, int& lattice_index, int& n_ops,
                      std::vector<Mat3i>& rot, std::vector<Vec3f>& tr, std::string& bravais,
                      Vec3f& centre, int& n_gen, std::string_view symbol);

}  // namespace gemlat
