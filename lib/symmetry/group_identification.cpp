/*
 * Names a space group held as a list of operators by finding its row in the settings table. The
 * main route turns the reduced operators into Hall terms (rotation order, axis, translation
 * letters), puts them in a fixed order, writes the symbol and looks it up. When the symbol finds
 * no accepted row, the full operator list is compared as a sorted integer key with keys expanded
 * from the Hall symbol of each row and cached on first use. Further searches return every row with
 * the same operators, or the first row that matches after a move of origin. The table must be
 * loaded before the row keys are built, and building them restores the current lattice and error
 * state. The last function classifies one generator text on its own, without the table.
 */
#include "lib/symmetry/group_identification.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <vector>

#include "lib/symmetry/hall_symbols.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/point_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symmetry_support.h"
#include "lib/tables/spgr_settings_table.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace symdetail;

namespace {

// The order is part of the contract: Identify_Group_From_Operators addresses these matrices by
// their position counted from 1, so 17 is "-x,-y,z" (the twofold along z) and 8 is "x-y,x,z" (the
// sixfold along z). All are proper rotations; callers compare improper operators through their
// negative.
const std::array<Mat3i, 19>& Hall_Matrices() {
  static const std::array<Mat3i, 19> m = [] {
    const char* const texts[19] = {"z,x,y",    "y,x,-z",   "z,-y,x",   "-x,z,y",   "-y,-x,-z",
                                   "-z,-y,-x", "-x,-z,-y", "x-y,x,z",  "z,y,-x+z", "x,y-z,y",
                                   "-y,x,z",   "z,y,-x",   "x,-z,y",   "-y,x-y,z", "-x+z,y,-x",
                                   "x,-z,y-z", "-x,-y,z",  "-x,y,-z",  "x,-y,-z"};
    std::array<Mat3i, 19> r{};
    for (int k = 0; k < 19; ++k) r[k] = Triplet_Rotation(texts[k]);
    return r;
  }();
  return m;
}

// One generator of a Hall symbol. N is the signed rotation order, negative for a rotation combined
// with the inversion, and -1 stands for an inversion away from the origin.
struct Term {
  int N = 0;
  char axis = ' ';
  // Tells which cell axis a diagonal twofold goes with. It serves to choose between two diagonal
  // terms and is not written into the symbol.
  char ref = ' ';
  std::string tr;   // up to 3 characters
};

// Rule R: reduce by the centring of the lattice letter (smallest component sum).
Vec3i Rule_R(Vec3i v, char letter) {
  // Vectors are in twelfths. Each centring vector is tried once, in this order, on the result so
  // far: with C, (6,9,0) becomes (0,3,0) because its sum drops from 15 to 3. When no vector lowers
  // the sum, v comes back exactly as given.
  std::vector<Vec3i> c;
  switch (letter) {
    case 'A': c = {{0, 6, 6}}; break;
    case 'B': c = {{6, 0, 6}}; break;
    case 'C': c = {{6, 6, 0}}; break;
    case 'I': c = {{6, 6, 6}}; break;
    case 'R': c = {{8, 4, 4}, {4, 8, 8}}; break;
    case 'F': c = {{6, 6, 0}, {6, 0, 6}, {0, 6, 6}}; break;
    default: return v;
  }
  for (const Vec3i& L : c) {
    Vec3i w;
    // Adding 48 keeps the operand of % from being negative, so that the remainder falls in 0..11.
    for (int i = 0; i < 3; ++i) w[i] = (v[i] - L[i] + 48) % 12;
    if (w[0] + w[1] + w[2] < v[0] + v[1] + v[2]) v = w;
  }
  return v;
}

// Rule T: translation letters.
void Rule_T(Vec3i v, std::string& sym) {
  // Row order decides the spelling, as the first letter that fits is taken: (6,6,6) is n and not
  // abc, while (9,3,3) gives a, leaving (3,3,3), which gives d.
  static const struct { char l; Vec3i v; } rows[8] = {
      {'n', {6, 6, 6}}, {'a', {6, 0, 0}}, {'b', {0, 6, 0}}, {'c', {0, 0, 6}},
      {'d', {3, 3, 3}}, {'u', {3, 0, 0}}, {'v', {0, 3, 0}}, {'w', {0, 0, 3}}};
  for (int pass = 0; pass < 3; ++pass) {
    if (v == Vec3i{}) continue;
    for (const auto& r : rows) {
      const Vec3i d{v[0] - r.v[0], v[1] - r.v[1], v[2] - r.v[2]};
      if (d[0] >= 0 && d[1] >= 0 && d[2] >= 0) {
        // The text may already hold a screw digit from the caller, which counts towards the three
        // characters.
        if (sym.size() < 3) sym += r.l;
        v = d;
        break;
      }
    }
  }
}

// The operators of a group modulo integral translations, as a sorted key.
using Op_Key = std::pair<Mat3i, Vec3i>;
// Sorting and dropping repeats make the key independent of the order of the list, and integer
// translations let two keys be compared with ==.
std::vector<Op_Key> Key_Of(const std::vector<Sym_Oper_Type>& ops, int n) {
  std::vector<Op_Key> k;
  for (int i = 0; i < n && i < static_cast<int>(ops.size()); ++i) {
    const Vec3f r = Reduce_Modulo_Lattice(ops[i].Tr);
    k.emplace_back(ops[i].Rot, Translation_Key(r));
  }
  std::sort(k.begin(), k.end());
  k.erase(std::unique(k.begin(), k.end()), k.end());
  return k;
}

// Full operator key of a tabulated row, built once from its Hall symbol.
const std::vector<std::vector<Op_Key>>& Row_Keys() {
  // Index r here is index r of Spgr_Settings_Table, which must be loaded before the call: with an
  // empty table the cache stays empty and is tried again next time.
  static std::vector<std::vector<Op_Key>> keys;
  if (!keys.empty()) return keys;
  // Expanding the rows goes through the global error state and current lattice, so both are saved
  // here and put back at the end. A caller that is naming a group would otherwise find its lattice
  // replaced by that of the last row.
  const bool err = Symmetry_Error;
  const std::string msg = Symmetry_Error_Message;
  const std::string lat_letter = Current_Lattice_Letter;
  const int lat_number = Current_Lattice_Number, lat_n = Current_Num_Lattice;
  const auto lat_v = Current_Lattice_Vectors;
  keys.resize(Spgr_Settings_Table.size());
  std::vector<Mat3i> rot;
  std::vector<Vec3f> tr;
  for (std::size_t r = 0; r < Spgr_Settings_Table.size(); ++r) {
    int cs, cen, li, n, ng;
    std::string bs;
    Vec3f c;
    Read_Hall_Symbol(cs, cen, li, n, rot, tr, bs, c, ng, Spgr_Settings_Table[r].Hall_Symbol);
    // A row whose symbol can't be read keeps an empty key, so the later rows keep their index.
    if (Symmetry_Error) continue;
    std::vector<Sym_Oper_Type> full;
    for (int k = 0; k < n; ++k) full.push_back(Sym_Oper_Type{rot[k], tr[k]});
    // A centre at c adds the operator (-1, 2c), and its product with (R, t) is (-R, 2c - t). With
    // c = (1/4,0,0) and t = (0,1/2,0) the new translation is (1/2,-1/2,0).
    if (cen != 1)
      for (int k = 0; k < n; ++k) {
        Sym_Oper_Type o{Neg(rot[k]), Vec3f{}};
        for (int i = 0; i < 3; ++i) o.Tr[i] = (cen == 0 ? 2.0f * c[i] : 0.0f) - tr[k][i];
        full.push_back(o);
      }
    // The count is fixed before the centring copies are appended, so that copies are not copied
    // again. Four reduced operators in a centric F group give m = 8 and, with three more lattice
    // vectors, 32 in the end.
    const int m = static_cast<int>(full.size());
    for (int L = 1; L < Current_Num_Lattice; ++L)
      for (int k = 0; k < m; ++k) {
        Sym_Oper_Type o = full[k];
        for (int i = 0; i < 3; ++i) o.Tr[i] += Current_Lattice_Vectors[L][i];
        full.push_back(o);
      }
    keys[r] = Key_Of(full, static_cast<int>(full.size()));
  }
  Current_Lattice_Letter = lat_letter;
  Current_Lattice_Number = lat_number;
  Current_Num_Lattice = lat_n;
  Current_Lattice_Vectors = lat_v;
  if (err) Set_Symmetry_Error(msg);
  else Reset_Symmetry_Error();
  return keys;
}

// Guards a match by symbol: the row is accepted only if the group has the number of reduced
// operators expected for its range of rows. From row 503 on there is no check.
bool Fits_Row(int row1, int nred) {   // row numbers from 1
  if (row1 <= 14) return nred == 1;
  if (row1 <= 162) return nred == 2;
  if (row1 <= 426) return nred == 4;
  if (row1 <= 494) return nred == 8;
  if (row1 <= 502) return nred == 3;
  return true;
}

}  // namespace

