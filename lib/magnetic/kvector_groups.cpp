/*
 * Sorts the operators of a space group by what they do to a propagation vector k: those that leave
 * it the same up to a reciprocal lattice vector form G_k, and the others fall into cosets, one for
 * each further arm of the star. Set_Kvector_Group does this sorting and has to run first; the
 * membership test, the little group and the printed report read the Kvector_Group_Type it fills.
 * Operator numbers are stored counting from 1, so an index into Operators or Operator_Texts is the
 * number less 1, and a 0 in Coset_Table ends a column.
 */
#include "lib/magnetic/kvector_groups.h"

#include <cmath>
#include <string>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/reflections/reflections.h"
#include "lib/symmetry/space_groups.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

// A blank or empty symbol gives ' ', which matches no lattice in Equivalent_Difference, so nothing
// then counts as equivalent.
char Lattice_Char(std::string_view latt) {
  for (char c : latt)
    if (c != ' ') return ftext::Upper(c);
  return ' ';
}

bool Equivalent_Difference(const Vec3f& v, char letter) {
  if (!Is_Integer_Vector(std::span<const float>(v))) return false;
  const long p = std::lround(v[0]), q = std::lround(v[1]), r = std::lround(v[2]);
  switch (letter) {
    case 'P': return true;
    case 'A': return (q + r) % 2 == 0;
    case 'B': return (p + r) % 2 == 0;
    case 'C': return (p + q) % 2 == 0;
    case 'I': return (p + q + r) % 2 == 0;
    // This condition belongs to the centring vector (2/3,1/3,1/3) that Set_Little_Group adds for
    // R. The two must be changed together.
    case 'R': return (-p + q + r) % 3 == 0;
    case 'F': return (p + q) % 2 == 0 && (p + r) % 2 == 0 && (q + r) % 2 == 0;
    default: return false;
  }
}

std::string Letter_Of(const Space_Group_Type& spg) { return std::string(1, spg.Lattice_Letter.empty() ? 'P' : spg.Lattice_Letter[0]); }

int Num_Ops_Of(const Space_Group_Type& spg) {
  return std::min<int>(spg.Num_Reduced_Ops, static_cast<int>(spg.Operators.size()));
}

}  // namespace

bool Is_K_Equivalent(const Vec3f& k1, const Vec3f& k2, std::string_view latt) {
  return Equivalent_Difference({k1[0] - k2[0], k1[1] - k2[1], k1[2] - k2[2]}, Lattice_Char(latt));
}

// k and -k are equivalent when 2k is a lattice vector. For k = (1/2,0,0) this is (1,0,0), which is
// enough for P but not for C, where p + q must be even.
bool Is_K_Equiv_Minus_K(const Vec3f& k, std::string_view latt) {
  return Equivalent_Difference({2 * k[0], 2 * k[1], 2 * k[2]}, Lattice_Char(latt));
}

// The result is cleared before the inputs are read, so neither k nor spg may refer to a part of
// gk.
void Set_Kvector_Group(const Vec3f& k, const Space_Group_Type& spg, Kvector_Group_Type& gk, bool extend) {
  gk = Kvector_Group_Type{};
  gk.Parent_Group = spg;
  // Number of operators stored so far in each column of Coset_Table. It starts at 1 because the
  // operator that opens an arm already takes row 0.
  std::array<int, 48> c{};
  c.fill(1);
  int m = Num_Ops_Of(spg);
  const std::string L = Letter_Of(spg);
  const Vec3f mk{-k[0], -k[1], -k[2]};
  gk.Num_Gk_Ops = 1;
  gk.Gk_Ops[0] = 1;
  gk.Coset_Table[0][0] = 1;
  gk.Num_Arms = 1;
  gk.Arms[0] = k;
  gk.K_Equiv_Minus_K = true;
  auto rot = [&](int i) { return Calc_Real_Hkl_Rotated(k, spg.Operators[i - 1].Rot); };
  if (spg.Centred == 1) {
    for (int i = 2; i <= m; ++i)
      if (Is_K_Equivalent(rot(i), mk, L)) {
        gk.Minus_K_In_Star = true;
        break;
      }
    if (!gk.Minus_K_In_Star) gk.K_Equiv_Minus_K = false;
  } else {
    gk.Minus_K_In_Star = true;
    // Operator m + 1, the first after the reduced set, is taken as the inversion, so its image of
    // k is -k. The range is then doubled to take in the operators that follow it.
    if (m + 1 <= static_cast<int>(spg.Operators.size())) gk.K_Equiv_Minus_K = Is_K_Equivalent(rot(m + 1), k, L);
    m = std::min<int>(2 * m, static_cast<int>(spg.Operators.size()));
  }
  // Take a fourfold axis along z and a P lattice. For k = (1/2,0,0) the image (-1/2,0,0) differs
  // by (1,0,0) and joins G_k, while (0,1/2,0) and (0,-1/2,0) share a second arm: two arms of two
  // operators. For k = (1/4,0,0) no two images are equivalent, which gives four arms.
  for (int i = 2; i <= m; ++i) {
    const Vec3f kp = rot(i);
    if (Is_K_Equivalent(kp, k, L)) {
      if (gk.Num_Gk_Ops >= 48) continue;
      ++gk.Num_Gk_Ops;
      gk.Gk_Ops[gk.Num_Gk_Ops - 1] = i;
      gk.Coset_Table[gk.Num_Gk_Ops - 1][0] = i;
      continue;
    }
    bool found = false;
    for (int t = 0; t < gk.Num_Arms && !found; ++t)
      if (Is_K_Equivalent(gk.Arms[t], kp, L)) {
        found = true;
        if (c[t] < 48) {
          ++c[t];
          gk.Coset_Table[c[t] - 1][t] = i;
        }
      }
    if (!found && gk.Num_Arms < 48) {
      gk.Arms[gk.Num_Arms] = kp;
      gk.Coset_Table[0][gk.Num_Arms] = i;
      ++gk.Num_Arms;
    }
  }
  // The column of the arm equivalent to -k holds the operators that turn k into -k. They are
  // appended behind the G_k entries without raising Num_Gk_Ops, so readers of the extended group
  // must go on to twice that count.
  if (extend && !gk.K_Equiv_Minus_K && gk.Minus_K_In_Star && gk.Num_Arms >= 2) {
    for (int t = 1; t < gk.Num_Arms; ++t) {
      if (!Is_K_Equivalent(gk.Arms[t], mk, L)) continue;
      int at = gk.Num_Gk_Ops;
      for (int r = 0; r < 48 && gk.Coset_Table[r][t] != 0 && at < 192; ++r) gk.Gk_Ops[at++] = gk.Coset_Table[r][t];
      break;
    }
  }
}

