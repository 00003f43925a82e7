/*
 * Reads a one-phase control file with a cubic cell, checks the cell and profile values the model
 * then holds, and writes the model out again. The header and phase strings join into the text that
 * Read_Text passes to the driver. The written text is read and written once more, and the two
 * writings must agree, so a value that drifts on the way shows up.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/profile_points.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

using testing::Msg;
using testing::Put_File;

class PhaseBlocks : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    // Must follow the base SetUp, which enters the scratch directory and resets the run context;
    // the reset would drop the data name set here.
    Data_Files({"a.dat", "b.dat", "c.dat"});
  }
  static Phase_Record& Ph(int p) { return Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)]; }
  static Phase_Pattern_Parameter_Array& PP() { return Pcr_Model_State().Phase_Pattern_Parameters; }
  std::string Messages() const {
    std::string s;
    for (int k = 1; k <= gemlat::FindFMT_Messages.Count; ++k) s += Msg(k) + "\n";
    return s;
  }
};

const std::string kHead =
    "COMM one phase\n"
    " 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    " 0 0 1 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"
    " 1.54 1.54 0 40 8 0.91 0 0 0 0\n"
    " 1 0.1 1 1 1 1 10 0.02 120\n"
    " 0\n"
    " 0 0 0 0 0 0 1.54 0 0\n"
    " 0 0 0 0 0 0\n 0 0 0 0 0 0\n";

const std::string kCubic = kHead +
    "Silicon\n"
    "   0   0   0 0.0 0.0 0.0   0   0   0   0   0         0.000   0   5   0\n"
    "F d -3 m\n"
    " 1.0 0.0 0.5 0 0 0 0\n 11.0 0 0 0 0 0\n"
    " 0.01 -0.01 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 5.43 5.43 5.43 90 90 90 #Si standard\n 21.0 21.0 21.0 0 0 0\n"
    " 1 0 0 0 0 0\n 0 0 0 0 0 0\n";

TEST_F(PhaseBlocks, CubicCellIsConstrainedAndWrittenFromTheConstrainedCell) {
  ASSERT_EQ(Read_Text(kCubic), 0) << Messages();
  // Slot 6 holds a reciprocal metric term, not a length: 1/5.43^2 is about 0.033916. Slot 9 is a
  // cross term, zero for 90 degree angles.
  const float q = 1.0f / (5.43f * 5.43f);
  EXPECT_NEAR(PP().V(1, 6, 1), q, 1e-7f);
  EXPECT_NEAR(PP().V(1, 9, 1), 0.0f, 1e-9f);
  EXPECT_FLOAT_EQ(Ph(1).Constrained_Cell[0][0], 5.43f);
  EXPECT_EQ(Profile_Of(1).Cell_Info, "#Si standard");
  EXPECT_FLOAT_EQ(PP().V(1, 17, 1), 1.0e-5f);   // Npr 5: Shape1 at least 1e-5
  const std::string first = Text();
  EXPECT_NE(first.find("   5.430000   5.430000   5.430000  90.000000  90.000000  90.000000   #Si standard\n"),
            std::string::npos)
      << first;
  ASSERT_EQ(Read_Text(first), 0) << Messages();
  EXPECT_EQ(Text(), first);
}

}  // namespace
}  // namespace rivano