// Expects the reduced operators at the head of spg.Operators and, for comparisons with the table,
// the full set in the first Multiplicity entries. Works on copies of the rotations and
// translations, since it blanks and reorders them. A group that fits no row gets the "Unknown"
// labels, while an error is raised only when there are too many generators and no row matches.
void Identify_Group_From_Operators(Space_Group_Type& spg, std::string* hall_text) {
  if (Spgr_Settings_Table.empty()) Load_Spgr_Settings_Table();
  const int nred = std::min<int>(spg.Num_Reduced_Ops, static_cast<int>(spg.Operators.size()));
  std::vector<Mat3i> R(std::max(nred, 0));
  std::vector<Vec3f> t(std::max(nred, 0));
  for (int k = 0; k < nred; ++k) {
    R[k] = spg.Operators[k].Rot;
    t[k] = spg.Operators[k].Tr;
  }
  const char lat = spg.Lattice_Letter.empty() ? 'P' : spg.Lattice_Letter[0];
  std::string hall;
  std::vector<Term> terms;
  bool lattice_part = true;
  if (spg.Centred == 0 || spg.Centred == 1) hall = std::string(1, lat);
  else if (spg.Centred == 2) hall = std::string("-") + lat;
  else lattice_part = false;
  if (spg.Centred == 0 && lattice_part) {
    // The inversion about a centre c carries the translation 2c, so c in 24ths is that translation
    // in twelfths: a centre at (1/4,0,0) gives (6,0,0), and the term becomes -1a.
    Vec3i v{Nint(24.0 * spg.Centre_Position[0]), Nint(24.0 * spg.Centre_Position[1]),
            Nint(24.0 * spg.Centre_Position[2])};
    v = Rule_R(v, lat);
    Term tm;
    tm.N = -1;
    tm.axis = 'z';
    Rule_T(v, tm.tr);
    terms.push_back(tm);
  }
  const auto& HM = Hall_Matrices();
  auto kept = [&HM](const Mat3i& r) {
    for (const Mat3i& h : HM)
      if (h == r || Neg(h) == r) return true;
    return false;
  };
  // Rotations outside the list are blanked and take no further part. This includes the identity,
  // which is why a group without rotations arrives at m = 0 below.
  for (int k = 0; k < nred; ++k)
    if (!kept(R[k])) R[k] = Mat3i{};
  int C[7] = {0};
  for (int k = 0; k < nred; ++k)
    if (!Is_Zero(R[k])) ++C[std::abs(Get_Rotation_Order(R[k]))];
  int m = 0;
  // Gathers the usable operators at the front, highest order first, and leaves m as their number.
  // Each translation is swapped along with its rotation, since the two arrays are read by one
  // index.
  for (int ord : {6, 4, 3, 2}) {
    if (C[ord] == 0) continue;
    for (int k = 0; k < nred; ++k)
      if (!Is_Zero(R[k]) && std::abs(Get_Rotation_Order(R[k])) == ord) {
        std::swap(R[k], R[m]);
        std::swap(t[k], t[m]);
        ++m;
      }
  }
  // No rotation is left, as in P1: the symbol still needs a term, so an explicit 1 is given. With
  // a centre off the origin this stands beside the -1 term, and the ordering below puts the 1
  // first.
  if (m == 0) terms.push_back(Term{1, 'z', ' ', ""});
  // The threefolds are powers of the sixfold here. Clearing their count makes the loop pass over
  // them and keeps the threefold branch from being chosen.
  if (C[6] > 0) C[3] = 0;
  bool fail = false;
  auto add = [&](const Term& tm) {
    // A symbol holds at most four terms, the inversion included; a fifth stops the loop and sends
    // the group to the comparison with the table.
    if (terms.size() >= 4) {
      fail = true;
      return;
    }
    terms.push_back(tm);
  };
  for (int k = 0; k < m && !fail; ++k) {
    const int s = Get_Rotation_Order(R[k]);
    const int ord = std::abs(s);
    if (C[ord] == 0) continue;
    // The axis is recognised on the proper rotation; the sign survives in s and goes into the
    // term.
    const Mat3i A = s < 0 ? Neg(R[k]) : R[k];
    char axis = ' ', ref = ' ';
    auto is = [&HM, &A](int e) { return HM[e - 1] == A; };
    if (ord == 2) {
      // The position in Hall_Matrices gives the axis: x, y or z for a cell axis, ' or " for the
      // two diagonals, with ref naming the cell axis they belong to.
      if (is(19)) axis = 'x'; else if (is(18)) axis = 'y'; else if (is(17)) axis = 'z';
      else if (is(7)) { axis = '\''; ref = 'x'; } else if (is(6)) { axis = '\''; ref = 'y'; }
      else if (is(5)) { axis = '\''; ref = 'z'; } else if (is(4)) { axis = '"'; ref = 'x'; }
      else if (is(3)) { axis = '"'; ref = 'y'; } else if (is(2)) { axis = '"'; ref = 'z'; }
    } else if (ord == 3) {
      if (is(16)) axis = 'x'; else if (is(15)) axis = 'y'; else if (is(14)) axis = 'z';
      else if (is(1)) axis = '*';
    } else if (ord == 4) {
      if (is(13)) axis = 'x'; else if (is(12)) axis = 'y'; else if (is(11)) axis = 'z';
    } else if (ord == 6) {
      if (is(10)) axis = 'x'; else if (is(9)) axis = 'y'; else if (is(8)) axis = 'z';
    }
    // Translations become twelfths in 0..11; -0.25 gives -3, then 45 % 12 = 9.
    Vec3i v{(Nint(12.0 * t[k][0]) + 48) % 12, (Nint(12.0 * t[k][1]) + 48) % 12,
            (Nint(12.0 * t[k][2]) + 48) % 12};
    v = Rule_R(v, lat);
    std::string trs;
    if ((ord == 3 || ord == 6) && (axis == 'x' || axis == 'y' || axis == 'z')) {
      const int a = axis - 'x';
      const int o1 = (a + 1) % 3, o2 = (a + 2) % 3;
      // A shift purely along a threefold or sixfold axis is written as a screw digit: 4 twelfths
      // on a threefold is 1, 10 on a sixfold is 5. A half cell on a sixfold has no digit and is
      // left to the letters, where along z it becomes c.
      if (v[o1] == 0 && v[o2] == 0) {
        const int c = v[a];
        char d = 0;
        if (ord == 3) d = c == 4 ? '1' : (c == 8 ? '2' : 0);
        else d = c == 2 ? '1' : c == 4 ? '2' : c == 8 ? '4' : c == 10 ? '5' : 0;
        if (d) {
          trs += d;
          // Cleared so that Rule_T does not write the same shift a second time.
          v[a] = 0;
        }
      }
    }
    Rule_T(v, trs);
    Term tm{s, axis, ' ', trs};
    const bool diag = axis == '\'' || axis == '"';
    // A lone generator is kept whatever its axis. With several, the highest order present decides
    // which axes are kept, because the other operators follow as products: of twofolds along x, y
    // and z, just z and x are taken.
    if (m == 1) {
      add(tm);
    } else if (C[6] > 0) {
      if (ord == 6 && axis == 'z') add(tm);
      else if (ord == 2 && diag && ref == 'z') { tm.ref = ref; add(tm); }
    } else if (C[4] > 0) {
      if ((ord == 4 && axis == 'z') || (ord == 3 && axis == '*') || (ord == 2 && axis == 'x')) add(tm);
    } else if (C[3] > 0) {
      if (ord == 3 && (axis == 'z' || axis == '*')) add(tm);
      else if (ord == 2 && (axis == 'z' || axis == 'x' || diag)) { tm.ref = ref; add(tm); }
    } else {
      if (ord == 2 && (axis == 'z' || axis == 'x')) add(tm);
    }
  }
  if (fail) {
    // Too many generators for a Hall symbol (a fixed list that holds its centring copies):
    // the list may still be the operator set of a tabulated setting.
    if (spg.Multiplicity > 0) {
      // Here the full list counts, not the reduced one, as the keys of the rows hold the centring
      // and inversion copies too.
      const auto mine = Key_Of(spg.Operators, spg.Multiplicity);
      const auto& keys = Row_Keys();
      for (std::size_t r = 0; r < keys.size(); ++r)
        if (keys[r] == mine) {
          Fill_From_Settings_Row(spg, static_cast<int>(r));
          spg.Setting_Type = ftext::Fixed("Tabulated Setting", Len_Setting_Type);
          if (hall_text) *hall_text = ftext::Fixed(spg.Hall_Symbol, 20);
          return;
        }
    }
    Set_Symmetry_Error(" Error in generators");
    return;
  }
  int n = static_cast<int>(terms.size());
  if (n > 1) {
    int a = -1, b = -1;
    for (int i = 0; i < n; ++i) {
      if (terms[i].axis == '\'') a = i;
      if (terms[i].axis == '"') b = i;
    }
    // One diagonal twofold is enough beside the main axis. The " term goes when the ' term belongs
    // to z, otherwise the ' term goes; n must follow the size of the list.
    if (a >= 0 && b >= 0) {
      terms.erase(terms.begin() + (terms[a].ref == 'z' ? b : a));
      --n;
    }
  }
  auto absN = [&terms](int i) { return std::abs(terms[i].N); };
  // Puts the higher order first and, between equal orders, the z axis first, so 2x 2z becomes 2z
  // 2x.
  auto rule2 = [&]() {
    if (absN(0) < absN(1) || (absN(0) == absN(1) && terms[1].axis == 'z')) std::swap(terms[0], terms[1]);
  };
  if (n == 2) {
    rule2();
  } else if (n == 3) {
    // Moves an inversion or threefold behind the leading axes. The terms 3* 2z 2x become 2z 2x 3*,
    // and 4z 3* 2x become 4z 2x 3*.
    if (absN(0) == 1 || absN(0) == 3) std::rotate(terms.begin(), terms.begin() + 1, terms.begin() + 3);
    if (absN(1) == 1 || absN(1) == 3) std::swap(terms[1], terms[2]);
    rule2();
  } else if (n == 4) {
    // First the inversion is moved to the end, then the threefold to third place, and last the
    // leading pair is ordered: -1, 4z, 3*, 2x becomes 4z, 2x, 3*, -1.
    if (absN(0) == 1) std::rotate(terms.begin(), terms.begin() + 1, terms.begin() + 4);
    if (absN(1) == 1) std::rotate(terms.begin() + 1, terms.begin() + 2, terms.begin() + 4);
    if (absN(2) == 1) std::swap(terms[2], terms[3]);
    if (absN(0) == 3) std::rotate(terms.begin(), terms.begin() + 1, terms.begin() + 3);
    if (absN(1) == 3) std::swap(terms[1], terms[2]);
    rule2();
  }
  if (lattice_part) {
    for (int i = 0; i < n; ++i) {
      const Term& tm = terms[i];
      std::string w = tm.N > 0 ? std::to_string(tm.N) : "-" + std::to_string(-tm.N);
      const int an = std::abs(tm.N);
      // An axis is left out where the Hall notation implies it from the position and the preceding
      // order. The terms 2z 2x 3* are written "2 2 3", but a " twofold after a threefold keeps its
      // mark. The text must follow these defaults or it won't match the table.
      bool implied = false;
      if (i == 0 && tm.axis == 'z') implied = true;
      if (i == 1 && an == 1) implied = true;
      if (i == 1 && an == 2 && tm.axis == 'x' && (absN(0) == 2 || absN(0) == 4)) implied = true;
      if (i == 1 && an == 2 && tm.axis == '\'' && (absN(0) == 3 || absN(0) == 6)) implied = true;
      if (i == 2 && (an == 1 || an == 3)) implied = true;
      if (i >= 3) implied = true;
      if (!implied && tm.axis != ' ') w += tm.axis;
      w += ftext::Trimmed(tm.tr);
      hall += " " + w;
    }
  }
  // With the leading sign already giving the inversion, the last further minus is dropped: "-P
  // -2yb" becomes "-P 2yb".
  if (!hall.empty() && hall[0] == '-') {
    const std::size_t last = hall.rfind('-');
    if (last > 0) hall.erase(last, 1);
  }
  int found = -1;
  // Both sides are brought to 16 characters, so trailing blanks don't matter.
  const std::string key = ftext::Fixed(hall, 16);
  for (std::size_t r = 0; r < Spgr_Settings_Table.size(); ++r)
    if (ftext::Fixed(Spgr_Settings_Table[r].Hall_Symbol, 16) == key) {
      // Only the first row with this symbol is considered; if its operator count is refused, found
      // stays -1 and the operators are compared instead.
      found = Fits_Row(static_cast<int>(r) + 1, spg.Num_Reduced_Ops) ? static_cast<int>(r) : -1;
      break;
    }
  if (found < 0 && spg.Multiplicity > 0) {
    // The derived symbol is not the tabulated one (or the row was refused): compare the
    // operator set with every tabulated setting.
    const auto mine = Key_Of(spg.Operators, spg.Multiplicity);
    const auto& keys = Row_Keys();
    for (std::size_t r = 0; r < keys.size(); ++r)
      if (keys[r] == mine) {
        found = static_cast<int>(r);
        break;
      }
  }
  // The blank puts the lattice letter in the same column as in "-P". It is added after the lookup
  // because the key was compared without it.
  if (!hall.empty() && hall[0] != '-') hall = " " + hall;
  hall = ftext::Fixed(hall, 20);
  if (found >= 0) {
    Fill_From_Settings_Row(spg, found);
    spg.Setting_Type = ftext::Fixed("Tabulated Setting", Len_Setting_Type);
  } else {
    spg.HM_Symbol = ftext::Fixed("Unknown", Len_HM_Symbol);
    spg.Table_Setting = ftext::Fixed("Gen. ", Len_Table_Setting);
    spg.Setting_Type = ftext::Fixed("Non-standard Setting", Len_Setting_Type);
  }
  // The caller gets the symbol derived here, even when the row was found through its operators and
  // has another one.
  if (hall_text) *hall_text = hall;
}

