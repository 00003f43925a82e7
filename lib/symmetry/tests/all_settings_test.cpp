// Every tabulated setting built by every route that applies to it, checked against
// expected groups generated once with an independent library (tests/data).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "lib/symmetry/point_groups.h"
#include "lib/symmetry/space_groups.h"
#include "platform/text/fixed_text.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/tables/spgr_settings_table.h"

namespace gemlat {
namespace {

// One S line of the data file. row counts from 1, so its table entry is Spgr_Settings_Table[row -
// 1]. The operators are kept as a set so that the comparison does not depend on their order.
struct Expected {
  int row = 0, mult = 0, centred = 0;
  std::string lattice, crystal_system, laue, point_group;
  std::set<std::string> ops;   // "rotation|t24" keys
};

// Identifies an operator modulo integral translations by taking the translation to 24ths in 0..23:
// -1/4 becomes 18, and 0.99999 rounds to 24, which the final % 24 folds to 0. The rounding also
// absorbs float noise in thirds and sixths.
std::string Key(const Mat3i& R, const Vec3f& t) {
  std::ostringstream s;
  for (auto& r : R)
    for (int x : r) s << x << ',';
  s << '|';
  for (float x : t) {
    int v = static_cast<int>(std::lround(24.0 * (x - std::floor(x)))) % 24;
    s << v << ',';
  }
  return s.str();
}

// Reads R lines (a number, nine rotation entries) and S lines (class data, then operator tokens).
// A token finds its rotation by the position of the R line in the file, counted from 0, so the R
// lines must stay in order and precede the S lines that refer to them. A file that cannot be
// opened gives an empty map, which the count in SetUp catches.
std::map<int, Expected> Load_Expected() {
  std::map<int, Expected> out;
  std::ifstream f(std::string(RVS_TEST_DATA) + "/spgr_settings_expected.txt");
  std::vector<Mat3i> rots;
  std::string line;
  const std::string dig = "0123456789abcdefghijklmn";
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string tag;
    in >> tag;
    if (tag == "R") {
      int k;
      Mat3i m{};
      in >> k;
      for (auto& r : m)
        for (int& x : r) in >> x;
      rots.push_back(m);
    } else if (tag == "S") {
      Expected e;
      in >> e.row >> e.mult >> e.lattice >> e.centred >> e.crystal_system >> e.laue >> e.point_group;
      // These two names may hold blanks, written as '_' in the file because its fields are split
      // at white space.
      for (auto* s : {&e.laue, &e.point_group})
        std::replace(s->begin(), s->end(), '_', ' ');
      std::string tok;
      while (in >> tok) {
        // Two hexadecimal digits for the rotation, then three base-24 digits for the translation:
        // "0a0c8" is rotation 10 with (0, 1/2, 1/3).
        const int r = std::stoi(tok.substr(0, 2), nullptr, 16);
        Vec3f t{};
        for (int i = 0; i < 3; ++i) t[i] = static_cast<float>(dig.find(tok[2 + i])) / 24.0f;
        e.ops.insert(Key(rots[r], t));
      }
      out[e.row] = e;
    }
  }
  return out;
}

const std::map<int, Expected>& Expect() {
  static const std::map<int, Expected> e = Load_Expected();
  return e;
}

// Equal operators collapse into one key, so a set smaller than Multiplicity betrays a repetition;
// Compare relies on that.
std::set<std::string> Ops_Of(const Space_Group_Type& g) {
  std::set<std::string> s;
  for (int k = 0; k < g.Multiplicity; ++k) s.insert(Key(g.Operators[k].Rot, g.Operators[k].Tr));
  return s;
}

// The differences between a built group and the expected one ("" when none).
std::string Compare(const Space_Group_Type& g, const Expected& e, bool check_lattice = true) {
  // Differences are gathered instead of stopping at the first, so one message shows everything
  // wrong with a setting. Symmetry_Error is shared state, so the comparison has to run before the
  // next group is built.
  std::ostringstream d;
  if (Symmetry_Error) d << " error[" << Symmetry_Error_Message.substr(0, 90) << "]";
  if (g.Multiplicity != e.mult) d << " multiplicity " << g.Multiplicity << " != " << e.mult;
  const auto s = Ops_Of(g);
  if (static_cast<int>(s.size()) != g.Multiplicity) d << " repeated operators";
  if (s != e.ops) d << " operator set differs";
  if (check_lattice && g.Lattice_Letter != e.lattice) d << " lattice " << g.Lattice_Letter;
  if (g.Centred != e.centred) d << " centred " << g.Centred;
  if (ftext::Trim(g.CrystalSys) != e.crystal_system) d << " system " << g.CrystalSys;
  if (ftext::Trim(g.Laue_Class) != e.laue) d << " laue '" << g.Laue_Class << "'";
  if (ftext::Trim(g.Point_Group) != e.point_group) d << " pg '" << g.Point_Group << "'";
  return d.str();
}

// The tests walk through the settings, collect one line for each bad one and hand the list to
// Report at the end, so that one failure does not hide the others.
class AllSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Symmetry_State();
    Load_Spgr_Settings_Table();
    // A fatal failure here keeps the test body from running, so a missing or cut data file cannot
    // pass as a loop over nothing.
    ASSERT_EQ(Expect().size(), 612u);
  }
  void Report(const std::vector<std::string>& bad) {
    std::string all;
    for (std::size_t k = 0; k < bad.size() && k < 25; ++k) all += bad[k] + "\n";
    EXPECT_TRUE(bad.empty()) << bad.size() << " settings wrong:\n" << all;
  }
};

