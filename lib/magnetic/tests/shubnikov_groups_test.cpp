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

}  // namespace
