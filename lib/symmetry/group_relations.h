// Checks on a whole group (its multiplication table, equality of two groups) and the
// inverse of a setting transformation.
#pragma once

#include <vector>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// table[i][j] (0-based rows and columns) = number (from 1) of the operator equal, modulo the
// lattice, to operator i+1 times operator j+1; 0 when not found (Symmetry_Error then set).
void Get_Multiplication_Table(const Space_Group_Type& spg, std::vector<std::vector<int>>& table,
                              bool full = false);
// Same non-zero multiplicity and the same operator texts (in any order).
bool Equal_Space_Groups(const Space_Group_Type& a, const Space_Group_Type& b);
// The same multiplicity and the same operators, whatever their order and texts, each
// translation compared modulo whole cells.
bool Same_Operator_Set(const Space_Group_Type& a, const Space_Group_Type& b);
// Inverse of x' = M x + t: rounded integer matrix and exact translation; a singular matrix
// gives "Inversion Matrix Failed" and zero outputs.
void Invert_Setting(const Mat3i& rot, const Vec3f& tr, Mat3i& rot_inv, Vec3f& tr_inv);

}  // namespace gemlat
