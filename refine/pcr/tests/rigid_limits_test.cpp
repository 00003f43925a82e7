// The limits of rigid-body angles follow the angles into radians and back, so the limits
// block is written in the degrees it was read in.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "refine/dims/dims_state.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/tests/phase_block_support.h"

namespace rivano {
namespace {

using testing::Msg;
using testing::Phase;

class RigidLimits : public testing::Phase_Block_Test {
 protected:
  static Refinable_Parameters_Type& Par() { return Dims().Arrays.Refinable_Parameters; }
};

// One group head (DEG and KIND as given) whose theta carries parameter 2, whose third
// internal coordinate (phi of the spherical kind, z of the cylindrical and Cartesian ones)
// carries parameter 1 and whose origin x carries parameter 3. The names of the limits lines
// say nothing: the first is a name no angle has, the third one an angle's.
std::string Group_File(int deg, int kind) {
  std::string head = testing::kHead;
  head.replace(head.find(" 0 7 1 0 0 0 0 0 0 0 0 0 0 0"), 28, " 0 7 1 0 0 0 0 0 0 0 0 0 0 3");   // Nre 3
  return head + Phase("Rigid", 1, 4, 0, "P 1") +
         "O1 O 0.1 0.2 0.3 0.5 1 0 90 30 0\n 0 0 0 0 0 0 21.00 0\n"
         " 1 90 40 0.25 0.25 0.25 30 0 " + std::to_string(deg) + " " + std::to_string(kind) +
         "\n 0 0 11.00 31.00 0 0 0\n" + testing::kPatternBlock +
         " 1 -180.0 180.0 2.0 0 Other\n 2 0.0 90.0 1.0 0 Theta\n 3 0.0 1.0 0.5 0 ThRGB1\n";
}

TEST_F(RigidLimits, AngleLimitsGoToRadiansAndBack) {
  ASSERT_EQ(Read_Text(Group_File(1, 0)), 0) << Msg(1) << "\n" << Msg(2);
  Pcr_Model_State().Head.Cry = 3;
  Par().VALX(1) = 45.0f;
  Par().SVALX(1) = 1.0f;
  Par().VALX(3) = 0.5f;
  // The run set-up: angles and the limits of the angle parameters in radians, marked.
  Rigid_Body_Angles_To_Radians(1);
  const double r = 57.29577951308232;
  EXPECT_NEAR(Par().VLIM1(1), -180.0 / r, 1e-6);
  EXPECT_NEAR(Par().VLIM2(2), 90.0 / r, 1e-6);
  EXPECT_NEAR(Par().VALX(1), 45.0 / r, 1e-6);
  EXPECT_NEAR(Par().DVX(1), 2.0 / r, 1e-6);
  EXPECT_TRUE(Is_True(Par().VL_Ch(1)));
  EXPECT_TRUE(Is_True(Par().VL_Ch(2)));
  EXPECT_FALSE(Is_True(Par().VL_Ch(3)));
  EXPECT_FLOAT_EQ(Par().VLIM2(3), 1.0f);
  EXPECT_FLOAT_EQ(Par().DVX(3), 0.5f);
  // A second set-up call changes nothing more.
  Rigid_Body_Angles_To_Radians(1);
  EXPECT_NEAR(Par().VLIM1(1), -180.0 / r, 1e-6);
  // The writer: back in degrees and unmarked, and written so.
  const std::string out = Text();
  EXPECT_NEAR(Par().VLIM1(1), -180.0f, 1e-3f);
  EXPECT_NEAR(Par().VLIM2(2), 90.0f, 1e-3f);
  EXPECT_NEAR(Par().VALX(1), 45.0f, 1e-3f);
  EXPECT_NEAR(Par().SVALX(1), 1.0f, 1e-5f);
  EXPECT_FALSE(Is_True(Par().VL_Ch(1)));
  EXPECT_NE(out.find("   1   -180.0000    180.0000      2.0000   0  Other"), std::string::npos) << out;
  EXPECT_FLOAT_EQ(Par().VALX(3), 0.5f);
}

// Which limits follow the values into radians: those of the values the set-up converts,
// by DEG and KIND, in the searches and in least squares (which keeps the shifts within
// the limits).
TEST_F(RigidLimits, TheValuesDecideWhichLimitsAreAngles) {
  struct Case {
    int cry, deg, kind;
    bool internal, theta;   // parameters 1 and 2 held in radians
  };
  const Case cases[] = {
      {3, 1, 0, true, true},    // spherical: the internal phi is an angle
      {3, 1, 2, false, true},   // cylindrical (rho, phi, z): the third one is z
      {3, 1, 1, false, true},   // Cartesian: no internal angle
      {3, 0, 0, false, false},  // DEG 0: the file gives radians, the limits too
      {2, 1, 0, true, true},    // the Monte Carlo search draws within the limits as well
      {1, 1, 0, true, true},    // least squares
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Cry " << c.cry << " DEG " << c.deg << " KIND " << c.kind);
    ASSERT_EQ(Read_Text(Group_File(c.deg, c.kind)), 0) << Msg(1) << "\n" << Msg(2);
    Pcr_Model_State().Head.Cry = c.cry;
    Rigid_Body_Angles_To_Radians(1);
    EXPECT_EQ(Is_True(Par().VL_Ch(1)), c.internal);
    EXPECT_EQ(Is_True(Par().VL_Ch(2)), c.theta);
    EXPECT_FALSE(Is_True(Par().VL_Ch(3)));   // the origin, whatever its name says
    EXPECT_FLOAT_EQ(Par().VLIM2(3), 1.0f);
    EXPECT_NEAR(Par().VLIM2(2), c.theta ? 90.0 / 57.29577951308232 : 90.0, 1e-5);
  }
}

}  // namespace
}  // namespace rivano
