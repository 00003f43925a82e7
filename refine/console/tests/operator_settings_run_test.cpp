// Whole calculation runs (Job 3, Hkl 5) of a few tabulated settings given by their operators,
// each a way the in-process sweep of every setting reads them
// (refine/export/tests/operator_settings_test.cpp): the reflection file of the run holds each
// orbit of the reference once, with its multiplicity and F2, as the sweep finds in-process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lib/symmetry/point_groups.h"
#include "lib/tables/spgr_settings_table.h"
#include "refine/console/tests/child_run_support.h"
#include "refine/export/tests/operator_settings_support.h"

namespace {

namespace os = rivano::operator_settings;
using console_tests::Slurp;

class Operator_Settings_Run : public console_tests::In_Own_Folder<> {
 protected:
  Operator_Settings_Run() : In_Own_Folder("rivano_settings_") {}
};

TEST_F(Operator_Settings_Run, ReflectionFilesOfWholeRunsAreThoseOfTheReference) {
  const std::vector<os::Reference> ref = os::Load_Reference();
  // Row i of the reference is read as row i of the settings table below, so the two have to keep
  // one order.
  ASSERT_EQ(ref.size(), 612u);
  gemlat::Load_Spgr_Settings_Table();
  const struct {
    const char* symbol;
    os::Way way;
  } cases[] = {
      {"P 1 1 21/A", {"moved", 3, {1.0 / 4, 1.0 / 6, 1.0 / 12}}},
      {"P 21/C 1 1", {"moved", 3, {1.0 / 8, 1.0 / 3, 5.0 / 12}}},
      {"C 1 1 2/A", {"moved along c", 3, {0, 0, 1.0 / 6}}},
      {"R 3", {"own symbol", 0, {}}},
      {"R 3 C:R", {"under the symbol of hexagonal axes", 4, {}}},
      {"R -3 M:R", {"under the symbol of hexagonal axes, moved", 4, {5.0 / 12, 1.0 / 12, 7.0 / 8}}},
      {"I 41/A M D", {"half list", 1, {}}},
      {"P 63/M M C", {"primitive symbol", 2, {}}},
      {"F D -3 M", {"moved", 3, {1.0 / 4, 1.0 / 6, 1.0 / 12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + ", " + c.way.name);
    std::size_t row = 0;
    // The table's symbols are trimmed before they are compared. A symbol that is not found leaves
    // row at the table's size, and the assertion below then stops the test before either table is
    // indexed with it.
    while (row < gemlat::Spgr_Settings_Table.size() && ftext::Trimmed(gemlat::Spgr_Settings_Table[row].HM_Symbol) != c.symbol)
      ++row;
    ASSERT_LT(row, gemlat::Spgr_Settings_Table.size());
    const os::Reference& r = ref[row];
    gemlat::Space_Group_Type g;
    gemlat::Set_SpaceGroup(gemlat::Spgr_Settings_Table[row].Hall_Symbol, g, {}, nullptr, "HAL");
    // Only the first Multiplicity entries of Operators are taken as the group's own.
    const std::vector<gemlat::Sym_Oper_Type> all(g.Operators.begin(), g.Operators.begin() + g.Multiplicity);
    std::vector<gemlat::Mat3i> rots;
    for (const auto& o : all) rots.push_back(o.Rot);
    const std::string symbol = os::Way_Symbol(c.way, c.symbol, r.laue_symbol);
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // the run starts. The cases share one folder, so each overwrites set.pcr and is waited for
    // before the next.
    std::ofstream(dir_ / "set.pcr") << os::Control_Text(symbol, os::Way_Operators(all, c.way), c.way.kind == 1 ? 2 : 1,
                                                       gemlat::Get_Laue_Number(ftext::Trimmed(g.Laue_Class)), r.atoms,
                                                       c.way.shift, r.order,
                                                       r.cell, 5);
    ASSERT_EQ(console_tests::Wait(console_tests::Start(dir_, {"set"})), 0) << Slurp(dir_ / "console.txt");
    // h k l Mult |F| 2theta d Q F2
    std::map<std::array<int, 3>, const os::Orbit*> want;
    double f2max = 0;
    for (const os::Orbit& o : r.orbits) {
      f2max = std::max(f2max, o.f2);
      // The cut stays a part in 1e4 inside kSMax, so that rounding at the limit cannot make an
      // orbit missing or extra; the listed triples get the same cut. The pointers stay good
      // because ref outlives the loop.
      if (os::S_Of(o.h, r.cell) < os::kSMax * (1 - 1e-4)) want[o.h] = &o;
    }
    std::map<std::array<int, 3>, std::array<int, 3>> seen;   // orbit -> the triple listed
    int twice = 0, extra = 0, mult = 0, f2 = 0;
    std::istringstream in(Slurp(dir_ / "set.hkl"));
    for (std::string line; std::getline(in, line);) {
      std::istringstream v(line);
      std::array<int, 3> h{};
      int m = 0;
      double sf = 0, tth = 0, d = 0, q = 0, F2 = 0;
      // Lines that do not begin with nine numbers, such as headings, are passed over.
      if (!(v >> h[0] >> h[1] >> h[2] >> m >> sf >> tth >> d >> q >> F2)) continue;
      if (os::S_Of(h, r.cell) >= os::kSMax * (1 - 1e-4)) continue;
      const std::array<int, 3> key = os::Orbit_Key(h, rots);
      const auto at = seen.find(key);
      if (at != seen.end()) {
        // Another triple of an orbit already seen counts as a fault; the same triple again does
        // not.
        twice += at->second != h;
        continue;
      }
      // Recorded before the lookup, so an orbit the reference lacks counts once as extra.
      seen[key] = h;
      const auto it = want.find(key);
      if (it == want.end()) {
        ++extra;
        continue;
      }
      mult += m != it->second->mult;
      // The tolerance has a relative and an absolute part, so weak reflections are not held to 0.2
      // % of almost nothing: with f2 100 and f2max 1000 it is 0.2 + 0.02 + 0.00002 = 0.22002.
      f2 += std::fabs(F2 - it->second->f2) > 2e-3 * it->second->f2 + 2e-5 * f2max + 2e-5;
    }
    int missing = 0;
    for (const auto& [key, o] : want) missing += seen.count(key) == 0;
    // With nothing wanted, an empty reflection file would pass every count below.
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(twice, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(mult, 0);
    EXPECT_EQ(f2, 0);
  }
}

}  // namespace