// Returns row numbers from 1, in table order. The operators are compared as they stand, so a
// setting with another origin does not count.
std::vector<int> Tabulated_Settings_Of(const Space_Group_Type& spg) {
  std::vector<int> rows;
  if (spg.Multiplicity <= 0) return rows;
  if (Spgr_Settings_Table.empty()) Load_Spgr_Settings_Table();
  const auto mine = Key_Of(spg.Operators, spg.Multiplicity);
  const auto& keys = Row_Keys();
  // An empty key marks a row that could not be read and must not match an empty operator list.
  for (std::size_t r = 0; r < keys.size(); ++r)
    if (!keys[r].empty() && keys[r] == mine) rows.push_back(static_cast<int>(r) + 1);
  return rows;
}

namespace {

// A group as its translation for each rotation (one of them, modulo the lattice) and its
// lattice translations (the null one first).
struct Rotation_Translations {
  std::vector<Mat3i> R;
  std::vector<Vec3f> t;
  std::vector<Vec3f> lattice;
  bool Holds(const Mat3i& r, const Vec3f& u) const;   // (r, u) modulo the lattice
};

// Compares each component to 0.001 of a cell, so 0.9995 and 0 count as the same.
bool Same_Modulo_Cells(const Vec3f& a, const Vec3f& b) {
  for (int i = 0; i < 3; ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    if (std::fabs(d - std::round(d)) > 1.0e-3) return false;
  }
  return true;
}

bool Rotation_Translations::Holds(const Mat3i& r, const Vec3f& u) const {
  for (std::size_t k = 0; k < R.size(); ++k) {
    if (R[k] != r) continue;
    for (const Vec3f& L : lattice)
      if (Same_Modulo_Cells(Vec3f{t[k][0] + L[0], t[k][1] + L[1], t[k][2] + L[2]}, u)) return true;
    // Each rotation is stored once, so no later entry could match.
    return false;
  }
  return false;
}

Rotation_Translations Rotations_Of(const std::vector<std::pair<Mat3i, Vec3f>>& ops) {
  Rotation_Translations g;
  g.lattice.push_back(Vec3f{});
  for (const auto& [r, t] : ops) {
    // Repeats are not filtered, and a lattice vector listed twice is stored twice.
    // Tabulated_Setting_At_Origin compares the number of these vectors.
    if (Is_Identity(r) && !Same_Modulo_Cells(t, Vec3f{})) g.lattice.push_back(Reduce_Modulo_Lattice(t));
    if (std::find(g.R.begin(), g.R.end(), r) != g.R.end()) continue;
    g.R.push_back(r);
    g.t.push_back(t);
  }
  return g;
}

// The shift p that moves the origin of row onto that of mine (the operators (R, u) of row
// become (R, u + (I - R) p)), when there is one. Summed over the point group P, the
// conditions (I - R) p = t_R - u_R + lattice give |P| p - (sum of R) p = sum of (t_R - u_R) +
// a lattice vector N; (sum of R)/|P| projects on the directions every rotation keeps, along
// which any shift serves, so p = (I - that projection)(S + N)/|P| for one N among the lattice
// vectors modulo |P| times the lattice, each tried against every rotation.
// The smallest subgroup of the rotations, cyclic or made by two of them, that keeps no
// direction (the sum of its rotations is zero), as indices into R; empty when none does.
std::vector<int> Subgroup_Keeping_No_Direction(const std::vector<Mat3i>& R) {
  const int n = static_cast<int>(R.size());
  // Gives n when the matrix is not among the rotations, which the caller takes as a sign that the
  // products leave the set.
  auto index = [&](const Mat3i& m) {
    return static_cast<int>(std::find(R.begin(), R.end(), m) - R.begin());
  };
  auto product = [](const Mat3i& a, const Mat3i& b) {
    Mat3i c{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
  };
  std::vector<int> best;
  // The list grows while it is being read, so its size is looked up afresh on every turn and new
  // members take part in later products.
  auto consider = [&](std::vector<int> h) {
    // closed under products: the subgroup the members generate
    for (std::size_t a = 0; a < h.size(); ++a)
      for (std::size_t b = 0; b < h.size(); ++b) {
        const int k = index(product(R[static_cast<std::size_t>(h[a])], R[static_cast<std::size_t>(h[b])]));
        if (k >= n) return;   // not a group of these rotations
        if (std::find(h.begin(), h.end(), k) == h.end()) h.push_back(k);
      }
    Mat3i sum{};
    for (int k : h)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum[i][j] += R[static_cast<std::size_t>(k)][i][j];
    // The sum of a group's rotations, divided by their number, projects on the directions they all
    // keep; zero means none. The inversion with the identity gives I - I = 0, while the identity
    // alone fails.
    if (sum != Mat3i{}) return;
    if (best.empty() || h.size() < best.size()) best = std::move(h);
  };
  for (int a = 0; a < n; ++a) consider({a});
  if (best.size() == 2) return best;   // the inversion: no smaller one
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b) consider({a, b});
  return best;
}

// The shift p that moves the origin of row onto that of mine (the operators (R, u) of row
// become (R, u + (I - R) p)), when there is one. Summed over the point group P, the
// conditions (I - R) p = t_R - u_R + lattice give |P| p - (sum of R) p = sum of (t_R - u_R) +
// a lattice vector N; (sum of R)/|P| projects on the directions every rotation keeps, along
// which any shift serves, so p = (I - that projection)(S + N)/|P| for one N among the lattice
// vectors modulo |P| times the lattice, each tried against every rotation. When P keeps no
// direction, a subgroup H that keeps none gives the same shifts, p = (S_H + N)/|H| with N
// modulo |H| times the lattice: 8 tries with the inversion instead of |P|^3.
bool Origin_Shift(const Rotation_Translations& mine, const Rotation_Translations& row, Vec3f& origin) {
  const int n = static_cast<int>(mine.R.size());
  // Translations of row rearranged to the order of mine.R, so that one index k serves both groups.
  std::vector<Vec3f> u_of(static_cast<std::size_t>(n));
  std::array<std::array<double, 3>, 3> proj{};
  for (int k = 0; k < n; ++k) {
    const auto at = std::find(row.R.begin(), row.R.end(), mine.R[k]);
    if (at == row.R.end()) return false;
    u_of[static_cast<std::size_t>(k)] = row.t[static_cast<std::size_t>(at - row.R.begin())];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) proj[i][j] += static_cast<double>(mine.R[k][i][j]) / n;
  }
  // Some direction is kept by every rotation, as z is for a lone twofold along z, where the
  // average is diag(0,0,1). A subgroup can't replace the full set in that case.
  bool polar = false;
  for (const auto& r : proj)
    for (double x : r) polar = polar || std::fabs(x) > 1.0e-9;
  std::vector<int> members;
  if (!polar) members = Subgroup_Keeping_No_Direction(mine.R);
  if (members.empty())
    for (int k = 0; k < n; ++k) members.push_back(k);
  const int h = static_cast<int>(members.size());
  std::array<double, 3> S{};
  for (int k : members)
    for (int i = 0; i < 3; ++i)
      S[i] += static_cast<double>(mine.t[static_cast<std::size_t>(k)][i]) - u_of[static_cast<std::size_t>(k)][i];
  bool found = false;
  double best = 1e9;
  // Tries h*h*h cell shifts for each lattice vector. If the group is just the identity and an
  // inversion, with translation (1/2,0,0) in mine and none in row, then h = 2, S = (1/2,0,0), and
  // the first candidate is p = (1/4,0,0). It fits, since p - (-p) = (1/2,0,0).
  for (const Vec3f& c : mine.lattice)
    for (int a = 0; a < h; ++a)
      for (int b = 0; b < h; ++b)
        for (int d = 0; d < h; ++d) {
          const std::array<double, 3> v{(S[0] + a + c[0]) / h, (S[1] + b + c[1]) / h, (S[2] + d + c[2]) / h};
          Vec3f p{};
          for (int i = 0; i < 3; ++i) {
            double x = v[i];
            // Removes the part along free directions, so the shift there is zero rather than
            // arbitrary.
            for (int j = 0; j < 3; ++j) x -= proj[i][j] * v[j];
            // Brings the shift into one cell; the small margin turns values just below 0 or 1 into
            // about 0 and not into almost a whole cell.
            x -= std::floor(x + 1.0e-6);
            p[i] = static_cast<float>(x);
          }
          bool all = true;
          // The candidate may come from a subgroup, so it has to hold for every rotation before it
          // is accepted.
          for (std::size_t k = 0; k < row.R.size() && all; ++k) {
            const Mat3i& R = row.R[k];
            Vec3f w = row.t[k];
            for (int i = 0; i < 3; ++i) w[i] += p[i] - (R[i][0] * p[0] + R[i][1] * p[1] + R[i][2] * p[2]);
            all = mine.Holds(R, w);
          }
          if (!all) continue;
          const double size = static_cast<double>(p[0]) + p[1] + p[2];
          // Among the shifts that fit, the one with the smallest component sum is kept, and the
          // earlier one on a tie. origin is written only when one fits.
          if (!found || size < best - 1.0e-6) {
            origin = p;
            best = size;
            found = true;
          }
        }
  return found;
}

}  // namespace

