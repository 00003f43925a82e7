/*
 * Carries a space group over to new axes and a new origin, and searches groups for subgroups. A
 * matrix P, with the new axes as its columns, and its inverse transform operators and lattice
 * vectors, and the centring is found again from the translations of the new cell. One path keeps
 * real-valued rotations and can be copied to an ordinary group when they are whole numbers; the
 * other keeps only operators that fit a conventional cell and closes them into a group. Subgroup
 * searches compare operator texts, so those must be written alike. Failures go to the shared
 * symmetry error state.
 */
#include "lib/symmetry/setting_changes.h"

#include <algorithm>
#include <cmath>

#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/group_identification.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/point_groups.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symmetry_elements.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/symmetry/symmetry_support.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace symdetail;

namespace {

// On false the contents of b must not be used; both callers then set an error and return before
// any operator is transformed.
bool Inv3(const Mat3f& a, Mat3f& b) {
  // the numerical library's inversion; its own error state is left as it reports
  int ifail = 0;
  Invert_Matrix3(a, b, ifail);
  return ifail == 0;
}
Mat3f MulF(const Mat3f& a, const Mat3f& b) {
  Mat3f c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return c;
}
Vec3f MulF(const Mat3f& a, const Vec3f& v) {
  Vec3f r{};
  for (int i = 0; i < 3; ++i) r[i] = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2];
  return r;
}
Mat3f ToF(const Mat3i& m) {
  Mat3f f{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) f[i][j] = static_cast<float>(m[i][j]);
  return f;
}
Mat3f Transpose(const Mat3f& m) {
  Mat3f t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
  return t;
}
// Only exactly "it" or "IT" selects the convention in which the columns of the matrix are the new
// axes. Any other text, also "It" or a padded one, means that the rows are.
bool Is_It(std::string_view code) { return code == "it" || code == "IT"; }
float Sum_Abs(const Vec3f& v) { return std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]); }

// Transformed operator: R' = P^-1 R P, t' = P^-1 (t + R p - p), t' reduced.
void Transform(const Mat3f& P, const Mat3f& Pi, const Sym_Oper_Type& op, const Vec3f& p,
               Mat3f& R, Vec3f& t) {
  const Mat3f Rf = ToF(op.Rot);
  R = MulF(Pi, MulF(Rf, P));
  Vec3f rp = MulF(Rf, p);
  Vec3f x{};
  // The shift acts before the change of axes. For -1 with t = 0, p = (1/4,0,0) and P the unit
  // matrix, x = -1/4 - 1/4 = -1/2, which is 1/2 modulo the lattice: the centre is now at 1/4.
  for (int i = 0; i < 3; ++i) x[i] = op.Tr[i] + rp[i] - p[i];
  t = Reduce_Modulo_Lattice(MulF(Pi, x));
}

// Candidate centring vectors of the new cell (real, reduced).
std::vector<Vec3f> Candidates(const Space_Group_Type& spg, const Mat3f& Pi, int det) {
  std::vector<Vec3f> list;
  // Rejects the zero vector, judged by the sum of the reduced components, and anything beyond the
  // room for Max_Lattice_Points less the origin. It does not look for duplicates; the search below
  // does that itself.
  auto keep = [&list](const Vec3f& v0) {
    const Vec3f v = Reduce_Modulo_Lattice(v0);
    if (v[0] + v[1] + v[2] >= 2e-4f && static_cast<int>(list.size()) < Max_Lattice_Points - 1) {
      list.push_back(v);
      return true;
    }
    return false;
  };
  // Starts at 1 because entry 0 is the lattice point at the origin.
  for (int L = 1; L < spg.Num_Lattice && L < static_cast<int>(spg.Lattice_Vectors.size()); ++L)
    keep(MulF(Pi, spg.Lattice_Vectors[L]));
  // The columns of Pi are the old unit translations on the new axes. In a cell doubled along a, Pi
  // has 1/2 as its first element, so (1/2,0,0) becomes a centring vector while the other two
  // columns reduce to zero.
  for (int j = 0; j < 3; ++j) keep(Vec3f{Pi[0][j], Pi[1][j], Pi[2][j]});
  if (det > 1) {
    const int H = std::min(det, 12);   // larger cells are not searched past 12 cells
    // A cell of det old cells holds det - 1 points besides the origin, so the search ends once
    // that many have been added. With a det of 1 or less, negative ones included, there is no
    // search.
    int added = 0;
    for (int m = 0; m < H && added < det - 1; ++m)
      for (int o = 0; o < H && added < det - 1; ++o)
        for (int q = 0; q < H && added < det - 1; ++q) {
          if (m == 0 && o == 0 && q == 0) continue;
          const Vec3f v = Reduce_Modulo_Lattice(MulF(Pi, Vec3f{static_cast<float>(m), static_cast<float>(o), static_cast<float>(q)}));
          bool dup = false;
          // Old lattice points that differ by a translation of the new cell reduce to the same
          // vector, so each is compared with the list before it is added.
          for (const Vec3f& u : list)
            if (Sum_Abs(Vec3f{u[0] - v[0], u[1] - v[1], u[2] - v[2]}) < 2e-4f) dup = true;
          if (!dup && keep(v)) ++added;
        }
  }
  return list;
}

}  // namespace

