// Symmetry elements, Seitz and magnetic texts, reports, setting changes and subgroups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/symmetry/operator_symbols.h"
#include "lib/symmetry/setting_changes.h"
#include "lib/symmetry/space_group_report.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/standard_rotations.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symmetry_elements.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

// Symmetry state and the error text are global, so each test starts from a reset. TearDown drops
// the sink on unit 6 as well, because a report that throws inside Capture would leave behind a
// sink referring to a destroyed vector.
class Elements : public ::testing::Test {
 protected:
  void SetUp() override { Reset_Symmetry_State(); }
  void TearDown() override { units::Set_Output_Sink(6, {}); }
  // Runs f with unit 6 redirected and returns one string per sink call, ignoring the flag that
  // comes with the text. The sink refers to the local vector, so it has to be removed before the
  // return.
  std::vector<std::string> Capture(const std::function<void()>& f) {
    std::vector<std::string> lines;
    units::Set_Output_Sink(6, [&lines](std::string_view t, bool) { lines.emplace_back(t); });
    f();
    units::Set_Output_Sink(6, {});
    return lines;
  }
};

// Trim takes off the trailing padding but keeps leading blanks, so expected texts such as " The
// above operator is wrong" must carry their first blank.
std::string Msg() { return std::string(ftext::Trim(Symmetry_Error_Message)); }

TEST_F(Elements, SymbolsOfOperators) {
  // The location is what the operator leaves in place once its screw or glide part is taken out.
  // For -y+1/2,x+1/2,z+1/4 the part along the axis is (0,0,1/4); the rest needs x = -y+1/2 and y =
  // x+1/2, so x = 0 and y = 1/2, giving 0,1/2,z. The -4 and -6 rows name two locations, the axis
  // and then the fixed point on it.
  struct C { const char* op; const char* symbol; } cases[] = {
      {"x,y,z", "1"},
      {"x+1/2,y+1/2,z", "t (1/2,1/2,0)"},
      {"-x,-y,-z", "-1 0,0,0"},
      {"-x+1/2,-y,-z", "-1 1/4,0,0"},
      {"x,y,-z", "m x,y,0"},
      {"x+1/2,y,-z+1/2", "a x,y,1/4"},
      {"x+1/2,y+1/2,-z", "n (1/2,1/2,0) x,y,0"},
      {"x+1/4,y+1/4,-z", "d (1/4,1/4,0) x,y,0"},
      {"-x,-y,z", "2 0,0,z"},
      {"-x+1/2,-y,z+1/2", "2 (0,0,1/2) 1/4,0,z"},
      {"-y,x-y,z", "3+ 0,0,z"},
      {"y,-x+y,z", "6- 0,0,z"},
      {"-y,x,z+1/4", "4+ (0,0,1/4) 0,0,z"},
      {"-y+1/2,x+1/2,z+1/4", "4+ (0,0,1/4) 0,1/2,z"},
      {"y,-x+1/2,z", "4- 1/4,1/4,z"},
      {"y,-x,-z", "-4+ 0,0,z; 0,0,0"},
      {"-y,x,-z", "-4- 0,0,z; 0,0,0"},
      {"-y,x-y,-z", "-6- 0,0,z; 0,0,0"}};
  for (const C& c : cases) EXPECT_EQ(Get_Symmetry_Element_From_Text(c.op), c.symbol) << c.op;
  // A zero matrix is no rotation and yields an empty text instead of a symbol.
  EXPECT_EQ(Get_Symmetry_Element(Mat3i{}, Vec3f{}), "");
  // Direction (1,1/2,0) is scaled to the whole coefficients 2 and 1, giving 2x,x; a fixed
  // coordinate, 1/4 in the next case, stays a fraction.
  EXPECT_EQ(Get_Element_Location_Text(Vec3f{0, 0, 0}, Vec3f{1, 0.5f, 0}, Vec3i{1, 1, 0}), "2x,x,0");
  EXPECT_EQ(Get_Element_Location_Text(Vec3f{0, 0.25f, 0}, Vec3f{-1, 0, 0}, Vec3i{1, 0, 0}), "-x,1/4,0");
}

