// Hostile symbols and operator texts: long digit runs, matrices that are no operators of a
// space group, generators whose closure passes what a record holds, and blanks before a
// setting code.
#include <gtest/gtest.h>

#include <ctime>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "lib/symmetry/space_group_report.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

class InputLimits : public ::testing::Test {
 protected:
  void SetUp() override { Reset_Symmetry_State(); }
  void TearDown() override { units::Set_Output_Sink(6, {}); }
};

std::string Msg() { return std::string(ftext::Trim(Symmetry_Error_Message)); }

std::set<std::string> Texts(const Space_Group_Type& g) {
  std::set<std::string> s;
  for (int k = 0; k < g.Multiplicity; ++k) s.insert(std::string(ftext::Trim(g.Operator_Texts[k])));
  return s;
}

Space_Group_Type Build(const std::string& s, const char* mode = nullptr) {
  Space_Group_Type g;
  Set_SpaceGroup(s, g, {}, nullptr, mode);
  return g;
}

Space_Group_Type Build_List(const char* symbol, const std::vector<std::string>& ops, const char* mode) {
  Space_Group_Type g;
  const int n = static_cast<int>(ops.size());
  Set_SpaceGroup(symbol, g, ops, &n, mode);
  return g;
}

TEST_F(InputLimits, LongDenominatorsAreReadWithoutOverflow) {
  // a zero rotation is still refused, whatever the denominator
  Read_Symop("/99999999999999999999");
  EXPECT_EQ(Msg(), " The above operator is wrong: /99999999999999999999");
  // a valid operator with a vanishing translation
  Sym_Oper_Type op = Read_Symop("x+1/99999999999999999999,y,z");
  EXPECT_FALSE(Symmetry_Error) << Msg();
  EXPECT_EQ(Get_Symop_Text(op), "x,y,z");
  op = Read_Symop("x+1/3,y,z");
  EXPECT_FLOAT_EQ(op.Tr[0], 1.0f / 3.0f);

  const Space_Group_Type fixed = Build_List("P", {"x,y,z", "/11111111111111111122"}, "FIX");
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(fixed.Multiplicity, 0);

  // the same text reaching the report through a record read from a stream
  Space_Group_Type g = Build("P 21/c");
  g.Operator_Texts[1] = ftext::Fixed("x/99999999999999999999,y,z", Len_Operator_Text);
  const std::string file = ::testing::TempDir() + "/spg_long_denominator.bin";
  units::Open_Options opt;
  opt.status = "replace";
  opt.access = "stream";
  opt.form = "unformatted";
  ASSERT_EQ(units::Open(33, file, opt), 0);
  Write_SpaceGroup_Binary(g, 33);
  units::Close(33);
  opt.status = "old";
  ASSERT_EQ(units::Open(33, file, opt), 0);
  Space_Group_Type h;
  bool ok = false;
  Read_SpaceGroup_Binary(h, 33, ok);
  units::Close(33);
  ASSERT_TRUE(ok);
  std::vector<std::string> lines;
  units::Set_Output_Sink(6, [&lines](std::string_view t, bool) { lines.emplace_back(t); });
  Write_SpaceGroup_Info(h, 6, true);
  units::Set_Output_Sink(6, {});
  bool listed = false;
  for (const std::string& l : lines) listed = listed || l.find("SYMM(  2): x/99999999999999999999,y,z") != std::string::npos;
  EXPECT_TRUE(listed);
}

