// The texts of Wyckoff orbits against a plain working-out of their definition (the image
// of the representative under each operator of the primitive part, kept when neither its
// text nor the text of any centred copy is among those kept), for every representative
// of the Wyckoff table in the groups that have one, and for representatives written in
// other ways than the writer writes them. Also the property of the operator writer the
// orbit search leans on: the text of a row tells its integer coefficients.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/tables/spgr_settings_table.h"
#include "lib/tables/wyckoff_table.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

std::string Key40(std::string_view s) {
  std::string k(s.substr(0, std::min<std::size_t>(s.size(), 40)));
  k.resize(40, ' ');
  return k;
}

Vec3f Reduced(Vec3f v) {
  for (float& x : v) {
    const float w = x + 10.0f;
    x = w - std::trunc(w);
  }
  return v;
}

std::vector<std::string> Reference_Orbit(const Space_Group_Type& g, const std::string& pos) {
  std::vector<std::string> keys;
  const std::string_view p0 = ftext::Trim(pos);
  const std::size_t first = p0.find_first_not_of(' ');
  if (first == std::string_view::npos) return keys;
  keys.push_back(Key40(p0.substr(first)));
  Mat3i M{};
  Vec3f p{};
  Read_Symop_Text(pos, 1, M, &p, false);
  Reset_Symmetry_Error();
  const int last = g.Num_Lattice > 0 ? g.Multiplicity / g.Num_Lattice : g.Multiplicity;
  auto known = [&keys](const std::string& k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); };
  for (int k = 1; k < last && k < static_cast<int>(g.Operators.size()); ++k) {
    const Sym_Oper_Type& op = g.Operators[k];
    Vec3f t{};
    Mat3f m{};
    for (int i = 0; i < 3; ++i) {
      t[i] = static_cast<float>(op.Rot[i][0]) * p[0] + static_cast<float>(op.Rot[i][1]) * p[1] +
             static_cast<float>(op.Rot[i][2]) * p[2] + op.Tr[i];
      for (int j = 0; j < 3; ++j)
        m[i][j] = static_cast<float>(op.Rot[i][0] * M[0][j] + op.Rot[i][1] * M[1][j] + op.Rot[i][2] * M[2][j]);
    }
    t = Reduced(t);
    const std::string text = Key40(Get_Symop_Text_Real(m, t));
    bool found = known(text);
    for (int L = 1; L < g.Num_Lattice && !found; ++L) {
      Vec3f q = t;
      for (int i = 0; i < 3; ++i) q[i] += g.Lattice_Vectors[L][i];
      found = known(Key40(Get_Symop_Text_Real(m, Reduced(q))));
    }
    if (!found) keys.push_back(text);
  }
  return keys;
}

TEST(WyckoffOrbits, EveryTableRepresentativeAndOddlyWrittenOnes) {
  Load_Spgr_Settings_Table();
  Load_Wyckoff_Table();
  std::map<std::string, const Wyckoff_Record*> table;
  for (const Wyckoff_Record& w : Wyckoff_Table) table.emplace(ftext::Fixed(w.HM_Symbol, 12), &w);
  // written otherwise than the writer writes them, longer than a key, with coefficients
  // past one, off the lattice or not reading at all
  const std::vector<std::string> odd = {"x, y, z", "X,Y,Z", "+x,+y,+z", "y,x,z", "x,2x,z", "-x,-x,1/2",
                                        "2x,x+1/2,-3z", "x+1/3,y+2/3,z+0.123", "0.1234,0.5,7/8",
                                        "x+y+z+1/2,x-y+1/3,-x+y-z+5/6,extra,extra,extra", "x,y", "q,r,s",
                                        "27x,-9y,10z", "x,y,z+1/24"};
  int groups = 0, orbits = 0, bad = 0;
  Space_Group_Type g;
  for (std::size_t r = 0; r < Spgr_Settings_Table.size(); ++r) {
    Reset_Symmetry_State();
    Set_SpaceGroup(Spgr_Settings_Table[r].HM_Symbol, g);
    const auto it = table.find(ftext::Fixed(Spgr_Settings_Table[r].HM_Symbol, 12));
    std::vector<std::string> reps = odd;
    if (it != table.end()) {
      ++groups;
      for (int k = 0; k < it->second->Num_Orbit; ++k) reps.push_back(it->second->Orbit[k]);
    } else if (r % 7 != 0) {
      continue;   // the odd ones in a seventh of the groups without a table entry
    }
    for (const std::string& rep : reps) {
      int n = 0;
      std::vector<std::string> texts;
      Get_Wyckoff_Orbit_Texts(g, rep, n, texts);
      const std::vector<std::string> want = Reference_Orbit(g, rep);
      ++orbits;
      if ((texts != want || n != static_cast<int>(want.size())) && ++bad <= 10)
        ADD_FAILURE() << Spgr_Settings_Table[r].HM_Symbol << " [" << rep << "]: " << n << " texts, "
                      << want.size() << " expected";
    }
  }
  EXPECT_GT(groups, 200);
  EXPECT_GT(orbits, 3000);
  EXPECT_EQ(bad, 0);
}