// Writes the new axes in terms of the old ones by borrowing the operator text: each row of m must
// be one new axis, hence the transpose for the "it" convention. Rows (0,1,0), (0,0,1), (1,0,0)
// read y,z,x and end as a'=b, b'=c, c'=a.
std::string Get_Setting_Change_Text(const Mat3f& mat, const Vec3f& orig, std::string_view code) {
  const Mat3f m = Is_It(code) ? Transpose(mat) : mat;
  std::string t = Get_Symop_Text_Real(m, Vec3f{});
  const std::size_t i = t.find(',');
  if (i != std::string::npos) t = "a'=" + t.substr(0, i + 1) + " b'=" + t.substr(i + 1);
  else t = "a'=" + t + " b'=";
  // Searched only after the second label has gone in, since that insertion moves the last comma.
  const std::size_t j = t.rfind(',');
  if (j != std::string::npos) t = t.substr(0, j + 1) + " c'=" + t.substr(j + 1);
  // The labels contain none of x, y and z, so replacing these letters over the whole text changes
  // the axis names alone.
  for (char& c : t) c = c == 'x' ? 'a' : c == 'y' ? 'b' : c == 'z' ? 'c' : c;
  std::string o = "(";
  for (int k = 0; k < 3; ++k) {
    std::string f = Fraction_Text(orig[k]);
    if (!f.empty() && f[0] == '+') f.erase(0, 1);
    o += f + (k < 2 ? "," : ")");
  }
  return t + "  -> Origin: " + o;
}

// Builds the symbol from a list whose first text may be a lattice letter, with or without a minus,
// and whose other texts are operators. Without such a letter the lattice is derived from the pure
// translations in the list. An empty list gives an empty symbol.
std::string Get_Generalized_Hall_Symbol(const std::vector<std::string>& texts, int n) {
  n = std::clamp<int>(n, 0, static_cast<int>(texts.size()));
  if (n == 0) return "";
  std::string lat_sym;
  static const char* const minus[] = {"-I", "-A", "-B", "-C", "-R", "-F", "-Z", "-P"};
  static const char* const plain[] = {"I", "A", "B", "C", "R", "F", "P", "Z"};
  // The forms with a minus are tried first, because the plain letter is also found inside them:
  // "-I" would otherwise be taken as "I" and lose its inversion.
  for (const char* s : minus)
    if (texts[0].find(s) != std::string::npos) {
      lat_sym = s;
      break;
    }
  if (lat_sym.empty())
    for (const char* s : plain)
      if (texts[0].find(s) != std::string::npos) {
        lat_sym = s;
        break;
      }
  char letter = 'P';
  int first = 0;
  if (!lat_sym.empty()) {
    letter = lat_sym.back();
    first = 1;
  }
  std::vector<Sym_Oper_Type> ops;
  for (int k = first; k < n; ++k) ops.push_back(Read_Symop(texts[k], false));
  // Clears what parsing may have left in the shared error state; an earlier error has to be read
  // before this function is called.
  Reset_Symmetry_Error();
  if (lat_sym.empty()) {
    std::vector<Vec3f> pure;
    std::vector<Sym_Oper_Type> rest;
    // Operators with a unit rotation only describe the lattice. They are taken out here so that
    // they do not appear again as symmetry elements in the symbol.
    for (const Sym_Oper_Type& o : ops) {
      if (Is_Identity(o.Rot)) pure.push_back(o.Tr);
      else rest.push_back(o);
    }
    ops = rest;
    if (!pure.empty()) {
      int m = static_cast<int>(pure.size());
      letter = Get_Lattice_Letter(m, pure)[0];
    }
  }
  std::string symbol, inv_part;
  auto it = std::find_if(ops.begin(), ops.end(), [](const Sym_Oper_Type& o) { return Is_Minus_Identity(o.Rot); });
  const std::string given = lat_sym.empty() ? std::string(1, letter) : lat_sym;
  if (it != ops.end()) {
    // The translation is copied before the erase, which invalidates the iterator. Taking the
    // inversion out keeps it from being written a second time with the other elements.
    const Vec3f t = it->Tr;
    ops.erase(it);
    if (Sum_Abs(t) < 2e-4f) {
      symbol = std::string("-") + letter;
    } else {
      std::string f = "(";
      for (int k = 0; k < 3; ++k) {
        // An inversion with translation t has its centre at t/2, so t = (1/2,0,0) is written as -1
        // at (1/4,0,0). Only a centre at the origin is shown by the minus before the lattice
        // letter.
        std::string x = Fraction_Text(t[k] / 2);
        if (!x.empty() && x[0] == '+') x.erase(0, 1);
        f += x + (k < 2 ? "," : ")");
      }
      inv_part = "-1" + f;
      symbol = given;
    }
  } else {
    symbol = given;
  }
  for (const Sym_Oper_Type& o : ops) {
    const std::string el = Get_Symmetry_Element(o.Rot, o.Tr);
    std::string part;
    // Up to the closing bracket the text holds the element and its screw or glide part; the
    // location after it is dropped. A text beginning "3+ (0,0,1/3)" is reduced to "3(0,0,1/3)".
    // Without a bracket the first word serves, and an empty text falls back on the rotation order.
    const std::size_t close = el.find(')');
    if (close != std::string::npos) {
      part = el.substr(0, close + 1);
      const std::size_t plus = part.find('+');
      if (plus != std::string::npos) part.erase(plus, 1);
      part = No_Blanks(part);
    } else if (!ftext::Trimmed(el).empty()) {
      part = el.substr(0, el.find(' '));
      const std::size_t plus = part.find('+');
      if (plus != std::string::npos) part.erase(plus, 1);
    } else {
      part = fortio::Format("(i2)", Get_Rotation_Order(o.Rot));
    }
    symbol = ftext::Trimmed(symbol) + " " + ftext::Trimmed(part);
  }
  // The displaced inversion goes last; when inv_part is empty, the trim below removes the blank
  // added here.
  symbol = ftext::Trimmed(symbol) + " " + inv_part;
  return ftext::Trimmed(ftext::Fixed(symbol, 90));
}