// Only the operators of G_k are applied, not those of the other arms, and h is compared with each
// image through Is_Same_Vector, not modulo the lattice.
bool Is_In_K_Star(const Vec3f& k, const Vec3f& h, const Kvector_Group_Type& gk, const bool* minus) {
  const auto& ops = gk.Parent_Group.Operators;
  for (int i = 0; i < gk.Num_Gk_Ops; ++i) {
    const int n = gk.Gk_Ops[i];
    if (n < 1 || n > static_cast<int>(ops.size())) continue;
    const Vec3f kp = Calc_Real_Hkl_Rotated(k, ops[n - 1].Rot);
    if (Is_Same_Vector(h, kp)) return true;
    // A null minus leaves out the test of the reversed image. It is also skipped for Centred equal
    // to 2.
    if (minus && *minus && gk.Parent_Group.Centred != 2 && gk.K_Equiv_Minus_K &&
        Is_Same_Vector(h, Vec3f{-kp[0], -kp[1], -kp[2]}))
      return true;
  }
  return false;
}

void Set_Little_Group(const Kvector_Group_Type& gk, Space_Group_Type& spg, bool extend) {
  spg = Space_Group_Type{};
  const Space_Group_Type& pg = gk.Parent_Group;
  const int limit = Num_Ops_Of(pg) + (pg.Centred != 1 ? 1 : 0);
  std::vector<std::string> gen;
  auto text = [&](int n) { return std::string(ftext::Trim(pg.Operator_Texts[n - 1])); };
  for (int i = 1; i < gk.Num_Gk_Ops; ++i) {
    const int n = gk.Gk_Ops[i];
    // The numbers rise in this part of Gk_Ops, so the first one past the limit ends the list. With
    // 8 reduced operators and a centre the limit is 9.
    if (n > limit || n > static_cast<int>(pg.Operator_Texts.size())) break;
    gen.push_back(text(n));
  }
  if (extend && !gk.K_Equiv_Minus_K)
    for (int i = gk.Num_Gk_Ops; i < 2 * gk.Num_Gk_Ops && i < 192; ++i) {
      const int n = gk.Gk_Ops[i];
      // Entries of 0 are passed over, since the second half is filled only when Set_Kvector_Group
      // was called with extend and found -k among the arms.
      if (n != 0 && n <= static_cast<int>(pg.Operator_Texts.size())) gen.push_back(text(n));
    }
  const char L = pg.Lattice_Letter.empty() ? ' ' : pg.Lattice_Letter[0];
  switch (L) {
    case 'A': gen.push_back("x,y+1/2,z+1/2"); break;
    case 'B': gen.push_back("x+1/2,y,z+1/2"); break;
    case 'C': gen.push_back("x+1/2,y+1/2,z"); break;
    case 'I': gen.push_back("x+1/2,y+1/2,z+1/2"); break;
    // Two translations are enough for F: their sum (1,1/2,1/2) is the third one, (0,1/2,1/2), up
    // to a whole cell.
    case 'F':
      gen.push_back("x+1/2,y+1/2,z");
      gen.push_back("x+1/2,y,z+1/2");
      break;
    case 'R': gen.push_back("x+2/3,y+1/3,z+1/3"); break;
    default: break;
  }
  const int ngen = static_cast<int>(gen.size());
  // [operator text: own] (the generators of the little group, made here)
  Set_SpaceGroup(" ", spg, gen, ngen, "GEN");
}

