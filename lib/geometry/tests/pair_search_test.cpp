// The neighbour searches binned over the cell against the search of every pair: every
// listing, the restraints file, the CIF loops, the neighbour table and the whole-cell
// neighbours come out byte for byte as the search of every pair writes them, on the
// example structures, on a triclinic cell with atoms far outside it, on cells shorter
// than the search radius, and on random structures in groups of every lattice.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "lib/geometry/distance_listing.h"
#include "lib/geometry/geometry_state.h"
#include "lib/geometry/neighbour_search.h"
#include "lib/geometry/pair_search.h"
#include "lib/geometry/tests/structures.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

using test::Make_Structure;
using test::Structure;

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Hex(float v) {
  char b[40];
  std::snprintf(b, sizeof b, "%a", static_cast<double>(v));
  return b;
}

std::string Table_Dump() {
  std::string out;
  for (int i = 1; i <= Neighbour_Table.Atom_Count; ++i) {
    out += "atom " + std::to_string(i) + " count " + std::to_string(Neighbour_Table.Count(i)) + "\n";
    for (int n = 1; n <= Neighbour_Table.Count(i); ++n) {
      const Neighbour_Entry& e = Neighbour_Table.Entry(n, i);
      out += " " + std::to_string(e.Atom) + " " + std::to_string(e.Operator) + " " + Hex(e.Distance) + " " +
             Hex(e.Sigma) + " " + Hex(e.Translation[0]) + " " + Hex(e.Translation[1]) + " " +
             Hex(e.Translation[2]) + "\n";
    }
  }
  return out;
}

// Everything the searches write and store for one structure, in one text.
std::string All_Outputs(const Structure& s, float dmax, float dangl) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "pair_search";
  std::filesystem::create_directories(dir);
  auto path = [&](const char* n) { return (dir / n).string(); };
  std::string out;
  auto section = [&](const std::string& title, const std::string& text) {
    out += "==== " + title + "\n" + text;
  };
  const int lun = 41, lres = 42, lcif = 43;

  units::Open(lun, path("plain.lis"), {.status = "replace", .action = "write"});
  Calc_Distance_Angle_List(dmax, dangl, s.cell, s.spg, s.atoms, &lun);
  units::Close(lun);
  section("plain listing " + Geometry_Error_Message, Slurp(path("plain.lis")));
  section("table after plain listing", Table_Dump());

  units::Open(lun, path("sigma.lis"), {.status = "replace", .action = "write"});
  units::Open(lcif, path("geom.cif"), {.status = "replace", .action = "write"});
  Restraint_Options opt;
  opt.Lun = lun;
  opt.Lun_Restraints = lres;
  opt.Lun_Cif = lcif;
  opt.Restraints_File = path("restraints.tpcr");
  Calc_Distance_Angle_Restraints(dmax, dangl, s.cell, s.spg, s.atoms, opt);
  units::Close(lun);
  units::Close(lcif);
  section("listing with sigmas " + Geometry_Error_Message, Slurp(path("sigma.lis")));
  section("restraints file", Slurp(path("restraints.tpcr")));
  section("cif loops", Slurp(path("geom.cif")));
  section("table after listing with sigmas", Table_Dump());

  units::Open(lun, path("bonds.lis"), {.status = "replace", .action = "write"});
  Calc_Distance_List(lun, dmax, s.cell, s.spg, s.atoms);
  units::Close(lun);
  section("bond list", Slurp(path("bonds.lis")));

  Reset_Geometry_Error();
  Deallocate_Coordination_Arrays();
  Calc_Neighbour_Table(0, dmax, s.cell, s.spg, s.atoms);
  section("neighbour table " + Geometry_Error_Message, Table_Dump());
  if (s.atoms.N_Atoms >= 2) {
    Structure moved = s;
    moved.atoms.Atoms[1].X = {moved.atoms.Atoms[0].X[0] + 0.11f, moved.atoms.Atoms[0].X[1] - 0.07f,
                              moved.atoms.Atoms[0].X[2] + 0.05f};
    Update_Neighbour_Table(2, 0, dmax, moved.cell, moved.spg, moved.atoms);
    section("updated table", Table_Dump());
  }

  Cell_Atoms_Neighbours_Type cell_atoms;
  cell_atoms.Count = s.atoms.N_Atoms;
  for (const Atom_Type& a : s.atoms.Atoms) {
    cell_atoms.Label.push_back(a.Label);
    cell_atoms.Position.push_back(a.X);
  }
  units::Open(lun, path("p1.lis"), {.status = "replace", .action = "write"});
  P1_dist(dmax, s.cell, s.spg, cell_atoms, &lun);
  units::Close(lun);
  section("whole cell " + Geometry_Error_Message, Slurp(path("p1.lis")));
  std::string rec;
  for (int j = 0; j < cell_atoms.Count && j < static_cast<int>(cell_atoms.Neighbour_Count.size()); ++j) {
    rec += std::to_string(cell_atoms.Neighbour_Count[j]) + ":";
    for (int l = 0; l < cell_atoms.Neighbour_Count[j]; ++l)
      rec += " " + std::to_string(cell_atoms.Neighbour_Atom[j][l]) + "/" + Hex(cell_atoms.Neighbour_Distance[j][l]);
    rec += "\n";
  }
  for (int e = 0; e < cell_atoms.Distinct_Count; ++e)
    rec += Hex(cell_atoms.Distinct_Distance[e]) + " " + cell_atoms.Distinct_Pair[e] + "\n";
  section("whole-cell record", rec);
  return out;
}

