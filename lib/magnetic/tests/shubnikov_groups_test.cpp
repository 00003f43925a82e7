// Shubnikov groups from the database and their setting changes.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <tuple>

#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/magnetic_settings.h"
#include "lib/magnetic/shubnikov_groups.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

struct Shubnikov : ::testing::Test {
  void SetUp() override { osys::Set_Env("RIVANO", RVS_SUITE_DIR); }
  static void TearDownTestSuite() { Free_Magnetic_Database(); }
};

std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }

Mat3i Mul(const Mat3i& a, const Mat3i& b) {
  Mat3i c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// Index of the operator (R, t mod 1, theta) in the group, -1 when absent.
int Find(const Magnetic_Space_Group_Type& g, const Mat3i& r, const Vec3f& t, int theta) {
  const Vec3f tr = Reduce_Modulo_Lattice(t);
  for (int i = 0; i < g.Multip; ++i) {
    if (g.Sym_Ops[i].Rot != r || static_cast<int>(g.Msym_Ops[i].Phase) != theta) continue;
    Vec3f d{};
    for (int k = 0; k < 3; ++k) d[k] = tr[k] - g.Sym_Ops[i].Tr[k];
    if (Is_Integer_Vector(std::span<const float>(d))) return i;
  }
  return -1;
}

// Closed under composition (the moment part following time inversion); returns the
// first product that is missing.
std::string Closure_Fault(const Magnetic_Space_Group_Type& g) {
  for (int i = 0; i < g.Multip; ++i)
    for (int j = 0; j < g.Multip; ++j) {
      const auto& a = g.Sym_Ops[i];
      const auto& b = g.Sym_Ops[j];
      Vec3f t{};
      for (int k = 0; k < 3; ++k)
        t[k] = a.Rot[k][0] * b.Tr[0] + a.Rot[k][1] * b.Tr[1] + a.Rot[k][2] * b.Tr[2] + a.Tr[k];
      const int theta = static_cast<int>(g.Msym_Ops[i].Phase * g.Msym_Ops[j].Phase);
      if (Find(g, Mul(a.Rot, b.Rot), t, theta) < 0)
        return T(g.Symop_Text[i]) + " * " + T(g.Symop_Text[j]);
    }
  return "";
}

TEST_F(Shubnikov, EveryGroupOfTheDatabaseIsBuiltConsistently) {
  const auto t0 = std::chrono::steady_clock::now();
  int kinds[5] = {};
  for (int g = 1; g <= Mag_Db_Num_Groups; ++g) {
    Magnetic_Space_Group_Type m;
    Set_Shubnikov_Group(std::to_string(g), "", m, nullptr, nullptr, true);
    ASSERT_FALSE(Mag_Error) << g << ": " << T(Mag_Error_Message);
    ASSERT_EQ(m.Shubnikov_Number, g);
    ASSERT_EQ(m.Multip, m.Num_Lat * (m.Centred == 2 ? 2 : 1) * m.Num_Ops) << g;
    ASSERT_EQ(m.Sym_Ops[0].Rot, (Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}})) << g;
    ASSERT_EQ(m.Msym_Ops[0].Phase, 1.0f) << g;
    ++kinds[m.Magnetic_Kind];
    if (m.Magnetic_Kind == 2) continue;   // grey groups: the reduced set holds the unprimed half
    ASSERT_EQ(Closure_Fault(m), "") << g << " " << T(m.BNS_Symbol);
    for (int i = 0; i < m.Multip; ++i) {
      // Moment rotation = theta det(R) R for every operator.
      const int d = Determinant3_I(m.Sym_Ops[i].Rot) * static_cast<int>(m.Msym_Ops[i].Phase);
      Mat3i expect = m.Sym_Ops[i].Rot;
      for (auto& row : expect)
        for (int& x : row) x *= d;
      ASSERT_EQ(m.Msym_Ops[i].Rot, expect) << g << " operator " << i + 1;
    }
    ASSERT_EQ(m.Num_aLat > 0, m.Magnetic_Kind == 4) << g;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("1651 groups built in %.0f ms\n", ms);
  EXPECT_EQ(kinds[1], 230);
  EXPECT_EQ(kinds[2], 230);
  EXPECT_EQ(kinds[3], 674);
  EXPECT_EQ(kinds[4], 517);
}

