// Operators, operator texts, lattice centring, standard rotations and point groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/point_groups.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/standard_rotations.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symmetry_support.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

class Basics : public ::testing::Test {
 protected:
  void SetUp() override { Reset_Symmetry_State(); }
};

std::string Msg() { return std::string(ftext::Trim(Symmetry_Error_Message)); }

TEST_F(Basics, EqualAndMultiply) {
  Sym_Oper_Type a{Mat3i{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, Vec3f{0, 0, 0.5f}};
  Sym_Oper_Type b = a;
  b.Tr[0] = 0.0001f;
  EXPECT_TRUE(Equal_Symop(a, b));
  b.Tr[0] = 0.0003f;
  EXPECT_FALSE(Equal_Symop(a, b));
  const Sym_Oper_Type p = Multiply_Symop(a, a);
  EXPECT_FLOAT_EQ(p.Tr[2], 1.0f);
  EXPECT_FLOAT_EQ(Multiply_Symop_In_Cell(a, a).Tr[2], 0.0f);
  EXPECT_FLOAT_EQ(Multiply_Symop_In_Cell(a, a, false).Tr[2], 1.0f);
  std::vector<Sym_Oper_Type> list{a, b};
  EXPECT_TRUE(Is_New_Symop(b, 1, list));
  EXPECT_FALSE(Is_New_Symop(b, 2, list));
  EXPECT_FALSE(Is_New_Symop(b, 5, list));   // a count past the list is not read past it
}

TEST_F(Basics, RotationOrders) {
  struct C { const char* t; int order; } cases[] = {
      {"x,y,z", 1}, {"-x,-y,-z", -1}, {"x,y,-z", -2}, {"-y,x-y,z", 3}, {"-y,x,z", 4},
      {"x-y,x,z", 6}, {"y,-x,-z", -4}, {"-y,x-y,-z", -6}};
  for (const C& c : cases) EXPECT_EQ(Get_Rotation_Order(Read_Symop(c.t).Rot), c.order) << c.t;
  EXPECT_EQ(Get_Rotation_Order(Mat3i{}), 0);
  EXPECT_EQ(Get_Rotation_Order(Mat3i{{{2, 0, 0}, {0, 0, 0}, {0, 0, 1}}}), 0);
}

TEST_F(Basics, ReadAndWriteOperatorTexts) {
  struct C { const char* in; const char* out; } cases[] = {
      {"x, y, z", "x,y,z"}, {"X,Y,Z", "x,y,z"}, {"x,y,z,w", "x,y,z"},
      {"-y+1/2,x-y,z+1/3", "-y+1/2,x-y,z+1/3"},
      {"x+0.5,y,z", "x+1/2,y,z"}, {"x-1/2,y,z", "x-1/2,y,z"}, {"x+1/12,y,z", "x+1/12,y,z"}};
  for (const C& c : cases) {
    const Sym_Oper_Type op = Read_Symop(c.in);
    EXPECT_FALSE(Symmetry_Error) << c.in;
    EXPECT_EQ(Get_Symop_Text(op), c.out);
  }
  struct E { const char* in; const char* msg; } errors[] = {
      {"x,,z", "Blank operator field"}, {"x,y,", "Blank operator field"}, {"", "Blank operator field"},
      {"x,y,q", "Invalid character... q in operator string"},
      {"x,y,0", "The above operator is wrong: x,y,0"}, {"x+1/0,y,z", "Zero denominator"}};
  for (const E& e : errors) {
    Read_Symop(e.in);
    EXPECT_TRUE(Symmetry_Error) << e.in;
    EXPECT_NE(Msg().find(e.msg), std::string::npos) << Msg();
  }
  // a coefficient 2 is read, but with the check on a determinant -2 is refused
  EXPECT_EQ(Get_Symop_Text(Read_Symop("1/2-2x,y,z", false)), "-2x+1/2,y,z");
  EXPECT_FALSE(Symmetry_Error);
  Read_Symop("1/2-2x,y,z");
  EXPECT_EQ(Msg(), " The above operator is wrong: 1/2-2x,y,z");
  Mat3i r;
  Read_Symop_Text("x,y", 1, r, nullptr, false);
  EXPECT_EQ(r[2][1], 1);   // the last field is read again
  EXPECT_EQ(Get_Symop_Text(Mat3i{}, Vec3f{0.5f, 0, 0}), "1/2,,");
  EXPECT_EQ(Get_Symop_Text(Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, Vec3f{0.0002f, 0, 0}), "x,y,z");
  Mat3f m{{{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1}}};
  EXPECT_EQ(Get_Symop_Text_Real(m, Vec3f{}), "x/2+y/2,-x/2+y/2,z");
  EXPECT_EQ(Get_Translation_Text(Vec3f{0, 0.5f, -0.25f}), "(0, 1/2,-1/4)");
}

TEST_F(Basics, SymmetryCodes) {
  EXPECT_EQ(Get_Symmetry_Code(1, Vec3f{}), "");
  EXPECT_EQ(Get_Symmetry_Code(1, Vec3f{1, 0, 0}), "_1.655");
  EXPECT_EQ(Get_Symmetry_Code(12, Vec3f{}), "_12");
  int n;
  Vec3f t;
  Read_Symmetry_Code("_2.565", n, t);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(t, (Vec3f{0, 1, 0}));
  Read_Symmetry_Code("O1_2.456", n, t);
  EXPECT_EQ(t, (Vec3f{-1, 0, 1}));
  Read_Symmetry_Code("", n, t);
  EXPECT_EQ(n, 1);
}

TEST_F(Basics, LatticeCentring) {
  Set_Lattice_From_Symbol("f d -3 m");
  EXPECT_EQ(Current_Lattice_Letter, "F");
  EXPECT_EQ(Current_Num_Lattice, 4);
  EXPECT_EQ(Current_Lattice_Vectors[1], (Vec3f{0.5f, 0.5f, 0}));
  Set_Lattice_From_Symbol("Z");
  EXPECT_EQ(Msg(), "Unconventional Lattice Symbol Z needs centring vectors");
  Set_Lattice_From_Symbol("Q");
  EXPECT_EQ(Msg(), "Wrong Lattice Symbol Q");
  EXPECT_EQ(Current_Num_Lattice, 1);
  std::vector<Vec3f> v(200, Vec3f{0.25f, 0.25f, 0.25f});
  Set_Lattice_From_Symbol("Z", 200, v);   // more than the lattice can hold: refused
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Current_Num_Lattice, 1);
  Set_Lattice_From_Symbol("Z", 1, std::vector<Vec3f>{{0.5f, 0.5f, 0}});
  EXPECT_TRUE(Is_Lattice_Vector(Vec3f{0.5f, 0.5f, 0}, "Z"));
  EXPECT_FALSE(Is_Lattice_Vector(Vec3f{0.5f, 0.5f, 0}, "z"));
  EXPECT_TRUE(Is_Lattice_Vector(Vec3f{1.5f, -0.5f, 1}, "C"));
  EXPECT_TRUE(Is_Lattice_Vector(Vec3f{2.0f / 3, 1.0f / 3, 1.0f / 3}, "R"));
  EXPECT_FALSE(Is_Lattice_Vector(Vec3f{1.0f / 3, 1.0f / 3, 2.0f / 3}, "R"));
  EXPECT_EQ(Get_Centring_Letter(2, std::vector<Vec3f>{{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}}), "I");
  EXPECT_EQ(Get_Centring_Letter(1, std::vector<Vec3f>{{0.25f, 0.25f, 0.25f}}), "Z");
  EXPECT_EQ(Get_Centring_Letter_Known(1, std::vector<Vec3f>{{0.25f, 0.25f, 0.25f}}), "P");
}

