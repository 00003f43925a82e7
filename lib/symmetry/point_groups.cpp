/*
 * Classifies sets of rotation matrices by crystal system, Laue class and point group, and converts
 * between class numbers and their symbols. Classification rests on counting rotations by order,
 * with a few probes for particular operators where the counts leave the orientation of the axes
 * open. Get_Crystal_System counts the set as given, whereas the Laue and point group routines
 * first close it under products. Operator_Off_Tabulated_Axes compares such a closed group with
 * reference groups built once and kept. Failures are reported through the shared symmetry error
 * state.
 */
#include "lib/symmetry/point_groups.h"

#include <algorithm>
#include <vector>

#include "lib/symmetry/standard_rotations.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/symmetry/symmetry_support.h"

namespace gemlat {

using namespace symdetail;

// Indexed by the crystal system code less one; the names are padded to one width.
const std::array<std::string, 7> Crystal_System_Names = {
    "Triclinic   ", "Monoclinic  ", "Orthorhombic", "Tetragonal  ",
    "Trigonal    ", "Hexagonal   ", "Cubic       "};
// Symbols are padded to five characters because lookups compare whole strings. The last two
// entries are other spellings of entries 13 and 14, so a new class cannot simply be appended.
const std::array<std::string, 16> Laue_Class_Symbols = {
    "-1   ", "2/m  ", "mmm  ", "4/m  ", "4/mmm", "-3 R ", "-3m R", "-3   ",
    "-3m1 ", "-31m ", "6/m  ", "6/mmm", "m-3  ", "m-3m ", "m3   ", "m3m  "};
// Entries 40 and 41 are the short spellings of 36 and 39. Positions serve as point group numbers,
// so reordering would change the numbers returned.
const std::array<std::string, 41> Point_Group_Symbols = {
    "1    ", "-1   ", "2    ", "m    ", "2/m  ", "222  ", "mm2  ", "m2m  ", "2mm  ", "mmm  ",
    "4    ", "-4   ", "4/m  ", "422  ", "4mm  ", "-42m ", "-4m2 ", "4/mmm", "3    ", "-3   ",
    "32   ", "3m   ", "-3m  ", "312  ", "31m  ", "-31m ", "6    ", "-6   ", "6/m  ", "622  ",
    "6mm  ", "-62m ", "-6m2 ", "6/mmm", "23   ", "m-3  ", "432  ", "-43m ", "m-3m ", "m3   ",
    "m3m  "};

namespace {

// Distinct proper rotations det(R).R of a set; false when a matrix has no order.
bool Proper_Images(std::span<const Mat3i> rot, std::vector<Mat3i>& out) {
  out.clear();
  for (const Mat3i& r : rot) {
    if (Get_Rotation_Order(r) == 0) return false;
    // An improper rotation is replaced by its negative, so a mirror counts as the twofold rotation
    // about its normal and the inversion as the identity. The groups 222, mm2 and mmm thus all
    // give the same four images.
    const Mat3i p = Determinant3_I(r) > 0 ? r : Neg(r);
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  return true;
}

}  // namespace

// The set is not completed here, so it must already hold the rotations of the group: a threefold
// rotation without its inverse gives a count of 1 and falls through to triclinic. When a matrix
// has no order, code and family keep the caller's values.
void Get_Crystal_System(int n, std::span<const Mat3i> rot, int& code, char& family) {
  const int m = std::clamp<int>(n, 0, static_cast<int>(rot.size()));
  std::vector<Mat3i> p;
  if (!Proper_Images(rot.subspan(0, m), p)) {
    Set_Symmetry_Error(" Axes rotation wrong");
    return;
  }
  int c[7] = {0, 0, 0, 0, 0, 0, 0};
  for (const Mat3i& r : p) ++c[Get_Rotation_Order(r)];
  // The order of these tests matters. A cubic group may also have fourfold and twofold rotations,
  // and a group with a sixfold axis has two threefold rotations as well, so it would be taken for
  // trigonal if that test came first.
  if (c[3] == 8) { code = 7; family = 'c'; }
  else if (c[6] == 2) { code = 6; family = 'h'; }
  else if (c[3] == 2) { code = 5; family = 'h'; }
  else if (c[4] == 2) { code = 4; family = 't'; }
  else if (c[2] == 3) { code = 3; family = 'o'; }
  else if (c[2] == 1) { code = 2; family = 'm'; }
  else { code = 1; family = 'a'; }
}

void Get_Crystal_System_From_Texts(int n, std::span<const std::string> texts, int& code,
                                   char& family) {
  // A count larger than the list, or negative, is brought into range before the matrices are
  // allocated.
  const int m = std::clamp<int>(n, 0, static_cast<int>(texts.size()));
  std::vector<Mat3i> r(m);
  for (int k = 0; k < m; ++k) Read_Symop_Text(texts[k], 1, r[k]);
  Get_Crystal_System(m, r, code, family);
}

// Returns 0 for an unknown symbol. The short spellings are folded onto the standard numbers: "m3"
// gives 13, as "m-3" does.
int Get_Laue_Number(std::string_view symbol) {
  const std::string s = ftext::Fixed(symbol, 5);
  for (int k = 0; k < 16; ++k)
    if (Laue_Class_Symbols[k] == s) return k == 14 ? 13 : (k == 15 ? 14 : k + 1);
  return 0;
}

// Works like Get_Laue_Number, with "m3" giving 36 and "m3m" giving 39; 0 means not found.
int Get_Point_Group_Number(std::string_view symbol) {
  const std::string s = ftext::Fixed(symbol, 5);
  for (int k = 0; k < 41; ++k)
    if (Point_Group_Symbols[k] == s) return k == 39 ? 36 : (k == 40 ? 39 : k + 1);
  return 0;
}

void Get_Laue_Symbol(int num, std::string& symbol) {
  Reset_Symmetry_Error();
  // Numbers 15 and 16 are accepted and give the short spellings, so a round trip through
  // Get_Laue_Number turns 15 into 13. A number out of range leaves symbol as it was.
  if (num < 1 || num > 16) {
    Set_Symmetry_Error(" Laue Number Incorrect");
    return;
  }
  symbol = Laue_Class_Symbols[num - 1];
}

void Get_Point_Group_Symbol(int num, std::string& symbol) {
  Reset_Symmetry_Error();
  if (num < 1 || num > 41) {
    Set_Symmetry_Error(" Point Group Number Incorrect");
    return;
  }
  symbol = Point_Group_Symbols[num - 1];
}

std::string Get_Laue_Symbol(int num) {
  // Starting from five blanks means a bad number yields a blank symbol of the usual width, with
  // the error state set.
  std::string s(5, ' ');
  Get_Laue_Symbol(num, s);
  return s;
}
std::string Get_Point_Group_Symbol(int num) {
  std::string s(5, ' ');
  Get_Point_Group_Symbol(num, s);
  return s;
}

void Get_Laue_And_Point_Group(const Space_Group_Type& spg, std::string& laue,
                              std::string& point_group) {
  // Both results are blanked first, so an early return leaves blanks and not the symbols of a
  // former call.
  laue.assign(5, ' ');
  point_group.assign(5, ' ');
  Reset_Symmetry_Error();
  const int nred = std::min<int>(spg.Num_Reduced_Ops, static_cast<int>(spg.Operators.size()));
  if (spg.Num_Reduced_Ops <= 0 || nred <= 0) {
    Set_Symmetry_Error(" No symmetry operators are given");
    return;
  }
  // The whole point group: distinct rotations, with the inversion partners of a centric group.
  std::vector<Mat3i> s;
  auto add = [&s](const Mat3i& r) {
    if (std::find(s.begin(), s.end(), r) == s.end()) s.push_back(r);
  };
  for (int k = 0; k < nred; ++k) {
    const Mat3i& r = spg.Operators[k].Rot;
    if (Get_Rotation_Order(r) == 0) {
      Set_Symmetry_Error(" Rotation Not Determined");
      return;
    }
    add(r);
    // For a centric group the reduced list may omit the inversion partners, so they are added
    // here.
    if (spg.Centred != 1) add(Neg(r));
  }
  // Close the set under products, so a partial list still gives its point group.
  for (std::size_t i = 0; i < s.size() && s.size() <= 48; ++i)
    for (std::size_t j = 0; j < s.size() && s.size() <= 48; ++j) add(Mul(s[i], s[j]));
  // No crystallographic point group has more than 48 rotations; growing past that means the
  // matrices do not belong to one group, and the limit also ends the closure loops.
  if (s.size() > 48) {
    Set_Symmetry_Error(" Rotation Not Determined");
    return;
  }
  const bool centric = std::find(s.begin(), s.end(), Neg(Identity3())) != s.end();
  // Get_Rotation_Order gives improper rotations a negative order, so I[2] counts mirrors and I[1]
  // the inversion. For mmm, P[2] and I[2] are both 3.
  int P[7] = {0}, I[7] = {0};   // proper and improper counts by |order|
  for (const Mat3i& r : s) {
    const int o = Get_Rotation_Order(r);
    if (o > 0) ++P[o];
    else ++I[-o];
  }
  const int g = static_cast<int>(s.size());
  // Looks for one operator in the closed set. It settles settings that have equal counts and
  // differ only in the direction of their axes, such as -42m and -4m2.
  auto has = [&s](const char* t) {
    Mat3i m{};
    Read_Symop_Text(t, 1, m, nullptr, false);
    return std::find(s.begin(), s.end(), m) != s.end();
  };
  std::string pg, lc;
  // Branches run from the highest symmetry down, because a larger group also satisfies the counts
  // tested for smaller ones. Within a branch the group order g and the presence of the inversion
  // narrow the choice first.
  if (P[3] == 8) {
    if (g == 12) { pg = "23"; lc = "m-3"; }
    else if (g == 24 && centric) { pg = "m-3"; lc = "m-3"; }
    else if (g == 24) { pg = P[4] == 6 ? "432" : "-43m"; lc = "m-3m"; }
    else if (g == 48) { pg = "m-3m"; lc = "m-3m"; }
  } else if (P[6] == 2 || I[6] == 2) {
    if (g == 6) { pg = P[6] == 2 ? "6" : "-6"; lc = "6/m"; }
    else if (g == 12 && centric) { pg = "6/m"; lc = "6/m"; }
    else if (g == 12) {
      // Both groups have three twofold axes in the plane; y,x,-z is the one along a+b, which only
      // -62m has.
      if (I[6] == 2) pg = has("y,x,-z") ? "-62m" : "-6m2";
      else pg = P[2] == 7 ? "622" : "6mm";
      // The class is shared by all four groups of order 12 without inversion; 622 has one twofold
      // along c and six in the plane, hence the count of 7 above, where 6mm has only the first.
      lc = "6/mmm";
    } else if (g == 24) { pg = "6/mmm"; lc = "6/mmm"; }
  } else if (P[3] == 2) {
    // On rhombohedral axes the symbols carry an R, and the distinction between 32 and 312 does not
    // arise.
    const bool rh = !spg.Hexagonal_Axes;
    if (g == 3) { pg = "3"; lc = rh ? "-3 R" : "-3"; }
    else if (g == 6 && centric) { pg = "-3"; lc = rh ? "-3 R" : "-3"; }
    else if (g == 6 || g == 12) {
      if (rh) {
        pg = g == 12 ? "-3m" : (P[2] == 3 ? "32" : "3m");
        lc = "-3m R";
      } else if (g == 6 && P[2] == 3) {
        // -y,-x,-z is a twofold along a-b, present in 312 but not in 32.
        const bool t312 = has("-y,-x,-z");
        pg = t312 ? "312" : "32";
        lc = t312 ? "-31m" : "-3m1";
      } else {
        // The mirror y,x,z belongs to 31m and -31m; 3m and -3m have -y,-x,z in its place.
        const bool m31 = has("y,x,z");
        if (g == 6) pg = m31 ? "31m" : "3m";
        else pg = m31 ? "-31m" : "-3m";
        lc = m31 ? "-31m" : "-3m1";
      }
    }
  } else if (P[4] == 2 || I[4] == 2) {
    if (g == 4) { pg = P[4] == 2 ? "4" : "-4"; lc = "4/m"; }
    else if (g == 8 && centric) { pg = "4/m"; lc = "4/m"; }
    else if (g == 8) {
      // -x,y,z is a mirror normal to a, so finding it puts the mirrors on the cell axes (-4m2);
      // otherwise they are on the diagonals (-42m).
      if (I[4] == 2) pg = has("-x,y,z") ? "-4m2" : "-42m";
      else pg = P[2] == 5 ? "422" : "4mm";
      lc = "4/mmm";
    } else if (g == 16) { pg = "4/mmm"; lc = "4/mmm"; }
  } else if (P[2] + I[2] >= 3) {
    // Twofolds and mirrors together number 3 for 222 and the mm2 settings and 6 for mmm, while 2/m
    // has only 2. For mm2 the direction of the single twofold picks the setting.
    if (g == 8) pg = "mmm";
    else if (P[2] == 3) pg = "222";
    else if (has("x,-y,-z")) pg = "2mm";
    else if (has("-x,y,-z")) pg = "m2m";
    else pg = "mm2";
    lc = "mmm";
  } else if (P[2] + I[2] >= 1) {
    pg = g == 4 ? "2/m" : (P[2] == 1 ? "2" : "m");
    lc = "2/m";
  } else {
    pg = centric ? "-1" : "1";
    lc = "-1";
  }
  if (!pg.empty()) point_group = ftext::Fixed(pg, 5);
  if (!lc.empty()) laue = ftext::Fixed(lc, 5);
  Reset_Symmetry_Error();
}

namespace {

// The rotations of a set closed under products with the inversion; false when they make no
// finite group (more than 48).
bool Laue_Group_Of(const std::vector<Mat3i>& rotations, std::vector<Mat3i>& out) {
  std::vector<Mat3i> s;
  auto add = [&s](const Mat3i& r) {
    if (std::find(s.begin(), s.end(), r) == s.end()) s.push_back(r);
  };
  for (const Mat3i& r : rotations) add(r);
  add(Identity3());
  add(Neg(Identity3()));
  // The list grows while it is walked. Each element is multiplied, in both orders, with those up
  // to and including itself, so every pair is covered once its later member is reached.
  for (std::size_t i = 0; i < s.size() && s.size() <= 48; ++i)
    for (std::size_t j = 0; j <= i && s.size() <= 48; ++j) {
      add(Mul(s[i], s[j]));
      add(Mul(s[j], s[i]));
    }
  // out is assigned only on success and otherwise keeps its former content.
  if (s.size() > 48) return false;
  out = std::move(s);
  return true;
}

// The Laue groups of the tabulated settings, each from its generators.
const std::vector<std::vector<Mat3i>>& Tabulated_Laue_Groups() {
  static const std::vector<std::vector<Mat3i>> groups = [] {
    // One entry per setting, generators parted by semicolons. The monoclinic class appears three
    // times, for a twofold along a, b and c, while the tetragonal groups have their fourfold along
    // c only. The inversion need not be listed, as Laue_Group_Of adds it.
    const char* const generators[] = {"x,y,z",          "x,-y,-z",        "-x,y,-z",       "-x,-y,z",
                                      "-x,-y,z;-x,y,-z", "-y,x,z",         "-y,x,z;-x,y,-z", "-y,x-y,z",
                                      "-y,x-y,z;y,x,-z", "-y,x-y,z;-y,-x,-z", "z,x,y",       "z,x,y;-y,-x,-z",
                                      "x-y,x,z",        "x-y,x,z;y,x,-z", "z,x,y;-x,-y,z;-x,y,-z", "z,x,y;-y,x,z"};
    std::vector<std::vector<Mat3i>> g;
    for (const char* text : generators) {
      std::vector<Mat3i> gen;
      std::string t = text;
      for (std::size_t at = 0; at <= t.size();) {
        // The last piece has no semicolon, so its end is the text's length; at then becomes one
        // more than that and the loop stops.
        const std::size_t end = std::min(t.find(';', at), t.size());
        Mat3i m{};
        Read_Symop_Text(t.substr(at, end - at), 1, m, nullptr, false);
        gen.push_back(m);
        at = end + 1;
      }
      std::vector<Mat3i> laue;
      Laue_Group_Of(gen, laue);
      g.push_back(std::move(laue));
    }
    // Runs only on the first call, when the groups are built, and leaves the error state cleared.
    Reset_Symmetry_Error();
    return g;
  }();
  return groups;
}

}  // namespace

// The first operator that qualifies decides, so the result names a unique axis only for a group
// with one twofold direction. A mirror counts through its normal: x,-y,z is negated to -x,y,-z and
// gives 'b'. The null character means no twofold lies along a cell axis.
char Twofold_Unique_Axis(const Space_Group_Type& g) {
  const int nops = std::min<int>(g.Multiplicity, static_cast<int>(g.Operators.size()));
  for (int i = 0; i < nops; ++i) {
    const Mat3i& o = g.Operators[static_cast<std::size_t>(i)].Rot;
    const Mat3i r = Determinant3_I(o) < 0 ? Neg(o) : o;
    if (r[0][0] + r[1][1] + r[2][2] != -1) continue;   // the identity (and the inversion) says nothing
    for (int a = 0; a < 3; ++a) {
      bool along = r[static_cast<std::size_t>(a)][static_cast<std::size_t>(a)] == 1;
      // The rest of the row and of the column must be zero too. The hexagonal twofold x-y,-y,-z
      // has 1 on the diagonal but -1 beside it, so it is not taken as lying along a.
      for (int j = 0; j < 3 && along; ++j)
        if (j != a && (r[static_cast<std::size_t>(a)][static_cast<std::size_t>(j)] != 0 ||
                       r[static_cast<std::size_t>(j)][static_cast<std::size_t>(a)] != 0))
          along = false;
      if (along) return "abc"[a];
    }
  }
  return '\0';
}

// Returns the index of the first operator that does not fit the tabulated axes, or -1 when all fit
// or when the rotations form no finite group. For x,y,z and y,x,-z the Laue group has four
// members, of which each monoclinic setting shares only the identity and the inversion, so the
// result is 1.
int Operator_Off_Tabulated_Axes(std::span<const Sym_Oper_Type> ops) {
  std::vector<Mat3i> rotations;
  for (const Sym_Oper_Type& o : ops) {
    if (Get_Rotation_Order(o.Rot) == 0) return -1;
    rotations.push_back(o.Rot);
  }
  std::vector<Mat3i> laue;
  if (!Laue_Group_Of(rotations, laue)) return -1;
  auto in = [](const std::vector<Mat3i>& g, const Mat3i& r) { return std::find(g.begin(), g.end(), r) != g.end(); };
  const std::vector<Mat3i>* closest = nullptr;
  std::size_t best = 0;
  for (const std::vector<Mat3i>& t : Tabulated_Laue_Groups()) {
    if (t.size() != laue.size()) continue;
    const auto shared = static_cast<std::size_t>(std::count_if(laue.begin(), laue.end(), [&](const Mat3i& r) { return in(t, r); }));
    // With equal sizes, sharing every member means the two groups are the same.
    if (shared == laue.size()) return -1;
    // On a tie the earlier setting stays the closest, so the order of the generator list can
    // affect which operator is named.
    if (!closest || shared > best) closest = &t, best = shared;
  }
  for (std::size_t k = 0; k < ops.size(); ++k) {
    const Mat3i& r = ops[k].Rot;
    // The identity and the inversion belong to every Laue group and are never blamed. Without a
    // tabulated group of the same size, the first other operator is returned.
    if (!Is_Identity(r) && !Is_Minus_Identity(r) && (!closest || !in(*closest, r))) return static_cast<int>(k);
  }
  return -1;
}

}  // namespace gemlat
