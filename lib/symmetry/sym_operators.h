// Symmetry operators: the primitive operations on one operator {R | t} (apply, compare,
// multiply, order of the rotation) and the module's error state, through which every
// routine of the space-group module reports a failure.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// Error state of the whole space-group module.
extern bool Symmetry_Error;
extern std::string Symmetry_Error_Message;   // always 150 characters, blank padded

void Reset_Symmetry_Error();
// Sets the flag and the message (cut or padded to 150 characters).
void Set_Symmetry_Error(std::string_view message);

// Rot.x + Tr in single precision, not reduced.
Vec3f Apply_Symop(const Sym_Oper_Type& op, const Vec3f& x);
// Identical rotations and translations within 0.0002 per component (no lattice reduction).
bool Equal_Symop(const Sym_Oper_Type& a, const Sym_Oper_Type& b);
// True when op equals none of list[0..n-1].
bool Is_New_Symop(const Sym_Oper_Type& op, int n, std::span<const Sym_Oper_Type> list);
// The operator that applies b first, then a; translation not reduced.
Sym_Oper_Type Multiply_Symop(const Sym_Oper_Type& a, const Sym_Oper_Type& b);
// The same with the translation reduced into [0,1) unless reduce is false.
Sym_Oper_Type Multiply_Symop_In_Cell(const Sym_Oper_Type& a, const Sym_Oper_Type& b,
                                     bool reduce = true);
// 1, 2, 3, 4, 6 (proper), -1, -2, -3, -4, -6 (improper) or 0 from determinant and trace.
int Get_Rotation_Order(const Mat3i& m);
// True when some matrix 2..n has a first or second column whose absolute entries sum to
// more than 1 (rotations on hexagonal axes).
bool Is_Hexagonal_Rotation_Set(int n, std::span<const Mat3i> m);
// (Re)allocates the list with max(n,0) zero columns of 3 (or 4) rows.
void Init_Vector_List(Vector_List_Type& list, int n, bool four = false);

}  // namespace gemlat
