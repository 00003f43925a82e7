/*
 * Rewrites each operator W of a space group as left.W.right, where the two factors are built from
 * a table transformation and its inverse. The table row of the group gives one transformation text
 * per convention, relative to "IT", so a change between two other conventions passes through "IT".
 * Translations are read as floats but multiplied as integers in 24ths, which keeps the products
 * exact. Operators are overwritten only after every text needed has been read and inverted; a
 * failure before that leaves them as they were and is reported through Symmetry_Error.
 */
#include "lib/symmetry/convention_changes.h"

#include <cmath>

#include "lib/symmetry/group_relations.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/symmetry/symmetry_support.h"
#include "lib/tables/spgr_notation_table.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace symdetail;

namespace {

// Affine map with translation in 24ths.
struct Aff {
  Mat3i R = Identity3();
  Vec3i t{};
};

// Applies b first, then a: the translation is a.R.b.t + a.t. It is not reduced to one cell and may
// be negative or exceed 23, so the final result has to be folded by the caller.
Aff Mul(const Aff& a, const Aff& b) {
  Aff c;
  c.R = symdetail::Mul(a.R, b.R);
  const Vec3i x = symdetail::Mul(a.R, b.t);
  for (int i = 0; i < 3; ++i) c.t[i] = x[i] + a.t[i];
  return c;
}

// Nearest 24th, folded into 0..23: -0.25 gives -6, then 42 % 24 = 18, that is 3/4. The inner + 24
// matters below -2, where the first remainder can still be negative: -2.25 gives -6, then 18.
int To24(float v) { return ((Nint(24.0 * v) + 48) % 24 + 24) % 24; }

Aff From_Op(const Mat3i& R, const Vec3f& t) {
  Aff a;
  a.R = R;
  for (int i = 0; i < 3; ++i) a.t[i] = To24(t[i]);
  return a;
}

std::string Table_Text(const Spgr_Notation_Type& row, const std::string& code) {
  if (code == "ML") return row.ML;
  if (code == "KO") return row.KO;
  if (code == "BC") return row.BC;
  if (code == "ZA") return row.ZA;
  return "";
}

bool Known(const std::string& c) { return c == "ML" || c == "KO" || c == "BC" || c == "ZA"; }

// The transformation of a table text and its inverse; false (error set) when it cannot be
// inverted in integers.
bool Read_Pair(const std::string& text, Mat3i& P, Vec3f& p, Mat3i& Pi, Vec3f& pi) {
  Read_Symop_Text(text, 1, P, &p, false);
  Invert_Setting(P, p, Pi, pi);
  if (Symmetry_Error) return false;
  // An integer matrix has an integer inverse only when its determinant is 1 or -1, and the integer
  // matrix Pi can hold no other inverse.
  if (std::abs(Determinant3_I(P)) != 1) {
    Set_Symmetry_Error("Inversion Matrix Failed: the change of setting " + ftext::Trimmed(text) +
                       " is not a change of lattice basis");
    return false;
  }
  return true;
}

}  // namespace

void Change_Setting_Convention(std::string_view from_code, std::string_view to_code,
                               Space_Group_Type& spg, std::string& text_from, std::string& text_to) {
  Reset_Symmetry_Error();
  if (Spgr_Notation_Table.empty()) Load_Schoenflies_Table();
  text_from.assign(35, ' ');
  text_to.assign(35, ' ');
  const std::string from =
      ftext::Upper(ftext::Trimmed(from_code.substr(0, std::min<std::size_t>(2, from_code.size()))));
  const std::string to = ftext::Upper(ftext::Trimmed(to_code.substr(0, std::min<std::size_t>(2, to_code.size()))));
  if (from.empty() || to.empty()) {
    Set_Symmetry_Error(" Blank Option");
    return;
  }
  if (spg.SG_Number < 1 || spg.SG_Number > 230) {
    Set_Symmetry_Error(" Space Group Not Defined...");
    return;
  }
  spg.Setting_Type = ftext::Fixed("Changed from " + from + " to " + to, Len_Setting_Type);
  // Rows are indexed by group number minus one, so the range test above has to come first.
  const Spgr_Notation_Type& row = Spgr_Notation_Table[spg.SG_Number - 1];
  Aff left, right;
  Vec3f text_tr{};
  Mat3i text_rot = Identity3();
  auto known_or_it = [](const std::string& c) { return c == "IT" || Known(c); };
  if (from == to && known_or_it(from)) return;
  Mat3i P, Pi, Q, Qi;
  Vec3f p, pi, q, qi;
  if (from == "IT" && Known(to)) {
    const std::string t = Table_Text(row, to);
    text_from = ftext::Fixed(t, 35);
    if (!Read_Pair(t, P, p, Pi, pi)) return;
    left = From_Op(P, p);
    right = From_Op(Pi, pi);
    text_tr = pi;
  } else if (Known(from) && to == "IT") {
    const std::string t = Table_Text(row, from);
    text_from = ftext::Fixed(t, 35);
    if (!Read_Pair(t, P, p, Pi, pi)) return;
    // The factors of the branch above change places: the table leads from "IT" to the other
    // convention, and here the way is back.
    left = From_Op(Pi, pi);
    right = From_Op(P, p);
    text_tr = p;
  } else if (Known(from) && Known(to)) {
    const std::string tx = Table_Text(row, from), ty = Table_Text(row, to);
    if (!Read_Pair(tx, P, p, Pi, pi)) return;
    text_from = ftext::Fixed(ty, 35);
    if (!Read_Pair(ty, Q, q, Qi, qi)) return;
    // P is undone to reach "IT", then Q is applied: Q.P^-1.W.P.Q^-1.
    left = Mul(From_Op(Q, q), From_Op(Pi, pi));
    right = Mul(From_Op(P, p), From_Op(Qi, qi));
    text_rot = Qi;
    text_tr = qi;
  } else if (from == "IT") {
    Mat3i z{};
    Vec3f zt{};
    Invert_Setting(z, Vec3f{}, Pi, zt);   // an unknown target: no transformation to invert
    return;
  }
  text_to = ftext::Fixed(Get_Symop_Text(text_rot, text_tr), 35);
  for (int k = 0; k < spg.Multiplicity && k < static_cast<int>(spg.Operators.size()); ++k) {
    Sym_Oper_Type& op = spg.Operators[k];
    const Aff w = Mul(Mul(left, From_Op(op.Rot, op.Tr)), right);
    op.Rot = w.R;
    for (int i = 0; i < 3; ++i) {
      // Folds the translation into one cell: -6 gives 9.75 and so 0.75, 30 gives 11.25 and so
      // 0.25.
      const float v = static_cast<float>(w.t[i]) / 24.0f + 10.0f;
      op.Tr[i] = v - std::floor(v);
    }
    if (k < static_cast<int>(spg.Operator_Texts.size()))
      spg.Operator_Texts[k] = ftext::Fixed(Get_Symop_Text(op), Len_Operator_Text);
  }
}

}  // namespace gemlat
