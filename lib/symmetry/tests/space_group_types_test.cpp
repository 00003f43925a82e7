#include "lib/symmetry/magnetic_group_types.h"
#include "lib/symmetry/space_group_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gemlat {
namespace {

TEST(SpaceGroupTypes, InitialRecordIsBlankWithNulWyckoffTexts) {
  Space_Group_Type g;
  EXPECT_EQ(g.HM_Symbol, std::string(20, ' '));
  EXPECT_EQ(g.Setting_Type.size(), 90u);
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_TRUE(g.Operators.empty());
  EXPECT_EQ(g.Wyckoff.Orbits[25].Positions[47], std::string(40, '\0'));
  EXPECT_EQ(g.Wyckoff.Orbits[0].Site, std::string(6, '\0'));
  Magnetic_Space_Group_Type m;
  EXPECT_EQ(m.BNS_Symbol.size(), 34u);
}

}  // namespace
}  // namespace gemlat

#include "lib/symmetry/space_groups.h"

namespace gemlat {
namespace {

TEST(SpaceGroupTypes, ReinitialisationGivesTheInitialRecord) {
  Reset_Symmetry_State();
  Space_Group_Type g;
  Set_SpaceGroup("F d -3 m", g);
  ASSERT_GT(g.Wyckoff.Num_Orbits, 0);
  Init_Space_Group(g);
  const Space_Group_Type fresh;
  EXPECT_EQ(g.HM_Symbol, fresh.HM_Symbol);
  EXPECT_EQ(g.Setting_Type, fresh.Setting_Type);
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_EQ(g.Num_Lattice, 0);
  EXPECT_TRUE(g.Operators.empty() && g.Operator_Texts.empty() && g.Lattice_Vectors.empty());
  EXPECT_EQ(g.Wyckoff.Num_Orbits, 0);
  for (int k = 0; k < Max_Wyckoff_Orbits; ++k) {
    EXPECT_EQ(g.Wyckoff.Orbits[k].Num_Positions, 0);
    EXPECT_EQ(g.Wyckoff.Orbits[k].Positions, fresh.Wyckoff.Orbits[k].Positions);
  }
  EXPECT_EQ(g.Asym_Unit, fresh.Asym_Unit);
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

// The position texts of an orbit are held only once written; copies, assignments and
// clearing must still behave as 48 plain texts per orbit.
TEST(SpaceGroupTypes, PositionTextsCopyAssignAndClearLikePlainTexts) {
  const std::string nul(40, '\0');
  Wyckoff_Orbit_Type a;
  EXPECT_FALSE(a.Positions.Owned());
  const Wyckoff_Orbit_Type& ca = a;
  EXPECT_EQ(ca.Positions[0], nul);   // reading keeps the orbit fresh
  EXPECT_FALSE(a.Positions.Owned());

  a.Positions[3] = "x,y,z";
  EXPECT_TRUE(a.Positions.Owned());
  EXPECT_EQ(a.Positions[2], nul);

  Wyckoff_Orbit_Type b = a;   // deep copy
  b.Positions[3] = "-x,-y,-z";
  EXPECT_EQ(a.Positions[3], "x,y,z");
  EXPECT_FALSE(a.Positions == b.Positions);
  b = a;
  EXPECT_TRUE(a.Positions == b.Positions);

  b = Wyckoff_Orbit_Type{};   // a fresh orbit assigned over one with texts
  EXPECT_TRUE(b.Positions == Wyckoff_Orbit_Type{}.Positions);
  EXPECT_EQ(static_cast<const Wyckoff_Orbit_Type&>(b).Positions[3], nul);

  Wyckoff_Orbit_Type c;
  c = a;   // a fresh orbit takes texts
  EXPECT_EQ(c.Positions[3], "x,y,z");
  c.Positions.Clear();
  EXPECT_TRUE(c.Positions == Wyckoff_Orbit_Type{}.Positions);
  int n = 0;
  for (const std::string& t : static_cast<const Wyckoff_Orbit_Type&>(c).Positions) n += t == nul;
  EXPECT_EQ(n, Max_Wyckoff_Positions);
}

// A copy shares the texts of its original until one of them is written: every write,
// clear or assignment after a copy leaves the other orbit as it was, in either direction,
// and a group record rebuilt over a copy leaves the original's texts alone.
TEST(SpaceGroupTypes, CopiedPositionTextsStayApartOnceWritten) {
  const std::string nul(40, '\0');
  Wyckoff_Orbit_Type a;
  a.Positions[0] = "x,y,z";
  Wyckoff_Orbit_Type b = a;
  EXPECT_TRUE(a.Positions == b.Positions);
  b.Positions[0] = "-x,y,z";   // the copy written
  EXPECT_EQ(a.Positions[0], "x,y,z");
  Wyckoff_Orbit_Type c = a;
  a.Positions[1] = "y,x,z";    // the original written
  EXPECT_EQ(static_cast<const Wyckoff_Orbit_Type&>(c).Positions[1], nul);
  EXPECT_EQ(c.Positions[0], "x,y,z");
  Wyckoff_Orbit_Type d = a;
  d.Positions.Clear();         // a shared copy cleared
  EXPECT_EQ(a.Positions[1], "y,x,z");
  EXPECT_TRUE(d.Positions == Wyckoff_Orbit_Type{}.Positions);
  Wyckoff_Orbit_Type e;
  e = a;
  for (std::string& t : e.Positions) t = "z,x,y";   // written through its iterators
  EXPECT_EQ(a.Positions[0], "x,y,z");
  EXPECT_EQ(a.Positions[2], nul);

  Space_Group_Type g;
  Set_SpaceGroup("P 42/m n m", g);
  ASSERT_GT(g.Wyckoff.Num_Orbits, 0);
  const Space_Group_Type kept = g;
  std::vector<std::string> before;
  for (const Wyckoff_Orbit_Type& o : kept.Wyckoff.Orbits)
    for (const std::string& t : o.Positions) before.push_back(t);
  Set_SpaceGroup("F m -3 m", g);
  std::size_t k = 0, moved = 0;
  for (const Wyckoff_Orbit_Type& o : kept.Wyckoff.Orbits)
    for (const std::string& t : o.Positions) moved += t != before[k++];
  EXPECT_EQ(moved, 0u);
  EXPECT_FALSE(g.Wyckoff.Orbits[0].Positions == kept.Wyckoff.Orbits[0].Positions);
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

// A record holds no orbits of its own until one is written: reading, copying and clearing
// a new record make none, and a record that holds them copies, assigns and clears them as
// 26 plain orbits.
TEST(SpaceGroupTypes, OrbitsAreHeldOnlyOnceWritten) {
  const std::string nul(40, '\0');
  Space_Group_Type g;
  const Space_Group_Type& cg = g;
  EXPECT_FALSE(g.Wyckoff.Orbits.Held());
  int fresh = 0;
  for (const Wyckoff_Orbit_Type& o : cg.Wyckoff.Orbits)
    fresh += o.Multp == 0 && o.Site == std::string(6, '\0') && o.Num_Positions == 0 &&
             o.Representative == nul && o.Positions[47] == nul && !o.Positions.Owned();
  EXPECT_EQ(fresh, Max_Wyckoff_Orbits);
  Space_Group_Type copy = g;
  Init_Space_Group(copy);
  EXPECT_FALSE(g.Wyckoff.Orbits.Held() || copy.Wyckoff.Orbits.Held());

  g.Wyckoff.Orbits[3].Multp = 4;
  g.Wyckoff.Orbits[3].Positions[0] = "x,y,z";
  EXPECT_TRUE(g.Wyckoff.Orbits.Held());
  EXPECT_EQ(cg.Wyckoff.Orbits[2].Representative, nul);
  EXPECT_EQ(cg.Wyckoff.Orbits[4].Positions[0], nul);
  Space_Group_Type b = g;   // a copy holds its own
  b.Wyckoff.Orbits[3].Multp = 8;
  EXPECT_EQ(cg.Wyckoff.Orbits[3].Multp, 4);
  copy = g;                 // assigned over a record that holds none
  EXPECT_EQ(static_cast<const Space_Group_Type&>(copy).Wyckoff.Orbits[3].Positions[0], "x,y,z");
  b = Space_Group_Type{};   // a new record assigned over one that holds orbits
  EXPECT_EQ(static_cast<const Space_Group_Type&>(b).Wyckoff.Orbits[3].Multp, 0);
  EXPECT_TRUE(b.Wyckoff.Orbits[3].Positions == Wyckoff_Orbit_Type{}.Positions);
  Init_Space_Group(g);      // cleared in place
  EXPECT_TRUE(g.Wyckoff.Orbits.Held());
  EXPECT_EQ(cg.Wyckoff.Orbits[3].Multp, 0);
  EXPECT_EQ(cg.Wyckoff.Orbits[3].Positions[0], nul);
  EXPECT_EQ(static_cast<const Space_Group_Type&>(copy).Wyckoff.Orbits[3].Positions[0], "x,y,z");
}

}  // namespace
}  // namespace gemlat
