// The whole record Set_SpaceGroup makes of every tabulated setting, by its Hermann-Mauguin
// and by its Hall symbol, held to a digest of every field as the setter made it when the
// digests were written (tests/data/spgr_record_digests.txt): operator order and texts,
// Wyckoff texts and the NUL or blank filling of the unused ones, float bits. A change of
// any byte of any record shows here with the row and the field group that moved.
//
// RVS_WRITE_RECORD_DIGESTS=<file> writes the digests of the current setter to <file>
// instead of comparing (for a deliberate change of the records).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/tables/spgr_settings_table.h"
#include "lib/tables/wyckoff_table.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

// FNV-1a over the bytes fed to it.
struct Digest {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void Bytes(const void* p, std::size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    for (std::size_t k = 0; k < n; ++k) h = (h ^ c[k]) * 0x100000001b3ull;
  }
  void I(int v) { Bytes(&v, sizeof v); }
  void F(float v) { I(static_cast<int>(std::bit_cast<std::uint32_t>(v))); }
  void S(const std::string& s) {
    I(static_cast<int>(s.size()));
    Bytes(s.data(), s.size());
  }
};

// Digests of the record in four groups of fields: symbols and texts, lattice and centre,
// operators with their texts, Wyckoff orbits (all 26 x 48 texts) and asymmetric unit.
struct Record_Digest {
  std::uint64_t part[4] = {};
  bool operator==(const Record_Digest&) const = default;
};

Record_Digest Digest_Of(const Space_Group_Type& g) {
  Digest a, b, c, d;
  a.I(g.SG_Number);
  for (const std::string* s : {&g.HM_Symbol, &g.Hall_Symbol, &g.Generalized_Hall_Symbol, &g.CrystalSys,
                               &g.Laue_Class, &g.Point_Group, &g.Table_Setting, &g.Setting_Type})
    a.S(*s);
  a.I(g.Hexagonal_Axes);
  a.I(Symmetry_Error);
  a.S(Symmetry_Error_Message);
  b.S(g.Lattice_Letter);
  b.S(g.Bravais_Symbol);
  b.I(g.Num_Lattice);
  b.I(static_cast<int>(g.Lattice_Vectors.size()));
  for (const Vec3f& v : g.Lattice_Vectors)
    for (float x : v) b.F(x);
  b.S(g.Bravais_Text);
  b.S(g.Centre_Text);
  b.I(g.Centred);
  for (float x : g.Centre_Position) b.F(x);
  b.I(g.Num_Reduced_Ops);
  b.I(g.Multiplicity);
  b.I(g.Num_Generators);
  c.I(static_cast<int>(g.Operators.size()));
  for (const Sym_Oper_Type& o : g.Operators) {
    for (const auto& row : o.Rot)
      for (int x : row) c.I(x);
    for (float x : o.Tr) c.F(x);
  }
  c.I(static_cast<int>(g.Operator_Texts.size()));
  for (const std::string& t : g.Operator_Texts) c.S(t);
  d.I(g.Wyckoff.Num_Orbits);
  for (const Wyckoff_Orbit_Type& o : g.Wyckoff.Orbits) {
    d.I(o.Multp);
    d.S(o.Site);
    d.I(o.Num_Positions);
    d.S(o.Representative);
    for (const std::string& p : o.Positions) d.S(p);
  }
  for (const auto& bounds : g.Asym_Unit)
    for (float x : bounds) d.F(x);
  return Record_Digest{{a.h, b.h, c.h, d.h}};
}

std::string Hex(const Record_Digest& r) {
  std::ostringstream s;
  s << std::hex;
  for (int k = 0; k < 4; ++k) s << (k ? ":" : "") << r.part[k];
  return s.str();
}

Record_Digest Parse(const std::string& text) {
  Record_Digest r;
  std::istringstream in(text);
  std::string piece;
  for (int k = 0; k < 4 && std::getline(in, piece, ':'); ++k) r.part[k] = std::stoull(piece, nullptr, 16);
  return r;
}

const char* kPartNames[4] = {"symbols", "lattice/centre", "operators", "wyckoff/asu"};