TEST_F(AllSettings, HermannMauguinSymbolWithAndWithoutMode) {
  std::vector<std::string> bad;
  for (const auto& [row, e] : Expect()) {
    const auto& r = Spgr_Settings_Table[row - 1];
    for (const char* mode : {static_cast<const char*>(nullptr), "HMS"}) {
      Space_Group_Type g;
      Reset_Symmetry_State();
      Set_SpaceGroup(r.HM_Symbol, g, {}, nullptr, mode);
      const std::string d = Compare(g, e);
      if (!d.empty()) bad.push_back(std::to_string(row) + " " + r.HM_Symbol + (mode ? " HMS" : "") + ":" + d);
    }
  }
  Report(bad);
}

TEST_F(AllSettings, HallSymbol) {
  std::vector<std::string> bad;
  for (const auto& [row, e] : Expect()) {
    const auto& r = Spgr_Settings_Table[row - 1];
    Space_Group_Type g;
    Reset_Symmetry_State();
    Set_SpaceGroup(r.Hall_Symbol, g, {}, nullptr, "HAL");
    const std::string d = Compare(g, e);
    if (!d.empty()) bad.push_back(std::to_string(row) + " " + r.Hall_Symbol + ":" + d);
  }
  Report(bad);
}

TEST_F(AllSettings, NumberAndTabulatedGenerators) {
  std::vector<std::string> bad;
  // Collects the numbers met in the table, whether or not an expected row exists for them; the 230
  // checked at the end is the number of space group types.
  std::set<int> seen;
  for (std::size_t k = 0; k < Spgr_Settings_Table.size(); ++k) {
    const int n = Spgr_Settings_Table[k].Number;
    if (!seen.insert(n).second) continue;   // a number names its first row
    const auto it = Expect().find(static_cast<int>(k) + 1);
    if (it == Expect().end()) continue;
    for (const char* mode : {static_cast<const char*>(nullptr), "ITC"}) {
      Space_Group_Type g;
      Reset_Symmetry_State();
      Set_SpaceGroup(std::to_string(n), g, {}, nullptr, mode);
      // the tabulated generators describe the standard setting: compare with its row
      const Expected* e = &it->second;
      // In ITC mode the expected row is looked up by the Hall symbol the built group reports,
      // since the standard setting need not be the first row of its number. Without a match the
      // first row stays the reference.
      if (mode) {
        for (std::size_t r = 0; r < Spgr_Settings_Table.size(); ++r)
          if (ftext::Equal(Spgr_Settings_Table[r].Hall_Symbol, g.Hall_Symbol)) {
            const auto jt = Expect().find(static_cast<int>(r) + 1);
            if (jt != Expect().end()) e = &jt->second;
            break;
          }
      }
      std::string d = Compare(g, *e);
      if (g.SG_Number != n) d += " number " + std::to_string(g.SG_Number);
      if (!d.empty()) bad.push_back(std::to_string(n) + (mode ? " ITC" : "") + ":" + d);
    }
  }
  EXPECT_EQ(seen.size(), 230u);
  Report(bad);
}

