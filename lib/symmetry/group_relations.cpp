/*
 * Searches operator lists pairwise to answer questions about finished groups, and inverts a change
 * of setting. The multiplication table looks up each product in the list its factors came from;
 * the two equality tests look for the operators of one group in the other, one by trimmed text,
 * the other by rotation and translation. The functions do not call one another and do not change
 * the groups they are given; two of them report failure through the shared Symmetry_Error state.
 */
#include "lib/symmetry/group_relations.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib/math/geometry_3d.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symmetry_support.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace symdetail;

void Get_Multiplication_Table(const Space_Group_Type& spg, std::vector<std::vector<int>>& table,
                              bool full) {
  // Without full, the list is the reduced operators, doubled when Centred is not 1, and products
  // are matched under the group's own lattice letter. The full list has Multiplicity entries and
  // is matched as P.
  std::string letter = spg.Lattice_Letter;
  int n = spg.Centred == 1 ? spg.Num_Reduced_Ops : 2 * spg.Num_Reduced_Ops;
  if (full) {
    letter = "P";
    n = spg.Multiplicity;
  }
  n = std::clamp(n, 0, static_cast<int>(spg.Operators.size()));
  table.assign(std::max(n, 0), std::vector<int>(std::max(n, 0), 0));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Sym_Oper_Type p = Multiply_Symop(spg.Operators[i], spg.Operators[j]);
      int found = 0;
      for (int k = 0; k < n && !found; ++k)
        if (Is_Equivalent_Symop(p, spg.Operators[k], letter)) found = k + 1;
      if (!found) {
        Set_Symmetry_Error(" Problems constructing the multiplication Table of the space group: " +
                           ftext::Trimmed(spg.HM_Symbol));
        // The cell of the failed product and those not reached yet keep their 0.
        return;
      }
      table[i][j] = found;
    }
}

bool Equal_Space_Groups(const Space_Group_Type& a, const Space_Group_Type& b) {
  if (a.Multiplicity <= 0 || b.Multiplicity <= 0 || a.Multiplicity != b.Multiplicity) return false;
  const int n = a.Multiplicity;
  if (static_cast<int>(a.Operator_Texts.size()) < n || static_cast<int>(b.Operator_Texts.size()) < n)
    return false;
  // With equal counts and no repeated text, searching one way is enough: b has no room for an
  // extra operator.
  for (int i = 0; i < n; ++i) {
    bool found = false;
    for (int j = 0; j < n && !found; ++j)
      found = ftext::Trimmed(a.Operator_Texts[i]) == ftext::Trimmed(b.Operator_Texts[j]);
    if (!found) return false;
  }
  return true;
}

bool Same_Operator_Set(const Space_Group_Type& a, const Space_Group_Type& b) {
  if (a.Multiplicity != b.Multiplicity) return false;
  const int n = std::min<int>(a.Multiplicity, static_cast<int>(std::min(a.Operators.size(), b.Operators.size())));
  for (int i = 0; i < n; ++i) {
    const Sym_Oper_Type& p = a.Operators[static_cast<std::size_t>(i)];
    bool found = false;
    for (int j = 0; j < n && !found; ++j) {
      const Sym_Oper_Type& q = b.Operators[static_cast<std::size_t>(j)];
      if (p.Rot != q.Rot) continue;
      found = true;
      for (int k = 0; k < 3 && found; ++k) {
        // 0.75 against -0.25 gives d = 1, which is 0 away from a whole number and matches; 0.5
        // against 0 does not.
        const float d = p.Tr[k] - q.Tr[k];
        found = std::fabs(d - std::round(d)) < 1.0e-4f;
      }
    }
    if (!found) return false;
  }
  return true;
}

void Invert_Setting(const Mat3i& rot, const Vec3f& tr, Mat3i& rot_inv, Vec3f& tr_inv) {
  Reset_Symmetry_Error();
  rot_inv = Mat3i{};
  tr_inv = Vec3f{};
  Mat3f m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(rot[i][j]);
  Mat3f inv{};
  int ifail = 0;
  Invert_Matrix3(m, inv, ifail);
  if (ifail != 0) {
    Set_Symmetry_Error("Inversion Matrix Failed");
    return;
  }
  // x' = M x + t gives x = inv x' - inv t. The translation uses the unrounded inverse; the rounded
  // matrix is exact only when inv is integer, as for determinant +1 or -1.
  for (int i = 0; i < 3; ++i) {
    double t = 0.0;
    for (int j = 0; j < 3; ++j) {
      rot_inv[i][j] = Nint(inv[i][j]);
      t += inv[i][j] * tr[j];
    }
    tr_inv[i] = static_cast<float>(-t);
  }
}

}  // namespace gemlat