TEST_F(Elements, HermannMauguinGenerators) {
  Space_Group_Type g;
  Set_SpaceGroup("P 21/c", g);
  std::vector<std::string> gen;
  std::vector<int> ind;
  int n = 0;
  Get_HM_Symbol_Generators(g, gen, ind, n);
  ASSERT_EQ(n, 2);
  // Indices count operators from 1 with the identity first, so 2 is the first operator after it.
  EXPECT_EQ(ind[0], 2);
  EXPECT_EQ(ftext::Trim(gen[0]), "-x,y+1/2,-z+1/2");
}

TEST_F(Elements, SeitzAndMagneticTexts) {
  EXPECT_EQ(Get_Seitz_Symbol(4, 1, Vec3f{0, 0, 0.5f}), "(2z|0,0,1/2)");
  // A second argument of -1 stands for time inversion and adds the prime.
  EXPECT_EQ(Get_Seitz_Symbol(4, -1, Vec3f{0, 0, 0.5f}), "(2z|0,0,1/2)'");
  EXPECT_EQ(Get_Seitz_Symbol(4, 1, Vec3f{0, -0.25f, 0}), "(2z|0,-1/4,0)");
  EXPECT_EQ(Get_Seitz_Xyz_Symbol(1, Vec3f{0, 0.5f, 0.5f}), "{ x, y, z|  0  1/2 1/2}");
  // The numbering is not that of Get_Seitz_Symbol: -x,-y,z is number 2 here, while the twofold
  // axis along z is number 4 there.
  EXPECT_EQ(Get_Seitz_Xyz_Symbol(2, Vec3f{0, 0, -0.25f}), "{-x,-y, z|  0   0 -1/4}");
  // This global flag selects the table behind the operator number, so it is switched off again
  // right after the one hexagonal case.
  Hexagonal_Setting = true;
  EXPECT_EQ(Get_Seitz_Symbol(2, 1, Vec3f{0, 0, 0.5f}), "(6z|0,0,1/2)");
  Hexagonal_Setting = false;
  const Mat3i two = Read_Symop("-x,-y,z").Rot;
  int inv = 0;
  // A moment matrix is the rotation times its determinant times the time-inversion sign. Both
  // matrices are equal here and the determinant is 1, so the sign is +1, which also comes back
  // through inv.
  EXPECT_EQ(Get_Shubnikov_Op_Text(two, two, Vec3f{}, true, &inv), "-x,-y,z -mx,-my,mz +1");
  EXPECT_EQ(inv, 1);
  EXPECT_EQ(Get_Shubnikov_Op_Text(two, Read_Symop("x,y,-z").Rot, Vec3f{}), "(-x,-y,z;u,v,-w)");
  Mat3i m;
  int phase;
  Read_Msym_Text("MSYM -u,-v,w, -1", m, phase);
  EXPECT_EQ(m, (Mat3i{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(phase, -1);
  Read_Msym_Text("u,v,w", m, phase, true);
  EXPECT_EQ(Msg(), " The above operator is wrong u,v,w");
  Read_Msym_Text("u,v,2w,1", m, phase);
  EXPECT_EQ(Msg(), " Invalid character... 2 in Sym. Op.");
  // The reason comes back as a value, without the leading blank of the global message.
  EXPECT_EQ(Msym_Text_Fault("u,v,2w,1"), "Invalid character... 2 in Sym. Op.");
  // A text one component short reads its last component again and takes the one after the
  // last comma for the phase: the callers are told why it is no whole operator.
  struct Case {
    const char* text;
    int components;
  };
  for (const Case& c : {Case{"u,v,w,1", 3}, Case{"MSYM -u,-v,w, -1", 3}, Case{"u,v,w,1,", 3}, Case{"u,v,w,,", 4},
                        Case{"u,v,w", 2}, Case{"msym u,v", 1}, Case{"uvw", 1}}) {
    Read_Msym_Text(c.text, m, phase);
    EXPECT_EQ(Msym_Text_Components(c.text), c.components) << c.text;
    // Three or more components count as whole, so the 4 of "u,v,w,," is no fault, while "u,v,w"
    // has 2 because its w stands where the phase is expected.
    EXPECT_EQ(Msym_Text_Fault(c.text).empty(), c.components >= 3) << c.text;
  }
  Read_Msym_Text("MSYM u,v,w", m, phase);
  EXPECT_EQ(Msym_Text_Fault("MSYM u,v,w"),
            "it gives 2 components before its last comma, where three and the phase after them are read ('w' would be "
            "taken for the phase)");
  EXPECT_EQ(Get_Symop_Product_Text("x+1/2,y,z", "x+1/2,y,z"), "x,y,z");
  // 1/2 + 1/2 = 1 is reduced to 0 by default; false keeps the whole-cell translation.
  EXPECT_EQ(Get_Symop_Product_Text("x+1/2,y,z", "x+1/2,y,z", false), "x+1,y,z");
}

TEST_F(Elements, SpaceGroupReport) {
  Space_Group_Type g;
  Set_SpaceGroup("P 21/c", g);
  const auto lines = Capture([&] { Write_SpaceGroup_Info(g); });
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[2], "        Information on Space Group: ");
  EXPECT_EQ(lines[5], " =>   Number of Space group:  14");
  EXPECT_EQ(lines[6], " =>  Hermann-Mauguin Symbol: P 21/c");
  EXPECT_NE(std::find(lines.begin(), lines.end(), " =>         Asymmetric unit:  0.000 <= x <=  1.000"), lines.end());
  // the pair of operators on one line, then the empty line of the next pair
  EXPECT_EQ(lines.back(), "");
  const std::string& pair = lines[lines.size() - 2];
  EXPECT_EQ(pair.substr(0, 20), " => SYMM(  1): x,y,z");
  EXPECT_EQ(pair.substr(50), " => SYMM(  2): -x,y+1/2,-z+1/2");
  const auto full = Capture([&] { Write_SpaceGroup_Info(g, 6, true); });
  bool sym = false, wyck = false;
  for (const std::string& l : full) {
    if (l.find(" => SYMM(  2): -x,y+1/2,-z+1/2") == 0) {
      sym = true;
      // The axis follows from x = -x and z = -z+1/2, so x = 0 and z = 1/4; the 1/2 along y is the
      // screw part.
      EXPECT_EQ(l.substr(49), "Symbol: 2 (0,1/2,0) 0,y,1/4");
    }
    if (l == " => Special Wyckoff Positions for P 21/c") wyck = true;
  }
  EXPECT_TRUE(sym);
  EXPECT_TRUE(wyck);
}

TEST_F(Elements, SettingChanges) {
  const Mat3f I{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  EXPECT_EQ(Get_Setting_Change_Text(I, Vec3f{}), "a'=a, b'=b, c'=c  -> Origin: (0,0,0)");
  const Mat3f M{{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}};
  EXPECT_NE(Get_Setting_Change_Text(M, Vec3f{}, "it"), Get_Setting_Change_Text(M, Vec3f{}));
  // The convention argument is case-sensitive: "it" changes the text, "It" gives the default one.
  EXPECT_EQ(Get_Setting_Change_Text(M, Vec3f{}, "It"), Get_Setting_Change_Text(M, Vec3f{}));
  Space_Group_Type g;
  Set_SpaceGroup("P 21/c", g);
  NonConv_Space_Group_Type nc;
  Setting_Change_NonConv(I, Vec3f{}, g, nc);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(nc.Multiplicity, 4);
  EXPECT_EQ(ftext::Trim(nc.HM_Symbol), "P21/c");
  // doubling c adds the centring (0,0,1/2)
  const Mat3f D{{{1, 0, 0}, {0, 1, 0}, {0, 0, 2}}};
  Setting_Change_NonConv(D, Vec3f{}, g, nc);
  // The determinant 2 doubles the cell, so 4 operators times 2 lattice points give the 8 above.
  EXPECT_EQ(nc.Multiplicity, 8);
  EXPECT_EQ(nc.Num_Lattice, 2);
  Space_Group_Type back;
  // nc still holds the doubled cell, so it is refilled with the identity change before being
  // copied back.
  Setting_Change_NonConv(I, Vec3f{}, g, nc);
  Copy_NonConv_To_SpaceGroup(nc, back);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(back.Operator_Texts, nc.Operator_Texts);
  Setting_Change_NonConv(Mat3f{}, Vec3f{}, g, nc);
  EXPECT_EQ(Msg(), "Inversion Matrix Failed on: Setting_Change_NonConv");
  // the same group after an identity transformation is identified again
  Space_Group_Type s;
  similar_SG(I, Vec3f{}, g, s);
  EXPECT_EQ(s.SG_Number, 14);
  EXPECT_EQ(s.Multiplicity, 4);
  similar_SG(Mat3f{}, Vec3f{}, g, s);
  EXPECT_EQ(Msg(), "Inversion Matrix Failed on: similar_SG");
}

TEST_F(Elements, Subgroups) {
  Space_Group_Type g;
  Set_SpaceGroup("P 2", g);
  // The caller provides the room; the results take the first n entries.
  std::vector<Space_Group_Type> sub(8);
  int n = 0;
  Find_Subgroups(g, sub, n);
  // A group counts as its own subgroup, so P 2 gives P 1 and P 2.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(sub[0].Multiplicity, 1);
  EXPECT_EQ(sub[1].Multiplicity, 2);
  Space_Group_Type c;
  Find_Common_Subgroup({g}, c);
  EXPECT_EQ(c.Multiplicity, 2);
  Space_Group_Type h;
  Set_SpaceGroup("P m", h);
  Find_Common_Subgroup({g, h}, c);
  EXPECT_EQ(c.Multiplicity, 1);

  // P 2/m: a choice whose group repeats an earlier one adds nothing, not even its version
  // with the inversion: P 1, P -1, P 2, P 2/m and P m, each once.
  Space_Group_Type p2m;
  Set_SpaceGroup("P 1 2/m 1", p2m);
  Find_Subgroups(p2m, sub, n);
  // n comes in as 2 from the P 2 call, so 5 also shows that the count starts afresh. A mismatch
  // has to stop the test here, because the loop below indexes sub by n.
  ASSERT_EQ(n, 5);
  std::vector<int> mult, number;
  for (int k = 0; k < n; ++k) {
    mult.push_back(sub[k].Multiplicity);
    number.push_back(sub[k].SG_Number);
  }
  EXPECT_EQ(mult, (std::vector<int>{1, 2, 2, 4, 2}));
  EXPECT_EQ(number, (std::vector<int>{1, 2, 3, 10, 6}));
  Find_Common_Subgroup({p2m, h, g}, c);   // P m is the smallest and the common part of all three
  EXPECT_EQ(c.Multiplicity, 1);
  Find_Common_Subgroup({p2m, h}, c);
  EXPECT_EQ(c.Multiplicity, 2);
  EXPECT_EQ(c.SG_Number, 6);
}

TEST_F(Elements, MagneticReport) {
  Magnetic_Space_Group_Type m;
  // The record is filled by hand, so its counts must agree with the lists: one lattice vector, two
  // operators, two texts and two moment matrices.
  m.Num_Lat = 1;
  m.Latt.assign(1, Vec3f{});
  m.Num_Ops = m.Multip = 2;
  m.Sym_Ops = {Read_Symop("x,y,z"), Read_Symop("-x,-y,z")};
  m.Symop_Text = {"x,y,z", "-x,-y,z"};
  // The second operator has determinant 1 and time inversion -1, which turns the rotation -x,-y,z
  // into the moment matrix x,y,-z. The report shows this as the trailing minus and the prime in
  // 2'.
  m.Msym_Ops = {Magnetic_Symop_Type{Read_Symop("x,y,z").Rot, 1.0f}, Magnetic_Symop_Type{Read_Symop("x,y,-z").Rot, -1.0f}};
  m.Centred = 1;
  const auto lines = Capture([&] { Write_Magnetic_SpaceGroup_Info(m, 6, true); });
  ASSERT_FALSE(lines.empty());
  const std::string& last = lines.back();
  EXPECT_EQ(last.substr(0, 34), " => SYMM(  2): -x,-y,z mx,my,-mz -");
  EXPECT_EQ(last.substr(59), "Symbol: 2' 0,0,z");
}

}  // namespace
}  // namespace gemlat
