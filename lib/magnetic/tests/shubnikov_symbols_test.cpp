// Shubnikov groups from symbols with primes, and the magnetic structure record.
#include <gtest/gtest.h>

#include "lib/magnetic/shubnikov_symbols.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

// Builds groups from symbols with primes and checks the sign each operator gets in Tinv, -1
// standing for time inversion. Set_Shubnikov_From_Symbol marks the primed operators, completes the
// signs over the products and also resets the structure record handed to it.
// Complete_Time_Inversion is tested on its own with a small operator list, and the initialisers of
// the structure and domain records with values set beforehand or defaults. The last test catches
// the printed report through a sink on output unit 6.
std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }

// The signs form a group: the sign of every product is the product of the signs.
bool Signs_Form_A_Group(const Shubnikov_Group_Type& g) {
  const auto& ops = g.SpG.Operators;
  const int n = g.SpG.Multiplicity;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      Mat3i r{};
      // The product of i and j has rotation Ri Rj and translation ti + Ri tj, so t starts from the
      // translation of i.
      Vec3f t = ops[i].Tr;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          t[a] += ops[i].Rot[a][b] * ops[j].Tr[b];
          for (int k = 0; k < 3; ++k) r[a][b] += ops[i].Rot[a][k] * ops[j].Rot[k][b];
        }
      for (int k = 0; k < n; ++k) {
        // Translations are compared modulo whole lattice vectors, since a product may leave the
        // unit cell. Only signs are judged here: a product that is absent from the list does not
        // make the result false.
        Vec3f d{t[0] - ops[k].Tr[0], t[1] - ops[k].Tr[1], t[2] - ops[k].Tr[2]};
        if (ops[k].Rot == r && Is_Integer_Vector(std::span<const float>(d)) && g.Tinv[k] != g.Tinv[i] * g.Tinv[j])
          return false;
      }
    }
  return true;
}

TEST(Shubnikov_Symbols, PrimesMarkTheirOperators) {
  Shubnikov_Group_Type g;
  Magnetic_Structure_Type m;
  // Values left in the record beforehand make the reset below visible.
  m.Num_Ops = 7;
  m.Sym_Ops.resize(3);
  Set_Shubnikov_From_Symbol("P 21'/C'", g, m);
  EXPECT_EQ(T(g.Symbol), "P 21'/c'");
  ASSERT_EQ(g.SpG.Multiplicity, 4);
  for (int k = 0; k < 4; ++k) {
    const std::string op = T(g.SpG.Operator_Texts[k]);
    // The screw axis and the glide plane carry the primes. Their product is the inversion, with
    // sign (-1)(-1) = +1.
    const int expect = (op == "-x,y+1/2,-z+1/2" || op == "x,-y+1/2,z+1/2") ? -1 : 1;
    EXPECT_EQ(g.Tinv[k], expect) << op;
  }
  // The structure record is reset, its lists kept.
  EXPECT_EQ(m.Num_Ops, 0);
  EXPECT_EQ(m.Sym_Ops.size(), 3u);
  EXPECT_EQ(T(m.Model_Name), "Unnamed Model");

  Set_Shubnikov_From_Symbol("P -1'", g, m);
  EXPECT_EQ(g.Tinv[0], 1);
  EXPECT_EQ(g.Tinv[1], -1);
  Set_Shubnikov_From_Symbol("P 21/c", g, m);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(g.Tinv[k], 1);
  Set_Shubnikov_From_Symbol("P 3'", g, m);
  // A threefold axis cannot be primed: its cube is the identity, but (-1)^3 = -1. All signs
  // therefore stay +1.
  for (int k = 0; k < g.SpG.Multiplicity; ++k) EXPECT_EQ(g.Tinv[k], 1);
}

TEST(Shubnikov_Symbols, SignsAreCompletedToAGroup) {
  // One operator per prime is marked; the products carry the signs they must.
  for (const char* s : {"P m' m' m'", "P m' m a", "P 4'/m m' m", "I 4'/m", "F m' -3' m", "P 63'/m' m' c", "C m' c' a"}) {
    Shubnikov_Group_Type g;
    Magnetic_Structure_Type m;
    Set_Shubnikov_From_Symbol(s, g, m);
    // With no operators the checks below would pass on empty loops and 0 == 0.
    ASSERT_GT(g.SpG.Multiplicity, 0) << s;
    EXPECT_TRUE(Signs_Form_A_Group(g)) << s;
    int primed = 0;
    for (int k = 0; k < g.SpG.Multiplicity; ++k) primed += g.Tinv[k] < 0;
    // Multiplying by one primed operator pairs each unprimed operator with a primed one, so the
    // halves are equal: 4 of 8 for P m' m' m'.
    EXPECT_EQ(2 * primed, g.SpG.Multiplicity) << s;   // a black-and-white group: half primed
  }
  // m'm'm': the three mirrors and the inversion primed, the twofold axes not.
  Shubnikov_Group_Type g;
  Magnetic_Structure_Type m;
  Set_Shubnikov_From_Symbol("P m' m' m'", g, m);
  for (int k = 0; k < g.SpG.Multiplicity; ++k) {
    const int det = Determinant3_I(g.SpG.Operators[k].Rot);
    // Mirrors and the inversion have determinant -1 and twofold axes +1, so here the sign equals
    // the determinant.
    EXPECT_EQ(g.Tinv[k], det) << T(g.SpG.Operator_Texts[k]);
  }
}