TEST_F(Shubnikov, SymbolsNumbersAndParents) {
  Magnetic_Space_Group_Type m;
  Set_Shubnikov_Group("1", "", m);
  ASSERT_FALSE(Mag_Error);
  EXPECT_EQ(m.Shubnikov_Number, 1);
  EXPECT_FALSE(Mag_Db_Allocated);   // freed without keep
  for (const char* bad : {"0", "1652"}) {
    Set_Shubnikov_Group(bad, "", m);
    EXPECT_TRUE(Mag_Error);
    EXPECT_EQ(T(Mag_Error_Message), std::string(" => The number of the Shubnikov group: ") +
                                        (bad[1] ? "1652" : "   0") + " is illegal!");
    EXPECT_EQ(m.Shubnikov_Number, 0);
  }
  Set_Shubnikov_Group("Pxyz", "", m);
  EXPECT_EQ(T(Mag_Error_Message), " => The BNS symbol: Pxyz is illegal!");

  // An OG symbol that is not a BNS symbol: the group is still in its BNS description.
  Set_Shubnikov_Group("P_2cm'", "", m);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(m.Shubnikov_Number, 35);
  EXPECT_EQ(T(m.BNS_Symbol), "P_cc");
  EXPECT_EQ(T(m.Parent_Symbol), "Pm");   // "_2c" and the prime removed
  EXPECT_EQ(m.Parent_Number, 6);
  EXPECT_EQ(T(m.Lattice_Kind), "P_c");
  EXPECT_EQ(T(m.Crystal_System), "Monoclinic");
  EXPECT_TRUE(m.Standard_Setting);
  EXPECT_EQ(T(m.Trn_From_Standard), "a,b,c;0,0,0");
  Set_Shubnikov_Group("C_P2", "a,b,c;0,0,0", m);
  ASSERT_FALSE(Mag_Error);
  EXPECT_EQ(T(m.Parent_Symbol), "C2");
  EXPECT_TRUE(m.Standard_Setting);
  Set_Shubnikov_Group("Pca'2_1'", "", m);
  EXPECT_EQ(T(m.Parent_Symbol), "Pca2_1");
  EXPECT_EQ(m.Parent_Number, 29);

  const std::string parent = "  Pnma 62 a,c,-b;0,0,0";
  Set_Shubnikov_Group("Pn'ma'", "", m, &parent);
  EXPECT_EQ(T(m.Parent_Symbol), "Pnma");
  EXPECT_EQ(m.Parent_Number, 62);
  EXPECT_EQ(T(m.Trn_From_Parent), "a,c,-b;0,0,0");
  const std::string no_number = "Pnma a,b,c;0,0,0";
  Set_Shubnikov_Group("Pn'ma'", "", m, &no_number);
  EXPECT_EQ(m.Parent_Number, 0);
  EXPECT_EQ(T(m.Trn_From_Parent), "a,b,c;0,0,0");

  // -1 at the origin: half the general position is the reduced set.
  Set_Shubnikov_Group("P-1", "", m);
  EXPECT_EQ(m.Centred, 2);
  EXPECT_EQ(m.Num_Ops, 1);
  EXPECT_EQ(m.Multip, 2);
  EXPECT_EQ(T(m.Centre_Text), "Centrosymmetric, -1@the origin");
  EXPECT_EQ(T(m.Symop_Text[1]), "-x,-y,-z");
  EXPECT_EQ(T(m.Msymop_Text[1]), "u,v,w");
  const bool mcif = true;
  Set_Shubnikov_Group("P-1'", "", m, nullptr, &mcif);
  EXPECT_TRUE(m.Mxyz_Texts);
  EXPECT_EQ(T(m.Symop_Text[1]), "-x,-y,-z");
  EXPECT_EQ(T(m.Msymop_Text[1]), "-mx,-my,-mz");
}

TEST_F(Shubnikov, DatabaseFailureIsReported) {
  osys::Set_Env("RIVANO", "/no/such/suite");
  Magnetic_Space_Group_Type m;
  Set_Shubnikov_Group("1", "", m);
  EXPECT_TRUE(Mag_Error);
  EXPECT_NE(T(Mag_Error_Message).find("Error opening the data base"), std::string::npos);
  EXPECT_EQ(m.Multip, 0);
}

