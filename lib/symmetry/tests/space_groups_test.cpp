// The space-group setter, its mended faults, orbits and stabilisers, displacement
// constraints and the binary stream of the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>

#include "lib/math/general_maths.h"
#include "lib/symmetry/group_generation.h"
#include "lib/symmetry/group_identification.h"
#include "lib/symmetry/group_relations.h"
#include "lib/symmetry/hall_symbols.h"
#include "lib/symmetry/hm_symbols.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

class Setter : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Symmetry_State();
    Set_Math_Tolerance_Default();
  }
};

std::string Msg() { return std::string(ftext::Trim(Symmetry_Error_Message)); }
std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }

std::set<std::string> Texts(const Space_Group_Type& g) {
  std::set<std::string> s;
  for (int k = 0; k < g.Multiplicity; ++k) {
    Sym_Oper_Type o = g.Operators[k];
    for (float& x : o.Tr) x -= std::floor(x + 1e-4f);
    s.insert(Get_Symop_Text(o));
  }
  return s;
}

Space_Group_Type Build(const std::string& s, const char* mode = nullptr) {
  Space_Group_Type g;
  Set_SpaceGroup(s, g, {}, nullptr, mode);
  return g;
}

Space_Group_Type Build_Gen(const std::vector<std::string>& gens, const char* mode = "GEN") {
  Space_Group_Type g;
  const int n = static_cast<int>(gens.size());
  Set_SpaceGroup(" ", g, gens, &n, mode);
  return g;
}