TEST_F(InputLimits, HallOriginShiftsActModuloTwelve) {
  // 9999999999 = 3 (mod 12): a quarter cell along x
  struct C { const char* huge; const char* reduced; } cases[] = {
      {"P 1 (9999999999 0 0)", "P 1 (3 0 0)"},
      {"P 2 (9999999999 0 0)", "P 2 (3 0 0)"},
      {"-P 2 (0 -99999999999999999999999 1)", "-P 2 (0 -3 1)"},
  };
  for (const C& c : cases) {
    for (const char* mode : {static_cast<const char*>(nullptr), "HAL"}) {
      const Space_Group_Type a = Build(c.huge, mode);
      EXPECT_FALSE(Symmetry_Error) << c.huge << Msg();
      const Space_Group_Type b = Build(c.reduced, mode);
      EXPECT_GT(a.Multiplicity, 0) << c.huge;
      EXPECT_EQ(Texts(a), Texts(b)) << c.huge;
    }
  }
  EXPECT_EQ(Texts(Build("P 2 (9999999999 0 0)")), (std::set<std::string>{"x,y,z", "-x+1/2,-y,z"}));
}

// Determinants other than +1 or -1, and rotations of infinite order, whose repeated
// products would grow without bound.
TEST_F(InputLimits, MatricesThatAreNoSpaceGroupOperatorsAreRefused) {
  // det -6, 2, 3; then two of determinant 1 and infinite order (a shear, and the rows
  // (0,0,1), (1,0,1), (1,1,0) of the fixed list below)
  for (const char* text : {"x,y-6y,z", "2x,y,z", "x,y,3z", "x+y,y,z", "z,x31z,x//y"}) {
    Read_Symop(text);
    EXPECT_TRUE(Symmetry_Error) << text;
    EXPECT_EQ(Msg(), std::string(" The above operator is wrong: ") + text);
  }
  for (const char* text : {"-y,x-y,z", "y,-x+y,-z", "x-y,x,z+1/2", "-x,-y,-z", "z,x,y", "-z,-x,-y",
                           "y,x,-z+1/4"}) {
    Read_Symop(text);
    EXPECT_FALSE(Symmetry_Error) << text << Msg();
  }
  Space_Group_Type g = Build_List(" ", {"x,y-6y,z"}, "GEN");
  EXPECT_EQ(Msg(), " The above operator is wrong: x,y-6y,z");
  EXPECT_EQ(g.Multiplicity, 0);
  g = Build_List("Cx", {"z,x31z,x//y"}, "FIX");
  EXPECT_EQ(Msg(), " The above operator is wrong: z,x31z,x//y");
  EXPECT_EQ(g.Multiplicity, 0);
}

TEST_F(InputLimits, ClosureStopsAtTheLimitOfTheRecord) {
  // a translation of 1/5 keeps adding centring vectors: once rotations times lattice
  // points pass 192 the closure stops and the group is refused
  // processor time, not the wall clock: a loaded machine must not fail the test
  const std::clock_t t0 = std::clock();
  const Space_Group_Type g = Build_List(" ", {"z,x,y", "-x+1/5,-y,-z", "y,x,-z"}, "GEN");
  const double seconds = static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Msg().find(" The operators generate more than 192 operators"), 0u) << Msg();
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_TRUE(g.Operators.empty());
  EXPECT_LT(seconds, 0.5);
  // the largest groups are still built from their generators
  const Space_Group_Type f = Build_List(" ", {"x,y+1/2,z+1/2", "x+1/2,y,z+1/2", "z,x,y", "-y,x,z", "-x,-y,-z"}, "GEN");
  EXPECT_FALSE(Symmetry_Error) << Msg();
  EXPECT_EQ(f.Multiplicity, 192);
  EXPECT_EQ(f.SG_Number, 225);
}