TEST_F(Shubnikov, SettingChanges) {
  Magnetic_Space_Group_Type p1, out;
  Set_Shubnikov_Group("P2'", "", p1, nullptr, nullptr, true);
  ASSERT_FALSE(Mag_Error);
  Set_Magnetic_Space_Group("a,b,c;0,0,0", p1, out);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_FALSE(out.Standard_Setting);
  EXPECT_EQ(T(out.Trn_From_Standard), "a,b,c;0,0,0   -> det:  1.00");
  EXPECT_EQ(T(out.Trn_To_Standard), "a,b,c;0,0,0");
  EXPECT_EQ(out.Multip, p1.Multip);
  EXPECT_EQ(out.Num_Lat, 1);
  // The primed twofold axis keeps its time inversion: moment rotation -det(R) R.
  EXPECT_EQ(out.Msym_Ops[1].Phase, -1.0f);
  EXPECT_EQ(out.Msym_Ops[1].Rot, (Mat3i{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));

  Set_Magnetic_Space_Group("2a,b,c;0,0,0", p1, out);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(out.Num_Lat, 2);
  EXPECT_EQ(out.Latt[1], (Vec3f{0.5f, 0, 0}));
  EXPECT_EQ(out.Multip, 2 * p1.Multip);
  EXPECT_EQ(out.Num_Ops, p1.Multip);
  EXPECT_EQ(T(out.Lattice_Kind), "Z");   // (1/2,0,0) alone is no conventional centring
  for (int i = 0; i < p1.Multip; ++i) {
    EXPECT_EQ(out.Sym_Ops[p1.Multip + i].Rot, out.Sym_Ops[i].Rot);
    EXPECT_FLOAT_EQ(out.Sym_Ops[p1.Multip + i].Tr[0], Reduce_Modulo_Lattice(Vec3f{out.Sym_Ops[i].Tr[0] + 0.5f, 0, 0})[0]);
  }
  for (const char* s : {"a/2,b,c;0,0,0", "a,a,c;0,0,0"}) {
    Set_Magnetic_Space_Group(s, p1, out);
    EXPECT_EQ(T(Mag_Error_Message), " => The transformation matrix should have a positive determinant!") << s;
  }
  Set_Magnetic_Space_Group("  ", p1, out);
  EXPECT_EQ(T(Mag_Error_Message), " => The string containing the setting change is empty!");
  // A cell of more lattice points than any group holds is refused at once (its search
  // would not end in a useful time).
  for (const char* s : {"362.448b,c,a;0,0,0", "100000a,b,c;0,0,0", "a,b,200c;0,0,0", "1e30a,b,c;0,0,0"}) {
    Set_Magnetic_Space_Group(s, p1, out);
    EXPECT_EQ(T(Mag_Error_Message), " => The setting gives a cell of more than 192 lattice points!") << s;
  }
  // A determinant that is no whole number of lattice points is no change of cell.
  for (const char* s : {"3.62447b,c,a;0,0,0", "1.5a,b,c;0,0,0"}) {
    Set_Magnetic_Space_Group(s, p1, out);
    EXPECT_EQ(T(Mag_Error_Message), " => The setting gives a cell of a fractional number of lattice points!") << s;
  }
  // A basis of one lattice point but so skew that the rotations in it are huge whole
  // numbers (their products would pass the ends of int): no operators to hold.
  for (const char* s : {"a-16515b,b,c;0,0,0", "a,b+150c,c;0,0,0"}) {
    Set_Magnetic_Space_Group(s, p1, out);
    EXPECT_EQ(T(Mag_Error_Message),
              " => Wrong setting! The operators of the group are not small integer matrices in the new cell")
        << s;
  }

  // -1 at the origin moved by an origin shift.
  Magnetic_Space_Group_Type pm1;
  Set_Shubnikov_Group("P-1", "", pm1, nullptr, nullptr, true);
  Set_Magnetic_Space_Group("a,b,c;1/4,1/4,1/4", pm1, out);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(out.Centred, 1);
  EXPECT_EQ(T(out.Centre_Text), "Centrosymmetric, -1 not @the origin");
  for (float c : out.Centre_Coord) EXPECT_FLOAT_EQ(c, 0.25f);   // half of t = (-1/2) mod 1

  // A database group in a supercell through Set_Shubnikov_Group; the images of a and b
  // under a-b,a+b,c coincide and are listed once.
  Set_Shubnikov_Group("P2'", "a-b,a+b,c;0,0,0", out, nullptr, nullptr, true);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_FALSE(out.Standard_Setting);
  EXPECT_EQ(out.Num_Lat, 2);
  EXPECT_EQ(out.Multip, 4);
  EXPECT_EQ(T(out.Lattice_Kind), "C");
}

TEST_F(Shubnikov, RecordInitialisation) {
  Magnetic_Space_Group_Type m;
  Set_Shubnikov_Group("Pn'ma'", "", m);
  m.Mag_Point_Group = ftext::Fixed("m'mm'", 34);
  const std::string from = m.Trn_From_Standard;
  const std::size_t n = m.Sym_Ops.size();
  Init_Magnetic_Space_Group(m);
  EXPECT_EQ(m.Multip, 0);
  EXPECT_EQ(m.Sym_Ops.size(), n);
  EXPECT_EQ(m.Msymop_Text.size(), n);
  EXPECT_EQ(m.Trn_From_Standard, from);
  EXPECT_EQ(T(m.Mag_Point_Group), "m'mm'");
  EXPECT_TRUE(m.Mxyz_Texts);
  EXPECT_FALSE(m.Magnetic_Cell);
  EXPECT_EQ(m.Shubnikov_Number, 0);
  Set_Magnetic_Error("boom");
  Reset_Magnetic_Error();
  EXPECT_FALSE(Mag_Error);
  EXPECT_EQ(Mag_Error_Message, std::string(150, ' '));
}

}  // namespace
