/*
 * Holds the error flag and message of the space-group module and does the arithmetic on operators
 * {R | t}. Rotations are integer matrices and compare exactly, translations are floats and compare
 * within a tolerance. Products come out unreduced and the in-cell variant folds the translation
 * back afterwards, so callers must reduce translations themselves before comparing operators that
 * may differ by whole cells.
 */
#include "lib/symmetry/sym_operators.h"

#include <algorithm>
#include <cmath>

#include "lib/symmetry/symmetry_support.h"

namespace gemlat {

using namespace symdetail;

bool Symmetry_Error = false;
std::string Symmetry_Error_Message(150, ' ');

void Reset_Symmetry_Error() {
  Symmetry_Error = false;
  Symmetry_Error_Message.assign(150, ' ');
}

void Set_Symmetry_Error(std::string_view message) {
  Symmetry_Error = true;
  Symmetry_Error_Message = ftext::Fixed(message, 150);
}

Vec3f Apply_Symop(const Sym_Oper_Type& op, const Vec3f& x) {
  Vec3f y = Mul(op.Rot, x);
  for (int i = 0; i < 3; ++i) y[i] += op.Tr[i];
  return y;
}

bool Equal_Symop(const Sym_Oper_Type& a, const Sym_Oper_Type& b) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a.Tr[i] - b.Tr[i]) > 0.0002f) return false;
  return a.Rot == b.Rot;
}

bool Is_New_Symop(const Sym_Oper_Type& op, int n, std::span<const Sym_Oper_Type> list) {
  // A count beyond the list is cut to its size; with n of 0 or less nothing is compared and op
  // counts as new.
  const int m = std::min<int>(n, static_cast<int>(list.size()));
  for (int k = 0; k < m; ++k)
    if (Equal_Symop(op, list[k])) return false;
  return true;
}

Sym_Oper_Type Multiply_Symop(const Sym_Oper_Type& a, const Sym_Oper_Type& b) {
  Sym_Oper_Type r;
  r.Rot = Mul(a.Rot, b.Rot);
  // a(b(x)) = Ra.Rb.x + Ra.tb + ta, so tb must be turned by Ra before ta is added.
  r.Tr = Mul(a.Rot, b.Tr);
  for (int i = 0; i < 3; ++i) r.Tr[i] += a.Tr[i];
  return r;
}

Sym_Oper_Type Multiply_Symop_In_Cell(const Sym_Oper_Type& a, const Sym_Oper_Type& b,
                                     bool reduce) {
  Sym_Oper_Type r = Multiply_Symop(a, b);
  if (reduce) r.Tr = Reduce_Modulo_Lattice(r.Tr);
  return r;
}

int Get_Rotation_Order(const Mat3i& m) {
  const int d = Determinant3_I(m);
  const int t = Trace_I(m);
  // A proper rotation by angle w has trace 1 + 2 cos w, so the trace gives the order: 90 degrees
  // has trace 1, order 4.
  if (d == 1) {
    switch (t) {
      case 3: return 1;
      case 2: return 6;
      case 1: return 4;
      case 0: return 3;
      case -1: return 2;
      default: return 0;
    }
  }
  // An improper matrix is minus a proper one, so the traces change sign: a mirror is minus a
  // half-turn, trace 1.
  if (d == -1) {
    switch (t) {
      case 1: return -2;
      case 0: return -3;
      case -1: return -4;
      case -2: return -6;
      case -3: return -1;
      default: return 0;
    }
  }
  return 0;
}

bool Is_Hexagonal_Rotation_Set(int n, std::span<const Mat3i> m) {
  const int last = std::min<int>(n, static_cast<int>(m.size()));
  for (int k = 1; k < last; ++k) {
    const Mat3i& r = m[k];
    const int s1 = std::abs(r[0][0]) + std::abs(r[1][0]) + std::abs(r[2][0]);
    // For -y,x-y,z the second column is (-1,-1,0), sum 2.
    const int s2 = std::abs(r[0][1]) + std::abs(r[1][1]) + std::abs(r[2][1]);
    if (s1 > 1 || s2 > 1) return true;
  }
  return false;
}

void Init_Vector_List(Vector_List_Type& list, int n, bool four) {
  list = Vector_List_Type{};
  list.Rows = four ? 4 : 3;
  list.V.assign(static_cast<std::size_t>(list.Rows) * static_cast<std::size_t>(std::max(n, 0)), 0.0f);
  list.Allocated = true;
  list.Max_Num = n;
  list.Num = 0;
}

}  // namespace gemlat