// Builds nc in dependent steps: lattice, reduced operators, centre, full operator list, texts and
// then the symbols taken from those texts. If the matrix cannot be inverted, nc stays blank and
// the error state is set.
void Setting_Change_NonConv(const Mat3f& mat, const Vec3f& orig, const Space_Group_Type& spg,
                            NonConv_Space_Group_Type& nc, std::string_view code) {
  nc = NonConv_Space_Group_Type{};
  Reset_Symmetry_Error();
  std::string text = Get_Setting_Change_Text(mat, orig, code);
  const std::string hm_nb = No_Blanks(ftext::Trimmed(spg.HM_Symbol));
  // The transpose is the opposite of the one made for the text: there the new axes are needed as
  // rows, here as columns.
  const Mat3f P = Is_It(code) ? mat : Transpose(mat);
  text = ftext::Trimmed(text) + " det: " + fortio::Format("(f6.2)", Det3(mat));
  const Mat3f I3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const bool identity = Equal_Matrix_R(P, I3, 3);
  Mat3f Pi{};
  if (!Inv3(P, Pi)) {
    Set_Symmetry_Error("Inversion Matrix Failed on: Setting_Change_NonConv");
    return;
  }
  std::vector<Vec3f> cand = Candidates(spg, Pi, Nint(Det3(mat)));
  int m = static_cast<int>(cand.size());
  const std::string letter = Get_Lattice_Letter(m, cand);
  // The list is cut to the length that the look-up leaves in m, so that count and vectors agree
  // when the lattice is set.
  cand.resize(m);
  // The result comes back through the shared Current_ values read further down, so no other call
  // that sets a lattice may be put between.
  Set_Lattice_From_Symbol(letter, m, cand);
  nc.Lattice_Letter = ftext::Fixed(letter, 1);
  nc.Bravais_Symbol = ftext::Fixed(spg.Bravais_Symbol.substr(0, 1) + letter, 2);
  std::vector<Real_Sym_Oper_Type> acc;
  if (spg.Num_Reduced_Ops >= 1 && !spg.Operators.empty()) {
    // Operator 0 is the identity, which no change of axes or origin alters, so it is taken over
    // untransformed.
    Real_Sym_Oper_Type first{ToF(spg.Operators[0].Rot), spg.Operators[0].Tr};
    acc.push_back(first);
  }
  for (int k = 1; k < spg.Num_Reduced_Ops && k < static_cast<int>(spg.Operators.size()); ++k) {
    Real_Sym_Oper_Type o;
    Transform(P, Pi, spg.Operators[k], orig, o.Rot, o.Tr);
    bool dup = false;
    // A reduced operator is told by its rotation alone: one whose rotation is already in the list
    // is dropped whatever its translation, since the lattice copies are added later.
    for (const auto& a : acc) dup |= Equal_Matrix_R(a.Rot, o.Rot, 3);
    if (!dup) acc.push_back(o);
  }
  nc.Centred = spg.Centred;
  nc.Centre_Position = spg.Centre_Position;
  if (spg.Centred != 1 && spg.Num_Reduced_Ops < static_cast<int>(spg.Operators.size())) {
    Mat3f R;
    Vec3f t;
    // In a centric group the operator after the reduced ones is the inversion. Its transformed
    // translation tells whether the centre still lies at the origin (2) or not (0).
    Transform(P, Pi, spg.Operators[spg.Num_Reduced_Ops], orig, R, t);
    if (Sum_Abs(t) > 6e-4f) {
      nc.Centred = 0;
      nc.Centre_Position = Vec3f{t[0] / 2, t[1] / 2, t[2] / 2};
    } else {
      nc.Centred = 2;
      nc.Centre_Position = Vec3f{};
    }
  }
  // Taken from the parent, because a change of setting moves a centre but neither creates nor
  // removes one.
  const bool centric = spg.Centred != 1;
  nc.Num_Reduced_Ops = static_cast<int>(acc.size());
  nc.Num_Lattice = Current_Num_Lattice;
  nc.Lattice_Vectors.assign(Current_Lattice_Vectors.begin(), Current_Lattice_Vectors.begin() + Current_Num_Lattice);
  nc.Multiplicity = nc.Num_Reduced_Ops * nc.Num_Lattice * (centric ? 2 : 1);
  nc.CrystalSys = spg.CrystalSys;
  nc.Setting_Type = ftext::Fixed(text, Len_Setting_Type);
  if (Current_Lattice_Number >= 1 && Current_Lattice_Number <= 8)
    nc.Bravais_Text = Bravais_Texts[Current_Lattice_Number - 1];
  if (centric) {
    std::string f = "(";
    for (int k = 0; k < 3; ++k) {
      std::string x = Fraction_Text(nc.Centre_Position[k]);
      if (!x.empty() && x[0] == '+') x.erase(0, 1);
      f += x + (k < 2 ? "," : ")");
    }
    nc.Centre_Text = ftext::Fixed("Centric, -1 at " + f, Len_Centre_Text);
  } else {
    nc.Centre_Text = ftext::Fixed("Acentric", Len_Centre_Text);
  }
  nc.Num_Generators = spg.Num_Generators;
  nc.Laue_Class = spg.Laue_Class;
  nc.Point_Group = spg.Point_Group;
  nc.SG_Number = spg.SG_Number;
  nc.Operators = acc;
  if (centric)
    for (std::size_t k = 0; k < acc.size(); ++k) {
      Real_Sym_Oper_Type o;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) o.Rot[i][j] = -acc[k].Rot[i][j];
      // Combines the operator with the inversion through the centre c, which gives 2c - t. With c
      // = (1/4,0,0) and t = (0,0,1/2) this is (1/2,0,-1/2), reduced to (1/2,0,1/2).
      for (int i = 0; i < 3; ++i) o.Tr[i] = 2 * nc.Centre_Position[i] - acc[k].Tr[i];
      o.Tr = Reduce_Modulo_Lattice(o.Tr);
      nc.Operators.push_back(o);
    }
  // The count is fixed before the copies are appended, so that each lattice vector is applied to
  // the original block and not to earlier copies. The order is then reduced operators, inverted
  // ones, lattice copies.
  const std::size_t base = nc.Operators.size();
  for (int L = 1; L < nc.Num_Lattice; ++L)
    for (std::size_t k = 0; k < base; ++k) {
      Real_Sym_Oper_Type o = nc.Operators[k];
      for (int i = 0; i < 3; ++i) o.Tr[i] += nc.Lattice_Vectors[L][i];
      o.Tr = Reduce_Modulo_Lattice(o.Tr);
      nc.Operators.push_back(o);
    }
  // The number of operators really built replaces the product set earlier.
  nc.Multiplicity = static_cast<int>(nc.Operators.size());
  for (const auto& o : nc.Operators) nc.Operator_Texts.push_back(ftext::Fixed(Get_Symop_Text_Real(o.Rot, o.Tr), Len_Operator_Text));
  nc.Hall_Symbol = ftext::Fixed("From:" + ftext::Trimmed(spg.Hall_Symbol), Len_Hall_Symbol);
  nc.HM_Symbol = ftext::Fixed("From:" + ftext::Trimmed(spg.HM_Symbol), Len_HM_Symbol);
  // The matrix alone decides: with unchanged axes the parent's symbol is kept without blanks, even
  // if the origin has moved.
  if (identity) nc.HM_Symbol = ftext::Fixed(hm_nb, Len_HM_Symbol);
  else if (nc.SG_Number == 0) nc.HM_Symbol = ftext::Fixed("From:" + hm_nb, Len_HM_Symbol);
  std::vector<std::string> list;
  if (nc.Centred == 0) {
    list.push_back(letter);
    // The entry after the reduced operators is the inverted identity, so this text brings the
    // displaced centre into the symbol.
    if (nc.Num_Reduced_Ops < nc.Multiplicity) list.push_back(nc.Operator_Texts[nc.Num_Reduced_Ops]);
  } else if (nc.Centred == 1) {
    list.push_back(letter);
  } else {
    list.push_back("-" + letter);
  }
  if (nc.Num_Reduced_Ops >= 2) list.push_back(nc.Operator_Texts[1]);
  // Two or three rotations form a cyclic group that one operator generates, so a second one is
  // listed only from four upwards.
  if (nc.Num_Reduced_Ops > 3) list.push_back(nc.Operator_Texts[2]);
  nc.Generalized_Hall_Symbol = ftext::Fixed(Get_Generalized_Hall_Symbol(list, static_cast<int>(list.size())), Len_Generalized_Hall);
}