// The complete operator list as user-given texts (the structure-file import route), the
// reduced set with centring and inversion generators, and the fixed route.
TEST_F(AllSettings, GeneratorsAndCompleteOperatorLists) {
  std::vector<std::string> bad;
  for (const auto& [row, e] : Expect()) {
    const auto& r = Spgr_Settings_Table[row - 1];
    Space_Group_Type ref;
    Reset_Symmetry_State();
    Set_SpaceGroup(r.Hall_Symbol, ref, {}, nullptr, "HAL");
    std::vector<std::string> all(ref.Operator_Texts.begin(), ref.Operator_Texts.end());
    // a shuffled order must not matter
    std::reverse(all.begin() + 1, all.end());
    // A short generating list: the reduced operators after the identity, the operator that follows
    // them when Centred is not 1, and the lattice vectors after the first. It leans on the
    // operator order of the group built from the Hall symbol.
    std::vector<std::string> gens;
    for (int k = 1; k < ref.Num_Reduced_Ops; ++k) gens.push_back(ref.Operator_Texts[k]);
    if (ref.Centred != 1) gens.push_back(ref.Operator_Texts[ref.Num_Reduced_Ops]);
    for (int L = 1; L < ref.Num_Lattice; ++L)
      gens.push_back(Get_Symop_Text(Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, ref.Lattice_Vectors[L]));
    // P 1 contributes nothing above, and the identity keeps its list from being empty.
    if (gens.empty()) gens.push_back("x,y,z");
    // The texts are pointers to the two vectors above, which outlive the loop. "gen" and "GEN"
    // also exercise the mode in both cases.
    struct Route {
      const char* name;
      const std::vector<std::string>* texts;
      const char* mode;
    } routes[] = {{"gen all", &all, "gen"}, {"generators", &gens, "GEN"}, {"fix", &all, "FIX"}};
    for (const Route& rt : routes) {
      Space_Group_Type g;
      Reset_Symmetry_State();
      const int n = static_cast<int>(rt.texts->size());
      // A fixed list takes its lattice letter from the Hall symbol, past a leading '-' or blank:
      // "-P 2yb" gives P. The generator routes get a blank name, so the group has to be found from
      // the operators.
      Set_SpaceGroup(std::string(rt.mode) == "FIX" ? std::string(1, r.Hall_Symbol.find_first_not_of("- ") != std::string::npos ? r.Hall_Symbol[r.Hall_Symbol.find_first_not_of("- ")] : 'P') : std::string(" "),
                     g, *rt.texts, &n, rt.mode);
      const bool fix = std::string(rt.mode) == "FIX";
      Expected ef = e;
      if (fix && (e.lattice == "C" || e.lattice == "F") && e.crystal_system == "Tetragonal") {
        // without the table a fixed list is classified in its own axes, which in a C or F
        // tetragonal cell lie along the diagonals of the conventional cell
        if (e.point_group == "-42m") ef.point_group = "-4m2";
        else if (e.point_group == "-4m2") ef.point_group = "-42m";
      }
      std::string d = Compare(g, ef, !fix);
      // A fixed list must give exactly as many operators as texts were passed; the generator
      // routes must instead arrive at the tabulated number.
      if (fix && g.Multiplicity != n) d += " fixed multiplicity";
      if (!fix && g.SG_Number != r.Number) d += " identified as " + std::to_string(g.SG_Number);
      if (!d.empty()) bad.push_back(std::to_string(row) + " " + r.HM_Symbol + " " + rt.name + ":" + d);
    }
  }
  Report(bad);
}