TEST_F(InputLimits, BlanksBeforeAndAfterTheSettingCode) {
  struct C { const char* spaced; const char* joined; } cases[] = {
      {"P 4/n b m :2", "P 4/n b m:2"}, {"R 3 2 :H", "R 3 2:H"}, {"R -3 c :R", "R -3 c:R"},
      {"F d -3 m :1", "F d -3 m:1"},   {"F d -3 m: 1", "F d -3 m:1"}, {"P n n n  :  1", "P n n n:1"}};
  for (const C& c : cases) {
    for (const char* mode : {static_cast<const char*>(nullptr), "HMS"}) {
      const Space_Group_Type a = Build(c.spaced, mode);
      EXPECT_FALSE(Symmetry_Error) << c.spaced << Msg();
      const Space_Group_Type b = Build(c.joined, mode);
      EXPECT_GT(a.Multiplicity, 0) << c.spaced;
      EXPECT_EQ(a.Hall_Symbol, b.Hall_Symbol) << c.spaced;
      EXPECT_EQ(Texts(a), Texts(b)) << c.spaced;
    }
  }
  EXPECT_EQ(ftext::Trim(Build("R -3 c :R").Hall_Symbol), "-P 3* 2n");
  EXPECT_EQ(ftext::Trim(Build("F d -3 m :1").Hall_Symbol), "F 4d 2 3 -1d");
}

// A shift of the origin by v turns every operator (R, t) into (R, t + v - Rv), the
// inversion of a centrosymmetric symbol included: "-P 1 (0 0 1)" has its centre at
// z = 1/12, so its inversion is -x,-y,-z+1/6.
TEST_F(InputLimits, HallOriginShiftsMoveTheInversionCentre) {
  EXPECT_EQ(Texts(Build("-P 1 (0 0 1)")), (std::set<std::string>{"x,y,z", "-x,-y,-z+1/6"}));
  // a centre moved by half a lattice vector is again at the origin
  EXPECT_EQ(Texts(Build("-P 1 (0 0 6)")), (std::set<std::string>{"x,y,z", "-x,-y,-z"}));
  const float v[3] = {0.0f, 0.0f, 1.0f / 12.0f};
  for (const char* sym : {"-P 2n 2a", "-P 2ac 2n", "-I 4 2", "-F 2 2", "-P 1", "P 2 -1n"}) {
    const Space_Group_Type a = Build(sym);
    const Space_Group_Type b = Build(std::string(sym) + " (0 0 1)");
    ASSERT_FALSE(Symmetry_Error) << sym << Msg();
    ASSERT_GT(a.Multiplicity, 0) << sym;
    ASSERT_EQ(a.Multiplicity, b.Multiplicity) << sym;
    // every shifted operator is a moved operator of the unshifted group (mod lattice)
    for (int k = 0; k < b.Multiplicity; ++k) {
      bool found = false;
      for (int j = 0; j < a.Multiplicity && !found; ++j) {
        if (a.Operators[j].Rot != b.Operators[k].Rot) continue;
        for (int l = 0; l < a.Num_Lattice && !found; ++l) {
          bool same = true;
          for (int i = 0; i < 3; ++i) {
            float rv = 0.0f;
            for (int c = 0; c < 3; ++c) rv += static_cast<float>(a.Operators[j].Rot[i][c]) * v[c];
            float d = a.Operators[j].Tr[i] + v[i] - rv + a.Lattice_Vectors[l][i] - b.Operators[k].Tr[i];
            d -= std::round(d);
            same = same && std::fabs(d) < 1e-4f;
          }
          found = same;
        }
      }
      EXPECT_TRUE(found) << sym << " (0 0 1): " << b.Operator_Texts[k];
    }
  }
}

// A tabulated Hall symbol followed by more text is no table row: it is read whole, and a
// fault in the rest stops the setter with the Hall reader's message.
TEST_F(InputLimits, TextAfterATabulatedHallSymbolIsReadWhole) {
  for (const char* mode : {static_cast<const char*>(nullptr), "HAL"}) {
    Space_Group_Type g = Build("-P 2n 2a        \x06", mode);
    EXPECT_TRUE(Symmetry_Error) << (mode ? mode : "no mode");
    EXPECT_EQ(g.Multiplicity, 0);
    EXPECT_NE(Msg().find("Wrong Hall symbol"), std::string::npos) << Msg();
    g = Build("-P 2n 2a", mode);
    EXPECT_FALSE(Symmetry_Error) << Msg();
    EXPECT_EQ(g.Multiplicity, 8);
  }
}

}  // namespace
}  // namespace gemlat