std::uint64_t Fnv(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

struct Fixture_Case {
  const char* name;
  Structure (*make)();
  float dmax, dangl;
};

// The examples' structures (rutile, the perovskite of the perovskite and joint examples),
// a face-centred and a rhombohedral cell, a triclinic cell with atoms given far outside
// it, and cells shorter than the search radius along every axis.
const Fixture_Case kFixtures[] = {
    {"rutile", test::Rutile, 3.6f, 3.0f},
    {"perovskite",
     [] {
       return Make_Structure("P n m a", {5.4423f, 7.6401f, 5.3796f}, {90, 90, 90},
                             {{"Ca", "Ca", 0.0065f, 0.25f, 0.9935f, 2},
                              {"Ti", "Ti", 0, 0, 0.5f, 4},
                              {"O1", "O", 0.5711f, 0.25f, 0.0086f, -2},
                              {"O2", "O", 0.2897f, 0.0373f, 0.7108f, -2}});
     },
     3.2f, 2.5f},
    {"nacl", test::NaCl, 4.1f, 2.9f},
    {"corundum", test::Corundum, 3.0f, 2.0f},
    {"triclinic_outside",
     [] {
       return Make_Structure("P -1", {5.13f, 6.27f, 7.41f}, {71.3f, 103.8f, 117.9f},
                             {{"Fe1", "Fe", -1.31f, 0.27f, 2.44f, 3},
                              {"O1", "O", 0.12f, -3.61f, 0.38f, -2},
                              {"O2", "O", 4.77f, 0.91f, -0.15f, -2},
                              {"S1", "S", 0.5f, 0.5f, 0.5f, 6},
                              {"N1", "N", 0.0f, 0.0f, 0.0f, -3},
                              {"C1", "C", 17.25f, -8.6f, 0.999f, 4}});
     },
     3.4f, 2.4f},
    {"short_oblique",
     [] {
       return Make_Structure("P 1", {2.1f, 2.6f, 3.0f}, {62.0f, 114.0f, 76.0f},
                             {{"A", "C", 0.1f, 0.2f, 0.3f, 4}, {"B", "O", -2.4f, 1.75f, 0.6f, -2}});
     },
     6.5f, 2.3f},
    {"short_centred",
     [] {
       return Make_Structure("C 1 2/c 1", {3.1f, 2.9f, 3.3f}, {90, 98.5f, 90},
                             {{"M", "Fe", 0, 0.1f, 0.25f, 2}, {"X", "O", 0.31f, -0.2f, 3.1f, -2}});
     },
     4.2f, 2.2f},
};

// The digests of today's outputs; RVS_WRITE_PAIR_DIGESTS=<file> writes them afresh.
TEST(PairSearch, ListingsKeepTheirBytes) {
  std::map<std::string, std::string> digests;
  for (const Fixture_Case& c : kFixtures) {
    const std::string text = All_Outputs(c.make(), c.dmax, c.dangl);
    if (const char* dump = std::getenv("RVS_DUMP_PAIR_OUTPUTS")) {
      std::ofstream(std::string(dump) + "/" + c.name + ".txt", std::ios::binary) << text;
    }
    char line[120];
    std::snprintf(line, sizeof line, "%zu %016" PRIx64, text.size(), Fnv(text));
    digests[c.name] = line;
  }
  if (const char* out = std::getenv("RVS_WRITE_PAIR_DIGESTS")) {
    std::ofstream f(out);
    f << "# fixture  bytes  FNV-1a digest of every output of the searches\n";
    for (const Fixture_Case& c : kFixtures) f << c.name << ' ' << digests[c.name] << '\n';
    GTEST_SKIP() << "digests written to " << out;
  }
  std::ifstream f(std::string(RVS_TEST_DATA) + "/pair_listing_digests.txt");
  ASSERT_TRUE(f.good());
  int rows = 0;
  for (std::string l; std::getline(f, l);) {
    if (l.empty() || l[0] == '#') continue;
    const std::size_t sp = l.find(' ');
    const std::string name = l.substr(0, sp);
    ASSERT_TRUE(digests.count(name)) << l;
    EXPECT_EQ(digests[name], l.substr(sp + 1)) << name;
    ++rows;
  }
  EXPECT_EQ(rows, static_cast<int>(std::size(kFixtures)));
}

// The search of every pair, as the searches stood before the cell list, gives the same
// digests: the switch reaches every search.
TEST(PairSearch, SearchOfEveryPairGivesTheSameOutputs) {
  Set_Pair_Search_Mode(Pair_Search_Mode::All_Pairs);
  for (const Fixture_Case& c : {kFixtures[0], kFixtures[4], kFixtures[6]}) {
    const std::string all = All_Outputs(c.make(), c.dmax, c.dangl);
    Set_Pair_Search_Mode(Pair_Search_Mode::Automatic);
    const std::string binned = All_Outputs(c.make(), c.dmax, c.dangl);
    Set_Pair_Search_Mode(Pair_Search_Mode::All_Pairs);
    EXPECT_TRUE(all == binned) << c.name;
  }
  Set_Pair_Search_Mode(Pair_Search_Mode::Automatic);
}

// Random structures in groups of every lattice, with atoms inside and far outside the
// cell, oblique and short cells, limits shorter and longer than the cell edges: the two
// searches write the same bytes.
TEST(PairSearch, RandomStructuresAgreeWithTheSearchOfEveryPair) {
  struct Group {
    const char* symbol;
    Vec3f lengths, angles;
  };
  const Group groups[] = {
      {"P 1", {4.3f, 5.9f, 3.7f}, {77.0f, 98.0f, 109.0f}},
      {"P -1", {2.2f, 2.9f, 3.4f}, {58.0f, 119.0f, 71.0f}},
      {"C 1 2/c 1", {9.1f, 5.2f, 7.7f}, {90, 108.3f, 90}},
      {"P n m a", {5.44f, 7.64f, 5.38f}, {90, 90, 90}},
      {"I 41/a m d", {3.78f, 3.78f, 9.51f}, {90, 90, 90}},
      {"R -3 c", {4.76f, 4.76f, 12.99f}, {90, 90, 120}},
      {"P 63/m m c", {3.2f, 3.2f, 5.2f}, {90, 90, 120}},
      {"F d -3 m", {8.24f, 8.24f, 8.24f}, {90, 90, 90}},
  };
  std::uint32_t seed = 2026u;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  const char* symbols[] = {"Fe", "O", "C", "N", "S"};
  int used_cell_list = 0;
  for (const Group& g : groups) {
    for (int trial = 0; trial < 2; ++trial) {
      std::vector<test::Site> sites;
      const int n = 2 + static_cast<int>(next() * 3.0f);
      std::vector<std::string> labels(n);
      for (int k = 0; k < n; ++k) {
        labels[k] = std::string(symbols[k % 5]) + std::to_string(k + 1);
        // One atom in three lies some cells away from the origin, on either side.
        const float far = next() < 0.33f ? std::floor(next() * 9.0f) - 4.0f : 0.0f;
        sites.push_back({labels[k].c_str(), symbols[k % 5], next() + far, next() - far, next(), 1.0f});
      }
      const Structure s = Make_Structure(g.symbol, g.lengths, g.angles, sites);
      // The second limit reaches past the shortest cell edge (most of the cells are short).
      const float shortest = std::min({g.lengths[0], g.lengths[1], g.lengths[2]});
      const float dmax = trial == 0 ? 2.4f + 1.5f * next() : std::min(1.25f * shortest, 3.8f);
      const float dangl = std::min(0.5f * dmax, 1.8f);
      const int nops = s.spg.Multiplicity;
      std::vector<Vec3f> images(static_cast<std::size_t>(n) * nops);
      Image_Search probe(s.cell, dmax, n, nops, images, {Vec3f{}}, false);
      used_cell_list += probe.Uses_Cell_List() ? 1 : 0;
      Set_Pair_Search_Mode(Pair_Search_Mode::All_Pairs);
      const std::string all = All_Outputs(s, dmax, dangl);
      Set_Pair_Search_Mode(Pair_Search_Mode::Automatic);
      const std::string binned = All_Outputs(s, dmax, dangl);
      if (all != binned) {
        std::size_t at = 0;
        while (at < all.size() && at < binned.size() && all[at] == binned[at]) ++at;
        ADD_FAILURE() << g.symbol << " trial " << trial << " dmax " << dmax << ": first difference at byte " << at
                      << "\n" << all.substr(at > 200 ? at - 200 : 0, 400) << "\n----\n"
                      << binned.substr(at > 200 ? at - 200 : 0, 400);
      }
    }
  }
  EXPECT_EQ(used_cell_list, 16);
}

// A large oblique cell of 300 atoms, a third of them given one or two cells away: many bins
// per axis, the same bytes as the search of every pair.
TEST(PairSearch, LargeObliqueCellAgreesWithTheSearchOfEveryPair) {
  std::uint32_t seed = 77u;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  std::vector<std::string> labels(300);
  std::vector<test::Site> sites;
  for (int k = 0; k < 300; ++k) {
    labels[k] = "X" + std::to_string(k + 1);
    const float shift = k % 3 == 0 ? static_cast<float>(k % 5) - 2.0f : 0.0f;
    sites.push_back({labels[k].c_str(), "C", next() + shift, next(), next() - shift, 0.0f});
  }
  const Structure s = Make_Structure("P 1", {17.3f, 15.1f, 19.7f}, {64.0f, 111.0f, 97.0f}, sites);
  std::vector<Vec3f> images;
  for (const Atom_Type& a : s.atoms.Atoms) images.push_back(a.X);
  EXPECT_TRUE(Image_Search(s.cell, 3.1f, 300, 1, images, {Vec3f{}}, false).Uses_Cell_List());
  Set_Pair_Search_Mode(Pair_Search_Mode::All_Pairs);
  const std::string all = All_Outputs(s, 3.1f, 0.0f);
  Set_Pair_Search_Mode(Pair_Search_Mode::Automatic);
  const std::string binned = All_Outputs(s, 3.1f, 0.0f);
  EXPECT_GT(all.size(), 100000u);
  EXPECT_TRUE(all == binned);
}

// Neighbour counts of jittered lattices of 200 and 1,000 atoms (the benchmark's cells) to
// 3.0 and 3.5 A: the pairs ASE's neighbour list finds on the same positions (python3-ase
// 3.22.1, ase.neighborlist.neighbor_list; no pair within 1e-4 A of either limit).
TEST(PairSearch, PairCountsOfLargeCellsAgreeWithAse) {
  struct Case {
    int n;
    float dmax;
    int pairs, first;
  };
  const Case cases[] = {{200, 3.5f, 2838, 13}, {200, 3.0f, 1440, 8}, {1000, 3.5f, 13438, 15}, {1000, 3.0f, 6874, 7}};
  for (const Case& c : cases) {
    int m = 1;
    while (m * m * m < c.n) ++m;
    const float side = 14.0f * static_cast<float>(std::cbrt(c.n / 200.0));
    std::uint32_t seed = 12345u;
    auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    Structure s;
    Set_Cell_From_Params({side, side, side}, {90, 90, 90}, s.cell);
    Set_SpaceGroup("P 1", s.spg);
    Allocate_Atom_List(c.n, s.atoms);
    for (int a = 0; a < c.n; ++a) {
      const int i = a % m, j = (a / m) % m, k = a / (m * m);
      const float x = (i + 0.3f * next()) / m;
      const float y = (j + 0.3f * next()) / m;
      const float z = (k + 0.3f * next()) / m;
      s.atoms.Atoms[a].X = {x, y, z};
    }
    Deallocate_Coordination_Arrays();
    Calc_Neighbour_Table(0, c.dmax, s.cell, s.spg, s.atoms);
    int pairs = 0;
    for (int a = 1; a <= c.n; ++a) pairs += Neighbour_Table.Count(a);
    EXPECT_EQ(pairs, c.pairs) << c.n << " atoms to " << c.dmax;
    EXPECT_EQ(Neighbour_Table.Count(1), c.first) << c.n << " atoms to " << c.dmax;
  }
}

// Positions too far out for the cell list, or not numbers, go to the search of every
// pair and still find their neighbours.
TEST(PairSearch, FarPositionsTakeTheSearchOfEveryPair) {
  const Structure s = Make_Structure("P 1", {3, 3, 3}, {90, 90, 90},
                                     {{"A", "Fe", 0.1f, 0.1f, 0.1f, 3}, {"B", "O", 500.6f, 0.1f, 0.1f, -2}});
  const std::vector<Vec3f> images = {s.atoms.Atoms[0].X, s.atoms.Atoms[1].X};
  EXPECT_FALSE(Image_Search(s.cell, 3.0f, 2, 1, images, {Vec3f{}}, false).Uses_Cell_List());
  EXPECT_TRUE(Image_Search(s.cell, 3.0f, 1, 1, {images[0]}, {Vec3f{}}, false).Uses_Cell_List());
  Deallocate_Coordination_Arrays();
  Calc_Neighbour_Table(0, 1.6f, s.cell, s.spg, s.atoms);
  ASSERT_EQ(Neighbour_Table.Count(1), 2);
  for (int l = 1; l <= 2; ++l) {
    EXPECT_EQ(Neighbour_Table.Neighbour_Atom(l, 1), 2);
    EXPECT_NEAR(Neighbour_Table.Neighbour_Distance(l, 1), 1.5f, 1e-3f);
  }
  EXPECT_EQ(Neighbour_Table.Neighbour_Translation(1, 1), (Vec3f{-501, 0, 0}));
  EXPECT_EQ(Neighbour_Table.Neighbour_Translation(2, 1), (Vec3f{-500, 0, 0}));
}

}  // namespace
}  // namespace gemlat