// Every route gives one closed group with the same classes, for every setting.
TEST_F(AllSettings, RoutesAgreeAndGroupsClose) {
  // Runs over the whole table without the expected data: the three builds are checked against each
  // other, with b, from the Hall symbol, as the reference.
  std::vector<std::string> bad;
  for (std::size_t k = 0; k < Spgr_Settings_Table.size(); ++k) {
    const auto& r = Spgr_Settings_Table[k];
    Space_Group_Type a, b, c;
    Reset_Symmetry_State();
    Set_SpaceGroup(r.HM_Symbol, a, {}, nullptr, "HMS");
    Set_SpaceGroup(r.Hall_Symbol, b, {}, nullptr, "HAL");
    std::vector<std::string> all(b.Operator_Texts.begin(), b.Operator_Texts.end());
    const int n = static_cast<int>(all.size());
    Set_SpaceGroup(" ", c, all, &n, "GEN");
    std::string d;
    if (Ops_Of(a) != Ops_Of(b) || Ops_Of(c) != Ops_Of(b)) d += " routes differ";
    if (static_cast<int>(Ops_Of(b).size()) != b.Multiplicity) d += " repeated operators";
    // closed under products modulo integral translations
    const auto s = Ops_Of(b);
    // Both orders of each pair are tried, since operators need not commute. Key drops integral
    // translations, so 1/2 + 1/2 counts as 0. The outer loop ends once d holds a message, which
    // also skips this check after an earlier difference.
    for (int i = 0; i < b.Multiplicity && d.empty(); ++i)
      for (int j = 0; j < b.Multiplicity; ++j) {
        const Sym_Oper_Type p = Multiply_Symop(b.Operators[i], b.Operators[j]);
        if (!s.count(Key(p.Rot, p.Tr))) {
          d += " not closed";
          break;
        }
      }
    if (a.Laue_Class != b.Laue_Class || a.Point_Group != b.Point_Group || c.Point_Group != b.Point_Group)
      d += " classes differ";
    if (c.SG_Number != r.Number) d += " identified as " + std::to_string(c.SG_Number);
    if (!d.empty()) bad.push_back(std::to_string(k + 1) + " " + r.HM_Symbol + ":" + d);
  }
  Report(bad);
}

// Every tabulated setting lies along the axes of the tabulated settings of its Laue class;
// the same rotations along other axes do not (the operator named is the first the closest
// Laue group lacks), and the unique axis of a monoclinic group is that of its 2-fold.
TEST_F(AllSettings, TabulatedAxes) {
  std::vector<std::string> bad;
  for (std::size_t k = 0; k < Spgr_Settings_Table.size(); ++k) {
    const auto& r = Spgr_Settings_Table[k];
    Space_Group_Type g;
    Reset_Symmetry_State();
    Set_SpaceGroup(r.Hall_Symbol, g, {}, nullptr, "HAL");
    const std::vector<Sym_Oper_Type> ops(g.Operators.begin(), g.Operators.begin() + g.Multiplicity);
    // A negative result means that no operator is off the axes; otherwise it is the index, from 0,
    // of the one to report.
    const int off = Operator_Off_Tabulated_Axes(ops);
    if (off >= 0) bad.push_back(std::to_string(k + 1) + " " + r.HM_Symbol + ": " + Get_Symop_Text(ops[off].Rot, ops[off].Tr));
    if (r.Number >= 3 && r.Number <= 15 && std::string("abc").find(Twofold_Unique_Axis(g)) == std::string::npos)
      bad.push_back(std::to_string(k + 1) + " " + r.HM_Symbol + ": no unique axis");
  }
  Report(bad);
  // off is the expected index into the list, or -1 when all operators fit. In the 222 case -x,-y,z
  // along c is accepted at index 1, so the diagonal y,x,-z at index 2 is the one named.
  const struct {
    const char* ops;
    int off;
  } cases[] = {
      {"x,y,z;x,-z,y;x,-y,-z;x,z,-y", 1},      // 4 along a
      {"x,y,z;y,x,-z", 1},                     // 2 along [110]
      {"x,y,z;-x,-y,-z;-y,-x,z", 2},           // a mirror normal to [110]
      {"x,y,z;-y,x-y,z;-x+y,-x,z;x,x-y,z", -1}, // 3m1 on hexagonal axes
      {"x,y,z;z,x,y;y,z,x", -1},               // 3 along [111] on rhombohedral axes
      {"x,y,z;-z,-x,y;-y,z,-x", 1},            // 3 along [1-11]
      {"x,y,z;-x,-y,z;y,x,-z;-y,-x,-z", 2},    // 222 about c and the diagonals
      {"x,y,z", -1},
  };
  for (const auto& c : cases) {
    std::vector<Sym_Oper_Type> ops;
    std::string t = c.ops;
    // Splits at ';'. The last piece has no separator, so end becomes t.size() and at moves past
    // it, which ends the loop: for "x,y,z" end is 5 and at becomes 6.
    for (std::size_t at = 0; at <= t.size();) {
      const std::size_t end = std::min(t.find(';', at), t.size());
      ops.push_back(Read_Symop(t.substr(at, end - at), false));
      at = end + 1;
    }
    EXPECT_EQ(Operator_Off_Tabulated_Axes(ops), c.off) << c.ops;
  }
}

}  // namespace
}  // namespace gemlat