TEST(WyckoffOrbits, FixedListsWithLargeEntriesAndCentring) {
  // Operator lists given whole: a mirror with an entry of 2 (no code of its linear part),
  // a centring vector, translations off the usual twelfths.
  const std::vector<std::vector<std::string>> lists = {
      {"x,y,z", "-x+2y,y,z", "-x,-y,-z", "x-2y,-y,-z"},
      {"x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3", "x+1/2,y+1/2,z", "-y+1/2,x-y+1/2,z+1/3", "-x+y+1/2,-x+1/2,z+2/3"},
      {"x,y,z", "y,x,-z+0.137", "-x,-y,z+1/2", "-y,-x,-z+0.637"}};
  const std::vector<std::string> reps = {"x,y,z", "x,x,0", "x,2x,1/4", "0,0,z", "1/3,2/3,z", "x,-x,0.137"};
  int bad = 0;
  for (const auto& ops : lists) {
    Space_Group_Type g;
    Reset_Symmetry_State();
    const int n_ops = static_cast<int>(ops.size());
    Set_SpaceGroup("C", g, ops, &n_ops, "FIX");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Message;
    for (const std::string& rep : reps) {
      int n = 0;
      std::vector<std::string> texts;
      Get_Wyckoff_Orbit_Texts(g, rep, n, texts);
      if (texts != Reference_Orbit(g, rep) && ++bad <= 10) ADD_FAILURE() << ops[1] << " [" << rep << "]";
    }
  }
  EXPECT_EQ(bad, 0);
}

TEST(WyckoffOrbits, RowTextsTellTheirIntegerCoefficients) {
  // Every row of integer coefficients (entries of up to two digits) with translations as
  // orbits give them: a text is never the text of another row, and it holds no comma.
  const int values[] = {-27, -10, -9, -3, -2, -1, 0, 1, 2, 3, 9, 10, 27};
  const float translations[] = {0.0f,   0.5f,  1.0f / 3, 2.0f / 3, 0.25f, 0.75f,     1.0f / 6,     5.0f / 6,
                                0.125f, 0.875f, 1.0f / 24, 0.1234f, 1e-4f, 0.99999f, 0.33333334f, 0.9f,
                                -0.5f,  1.5f,  0.0002f,  0.00021f};
  std::map<std::string, Vec3i> owner;
  int clashes = 0;
  for (int a : values)
    for (int b : values)
      for (int c : values)
        for (float t : translations) {
          const Mat3f m{{{static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)}, {0, 1, 0}, {0, 0, 1}}};
          const std::string text = Get_Symop_Text_Real(m, Vec3f{t, 0, 0});
          ASSERT_EQ(std::count(text.begin(), text.end(), ','), 2) << text;
          ASSERT_EQ(text.find(' '), std::string::npos) << text;
          const std::string row = text.substr(0, text.find(','));
          const auto [it, added] = owner.emplace(row, Vec3i{a, b, c});
          if (!added && it->second != Vec3i{a, b, c} && ++clashes <= 5)
            ADD_FAILURE() << row << " is the text of two rows";
        }
  EXPECT_EQ(clashes, 0);
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