// Returns the row number from 1 with the shift in origin, or 0 with a zero shift. The first row in
// table order that can be moved onto the group wins. The cheap tests on counts, rotations and
// lattice come first, because Origin_Shift may try many candidates.
int Tabulated_Setting_At_Origin(const Space_Group_Type& spg, Vec3f& origin) {
  origin = Vec3f{};
  if (spg.Multiplicity <= 0) return 0;
  if (Spgr_Settings_Table.empty()) Load_Spgr_Settings_Table();
  const int m = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Operators.size()));
  std::vector<std::pair<Mat3i, Vec3f>> ops;
  for (int k = 0; k < m; ++k) ops.emplace_back(spg.Operators[k].Rot, Reduce_Modulo_Lattice(spg.Operators[k].Tr));
  const Rotation_Translations mine = Rotations_Of(ops);
  std::vector<Mat3i> rotations = mine.R;
  std::sort(rotations.begin(), rotations.end());
  const auto& keys = Row_Keys();
  for (std::size_t r = 0; r < keys.size(); ++r) {
    if (static_cast<int>(keys[r].size()) != m) continue;
    std::vector<std::pair<Mat3i, Vec3f>> row_ops;
    // The integer keys are turned back into fractions of the cell for the arithmetic on shifts.
    for (const auto& [R, key] : keys[r])
      row_ops.emplace_back(R, Vec3f{static_cast<float>(key[0]) / kTranslation_Key_Units,
                                    static_cast<float>(key[1]) / kTranslation_Key_Units,
                                    static_cast<float>(key[2]) / kTranslation_Key_Units});
    const Rotation_Translations row = Rotations_Of(row_ops);
    if (row.lattice.size() != mine.lattice.size()) continue;
    std::vector<Mat3i> theirs = row.R;
    std::sort(theirs.begin(), theirs.end());
    if (theirs != rotations) continue;
    bool same_lattice = true;
    for (const Vec3f& L : row.lattice)
      same_lattice = same_lattice && std::any_of(mine.lattice.begin(), mine.lattice.end(),
                                                 [&](const Vec3f& x) { return Same_Modulo_Cells(x, L); });
    if (same_lattice && Origin_Shift(mine, row, origin)) return static_cast<int>(r) + 1;
  }
  return 0;
}