// Copies only if every rotation element is within 0.005 of a whole number; otherwise g stays blank
// and the error state is set. The check comes before the first assignment, so g is never half
// filled.
void Copy_NonConv_To_SpaceGroup(const NonConv_Space_Group_Type& n, Space_Group_Type& g) {
  g = Space_Group_Type{};
  Reset_Symmetry_Error();
  for (int k = 0; k < n.Multiplicity && k < static_cast<int>(n.Operators.size()); ++k)
    for (const auto& row : n.Operators[k].Rot)
      for (float x : row) {
        // The fraction is taken in hundredths and is small just above a whole number and near 100
        // just below: 0.997 gives 99.7 and passes, to be rounded to 1, while 0.5 gives 50 and
        // fails.
        const float a = 100.0f * std::fabs(x - std::trunc(x));
        if (a > 0.5f && a < 99.5f) {
          Set_Symmetry_Error("No copy was possible for SpgN to Spg ");
          return;
        }
      }
  g.SG_Number = n.SG_Number;
  g.HM_Symbol = n.HM_Symbol;
  g.Hall_Symbol = n.Hall_Symbol;
  g.Generalized_Hall_Symbol = n.Generalized_Hall_Symbol;
  g.CrystalSys = n.CrystalSys;
  g.Laue_Class = n.Laue_Class;
  g.Point_Group = n.Point_Group;
  g.Table_Setting = n.Table_Setting;
  g.Setting_Type = n.Setting_Type;
  g.Lattice_Letter = n.Lattice_Letter;
  g.Bravais_Symbol = n.Bravais_Symbol;
  g.Num_Lattice = n.Num_Lattice;
  g.Lattice_Vectors = n.Lattice_Vectors;
  g.Bravais_Text = n.Bravais_Text;
  g.Centre_Text = n.Centre_Text;
  g.Centred = n.Centred;
  g.Centre_Position = n.Centre_Position;
  g.Num_Reduced_Ops = n.Num_Reduced_Ops;
  g.Multiplicity = n.Multiplicity;
  g.Num_Generators = n.Num_Generators;
  g.Operator_Texts = n.Operator_Texts;
  g.Operators.resize(n.Operators.size());
  for (std::size_t k = 0; k < n.Operators.size(); ++k) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) g.Operators[k].Rot[i][j] = Nint(n.Operators[k].Rot[i][j]);
    g.Operators[k].Tr = n.Operators[k].Tr;
  }
}