TEST(RecordDigests, EveryTabulatedSettingByHermannMauguinAndByHall) {
  Load_Spgr_Settings_Table();
  ASSERT_EQ(Spgr_Settings_Table.size(), 612u);
  // One record rebuilt again and again, as a program setting groups one after another does:
  // nothing of the previous group may stay in it.
  Space_Group_Type g;
  std::map<int, std::pair<Record_Digest, Record_Digest>> now;
  for (std::size_t r = 0; r < Spgr_Settings_Table.size(); ++r) {
    Reset_Symmetry_State();
    Set_SpaceGroup(Spgr_Settings_Table[r].HM_Symbol, g);
    const Record_Digest hm = Digest_Of(g);
    Reset_Symmetry_State();
    Set_SpaceGroup(Spgr_Settings_Table[r].Hall_Symbol, g, {}, nullptr, "HAL");
    now[static_cast<int>(r) + 1] = {hm, Digest_Of(g)};
  }
  // the same records in fresh ones
  for (int r : {1, 68, 227, 312, 450, 530, 612}) {
    Space_Group_Type fresh;
    Reset_Symmetry_State();
    Set_SpaceGroup(Spgr_Settings_Table[r - 1].HM_Symbol, fresh);
    EXPECT_EQ(Digest_Of(fresh), now[r].first) << "row " << r << " differs when built in a fresh record";
  }
  if (const char* out = std::getenv("RVS_WRITE_RECORD_DIGESTS")) {
    std::ofstream f(out);
    f << "# row  digest by H-M symbol  digest by Hall symbol (symbols:lattice:operators:wyckoff)\n";
    for (const auto& [row, d] : now) f << row << ' ' << Hex(d.first) << ' ' << Hex(d.second) << '\n';
    GTEST_SKIP() << "digests written to " << out;
  }
  std::ifstream f(std::string(RVS_TEST_DATA) + "/spgr_record_digests.txt");
  ASSERT_TRUE(f.good());
  std::string line;
  int rows = 0, bad = 0;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    int row = 0;
    std::string hm, hall;
    in >> row >> hm >> hall;
    ASSERT_TRUE(now.count(row)) << line;
    ++rows;
    const Record_Digest want[2] = {Parse(hm), Parse(hall)};
    const Record_Digest* got[2] = {&now[row].first, &now[row].second};
    for (int route = 0; route < 2; ++route)
      for (int k = 0; k < 4; ++k)
        if (got[route]->part[k] != want[route].part[k] && ++bad <= 20)
          ADD_FAILURE() << "row " << row << " (" << Spgr_Settings_Table[row - 1].HM_Symbol << ") by "
                        << (route ? "Hall" : "H-M") << ": " << kPartNames[k] << " changed";
  }
  EXPECT_EQ(rows, 612);
  EXPECT_EQ(bad, 0);
}

// A setter that finds the settings table not loaded reads the built-in rows the table is
// loaded from, and leaves the table unloaded: every setting, by its Hermann-Mauguin
// symbol, its Hall symbol, its number and through its tabulated generators, gives the
// record the loaded table gives. A row changed in a loaded table is what the setter uses.
TEST(RecordDigests, BuiltInRowsGiveWhatTheLoadedTableGives) {
  Load_Spgr_Settings_Table();
  const std::vector<Spgr_Setting_Type> rows = Spgr_Settings_Table;
  struct Route {
    std::string symbol;
    const char* mode;
  };
  std::vector<Route> routes;
  for (const Spgr_Setting_Type& r : rows) {
    routes.push_back({r.HM_Symbol, nullptr});
    routes.push_back({r.Hall_Symbol, "HAL"});
  }
  for (int n = 1; n <= 230; ++n) {
    routes.push_back({std::to_string(n), nullptr});
    routes.push_back({std::to_string(n), "ITC"});
  }
  for (const char* s : {"R 3 2:H", "R -3 c :R", "P n n n:2", "F d -3 m:1", "P 21/c", "p 21/c", "x 9 z", "231"})
    routes.push_back({s, nullptr});
  Space_Group_Type a, b;
  int bad = 0;
  for (const Route& r : routes) {
    Free_Spgr_Settings_Table();
    Reset_Symmetry_State();
    Set_SpaceGroup(r.symbol, a, {}, nullptr, r.mode);
    const Record_Digest without = Digest_Of(a);
    if (!r.mode || std::string(r.mode) == "HAL") {
      EXPECT_FALSE(Spgr_Settings_Table_Allocated()) << r.symbol;
    }
    Load_Spgr_Settings_Table();
    Reset_Symmetry_State();
    Set_SpaceGroup(r.symbol, b, {}, nullptr, r.mode);
    if (!(without == Digest_Of(b)) && ++bad <= 10) {
      ADD_FAILURE() << r.symbol << " (" << (r.mode ? r.mode : "") << ")";
    }
  }
  EXPECT_EQ(bad, 0);
  // A loaded table is the source: its rows, changed, change the record.
  Load_Spgr_Settings_Table();
  for (Spgr_Setting_Type& r : Spgr_Settings_Table)
    if (r.Number == 14) r.Setting_Code = "zzz  ";
  Reset_Symmetry_State();
  Set_SpaceGroup("P 21/c", a);
  EXPECT_EQ(a.Table_Setting.substr(0, 3), "zzz");
  Load_Spgr_Settings_Table();   // the rows as built in, for the tests that follow
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

// The setter leaves the Wyckoff orbits of a tabulated group to be worked out when first
// read. Whenever they are read, from whichever copy and in whichever thread, they are what
// reading them at once gives (which the stored digests hold to the eager setter): after the
// record they came from has been rebuilt as other groups, cleared or destroyed, with the
// Wyckoff table changed or freed, and with the module's error state left as it was.
TEST(RecordDigests, WyckoffOrbitsReadLateAreThoseReadAtOnce) {
  Load_Spgr_Settings_Table();
  Load_Wyckoff_Table();
  struct Kept {
    std::string symbol;
    Space_Group_Type copy;
    std::uint64_t at_once = 0;
  };
  std::vector<Kept> kept;
  auto wyckoff_digest = [](const Space_Group_Type& g) { return Digest_Of(g).part[3]; };
  {
    Space_Group_Type g, now;
    for (std::size_t r = 0; r < Spgr_Settings_Table.size(); ++r) {
      for (const char* mode : {static_cast<const char*>(nullptr), "HAL"}) {
        const std::string symbol = mode ? Spgr_Settings_Table[r].Hall_Symbol : Spgr_Settings_Table[r].HM_Symbol;
        Reset_Symmetry_State();
        Set_SpaceGroup(symbol, g, {}, nullptr, mode);
        kept.push_back({symbol, g, 0});   // a copy not read yet
        // the same group set in another record and read at once, or settled at once
        Reset_Symmetry_State();
        Set_SpaceGroup(symbol, now, {}, nullptr, mode);
        if (r % 7 == 0) now.Wyckoff.Orbits.Settle();
        kept.back().at_once = wyckoff_digest(now);
      }
    }
  }
  // The table the representatives came from changed and then freed: no orbit moves.
  for (Wyckoff_Record& w : Wyckoff_Table) w.Num_Orbit = 0;
  Free_Wyckoff_Table();
  Set_Symmetry_Error(" an error nobody has read yet");
  const std::string message = Symmetry_Error_Message;
  int bad = 0, deferred = 0;
  for (std::size_t k = 0; k < kept.size(); k += 2) {
    deferred += kept[k].copy.Wyckoff.Orbits.Deferred();
    if (wyckoff_digest(kept[k].copy) != kept[k].at_once && ++bad <= 10) ADD_FAILURE() << kept[k].symbol;
  }
  EXPECT_GT(deferred, 300);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Message, message);
  // the others read by two threads at the same time, each through copies of its own
  std::vector<std::uint64_t> got[2] = {std::vector<std::uint64_t>(kept.size()), std::vector<std::uint64_t>(kept.size())};
  auto read_odd = [&](int t) {
    for (std::size_t k = 1; k < kept.size(); k += 2) {
      const Space_Group_Type again = kept[k].copy;
      got[t][k] = wyckoff_digest(again);
    }
  };
  std::thread t0(read_odd, 0), t1(read_odd, 1);
  t0.join();
  t1.join();
  for (std::size_t k = 1; k < kept.size(); k += 2)
    for (int t = 0; t < 2; ++t)
      if (got[t][k] != kept[k].at_once && ++bad <= 10) ADD_FAILURE() << kept[k].symbol << " read in a thread";
  EXPECT_EQ(bad, 0);
  Reset_Symmetry_State();
  Load_Wyckoff_Table();
}

