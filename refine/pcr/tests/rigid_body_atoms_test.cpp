#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "refine/pcr/atom_lines.h"
#include "refine/pcr/tests/phase_block_support.h"

namespace rivano {
namespace {

using testing::kHead;
using testing::Msg;
using testing::Phase;

TEST(RigidGroupLabels, FirstNumberedAndUnnumbered) {
  struct Case {
    const char* label;
    bool first, unnumbered;
  } cases[] = {
      {"O1      ", true, false}, {"Fe1     ", true, false}, {"O01     ", true, false}, {"O1 x    ", true, false},
      {"O10     ", false, false}, {"Fe      ", false, true}, {"O1a     ", false, false}, {"O2      ", false, false},
      {"O0      ", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Is_First_Numbered_Label(c.label), c.first) << c.label;
    EXPECT_EQ(Is_Unnumbered_Label(c.label), c.unnumbered) << c.label;
  }
}

class RigidBody : public testing::Phase_Block_Test {};

// A head whose internal coordinates are given in Cartesian form and converted to
// spherical ones, two members (one with Z-matrix references), a free atom with betas, and
// a head whose angles stand in radians.
const std::string kGroups =
    "O1 O 0.1 0.2 0.3 0.5 1 0 10 20 0\n 0 0 0 0 0 0 0 0\n 1 0 0 0.25 0.25 0.25 30 0 1 -10\n 0 0 0 0 0 0 0\n"
    "O2 O 0.1 0.2 0.3 0.5 1 0 0 0 0\n 11 0 0 0 0 0 0 0\n 1.5 90 45 0 0 0 0 0\n 21 0 0 0 0 0 0\n"
    "O3 O 0.1 0.2 0.3 0.5 1 3 1 2 0\n 0 0 0 0 0 0 0 0\n 1.2 109.5 120 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    "Ow O 0.5 0.5 0.5 1 1 2.0 0 0 0\n 31 0 0 0 0 0\n 0.01 0.01 0.01 0 0 0\n 0 0 0 0 0 0\n"
    "C1 C 0 0 0 1 1 0 1.5707963 0 0\n 0 0 0 0 0 0 0 0\n 1.4 1.5707963 0 0 0 0 3.1415927 0 -1 0\n 0 0 0 0 0 0 0\n";

TEST_F(RigidBody, GroupsMembersAndFreeAtoms) {
  const std::string first = Round_Trip(kHead + Phase("Rigid", 5, 4, 0, "P 1") + kGroups);
  // The head: x, y, z = 1, 0, 0 became r, theta, phi = 1, 90, 0 and its KIND is spherical.
  EXPECT_EQ(A(1).Mag, 0);
  EXPECT_EQ(A(1).Vek, 1);
  EXPECT_NEAR(V(1, 9), 1.0f, 1e-5f);
  EXPECT_NEAR(V(1, 10), 90.0f, 1e-3f);
  EXPECT_NEAR(V(1, 11), 0.0f, 1e-3f);
  // Members take DEG and KIND from their head.
  EXPECT_EQ(A(2).Vek, 1);
  EXPECT_EQ(A(3).Mag, 0);
  EXPECT_FLOAT_EQ(C(2, 1), 11.0f);
  EXPECT_FLOAT_EQ(C(2, 9), 21.0f);
  // The free atom: N_t from its P6 column, betas read.
  EXPECT_EQ(A(4).N_t, 2);
  EXPECT_FLOAT_EQ(V(4, 13), 0.01f);
  EXPECT_FLOAT_EQ(C(4, 1), 31.0f);
  // Radians to degrees, DEG made positive.
  EXPECT_EQ(A(5).Vek, 1);
  EXPECT_NEAR(V(5, 7), 90.0f, 1e-3f);
  EXPECT_NEAR(V(5, 10), 90.0f, 1e-3f);
  EXPECT_NEAR(V(5, 15), 180.0f, 1e-3f);
  // Members are given in the kind of their head: O3's numbers are Cartesian too.
  EXPECT_NEAR(V(3, 9), std::sqrt(1.2f * 1.2f + 109.5f * 109.5f + 120.0f * 120.0f), 1e-3f);
  EXPECT_NE(first.find("O3     O       0.10000  0.20000  0.30000  0.50000  1.00000           3   1   2         0  \n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("Ow     O       0.50000  0.50000  0.50000  1.00000  1.00000                      2  0  0  0  \n"),
            std::string::npos);
  EXPECT_NE(first.find("!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND\n"),
            std::string::npos);
}

TEST_F(RigidBody, RadiansOfTheRunAreWrittenInDegrees) {
  Round_Trip(kHead + Phase("Rigid", 5, 4, 0, "P 1") + kGroups);
  const std::string degrees = Text();
  Rigid_Body_Angles_To_Radians(1);
  EXPECT_NEAR(V(1, 10), 1.5707963f, 1e-5f);
  EXPECT_NEAR(V(5, 15), 3.1415927f, 1e-5f);
  EXPECT_EQ(Text(), degrees);
  EXPECT_NEAR(V(1, 10), 90.0f, 1e-3f);
}

TEST_F(RigidBody, Faults) {
  const std::string base = kHead + Phase("Rigid", 1, 4, 0, "P 1");
  EXPECT_EQ(Read_Text(base + "O1 O 0 0 0 0 1 0 0 0 0\n 0 0 0 0 0 0 0 0\n 1 0 0 0 0 0 0 0 1 5\n 0 0 0 0 0 0 0\n"), 100);
  EXPECT_EQ(Msg(1), " Kind of internal coordinates (KIND) of atom O1 (0-3, or -21, -20, -12, -10, -2, -1 to convert):5");
  EXPECT_EQ(Read_Text(base + "O2 O 0 0 0 0 1 0 0 0 0\n 0 0 0 0 0 0 0 0\n 1 0 0\n 0 0 0\n"), 100);
  EXPECT_EQ(Msg(1), " The rigid-group atom O2 stands before the first atom of its group (number 1)");
}

}  // namespace
}  // namespace rivano