TEST_F(Setter, SymbolNumberAndModes) {
  Space_Group_Type g = Build("p 21/c");
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(T(g.HM_Symbol), "P 21/c");
  EXPECT_EQ(g.Num_Generators, 1);
  EXPECT_EQ(g.Num_Reduced_Ops, 2);
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(T(g.Centre_Text), "Centric (-1 at origin)");
  g = Build("14");
  EXPECT_EQ(T(g.Setting_Type), "Generated from Hall symbol");
  EXPECT_EQ(g.SG_Number, 14);
  Build("231");
  EXPECT_EQ(Msg(), " Number of Space Group out of limits");
  Build("0", "ITC");
  EXPECT_EQ(Msg(), " The number of the space group should be in the interval [1,230]");
  Build("P 1", "XYZ");
  EXPECT_EQ(Msg(), " Problems in SpaceGroup");
  Space_Group_Type f;
  std::vector<std::string> gens{"x,y,z"};
  Set_SpaceGroup(" ", f, gens, nullptr, "gen");
  EXPECT_EQ(Msg(), " Generators should be provided in GEN calling Set_SpaceGroup");
  // Fixed list: nothing added, classification from the distinct rotations.
  f = Build_Gen({"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}, "fix");
  EXPECT_EQ(f.Multiplicity, 4);
  EXPECT_EQ(T(f.HM_Symbol), "unknown");
  EXPECT_EQ(T(f.Table_Setting), "Fixed");
  EXPECT_EQ(f.Num_Generators, 3);
  EXPECT_EQ(T(f.Laue_Class), "2/m");
  EXPECT_EQ(T(f.Point_Group), "2/m");
  EXPECT_EQ(T(f.CrystalSys), "Monoclinic");
  // A fixed list with a centre off the origin names its inversion in the centre text.
  f = Build_Gen({"x,y,z", "-x+1/2,-y,-z"}, "FIX");
  EXPECT_EQ(f.Centred, 0);
  EXPECT_NE(f.Centre_Text.find("Gen(-1):-x+1/2,-y,-z"), std::string::npos);
}

TEST_F(Setter, ImplicitSettingSuffixes) {
  struct C { const char* with; const char* bare; } cases[] = {
      {"R 3 2:H", "R 3 2"}, {"P n n n:2", "P n n n"}, {"F d -3 m:2", "F d -3 m"}, {"p 4/n b m:2", "P 4/n b m"}};
  for (const C& c : cases) {
    const Space_Group_Type a = Build(c.with);
    EXPECT_FALSE(Symmetry_Error) << c.with << Msg();
    const Space_Group_Type b = Build(c.bare);
    EXPECT_EQ(Texts(a), Texts(b)) << c.with;
    EXPECT_EQ(a.Hall_Symbol, b.Hall_Symbol) << c.with;
  }
  // the explicit origin choice 1 is a row of its own
  EXPECT_NE(Texts(Build("P n n n:1")), Texts(Build("P n n n")));
}

TEST_F(Setter, GeneratorListsAreCheckedAndCounted) {
  Build_Gen({"x/2,y,z"});
  EXPECT_EQ(Msg(), "The matrix corresponding to a generator has non-integer values!");
  Build_Gen({"2x,y,z"});
  EXPECT_NE(Msg().find("determinant with absolute value different of 1.0"), std::string::npos);
  Space_Group_Type g;
  std::vector<std::string> one{"x,y,z"};
  const int too_many = 5;
  Set_SpaceGroup(" ", g, one, &too_many, "GEN");   // count larger than the list
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(g.Multiplicity, 0);
}

// Complete operator lists of body- and face-centred cubic groups: no repeated operator and
// no table overflow.
TEST_F(Setter, CentredCubicGroupsFromTheirOperators) {
  for (const char* s : {"I 21 3", "I a -3", "F 41 3 2", "I 41 3 2", "F -4 3 c", "I -4 3 d",
                        "F m -3 c", "F d -3 m", "F d -3 c", "I a -3 d"}) {
    Reset_Symmetry_State();
    const Space_Group_Type ref = Build(s);
    std::vector<std::string> all(ref.Operator_Texts.begin(), ref.Operator_Texts.end());
    const Space_Group_Type g = Build_Gen(all, "gen");
    EXPECT_FALSE(Symmetry_Error) << s << Msg();
    EXPECT_EQ(g.Multiplicity, ref.Multiplicity) << s;
    EXPECT_EQ(Texts(g), Texts(ref)) << s;
    EXPECT_EQ(static_cast<int>(Texts(g).size()), g.Multiplicity) << s;
    EXPECT_EQ(g.SG_Number, ref.SG_Number) << s;
  }
}

TEST_F(Setter, GeneratorClosureModuloCentring) {
  // the inversion arises as a product: the reduced set keeps one of each pair and 4^3
  Space_Group_Type g = Build_Gen({"-y,x,z", "x,y,-z"});
  EXPECT_EQ(g.Multiplicity, 8);
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(static_cast<int>(Texts(g).size()), 8);
  EXPECT_EQ(T(g.Point_Group), "4/m");
  EXPECT_EQ(g.SG_Number, 83);
  // the holohedral cubic group without its centre among the generators
  g = Build_Gen({"z,x,y", "-y,x,z", "x,y,-z"});
  EXPECT_FALSE(Symmetry_Error) << Msg();
  EXPECT_EQ(g.Multiplicity, 48);
  EXPECT_EQ(g.SG_Number, 221);
  // a pure translation that arises only as a power becomes a centring vector
  g = Build_Gen({"-y,x-y,z+1/2"});
  EXPECT_EQ(g.Num_Lattice, 2);
  EXPECT_EQ(g.Multiplicity, 6);
  EXPECT_EQ(static_cast<int>(Texts(g).size()), 6);
  EXPECT_EQ(T(g.Lattice_Letter), "Z");
  // two inversions that differ (from a 4-fold screw and a -4 with one translation) give a
  // pure translation, which becomes a centring vector instead of repeated operators
  g = Build_Gen({"-y,x,z+1/4", "y,-x,-z+1/4"});
  EXPECT_FALSE(Symmetry_Error) << Msg();
  EXPECT_EQ(g.Num_Lattice, 2);
  EXPECT_EQ(static_cast<int>(Texts(g).size()), g.Multiplicity);
  // opposite rotations: the centre is at half the sum of their translations
  g = Build_Gen({"-x,-y,z", "x+1/2,y,-z"});
  EXPECT_EQ(g.Centred, 0);
  EXPECT_FLOAT_EQ(g.Centre_Position[0], 0.25f);
  // a centring written with a negative component is the same lattice
  g = Build_Gen({"x-1/2,y+1/2,z", "-x,y,-z"});
  EXPECT_EQ(T(g.Lattice_Letter), "C");
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(g.SG_Number, 5);
}

// Generators keep their translations as read: eighths, sixteenths and fifths (the closure
// counted in twelfths, so that P 4 with its origin moved by (1/8,0,0) had -y+1/6,x+11/12,z
// and made no group), a decimal close to a twelfth is that twelfth, and a translation that
// is no fraction is refused, naming it. A centring translation brings its images under the
// rotations (x+1/2 with a fourfold axis brings y+1/2: the list was no group), and two
// centrings are both kept.
TEST_F(Setter, GeneratorTranslationsKeepTheirFractions) {
  struct Case {
    const char* what;
    std::vector<std::string> generators;
    std::set<std::string> ops;   // the whole group, translations within the cell
    int lattice;
  } const cases[] = {
      {"eighths", {"-y+1/8,x+7/8,z"}, {"x,y,z", "-y+1/8,x+7/8,z", "-x+1/4,-y,z", "y+1/8,-x+1/8,z"}, 1},
      {"fifths", {"-y+1/5,x-1/5,z"}, {"x,y,z", "-y+1/5,x+4/5,z", "-x+2/5,-y,z", "y+1/5,-x+1/5,z"}, 1},
      {"sixteenths", {"-x+1/8,-y+1/16,-z"}, {"x,y,z", "-x+1/8,-y+1/16,-z"}, 1},
      {"a decimal for a third", {"-y+0.33,x-y+0.6667,z"}, {"x,y,z", "-y+1/3,x-y+2/3,z", "-x+y+2/3,-x+1/3,z"}, 1},
      {"a centring and a fourfold axis", {"-y,x,z", "x+1/2,y,z"},
       {"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z", "x+1/2,y,z", "-y+1/2,x,z", "-x+1/2,-y,z", "y+1/2,-x,z", "x,y+1/2,z",
        "-y,x+1/2,z", "-x,-y+1/2,z", "y,-x+1/2,z", "x+1/2,y+1/2,z", "-y+1/2,x+1/2,z", "-x+1/2,-y+1/2,z", "y+1/2,-x+1/2,z"},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Space_Group_Type g = Build_Gen(c.generators);
    ASSERT_FALSE(Symmetry_Error) << Msg();
    EXPECT_EQ(Texts(g), c.ops);
    EXPECT_EQ(g.Num_Lattice, c.lattice);
  }
  // The centre of the sixteenths, off the origin.
  const Space_Group_Type centre = Build_Gen({"-x+1/8,-y+1/16,-z"});
  EXPECT_EQ(centre.Centred, 0);
  EXPECT_FLOAT_EQ(centre.Centre_Position[0], 1.0f / 16);
  EXPECT_FLOAT_EQ(centre.Centre_Position[1], 1.0f / 32);
  // A fourfold axis with the A centring makes the F lattice; the centrings of I and B
  // together make no letter (the B translation was dropped, and the list read as I).
  EXPECT_EQ(T(Build_Gen({"-y,x,z", "x,y+1/2,z+1/2"}).Lattice_Letter), "F");
  const Space_Group_Type ib = Build_Gen({"-x+1/2,-y,z+1/2", "-x,-y,z", "x+1/2,y+1/2,z+1/2"});
  EXPECT_EQ(T(ib.Lattice_Letter), "Z");
  EXPECT_EQ(ib.Num_Lattice, 4);
  // (0.1234 is now within 0.005 of 1/8, a 24th: 0.1017 is near no 24th nor other fraction)
  Build_Gen({"-y+0.1017,x,z"});
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Msg(), " The translation +0.1017 of the operator -y+0.1017,x,z is no fraction of the cell with a denominator up to 24");
}

// A group given at another origin is found as the tabulated setting it moves, with where
// that setting's origin lies: the setting's operators, moved there, are the group's. A
// group of no tabulated setting at any origin (B 1 2/m 1) is none.
TEST_F(Setter, TabulatedSettingAtAnotherOrigin) {
  struct Case {
    const char* symbol;
    Vec3f shift;
    const char* found;
  } const cases[] = {
      {"R 3", {0.25f, 1.0f / 6, 1.0f / 12}, "R 3"},        {"R -3 c", {0.25f, 1.0f / 6, 1.0f / 12}, "R -3 c"},
      {"C 1 2/c 1", {0.25f, 1.0f / 6, 1.0f / 12}, "C 1 2/c 1"}, {"P 4", {0.2f, 0.0f, 0.0f}, "P 4"},
      {"F m -3 m", {0.125f, 0.125f, 0.125f}, "F m -3 m"},   {"I 41/a m d:2", {0.125f, 0.0f, 0.0f}, "I 41/a m d:1"},
      {"P 21/c", {0.0f, 0.0f, 0.0f}, "P 1 21/c 1"},
  };
  auto moved = [](const Space_Group_Type& g, const Vec3f& p) {
    std::vector<std::string> texts;
    for (int k = 0; k < g.Multiplicity; ++k) {
      Sym_Oper_Type o = g.Operators[k];
      for (int i = 0; i < 3; ++i) o.Tr[i] += p[i] - (o.Rot[i][0] * p[0] + o.Rot[i][1] * p[1] + o.Rot[i][2] * p[2]);
      texts.push_back(Get_Symop_Text(o));
    }
    return Build_Gen(texts);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    const Space_Group_Type g = moved(Build(c.symbol), c.shift);
    ASSERT_FALSE(Symmetry_Error) << Msg();
    Vec3f origin{};
    const int row = Tabulated_Setting_At_Origin(g, origin);
    ASSERT_GT(row, 0);
    EXPECT_EQ(Tabulated_Setting_Symbol(row), c.found);
    EXPECT_TRUE(Same_Operator_Set(moved(Build(c.found), origin), g));
  }
  Vec3f origin{};
  EXPECT_EQ(Tabulated_Setting_At_Origin(Build_Gen({"-x,y,-z", "-x,-y,-z", "x+1/2,y,z+1/2"}), origin), 0);
}

TEST_F(Setter, SpecialRowsInHermannMauguinModeUseTheirHallSymbol) {
  struct C { const char* hm; const char* hall; } cases[] = {
      {"B A M B", "-B 2b 2b"}, {"C 4 2 21", "C 4b 2"}, {"P N M 21", "P 2bc -2bc"},
      {"P 21 N M", "P -2 2ac"}, {"P M 21 N", "P -2ab -2"}, {"C -4 B 2", "C -4 2b"},
      {"F -4 D 2", "F -4 -2cd"}};
  for (const C& c : cases) {
    const Space_Group_Type a = Build(c.hm, "HMS");
    const Space_Group_Type b = Build(c.hall, "HAL");
    EXPECT_EQ(Texts(a), Texts(b)) << c.hm;
    EXPECT_EQ(a.Multiplicity, b.Multiplicity) << c.hm;
  }
}

TEST_F(Setter, FullSymbolsAreReadAsTheirShortForm) {
  struct C { const char* full; const char* brief; } cases[] = {
      {"I 4/m 2/c 2/m", "I 4/m c m"}, {"P 6/m 2/c 2/c", "P 6/m c c"}, {"P 42/n 2/b 2/c", "P 42/n b c"},
      {"F 4/m -3 2/m", "F m -3 m"}, {"P 21/b 21/c 21/a", "P b c a"}, {"P 4/m 2/m 2/m", "P 4/m m m"}};
  for (const C& c : cases) {
    for (const char* mode : {static_cast<const char*>(nullptr), "HMS"}) {
      const Space_Group_Type a = Build(c.full, mode);
      const Space_Group_Type b = Build(c.brief, mode);
      EXPECT_FALSE(Symmetry_Error) << c.full;
      EXPECT_EQ(Texts(a), Texts(b)) << c.full;
      EXPECT_EQ(a.SG_Number, b.SG_Number) << c.full;
      EXPECT_EQ(static_cast<int>(Texts(a).size()), a.Multiplicity) << c.full;
    }
  }
  EXPECT_EQ(Reduce_Full_HM_Symbol("P 1 21/c 1"), "P 1 21/c 1");   // monoclinic keeps its form
  // a symbol whose operators do not close into a group is refused, not returned as another
  const Space_Group_Type bad = Build("P -4 2 d", "HMS");
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_NE(Msg().find("does not give a space group"), std::string::npos);
  EXPECT_EQ(bad.Multiplicity, 0);
  const Space_Group_Type good = Build("I -4 2 d", "HMS");
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(good.SG_Number, 122);
}

TEST_F(Setter, HallOriginShiftWithACentrePart) {
  // P n n n, origin choice 1, moved to the centre: origin choice 2.
  const Space_Group_Type a = Build("P 2 2 -1n (-3 -3 -3)", "HAL");
  const Space_Group_Type b = Build("-P 2ab 2bc", "HAL");
  EXPECT_FALSE(Symmetry_Error) << Msg();
  EXPECT_EQ(a.Centred, 2);
  EXPECT_EQ(Texts(a), Texts(b));
  const Space_Group_Type c = Build("P 2 2 -1n", "HAL");
  EXPECT_EQ(c.Centred, 0);
  EXPECT_FLOAT_EQ(c.Centre_Position[0], 0.25f);
  // a centre part whose translation is a centring vector is an inversion at the origin
  const Space_Group_Type d = Build("B 2ab 2c -1ac", "HAL");
  EXPECT_EQ(d.Centred, 2);
  EXPECT_EQ(static_cast<int>(Texts(d).size()), d.Multiplicity);
  // in a fixed list the answer does not depend on which inversion comes first
  for (const auto& list : {std::vector<std::string>{"x,y,z", "-x+1/2,-y,-z+1/2", "-x,-y,-z", "x+1/2,y,z+1/2"},
                           std::vector<std::string>{"x,y,z", "-x,-y,-z", "-x+1/2,-y,-z+1/2", "x+1/2,y,z+1/2"}}) {
    const Space_Group_Type f = Build_Gen(list, "FIX");
    EXPECT_EQ(f.Centred, 2);
  }
  // A symbol without its lattice letter says what is wrong in the user's terms.
  Build("Q 2", "HAL");
  EXPECT_EQ(Msg(), " The symbol Q 2 cannot be read as a space group: its lattice letter (P, A, B, C, I, R or F) must come first");
  Build("-", "HAL");
  EXPECT_EQ(Msg(), " The symbol - cannot be read as a space group: its lattice letter (P, A, B, C, I, R or F) must come first");
  Build("P 5", "HAL");
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_FALSE(Msg().empty());   // a clear message, not a blank one
}

TEST_F(Setter, IdentificationOfSettingsWithAnOriginShiftInTheirHallSymbol) {
  for (const char* s : {"P 31 1 2", "P 32 1 2", "P 61 2 2", "P 65 2 2"}) {
    const Space_Group_Type ref = Build(s);
    std::vector<std::string> all(ref.Operator_Texts.begin(), ref.Operator_Texts.end());
    const Space_Group_Type g = Build_Gen(all, "gen");
    EXPECT_EQ(g.SG_Number, ref.SG_Number) << s;
    EXPECT_EQ(T(g.Setting_Type), "Tabulated Setting") << s;
  }
  const Space_Group_Type u = Build_Gen({"x+1/4,-y,-z"});   // not a tabulated setting
  EXPECT_EQ(T(u.HM_Symbol), "Unknown");
}

TEST_F(Setter, OrbitsAndMultiplicities) {
  const Space_Group_Type g = Build("P -1");
  EXPECT_EQ(Get_Site_Multiplicity(Vec3f{0.1f, 0.2f, 0.3f}, g), 2);
  EXPECT_EQ(Get_Site_Multiplicity(Vec3f{0.5f, 0, 0.5f}, g), 1);
  EXPECT_EQ(Get_Site_Multiplicity(Vec3f{0.0004f, 0, 0}, g), 1);
  EXPECT_FLOAT_EQ(Get_Site_Occupancy(Vec3f{0, 0, 0}, g), 0.5f);
  // the caller's tolerance survives
  Set_Math_Tolerance(0.01f);
  Get_Site_Multiplicity(Vec3f{0.1f, 0.2f, 0.3f}, g);
  EXPECT_FLOAT_EQ(Math_Tolerance, 0.01f);
  Set_Math_Tolerance_Default();
  int order;
  std::vector<int> ptr;
  std::vector<Vec3f> atr;
  Get_Stabilizer(Vec3f{0.5f, 0.5f, 0.5f}, g, order, ptr, atr);
  EXPECT_EQ(order, 2);
  EXPECT_EQ(atr[1], (Vec3f{1, 1, 1}));
  const Space_Group_Type c = Build("C 2/m");
  int mult;
  std::vector<Vec3f> orb;
  Get_Orbit(Vec3f{0.1f, 0.2f, 0.3f}, c, mult, orb);
  EXPECT_EQ(mult, c.Multiplicity);
  Get_Orbit(Vec3f{0.1f, 0.2f, 0.3f}, c, mult, orb, nullptr, true);
  EXPECT_EQ(mult, c.Multiplicity / 2);
  Get_Orbit(Vec3f{0.75f, 0.5f, 0.2f}, g, mult, orb, nullptr, false, true);
  EXPECT_EQ(orb[0], (Vec3f{-0.25f, -0.5f, 0.2f}));
  Space_Group_Type empty;
  EXPECT_FLOAT_EQ(Get_Site_Occupancy(Vec3f{}, empty), 0.0f);
}

TEST_F(Setter, WyckoffPositionsOfATabulatedGroup) {
  const Space_Group_Type g = Build("P 21/c");
  ASSERT_GT(g.Wyckoff.Num_Orbits, 0);
  const Wyckoff_Orbit_Type& o = g.Wyckoff.Orbits[0];
  EXPECT_EQ(o.Num_Positions, 2);
  EXPECT_EQ(o.Multp, 2);
  EXPECT_EQ(o.Site, std::string(6, '\0'));
}

// Beta constraints: the tensor built from the codes is invariant under the rotation, and the
// number of free coefficients is that of the invariant tensors.
TEST_F(Setter, BetaConstraintsAreTheInvariantTensors) {
  struct C { const char* op; int free; } cases[] = {
      {"x,y,z", 6}, {"-x,-y,-z", 6}, {"-x,-y,z", 4}, {"x,y,-z", 4}, {"-y,x,z", 2},
      {"-y,x-y,z", 2}, {"x-y,x,z", 2}, {"y,x,-z", 4}, {"x-y,-y,-z", 4}, {"-x,-x+y,-z", 4},
      {"-y,-x,-z", 4}, {"z,x,y", 2}, {"-x+y,y,z", 4}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.5f, 1.5f);
  for (const C& c : cases) {
    std::array<int, 6> codes;
    std::array<float, 6> mults;
    Get_Beta_Constraints_From_Text(c.op, codes, mults);
    EXPECT_FALSE(Symmetry_Error) << c.op;
    std::array<float, 6> b{};
    int nfree = 0;
    for (int k = 0; k < 6; ++k)
      if (codes[k] == k + 1 && mults[k] == 1.0f) {
        b[k] = u(rng);
        ++nfree;
      }
    for (int k = 0; k < 6; ++k)
      if (codes[k] != k + 1) b[k] = mults[k] * b[codes[k] - 1];
    EXPECT_EQ(nfree, c.free) << c.op;
    const Mat3i R = Read_Symop(c.op).Rot;
    float B[3][3] = {{b[0], b[3], b[4]}, {b[3], b[1], b[5]}, {b[4], b[5], b[2]}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        float s = 0;   // (R B R^T)(i,j)
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) s += R[i][k] * B[k][l] * R[j][l];
        EXPECT_NEAR(s, B[i][j], 1e-5) << c.op << " " << i << j;
      }
  }
  std::array<int, 6> codes;
  std::array<float, 6> mults;
  Get_Beta_Constraints_From_Text("-y,x-y,z", codes, mults);
  EXPECT_EQ(codes[1], 1);           // beta22 = beta11
  EXPECT_FLOAT_EQ(mults[1], 1.0f);
  EXPECT_EQ(codes[3], 1);           // beta12 = beta11/2
  EXPECT_FLOAT_EQ(mults[3], 0.5f);
  EXPECT_FLOAT_EQ(mults[4], 0.0f);  // beta13 = beta23 = 0
  EXPECT_FLOAT_EQ(mults[5], 0.0f);
}

TEST_F(Setter, BinaryStreamRoundTrip) {
  const std::string file = ::testing::TempDir() + "/spg_stream.bin";
  Space_Group_Type empty;
  Init_Space_Group(empty);
  units::Open_Options opt;
  opt.status = "replace";
  opt.access = "stream";
  opt.form = "unformatted";
  ASSERT_EQ(units::Open(31, file, opt), 0);
  Write_SpaceGroup_Binary(empty, 31);
  units::Close(31);
  FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  EXPECT_EQ(std::ftell(f), 355);
  std::fclose(f);

  const Space_Group_Type g = Build("F d -3 m");
  ASSERT_EQ(units::Open(31, file, opt), 0);
  Write_SpaceGroup_Binary(g, 31);
  units::Close(31);
  opt.status = "old";
  ASSERT_EQ(units::Open(31, file, opt), 0);
  Space_Group_Type h;
  bool ok = false;
  Read_SpaceGroup_Binary(h, 31, ok);
  units::Close(31);
  EXPECT_TRUE(ok);
  EXPECT_EQ(h.HM_Symbol, g.HM_Symbol);
  EXPECT_EQ(h.Multiplicity, g.Multiplicity);
  EXPECT_EQ(h.Operator_Texts, g.Operator_Texts);
  EXPECT_EQ(h.Wyckoff.Num_Orbits, g.Wyckoff.Num_Orbits);
  EXPECT_EQ(h.Wyckoff.Orbits[1].Positions[0], g.Wyckoff.Orbits[1].Positions[0]);
  EXPECT_EQ(h.Wyckoff.Orbits[0].Multp, 0);   // not part of the stream
}

// A translation read from a file can be any number: only its value modulo whole cells counts,
// and one that is not finite counts as none (no integer overflow on the way).
TEST_F(Setter, GeneratorTranslationsTakenModuloWholeCells) {
  auto generate = [](const std::vector<Vec3f>& t) {
    Reset_Symmetry_State();
    int cs = 0, centred = 0, li = 0, ng = 0;
    int n = static_cast<int>(t.size());
    const Mat3i two{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    std::vector<Mat3i> rot(t.size(), two);
    std::vector<Vec3f> tr = t;
    std::string bravais, letter;
    Vec3f centre{};
    Get_Group_Operators_From_Generators(cs, centred, li, n, rot, tr, bravais, centre, ng, letter);
    std::vector<std::string> ops;
    for (int k = 0; k < n; ++k) {
      Sym_Oper_Type o;
      o.Rot = rot[k];
      o.Tr = tr[k];
      for (float& x : o.Tr) x -= std::floor(x + 1e-4f);
      ops.push_back(Get_Symop_Text(o));
    }
    return ops;
  };
  const auto plain = generate({Vec3f{0, 0, 0}, Vec3f{0, 0.5f, 0}});
  EXPECT_EQ(generate({Vec3f{0, 0, 0}, Vec3f{1073741824.0f, 4194304.5f, -1073741824.0f}}), plain);
  EXPECT_FALSE(generate({Vec3f{0, 0, 0}, Vec3f{0, 0.5f, 0}, Vec3f{NAN, INFINITY, -INFINITY}}).empty());
}

}  // namespace
}  // namespace gemlat
