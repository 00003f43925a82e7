// Whole unique reflection lists, in their order, held to digests of the lists as the
// generator made them when the digests were written (tests/data/reflection_list_digests.txt):
// every index triple, multiplicity and bit of s, and the order of the many reflections of
// equal s (the order the library's index sort gives them). Large cells at s = 1 with many
// equal values of s, a skewed triclinic cell with few, lists without Friedel's law, and
// lists kept in generation order.
//
// RVS_WRITE_LIST_DIGESTS=<file> writes the digests of the current generator to <file>
// instead of comparing (for a deliberate change of the lists).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/reflections/reflection_generation.h"
#include "lib/reflections/reflections.h"
#include "lib/symmetry/space_groups.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

Mat3i Mul(const Mat3i& a, const Mat3i& b) {
  Mat3i c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// A symmorphic group made from its rotations alone, as a program that builds its own record
// does: identity first, the inverses of the proper rotations as the second half when centric.
Space_Group_Type Symmorphic_Group(int number, const char* laue, const std::vector<Mat3i>& gens, bool centric) {
  std::vector<Mat3i> ops = {Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  for (bool grown = true; grown;) {
    grown = false;
    for (std::size_t i = 0; i < ops.size(); ++i)
      for (const Mat3i& g : gens) {
        const Mat3i m = Mul(ops[i], g);
        bool have = false;
        for (const Mat3i& o : ops) have = have || o == m;
        if (!have) {
          ops.push_back(m);
          grown = true;
        }
      }
  }
  Space_Group_Type s;
  s.SG_Number = number;
  s.Laue_Class = ftext::Fixed(laue, 5);
  s.Centred = centric ? 2 : 1;
  for (const Mat3i& r : ops) s.Operators.push_back({r, {0, 0, 0}});
  if (centric)
    for (const Mat3i& r : ops) {
      Mat3i m;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = -r[i][j];
      s.Operators.push_back({m, {0, 0, 0}});
    }
  s.Num_Reduced_Ops = static_cast<int>(ops.size());
  s.Multiplicity = static_cast<int>(s.Operators.size());
  return s;
}

Space_Group_Type By_Symbol(const char* symbol) {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g);
  return g;
}

Cell_Type Cell(Vec3f abc, Vec3f angles) {
  Cell_Type c;
  Set_Cell_From_Params(abc, angles, c);
  return c;
}

std::string Digest_Of(const Reflection_List_Type& list) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto feed = [&h](std::uint32_t v) {
    for (int b = 0; b < 4; ++b) h = (h ^ ((v >> (8 * b)) & 0xffu)) * 0x100000001b3ull;
  };
  feed(static_cast<std::uint32_t>(list.Num_Reflections));
  feed(static_cast<std::uint32_t>(list.Reflections.size()));
  for (const Reflection_Type& r : list.Reflections) {
    for (int x : r.Hkl) feed(static_cast<std::uint32_t>(x));
    feed(static_cast<std::uint32_t>(r.Mult));
    feed(std::bit_cast<std::uint32_t>(r.SinTh_Lda));
  }
  std::ostringstream s;
  s << list.Num_Reflections << ' ' << std::hex << h;
  return s.str();
}

struct Case {
  const char* name;
  const Space_Group_Type* group;
  Cell_Type cell;
  bool friedel;
  float s_max;
  bool keep_order;
};

TEST(ReflectionListDigests, WholeListsInTheirOrder) {
  const Space_Group_Type p1 = Symmorphic_Group(1, "-1", {}, false);
  const Space_Group_Type pm3m = Symmorphic_Group(
      221, "m-3m", {Mat3i{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, Mat3i{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}}, true);
  const Space_Group_Type fm3m = By_Symbol("F m -3 m");
  const Space_Group_Type p1_set = By_Symbol("P 1");
  const Space_Group_Type p21c = By_Symbol("P 21/c");
  const Space_Group_Type p63mmc = By_Symbol("P 63/m m c");
  const Space_Group_Type i41amd = By_Symbol("I 41/a m d");
  const Space_Group_Type r3c = By_Symbol("R -3 c");
  const Cell_Type cube20 = Cell({20, 20, 20}, {90, 90, 90});
  const Cell_Type skew = Cell({7.1f, 8.3f, 9.2f}, {81, 95, 103});
  const Cell_Type mono = Cell({6.2f, 7.9f, 9.4f}, {90, 104.5f, 90});
  const Cell_Type hex = Cell({5.1f, 5.1f, 8.3f}, {90, 90, 120});
  const Cell_Type tet = Cell({6.6f, 6.6f, 9.9f}, {90, 90, 90});
  const Cell_Type rhex = Cell({4.9f, 4.9f, 13.4f}, {90, 90, 120});
  const Case cases[] = {
      {"P1 20A", &p1, cube20, true, 1.0f, false},
      {"Pm-3m 20A", &pm3m, cube20, true, 1.0f, false},
      {"Fm-3m 20A", &fm3m, cube20, true, 1.0f, false},
      {"P1 20A no Friedel", &p1_set, cube20, false, 0.6f, false},
      {"P1 skewed", &p1_set, skew, true, 1.2f, false},
      {"P1 skewed no Friedel", &p1_set, skew, false, 1.0f, false},
      {"P21/c", &p21c, mono, true, 1.1f, false},
      {"P21/c in generation order", &p21c, mono, true, 0.8f, true},
      {"P63/mmc", &p63mmc, hex, true, 1.3f, false},
      {"I41/amd", &i41amd, tet, true, 1.2f, false},
      {"R-3c", &r3c, rhex, true, 1.2f, false},
  };
  std::map<std::string, std::string> now;
  for (const Case& c : cases) {
    Reflection_List_Type list;
    const bool keep = c.keep_order;
    Generate_Reflection_List(c.cell, *c.group, c.friedel, 0.0f, c.s_max, 's', 1000000, list, &keep);
    ASSERT_GT(list.Num_Reflections, 100) << c.name;
    now[c.name] = Digest_Of(list);
  }
  if (const char* out = std::getenv("RVS_WRITE_LIST_DIGESTS")) {
    std::ofstream f(out);
    f << "# case | reflections digest\n";
    for (const auto& [name, d] : now) f << name << '|' << d << '\n';
    GTEST_SKIP() << "digests written to " << out;
  }
  std::ifstream f(std::string(RVS_TEST_DATA) + "/reflection_list_digests.txt");
  ASSERT_TRUE(f.good());
  std::string line;
  std::size_t seen = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t bar = line.find('|');
    ASSERT_NE(bar, std::string::npos) << line;
    const std::string name = line.substr(0, bar);
    ASSERT_TRUE(now.count(name)) << name;
    EXPECT_EQ(now[name], line.substr(bar + 1)) << name;
    ++seen;
  }
  EXPECT_EQ(seen, now.size());
}

}  // namespace