TEST_F(Basics, LatticeLetterFromVectors) {
  struct C { std::vector<Vec3f> v; int n; const char* letter; } cases[] = {
      {{{0.5f, 0.5f, 0.5f}}, 1, "I"},
      {{{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}}, 3, "F"},
      {{{2.0f / 3, 1.0f / 3, 1.0f / 3}}, 2, "R"},
      {{{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0, 0}}, 1, "C"},
      {{{0.5f, 0.5f, 1}}, 2, "Z"},
      {{{1.0f / 3, 0, 0}, {0, 1.0f / 3, 0}, {0, 0, 1.0f / 3}}, 26, "Z"}};
  for (C& c : cases) {
    int n = static_cast<int>(c.v.size());
    EXPECT_EQ(Get_Lattice_Letter(n, c.v), c.letter);
    EXPECT_EQ(n, c.n);
  }
}

// The R centring with a translation z+3/10 (a misread operator): a lattice of 90 points in
// thirtieths of c. The closure completes it in one pass and ends there. Further passes over
// every pair of points and their multiples took seconds a call, and their rounding drifted
// into points of no lattice until the list was full (191).
TEST_F(Basics, LatticeLetterOfFineTranslations) {
  std::vector<Vec3f> v = {{2.0f / 3, 1.0f / 3, 1.0f / 3}, {1.0f / 3, 2.0f / 3, 2.0f / 3}, {1.0f / 3, 2.0f / 3, 0.3f}};
  int n = static_cast<int>(v.size());
  EXPECT_EQ(Get_Lattice_Letter(n, v), "Z");
  ASSERT_EQ(n, 89);
  // Every point is (0 0 k/30) plus one of the R centrings, each once.
  std::vector<int> seen(90, 0);
  for (int k = 0; k < n; ++k) {
    const Vec3f& t = v[static_cast<std::size_t>(k)];
    const int r = static_cast<int>(std::lround(3.0f * t[0])) % 3;
    const int z = static_cast<int>(std::lround(30.0f * (t[2] - static_cast<float>(r) / 3.0f) + 30.0f)) % 30;
    EXPECT_NEAR(t[1], static_cast<float>((2 * r) % 3) / 3.0f, 1e-4f) << k;
    ++seen[static_cast<std::size_t>(30 * r + z)];
  }
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), 89);
}

