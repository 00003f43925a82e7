// The generator strings of the tables module generate exactly the group of the standard
// setting of each space group in the settings table.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/tables/spgr_generators.h"
#include "lib/tables/spgr_settings_table.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

using Op_Key = std::tuple<std::array<int, 9>, std::array<int, 3>>;

// The operators become a set of integer keys, so two groups compare equal whatever order their
// operators were built in. A repeated operator collapses into one key, so the multiplicities have
// to be compared separately.
std::set<Op_Key> Operator_Set(const Space_Group_Type& g) {
  std::set<Op_Key> s;
  for (int k = 0; k < g.Multiplicity && k < static_cast<int>(g.Operators.size()); ++k) {
    const auto& op = g.Operators[k];
    std::array<int, 9> r;
    for (int i = 0; i < 9; ++i) r[i] = op.Rot[i / 3][i % 3];
    std::array<int, 3> t;
    for (int i = 0; i < 3; ++i) {
      // Translations are counted in 24ths of a cell, which absorbs float rounding, and whole cells
      // are dropped. The remainder keeps its sign: -0.25 gives -6, then 18 below, the same key as
      // 0.75.
      int v = static_cast<int>(std::lround(op.Tr[i] * 24.0f)) % 24;
      t[i] = v < 0 ? v + 24 : v;
    }
    s.insert({r, t});
  }
  return s;
}

// Returns a row index, or -1 when no row fits. Numbers 3 to 15 take code b or b1; the others take
// 2 or H.
int Standard_Row(int n) {
  Load_Spgr_Settings_Table();
  for (int i = 0; i < kNum_Spgr_Settings; ++i) {
    const auto& r = Spgr_Settings_Table[i];
    if (r.Number != n) continue;
    const std::string code(ftext::Trim(r.Setting_Code));
    if (n >= 3 && n <= 15) {
      if (code == "b" || code == "b1") return i;
    } else if (code == "2" || code == "H") {
      return i;
    } else if (code.empty()) {
      // A blank code counts only if no row of this number has 2 or H, wherever that row stands in
      // the table.
      bool other = false;
      for (const auto& x : Spgr_Settings_Table)
        if (x.Number == n && (ftext::Equal(x.Setting_Code, "2") || ftext::Equal(x.Setting_Code, "H"))) other = true;
      if (!other) return i;
    }
  }
  return -1;
}

TEST(SpgrGeneratorsCheck, EveryGroupIsTheStandardSetting) {
  for (int n = 1; n <= 230; ++n) {
    SCOPED_TRACE(n);
    std::string list;
    Get_Spgr_Generators(std::to_string(n), list);
    ASSERT_FALSE(Spgr_Tables_Error);
    std::vector<std::string> gens;
    std::string_view rest = ftext::Trim(list);
    while (!rest.empty()) {
      const std::size_t semi = rest.find(';');
      std::string g(rest.substr(0, semi));
      g.erase(0, g.find_first_not_of(' '));
      g.erase(g.find_last_not_of(' ') + 1);
      gens.push_back(ftext::Fixed(g, 40));
      // The last piece has no semicolon; without this break npos + 1 would wrap to 0 and the loop
      // would never end.
      if (semi == std::string_view::npos) break;
      rest.remove_prefix(semi + 1);
    }
    Space_Group_Type from_gens, from_hall;
    Set_SpaceGroup("", from_gens, gens, static_cast<int>(gens.size()), "GEN");
    ASSERT_FALSE(Symmetry_Error) << ftext::Trim(Symmetry_Error_Message);
    const int row = Standard_Row(n);
    ASSERT_GE(row, 0);
    Set_SpaceGroup(Spgr_Settings_Table[row].Hall_Symbol, from_hall, {}, 0, "HAL");
    ASSERT_FALSE(Symmetry_Error) << ftext::Trim(Symmetry_Error_Message);
    EXPECT_EQ(from_gens.Multiplicity, from_hall.Multiplicity);
    // Fixed counts catch an error shared by both constructions: 48 operations times 4 F centrings
    // make 192.
    if (n == 227) { EXPECT_EQ(from_gens.Multiplicity, 192); }
    if (n == 230) { EXPECT_EQ(from_gens.Multiplicity, 96); }
    if (n == 167) { EXPECT_EQ(from_gens.Multiplicity, 36); }
    EXPECT_EQ(Operator_Set(from_gens), Operator_Set(from_hall));
  }
}

}  // namespace
}  // namespace gemlat