// Transforms the operators, drops those that do not suit a conventional cell and builds a group
// from the rest, which may have less symmetry than spg. Since out is cleared before spg is read,
// the two must be different objects.
void similar_SG(const Mat3f& mat, const Vec3f& orig, const Space_Group_Type& spg,
                Space_Group_Type& out, std::string_view code, const char* lat) {
  out = Space_Group_Type{};
  Reset_Symmetry_Error();
  const std::string text = Get_Setting_Change_Text(mat, orig, code);
  const std::string hm_nb = No_Blanks(ftext::Trimmed(spg.HM_Symbol));
  const std::string csys = ftext::Trimmed(spg.CrystalSys);
  const Mat3f P = Is_It(code) ? mat : Transpose(mat);
  const int D = static_cast<int>(std::trunc(Det3(mat)));
  Mat3f Pi{};
  if (!Inv3(P, Pi)) {
    Set_Symmetry_Error("Inversion Matrix Failed on: similar_SG");
    return;
  }
  char letter = 'P';
  if (lat && *lat) {
    letter = lat[0];
  } else {
    std::vector<Vec3f> cand = Candidates(spg, Pi, D);
    int m = static_cast<int>(cand.size());
    const std::string l = Get_Lattice_Letter(m, cand);
    cand.resize(m);
    letter = l[0];
    // Z stands for a centring without a letter of its own, so the standard vectors among the
    // candidates are looked for in twelfths: (1/2,1/2,0) becomes (6,6,0). The last two table rows
    // share one mark and both count as R.
    if (letter == 'Z') {
      bool mk[5] = {false, false, false, false, false};
      for (const Vec3f& v : cand) {
        const Vec3i w{Nint(12.0 * v[0]), Nint(12.0 * v[1]), Nint(12.0 * v[2])};
        for (int r = 0; r < 6; ++r)
          if (Standard_Centring_Twelfths[r] == w) mk[std::min(r, 4)] = true;
      }
      // Two face centrings imply the third, as (0,1/2,1/2) + (1/2,0,1/2) is (1/2,1/2,0) modulo the
      // lattice. With fewer, the last marked letter in the order A B C I R wins.
      if (static_cast<int>(mk[0]) + mk[1] + mk[2] >= 2) letter = 'F';
      else {
        letter = 'P';
        const char* ls = "ABCIR";
        for (int r = 0; r < 5; ++r)
          if (mk[r]) letter = ls[r];
      }
    }
  }
  std::vector<std::string> gens;
  // One vector is enough where the others are its multiples or sums: for R, twice (2/3,1/3,1/3) is
  // (1/3,2/3,2/3), and for F the third face is the sum of the two given.
  switch (letter) {
    case 'A': gens = {"x,y+1/2,z+1/2"}; break;
    case 'B': gens = {"x+1/2,y,z+1/2"}; break;
    case 'C': gens = {"x+1/2,y+1/2,z"}; break;
    case 'I': gens = {"x+1/2,y+1/2,z+1/2"}; break;
    case 'F': gens = {"x+1/2,y+1/2,z", "x+1/2,y,z+1/2"}; break;
    case 'R': gens = {"x+2/3,y+1/3,z+1/3"}; break;
    default: break;
  }
  // Bounds for the non-zero translation components, set by the parent's crystal system until that
  // of the new generators is known.
  auto range1 = [&](float& lo, float& hi) {
    lo = 0.5f; hi = 0.5f;
    if (csys == "Triclinic") { lo = 0; hi = 1; }
    else if (csys == "Orthorhombic" && letter == 'F') { lo = 0.25f; hi = 0.75f; }
    else if (csys == "Tetragonal" || csys == "Cubic") { lo = 0.25f; hi = 0.75f; }
    else if (csys == "Rhombohedral" || csys == "Hexagonal" || csys == "Trigonal") { lo = 1.0f / 6; hi = 5.0f / 6; }
  };
  float lo, hi;
  range1(lo, hi);
  // A component passes if it is about zero or between lo and hi, so with both at 1/2 a 1/4 fails.
  // The bounds are captured by reference, which makes later calls use the values set after the
  // classification.
  auto in_range = [&](const Vec3f& t) {
    for (float x : t)
      if (x > hi + 1e-5f || (x > 1e-5f && x < lo - 1e-5f)) return false;
    return true;
  };
  for (int k = 1; k < spg.Num_Reduced_Ops && k < static_cast<int>(spg.Operators.size()); ++k) {
    Mat3f R;
    Vec3f t;
    Transform(P, Pi, spg.Operators[k], orig, R, t);
    bool ok = true;
    Mat3i Ri{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // A rotation on conventional axes has only -1, 0 and 1 as elements; an operator with other
        // or fractional ones is no symmetry of the new cell and is left out.
        Ri[i][j] = Nint(R[i][j]);
        if (std::abs(Ri[i][j]) >= 2 || std::fabs(R[i][j] - Ri[i][j]) > Math_Tolerance) ok = false;
      }
    if (ok && in_range(t) && gens.size() < 60) gens.push_back(Get_Symop_Text(Ri, t));
  }
  int cs = 0;
  char fam = ' ';
  // The system is determined again because operators may have been lost; the bounds and the axis
  // tests below follow this result and not the parent's system.
  Get_Crystal_System_From_Texts(static_cast<int>(gens.size()), gens, cs, fam);
  switch (cs) {
    case 1: lo = 0; hi = 1; break;
    case 2: lo = hi = 0.5f; break;
    case 3: if (letter == 'F') { lo = 0.25f; hi = 0.75f; } else { lo = hi = 0.5f; } break;
    case 4: case 7: lo = 0.25f; hi = 0.75f; break;
    case 5: case 6: lo = 1.0f / 6; hi = 5.0f / 6; break;
    default: lo = 0; hi = 1;
  }
  std::vector<std::string> kept;
  for (const std::string& gtext : gens) {
    const Sym_Oper_Type o = Read_Symop(gtext);
    if (!in_range(Reduce_Modulo_Lattice(o.Tr))) continue;
    const std::size_t c1 = gtext.find(','), c2 = gtext.rfind(',');
    const std::string e1 = gtext.substr(0, c1), e2 = gtext.substr(c1, c2 - c1), e3 = gtext.substr(c2);
    // Up to orthorhombic each coordinate may depend only on itself, so x,-y,-z stays and y,x,-z
    // goes.
    if (cs >= 1 && cs <= 3) {
      if (e1.find_first_of("yz") != std::string::npos || e2.find_first_of("xz") != std::string::npos ||
          e3.find_first_of("xy") != std::string::npos)
        continue;
    } else if (cs >= 4 && cs <= 6) {
      // For the systems with their main axis along c, z must not mix with x and y: y,x,-z stays
      // and x,-z,y goes. Cubic operators pass unfiltered.
      if (gtext.substr(0, c2).find('z') != std::string::npos || e3.find_first_of("xy") != std::string::npos) continue;
    }
    kept.push_back(gtext);
  }
  Reset_Symmetry_Error();
  if (spg.Centred != 1 && spg.Num_Reduced_Ops < static_cast<int>(spg.Operators.size())) {
    Mat3f R;
    Vec3f t;
    Transform(P, Pi, spg.Operators[spg.Num_Reduced_Ops], orig, R, t);
    // A translation that belongs to the lattice leaves a centre at the origin too, so the simpler
    // form is used.
    if (Is_Lattice_Vector(t, std::string(1, letter))) t = Vec3f{};
    if (in_range(t)) kept.push_back(Get_Symop_Text(Mat3i{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, t));
  }
  // The generators together may produce a translation that the lattice lacks. The last one is then
  // dropped and the group built anew, so the inversion goes first and the centring vectors last.
  // Each round shortens the list, and an empty list ends the loop with the identity alone.
  for (;;) {
    const int n = static_cast<int>(kept.size());
    Set_SpaceGroup(" ", out, kept.empty() ? std::vector<std::string>{"x,y,z"} : kept,
                   kept.empty() ? 1 : n, "GEN");
    bool extra = false;
    for (int k = 0; k < out.Multiplicity && !extra; ++k) {
      const std::string el = Get_Symmetry_Element(out.Operators[k].Rot, out.Operators[k].Tr);
      if (!el.empty() && el[0] == 't' && !Is_Lattice_Vector(out.Operators[k].Tr, out.Lattice_Letter)) extra = true;
    }
    if (!extra || kept.empty()) break;
    kept.pop_back();
  }
  out.HM_Symbol = ftext::Fixed("From(" + hm_nb + ")" + (lat && *lat ? std::string(" Lat:") + lat[0] : ""), Len_HM_Symbol);
  Identify_Group_From_Operators(out);
  out.Setting_Type = ftext::Fixed(text, Len_Setting_Type);
}

// Finds the subgroups that keep the parent's lattice, generated by none, one or two further
// operators, each also with the inversion. The size of subg on entry is the limit, and nsg returns
// the number found. As subg is cleared first, spg must not be one of its elements.
void Find_Subgroups(const Space_Group_Type& spg, std::vector<Space_Group_Type>& subg, int& nsg,
                    std::vector<std::vector<bool>>* point) {
  for (auto& s : subg) s = Space_Group_Type{};
  nsg = 0;
  const int cap = static_cast<int>(subg.size());
  // Operators for each lattice point. The lattice copies follow in blocks of this size, so the
  // first of each block is a pure translation: with m = 4 and two lattice points it is at index 4.
  const int m = spg.Centred == 1 ? spg.Num_Reduced_Ops : 2 * spg.Num_Reduced_Ops;
  // One fixed width for all texts lets the inversion be found in the generator list by plain
  // comparison.
  auto txt = [&spg](int k) { return ftext::Fixed(ftext::Trimmed(spg.Operator_Texts[k]), 30); };
  std::vector<std::string> latt;
  for (int L = 2; L <= spg.Num_Lattice; ++L)
    if (m * (L - 1) < spg.Multiplicity) latt.push_back(txt(m * (L - 1)));
  // The operators of a group are distinct, so two groups of one multiplicity are the same
  // when every text of one stands among the texts of the other.
  auto same = [&subg](int k, int j) {
    const int n = subg[k].Multiplicity;
    return n != 0 && n == subg[j].Multiplicity &&
           Compare_String_Sets(subg[k].Operator_Texts, n, subg[j].Operator_Texts, n);
  };
  // The group is built in the next free slot and becomes part of the result only when nsg is
  // raised. A repeat is cleared and also ends the attempt, because the equal group found earlier
  // has had its own turn with the inversion.
  auto attempt = [&](std::vector<std::string> g) {
    // first without, then with the inversion (when the parent has one and g lacks it)
    for (int pass = 0; pass < 2; ++pass) {
      if (nsg >= cap) return;
      const int k = nsg;
      const int c = static_cast<int>(g.size());
      Set_SpaceGroup(" ", subg[k], g.empty() ? std::vector<std::string>{"x,y,z"} : g, g.empty() ? 1 : c, "gen");
      for (int j = 0; j < nsg; ++j)
        if (same(k, j)) {
          subg[k] = Space_Group_Type{};
          return;
        }
      Identify_Group_From_Operators(subg[k]);
      nsg = k + 1;
      if (pass == 1 || spg.Centred == 1 || spg.Num_Reduced_Ops >= spg.Multiplicity) return;
      const std::string inv = txt(spg.Num_Reduced_Ops);
      if (std::find(g.begin(), g.end(), inv) != g.end()) return;
      g.push_back(inv);
    }
  };
  // The lattice translations alone come first and give the smallest subgroup.
  attempt(latt);
  for (int i = 2; i <= m && nsg < cap; ++i) {
    std::vector<std::string> g = latt;
    g.push_back(txt(i - 1));
    attempt(g);
  }
  // Each pair is tried once, the order of generators being irrelevant: m = 4 gives (2,3), (2,4)
  // and (3,4). The parent itself can be among the results.
  for (int i = 2; i < m && nsg < cap; ++i)
    for (int e = i + 1; e <= m && nsg < cap; ++e) {
      std::vector<std::string> g = latt;
      g.push_back(txt(i - 1));
      g.push_back(txt(e - 1));
      attempt(g);
    }
  if (point) {
    // Rows are the parent's operators and columns the subgroups, so the table is sized only when
    // nsg is final.
    point->assign(spg.Multiplicity, std::vector<bool>(nsg, false));
    for (int j = 0; j < nsg; ++j) {
      int s = 0;
      for (int i = 0; i < spg.Multiplicity && s < subg[j].Multiplicity; ++i)
        for (int q = s; q < subg[j].Multiplicity; ++q)
          if (ftext::Trimmed(subg[j].Operator_Texts[q]) == ftext::Trimmed(spg.Operator_Texts[i])) {
            (*point)[i][j] = true;
            s = q + 1;
            break;
          }
    }
  }
}

// Collects the operators present in every group by comparing texts, so all must be given on the
// same axes and origin. An empty list leaves spg blank; spg must not be an element of spgs, as it
// is cleared first.
void Find_Common_Subgroup(const std::vector<Space_Group_Type>& spgs, Space_Group_Type& spg) {
  spg = Space_Group_Type{};
  if (spgs.empty()) return;
  std::vector<int> mult;
  for (const Space_Group_Type& g : spgs) mult.push_back(g.Multiplicity);
  // The common operators lie in every group, so testing those of the smallest is enough and takes
  // the fewest comparisons.
  const int r = Get_Min_Index_I(mult) - 1;   // the first of the smallest
  std::vector<std::string> g{"x,y,z"};
  for (int t = 1; t < spgs[r].Multiplicity && g.size() <= 192; ++t) {
    const std::string text = ftext::Fixed(ftext::Trimmed(spgs[r].Operator_Texts[t]), 40);
    bool all = true;
    for (std::size_t j = 0; j < spgs.size() && all; ++j) {
      if (static_cast<int>(j) == r) continue;
      bool found = false;
      for (int q = 1; q < spgs[j].Multiplicity && !found; ++q)
        found = ftext::Fixed(ftext::Trimmed(spgs[j].Operator_Texts[q]), 40) == text;
      all = found;
    }
    if (all) g.push_back(text);
  }
  // Operators common to several groups form a group themselves, so the list passed as generators
  // is already closed.
  Set_SpaceGroup(" ", spg, g, static_cast<int>(g.size()), "GEN");
}

}  // namespace gemlat