TEST_F(Basics, StandardRotations) {
  const Mat3i inv = Read_Symop("-x,-y,-z").Rot;
  EXPECT_EQ(Find_Standard_Rotation(inv, 1, 24), -1);
  EXPECT_EQ(Get_Rotation_Symbol_Text(inv), " -1           ");
  EXPECT_EQ(Find_Standard_Rotation(Read_Symop("y,x,-z").Rot, 1, 36), 13);
  EXPECT_EQ(Find_Standard_Rotation(Read_Symop("-y,x-y,z").Rot, 1, 24), 0);
  EXPECT_NE(Msg().find("P m -3 m"), std::string::npos);
  EXPECT_EQ(Get_Rotation_Kovalev_Text(Read_Symop("x,y,-z").Rot), "  m ( x, y, 0) -> h28");
  EXPECT_EQ(Get_Moment_Rotation_Text(Read_Symop("-z,-y,-x").Rot), "(-Mz,-My,-Mx)      ");
  EXPECT_EQ(Hexagonal_Xyz_Texts()[13], "(   y,-x+y,-z)");
  EXPECT_EQ(Cubic_Xyz_Texts()[25], "( x, y,-z)");
  EXPECT_EQ(Get_Rotation_Symbol_Text(Read_Symop("-y,x-y,z").Rot), std::string(14, ' '));
  EXPECT_EQ(Get_Rotation_Kovalev_Text(Read_Symop("-y,x-y,z").Rot), std::string(21, ' '));
  Hexagonal_Setting = true;
  EXPECT_EQ(Get_Rotation_Symbol_Text(Read_Symop("-y,x-y,z").Rot), " 3+ ( 0, 0, z)");
  EXPECT_EQ(Get_Rotation_Kovalev_Text(Read_Symop("-y,x-y,z").Rot), " 3+ ( 0, 0, z) ->  h3");
  EXPECT_EQ(Get_Rotation_Kovalev_Text(Read_Symop("y,-x+y,-z").Rot), "-3+ ( 0, 0, z) -> h15");
  EXPECT_EQ(Get_Rotation_Kovalev_Text(Read_Symop("y,z,x").Rot), std::string(21, ' '));
}