std::string Tabulated_Setting_Symbol(int row) {
  if (Spgr_Settings_Table.empty()) Load_Spgr_Settings_Table();
  if (row < 1 || row > static_cast<int>(Spgr_Settings_Table.size())) return {};
  std::string s = ftext::Trimmed(Spgr_Settings_Table[static_cast<std::size_t>(row - 1)].HM_Symbol);
  const std::size_t colon = s.find(':');
  // The lattice letter and whatever follows a colon keep their case, so "R -3 C:H" becomes "R -3
  // c:H". Without a colon the whole rest is lowered.
  for (std::size_t i = 1; i < s.size() && i < colon; ++i)
    s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  return s;
}

namespace {

// Coefficients of x, y, z in a linear expression ("x/2", "-2y", "x-y"); constants ignored.
Vec3f Linear_Coefficients(const std::string& s) {
  Vec3f c{};
  Read_Linear_Expression(s, c, Triplet_Symbols{'x', 'y', 'z'});
  return c;
}

bool Has_Symbol(const std::string& s) { return s.find_first_of("xyz") != std::string::npos; }

}  // namespace

// Only the linear part is examined, so a rotation and its screws, or a mirror and its glides,
// share one description. The element text is written before the matrix is checked and may be set
// even when valid stays false.
void Get_Generator_Element_Type(std::string_view gen, bool& valid, std::string* element) {
  Reset_Symmetry_Error();
  valid = false;
  const std::string g(gen);
  const std::size_t p = g.find(','), q = g.rfind(',');
  std::string comp[3];
  if (p == std::string::npos) {
    // A text without commas fills just the third component; the other two rows are then zero, the
    // determinant is 0 and the generator is refused.
    comp[2] = g;
  } else {
    comp[0] = g.substr(0, p);
    comp[1] = p == q ? "" : g.substr(p + 1, q - p - 1);
    comp[2] = g.substr(q + 1);
  }
  Mat3f M{};
  for (int k = 0; k < 3; ++k) {
    std::string c = ftext::Lower(No_Blanks(comp[k]));
    const std::size_t L0 = c.size();
    // Removes a constant before or after the symbols: "x+1/2" and "1/2+x" both become "x".
    std::size_t i = c.rfind('+');
    if (i != std::string::npos) {
      if (!Has_Symbol(c.substr(i + 1))) c = c.substr(0, i);
      else {
        const std::size_t j = c.find('+');
        if (j > 0 && !Has_Symbol(c.substr(0, j))) c = c.substr(j + 1);
      }
    }
    // Tried only if the plus step removed nothing. The cut keeps the minus in front of a symbol,
    // so "1/2-x" becomes "-x".
    if (c.size() == L0) {
      i = c.rfind('-');
      if (i != std::string::npos) {
        if (!Has_Symbol(c.substr(i + 1))) c = c.substr(0, i);
        else {
          const std::size_t j = c.find('-');
          if (j > 0 && j != std::string::npos && !Has_Symbol(c.substr(0, j))) c = c.substr(j);
        }
      }
    }
    M[k] = Linear_Coefficients(c);
  }
  const float D = Det3(M);
  const int d = Nint(D);
  if (element) {
    // Determinant and trace together fix the kind of element: "-y,x,z+1/4" has determinant 1 and
    // trace 1, a fourfold, and "x,y,-z" has -1 and 1, a mirror or glide.
    const int t = Nint(M[0][0] + M[1][1] + M[2][2]);
    std::string e;
    if (d == 1) {
      switch (t) {
        case 3: e = "1"; break;
        case 2: e = "6 or 61,62,..."; break;
        case 1: e = "4 or 41,42..."; break;
        case 0: e = "3 or 31/32"; break;
        case -1: e = "2 or 21"; break;
        default: break;
      }
    } else if (d == -1) {
      switch (t) {
        case 1: e = "m or g"; break;
        case 0: e = "-3"; break;
        case -1: e = "-4"; break;
        case -2: e = "-6"; break;
        case -3: e = "-1"; break;
        default: break;
      }
    }
    // No kind was recognised: the text the caller passed in is kept and just gets the suffix.
    if (e.empty()) e = ftext::Trimmed(*element);
    *element = e + "  [undet. loc.]";
  }
  // Adds up how far the entries lie from whole numbers; "x/2,y,z" gives 0.5 and is refused with
  // this message before the determinant is looked at.
  float s = 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s += std::fabs(static_cast<float>(Nint(M[i][j])) - M[i][j]);
  if (s > 0.0002f) {
    Set_Symmetry_Error("The matrix corresponding to a generator has non-integer values!");
  } else if (std::fabs(std::fabs(D) - 1.0f) > 0.0002f) {
    Set_Symmetry_Error(
        "The matrix corresponding to a generator has a determinant with absolute value different of 1.0");
  } else {
    valid = true;
  }
}

}  // namespace gemlat