TEST(Shubnikov_Symbols, TimeInversionCompletion) {
  std::vector<Sym_Oper_Type> ops = {Read_Symop("x,y,z"), Read_Symop("-x,-y,z"), Read_Symop("-x,y,-z"), Read_Symop("x,-y,-z")};
  // 0 marks a sign still open. The open -x,y,-z gets +1, and its product with -x,-y,z then fixes
  // x,-y,-z at (+1)(-1) = -1.
  std::vector<int> s = {1, -1, 0, 0};
  ASSERT_TRUE(Complete_Time_Inversion(ops, s));
  EXPECT_EQ(s, (std::vector<int>{1, -1, 1, -1}));
  std::vector<int> bad = {1, -1, -1, -1};   // (-1)(-1) = -1 cannot hold
  EXPECT_FALSE(Complete_Time_Inversion(ops, bad));
  // A failed completion leaves the caller's signs as they were.
  EXPECT_EQ(bad, (std::vector<int>{1, -1, -1, -1}));
}

TEST(Magnetic_Structure, Initialisation) {
  Magnetic_Structure_Type m;
  m.Symop_Text.assign(2, "x");
  m.Num_Ops = 2;
  m.Basf_At(1, 2, 3, 1) = {1, 1};
  Init_Magnetic_Structure(m);
  EXPECT_EQ(T(m.Model_Name), "Unnamed Model");
  EXPECT_EQ(T(m.Frame), "Crystal_Frame");
  EXPECT_EQ(m.Latt, "P");
  EXPECT_EQ(m.Centred, 1);
  EXPECT_EQ(m.Mag_Centred, 1);
  EXPECT_EQ(m.Num_Lat, 1);
  EXPECT_EQ(m.Num_Ops, 0);
  // Num_Ops goes back to 0 while the list keeps its length, so the length does not tell how many
  // operators are valid.
  EXPECT_EQ(m.Symop_Text.size(), 2u);
  EXPECT_EQ(m.Basf_At(1, 2, 3, 1), std::complex<float>{});
  Magnetic_Domain_Type d;
  Init_Magnetic_Domain(d);
  EXPECT_EQ(d.Num_Domains, 1);
  EXPECT_EQ(d.Domain_Matrix[0][2][2], 1);
  EXPECT_EQ(d.Pop[0][0], 1.0f);
  EXPECT_EQ(d.Pop[0][1], 0.0f);
}

}  // namespace

#include "lib/magnetic/shubnikov_report.h"
#include "platform/units/units.h"

namespace {

TEST(Shubnikov_Symbols, Report) {
  Shubnikov_Group_Type g;
  Magnetic_Structure_Type m;
  Set_Shubnikov_From_Symbol("C 2'/c", g, m);
  std::vector<std::string> lines;
  // The sink holds a reference to the local lines, so it must be removed before they go out of
  // scope.
  units::Set_Output_Sink(6, [&](std::string_view t, bool) { lines.emplace_back(t); });
  Write_Shubnikov_Group_Info(g);
  units::Set_Output_Sink(6, {});
  // Needed before lines[2] and lines[5] are indexed.
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[2], "        Information on Space Group: ");
  EXPECT_EQ(lines[5], " =>       Shubnikov Symbol: " + ftext::Fixed("C 2'/c", 30));
  bool centring = false, symm = false;
  for (const auto& l : lines) {
    // The C lattice has one centring vector besides zero, (1/2,1/2,0).
    if (l == " => Centring vectors:  1") centring = true;
    if (l.rfind(" => SYMM(  1): x,y,z", 0) == 0) {
      symm = true;
      // The symbol has a fixed column: the operator text is padded so that "Symbol: " starts at
      // offset 49.
      EXPECT_EQ(l.substr(49, 8), "Symbol: ");
    }
  }
  EXPECT_TRUE(centring);
  EXPECT_TRUE(symm);
}

}  // namespace