// Writing to an orbit left to be read later first gives the record its own orbits: the
// written orbit changes, no other orbit and no copy made before does; clearing the record
// or setting it again drops what was left without it showing.
TEST(RecordDigests, WritingDeferredWyckoffOrbitsSettlesThem) {
  Load_Spgr_Settings_Table();
  Reset_Symmetry_State();
  Space_Group_Type g;
  Set_SpaceGroup("F m -3 m", g);
  ASSERT_TRUE(g.Wyckoff.Orbits.Deferred());
  ASSERT_GT(g.Wyckoff.Num_Orbits, 2);
  const Space_Group_Type before = g;
  const std::uint64_t d0 = Digest_Of(before).part[3];
  const Space_Group_Type& cg = g;
  const std::string second = cg.Wyckoff.Orbits[1].Positions[0];
  // an orbit past those of the group is written without settling
  g.Wyckoff.Orbits[25].Multp = 7;
  EXPECT_TRUE(g.Wyckoff.Orbits.Deferred());
  g.Wyckoff.Orbits[25].Multp = 0;
  g.Wyckoff.Orbits[0].Positions[0] = ftext::Fixed("x,y,z", 40);
  EXPECT_FALSE(g.Wyckoff.Orbits.Deferred());
  EXPECT_EQ(g.Wyckoff.Orbits[1].Positions[0], second);
  EXPECT_EQ(Digest_Of(before).part[3], d0);
  EXPECT_NE(Digest_Of(g).part[3], d0);
  g.Wyckoff.Orbits[0].Positions[0] = before.Wyckoff.Orbits[0].Positions[0];
  EXPECT_EQ(Digest_Of(g).part[3], d0);
  // a record set over a deferred one, and one cleared, read as if built fresh
  Space_Group_Type h = before;
  Set_SpaceGroup("P 21/c", h);
  Space_Group_Type fresh;
  Set_SpaceGroup("P 21/c", fresh);
  EXPECT_EQ(Digest_Of(h), Digest_Of(fresh));
  Space_Group_Type i = before;
  Init_Space_Group(i);
  EXPECT_FALSE(i.Wyckoff.Orbits.Deferred());
  Init_Space_Group(fresh);
  EXPECT_EQ(Digest_Of(i), Digest_Of(fresh));
  EXPECT_EQ(Digest_Of(before).part[3], d0);
}

}  // namespace
}  // namespace gemlat