// Every displacement text is the operation of its list position acting on (Dx, Dy, Dz):
// read back as an operator it gives the rotation of the Jones-faithful text beside it,
// and it is the moment text with D in place of M.
TEST_F(Basics, DisplacementTextsDescribeTheirOperations) {
  auto as_xyz = [](std::string t, char letter) {
    std::string r;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == letter) continue;   // "Dx" -> "x"
      if (t[i] != '(' && t[i] != ')' && t[i] != ' ') r += t[i];
    }
    return r;
  };
  auto check = [&](const std::string& disp, const std::string& moment, const std::string& xyz) {
    EXPECT_EQ(disp.size(), 19u) << disp;
    std::string m = disp;
    std::replace(m.begin(), m.end(), 'D', 'M');
    EXPECT_EQ(m, moment);
    EXPECT_EQ(Read_Symop(as_xyz(disp, 'D')).Rot, Read_Symop(as_xyz(xyz, '\0')).Rot) << disp << " " << xyz;
  };
  for (int i = 0; i < 48; ++i) check(Cubic_Displacement_Texts()[i], Cubic_Moment_Texts()[i], Cubic_Xyz_Texts()[i]);
  for (int i = 0; i < 24; ++i)
    check(Hexagonal_Displacement_Texts()[i], Hexagonal_Moment_Texts()[i], Hexagonal_Xyz_Texts()[i]);
  EXPECT_EQ(Cubic_Displacement_Texts()[25], "( Dx, Dy,-Dz)      ");
  EXPECT_EQ(Hexagonal_Displacement_Texts()[1], "(   -Dy, Dx-Dy, Dz)");
}

TEST_F(Basics, ClassificationTables) {
  EXPECT_EQ(Get_Laue_Number("m3m"), 14);
  EXPECT_EQ(Get_Point_Group_Number("m3"), 36);
  EXPECT_EQ(Get_Laue_Number("-3m"), 0);
  std::string s = "xx";
  Get_Laue_Symbol(17, s);
  EXPECT_EQ(Msg(), " Laue Number Incorrect");
  EXPECT_EQ(s, "xx");
  EXPECT_EQ(Get_Point_Group_Symbol(41), "m3m  ");
  int code = 0;
  char fam = ' ';
  std::vector<Mat3i> r{Read_Symop("x,y,z").Rot, Read_Symop("-x,-y,z").Rot, Read_Symop("-x,y,-z").Rot,
                       Read_Symop("x,-y,-z").Rot};
  Get_Crystal_System(4, r, code, fam);
  EXPECT_EQ(code, 3);
  // a complete list (inversion partners and repeated rotations) is classified alike
  for (int k = 0; k < 4; ++k) {
    Mat3i m = r[k];
    for (auto& row : m)
      for (int& x : row) x = -x;
    r.push_back(m);
    r.push_back(r[k]);
  }
  Get_Crystal_System(static_cast<int>(r.size()), r, code, fam);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(fam, 'o');
  std::vector<Mat3i> bad{Mat3i{{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  Get_Crystal_System(1, bad, code, fam);
  EXPECT_EQ(Msg(), " Axes rotation wrong");
}

// The kept fraction texts against the texts made afresh, over more values than the store has
// slots (so that values share slots and overwrite each other), in two passes, and under a
// second tolerance of the maths library, which changes some texts.
TEST(Fraction_Texts, Kept_Texts_Equal_Fresh_Ones) {
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 0.5f, -0.5f, 1.0f / 3.0f, -2.0f / 3.0f,
                               0.123456f, -7.25f, 1.0e-6f, 99.0f, 1.0e6f, -1.0e-7f};
  for (int k = -48; k <= 48; ++k) values.push_back(static_cast<float>(k) / 24.0f);
  for (int k = 1; k <= 400; ++k) values.push_back(static_cast<float>(k) * 0.0173f - 3.0f);
  const float saved = Math_Tolerance;
  for (const float tol : {saved, 0.01f}) {
    Set_Math_Tolerance(tol);
    for (int pass = 0; pass < 2; ++pass)
      for (const float v : values) {
        std::string fresh;
        Real_To_Fraction_Text(v, fresh);
        EXPECT_EQ(symdetail::Fraction_Text_Ref(v), fresh) << v << " tolerance " << tol << " pass " << pass;
      }
  }
  Set_Math_Tolerance(saved);
}

}  // namespace
}  // namespace gemlat