// A setter that finds the Wyckoff table not loaded takes the positions from the built-in
// rows the table is loaded from: every setting gets the same orbits either way, and a
// changed table row is what a loaded table gives.
// The Wyckoff table names each setting by one symbol ("P 21/C"); every other symbol of that
// setting (the full "P 1 21/c 1", its Hall symbol, its number) gets the same orbits. The
// special positions of the full symbols below are those of cctbx (sgtbx wyckoff_table:
// letter a first, multiplicity and first representative).
TEST(WyckoffOrbits, EverySymbolOfATabulatedSettingGetsItsOrbits) {
  Load_Spgr_Settings_Table();
  Load_Wyckoff_Table();
  std::map<std::string, std::string> keys;   // Hall symbol -> the symbol the Wyckoff table knows
  for (const Wyckoff_Record& w : Wyckoff_Table) keys.emplace(ftext::Fixed(w.HM_Symbol, 12), "");
  std::map<std::string, std::string> by_hall;
  for (const Spgr_Setting_Type& row : Spgr_Settings_Table)
    if (keys.count(ftext::Fixed(row.HM_Symbol, 12))) by_hall.emplace(ftext::Trim(row.Hall_Symbol), row.HM_Symbol);
  Space_Group_Type a, b;
  int others = 0;   // symbols whose setting has special orbits under another symbol
  for (const Spgr_Setting_Type& row : Spgr_Settings_Table) {
    const auto it = by_hall.find(std::string(ftext::Trim(row.Hall_Symbol)));
    if (it == by_hall.end() || ftext::Fixed(it->second, 12) == ftext::Fixed(row.HM_Symbol, 12)) continue;
    Reset_Symmetry_State();
    Set_SpaceGroup(it->second, a);
    others += a.Wyckoff.Num_Orbits > 0;
    // The Hall symbol builds the operators in another order, and its orbit texts may take
    // other centred copies: the same orbits with the same multiplicities.
    for (const std::string& symbol : {row.HM_Symbol, std::string(ftext::Trim(row.Hall_Symbol))}) {
      Reset_Symmetry_State();
      Set_SpaceGroup(symbol, b);
      ASSERT_EQ(b.Wyckoff.Num_Orbits, a.Wyckoff.Num_Orbits) << symbol << " as " << it->second;
      for (int k = 0; k < a.Wyckoff.Num_Orbits; ++k) {
        EXPECT_EQ(b.Wyckoff.Orbits[k].Multp, a.Wyckoff.Orbits[k].Multp) << symbol;
        if (symbol == row.HM_Symbol) {
          EXPECT_TRUE(b.Wyckoff.Orbits[k].Positions == a.Wyckoff.Orbits[k].Positions) << symbol << " orbit " << k;
        }
      }
    }
  }
  EXPECT_GT(others, 20);
  struct Site {
    int mult;
    const char* first;
  };
  struct Case {
    const char* symbol;
    std::vector<Site> sites;
  };
  const Case cases[] = {
      {"P 1 21/c 1", {{2, "0,0,0"}, {2, "1/2,0,0"}, {2, "0,0,1/2"}, {2, "1/2,0,1/2"}}},
      {"C 1 2/c 1", {{4, "0,0,0"}, {4, "0,1/2,0"}, {4, "1/4,1/4,0"}, {4, "1/4,1/4,1/2"}, {4, "0,y,1/4"}}},
      {"P 1 2/m 1",
       {{1, "0,0,0"}, {1, "0,1/2,0"}, {1, "0,0,1/2"}, {1, "1/2,0,0"}, {1, "1/2,1/2,0"}, {1, "0,1/2,1/2"},
        {1, "1/2,0,1/2"}, {1, "1/2,1/2,1/2"}, {2, "0,y,0"}, {2, "1/2,y,0"}, {2, "0,y,1/2"}, {2, "1/2,y,1/2"},
        {2, "x,0,z"}, {2, "x,1/2,z"}}},
      {"14", {{2, "0,0,0"}, {2, "1/2,0,0"}, {2, "0,0,1/2"}, {2, "1/2,0,1/2"}}},
  };
  for (const Case& c : cases) {
    Reset_Symmetry_State();
    Set_SpaceGroup(c.symbol, b);
    ASSERT_EQ(b.Wyckoff.Num_Orbits, static_cast<int>(c.sites.size())) << c.symbol;
    for (std::size_t k = 0; k < c.sites.size(); ++k) {
      EXPECT_EQ(b.Wyckoff.Orbits[k].Multp, c.sites[k].mult) << c.symbol << " " << k;
      EXPECT_EQ(ftext::Trim(b.Wyckoff.Orbits[k].Positions[0]), c.sites[k].first) << c.symbol << " " << k;
    }
  }
}

TEST(WyckoffOrbits, BuiltInRowsGiveWhatTheLoadedTableGives) {
  Load_Spgr_Settings_Table();
  Space_Group_Type a, b;
  int with_orbits = 0;
  for (std::size_t r = 0; r < Spgr_Settings_Table.size(); ++r) {
    const std::string& symbol = Spgr_Settings_Table[r].HM_Symbol;
    Free_Wyckoff_Table();
    Reset_Symmetry_State();
    Set_SpaceGroup(symbol, a);
    EXPECT_FALSE(Wyckoff_Table_Allocated());
    Load_Wyckoff_Table();
    Reset_Symmetry_State();
    Set_SpaceGroup(symbol, b);
    ASSERT_EQ(a.Wyckoff.Num_Orbits, b.Wyckoff.Num_Orbits) << symbol;
    with_orbits += a.Wyckoff.Num_Orbits > 0;
    for (int k = 0; k < Max_Wyckoff_Orbits; ++k) {
      EXPECT_EQ(a.Wyckoff.Orbits[k].Multp, b.Wyckoff.Orbits[k].Multp) << symbol;
      EXPECT_EQ(a.Wyckoff.Orbits[k].Num_Positions, b.Wyckoff.Orbits[k].Num_Positions) << symbol;
      EXPECT_TRUE(a.Wyckoff.Orbits[k].Positions == b.Wyckoff.Orbits[k].Positions) << symbol << " orbit " << k;
    }
  }
  EXPECT_GT(with_orbits, 200);
  // A loaded table is the source: a row changed in it changes the positions.
  Load_Wyckoff_Table();
  Reset_Symmetry_State();
  Set_SpaceGroup("P 21/c", a);
  ASSERT_GT(a.Wyckoff.Num_Orbits, 0);
  for (Wyckoff_Record& w : Wyckoff_Table)
    if (ftext::Fixed(w.HM_Symbol, 12) == ftext::Fixed("P 21/C", 12)) w.Num_Orbit = 1;
  Reset_Symmetry_State();
  Set_SpaceGroup("P 21/c", b);
  EXPECT_EQ(b.Wyckoff.Num_Orbits, 1);
  Load_Wyckoff_Table();
}

}  // namespace
}  // namespace gemlat