// The unit lun must already be open for writing. If -k is in the star without being equivalent to
// k, the list of numerals runs to twice Num_Gk_Ops, so gk should have been filled with extend.
void Write_Kvector_Group_Info(const Kvector_Group_Type& gk, int lun) {
  auto out = [lun](const std::string& s) { units::Write_Record(lun, s); };
  auto f8 = [](const Vec3f& v) { return fortio::Format("(3f8.4)", v[0], v[1], v[2]); };
  auto i3 = [](int n) { return fortio::Format("(i3)", n); };
  const Space_Group_Type& pg = gk.Parent_Group;
  const std::string L = Letter_Of(pg);
  const int n_ext = gk.K_Equiv_Minus_K ? gk.Num_Gk_Ops : (gk.Minus_K_In_Star ? 2 * gk.Num_Gk_Ops : gk.Num_Gk_Ops);
  out("");
  out("      PROPAGATION VECTOR GROUP INFORMATION");
  out("      ====================================");
  out("");
  out(" => The input propagation vector is: K=(" + f8(gk.Arms[0]) + " )");
  if (gk.K_Equiv_Minus_K)
    out(" =>  K .. IS .. equivalent to -K, the extended little group is G(k) ");
  else if (gk.Minus_K_In_Star)
    out(" =>  K .. IS NOT .. equivalent to -K, the extended little group is G(k,-k) ");
  else
    out(" => -K .. IS NOT .. in the star of k, the extended little group is G(k,-k)=G(k) ");
  out(" => The operators following the k-vectors constitute the co-set decomposition G[Gk]");
  out("    The list of equivalent k-vectors are also given on the right of operators.     ");
  {
    std::string s = " => Numerals of the extended little group operators:  {";
    if (n_ext > 1) {
      for (int i = 0; i < n_ext - 1 && i < 192; ++i) s += i3(gk.Gk_Ops[i]) + ",";
      s += i3(gk.Gk_Ops[std::min(n_ext, 192) - 1]) + " }";
    } else {
      s += i3(gk.Gk_Ops[0]) + "}";
    }
    out(s);
  }
  out(" => The star of K is formed by the following " + i3(gk.Num_Arms) + " vectors:");
  out("");
  // Width of the longest operator text, to which the coset lines are padded so that their arrows
  // line up.
  std::size_t w = 0;
  for (int i = 0; i < pg.Multiplicity && i < static_cast<int>(pg.Operator_Texts.size()); ++i)
    w = std::max(w, ftext::Len_Trim(pg.Operator_Texts[i]));
  auto op_text = [&](int n) {
    return n >= 1 && n <= static_cast<int>(pg.Operator_Texts.size()) ? pg.Operator_Texts[n - 1] : std::string();
  };
  auto op_rot = [&](int n) {
    return n >= 1 && n <= static_cast<int>(pg.Operators.size()) ? pg.Operators[n - 1].Rot : Mat3i{};
  };
  for (int t = 0; t < gk.Num_Arms; ++t) {
    const std::string label = ftext::Fixed("k_" + std::to_string(t + 1), 4);
    const std::string prefix =
        Is_K_Equivalent(gk.Arms[t], Vec3f{-gk.Arms[0][0], -gk.Arms[0][1], -gk.Arms[0][2]}, L) ? "  Eqv. -K: " : std::string(11, ' ');
    out("");
    const int o1 = gk.Coset_Table[0][t];
    out(prefix + label + " = (" + f8(gk.Arms[t]) + " )    Op: (" + i3(o1) + ") " + std::string(ftext::Trim(op_text(o1))));
    for (int i = 1; i < 48 && gk.Coset_Table[i][t] != 0; ++i) {
      const int o = gk.Coset_Table[i][t];
      // The vector on the right is the image of k as computed, which may differ from the arm in
      // the heading by a reciprocal lattice vector.
      out(std::string(49, ' ') + "Op: (" + i3(o) + ") " + ftext::Fixed(op_text(o), w) + "  -> ( " +
          f8(Calc_Real_Hkl_Rotated(gk.Arms[0], op_rot(o))) + " )");
    }
  }
  out("");
  out(" => G_k has the following symmetry operators: ");
  out("");
  for (int h = 0; h < gk.Num_Gk_Ops; ++h)
    out("    " + i3(h + 1) + " SYMM(" + i3(gk.Gk_Ops[h]) + ") = " + std::string(ftext::Trim(op_text(gk.Gk_Ops[h]))));
  if (!gk.K_Equiv_Minus_K && pg.Centred == 1) {
    out("");
    out(" => The original space group is non-centrosymmetric and K is not equivalent to -K");
    out("    If the vector k=-K does not appear within the arm of the K-vector, the propagation");
    out("    vector k=-K should be included in applications where final vector components have ");
    out("    to be real values.   ");
    out("");
  }
}

}  // namespace gemlat
