#include "refine/output/calc_pattern_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/lsq/tests/model_run_test.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/restraints_tail.h"

namespace rivano {
namespace {

class Calc_Test : public Model_Run_Test {
 protected:
  Calc_Test() : Model_Run_Test("rvs_calc_") {}
  void SetUp() override {
    Start_Small_Run(1001);
    Model_Run_Test::SetUp();
    Start_Small_Run(1001);
    Reset_Restraints_Tail();
    Pcr_Context().Code = "run";
    H().Title = "Calc test";
    pcr::Files(1).Data_Name = "sample";
    auto& obs = Pattern_Readers()(1);
    obs.NPTS = 1001;
    obs.THMIN = 10.0f;
    obs.STEP = 0.1f;
    obs.THMAX = 110.0f;
    obs.TSAMP = 295.0f;
    obs.Constant_Step_Flag = 1;
    auto& pa = Dims().Arrays.Pattern_Arrays;
    for (int i = 1; i <= 1001; ++i) {
      pa.TXV(i, 1) = 10.0f + 0.1f * static_cast<float>(i - 1);
      pa.YC(i, 1) = static_cast<float>(i);
    }
    Restraints_Tail().Tail.Plot_Range[0] = {10.0f, 110.0f};
  }
};

TEST_F(Calc_Test, ConstantStepLayout) {
  auto l = Calc_Pattern_Lines(1, 99.99f);
  ASSERT_EQ(l.size(), 3u + 126u);   // 125 full lines and one of 1
  EXPECT_EQ(l[0], "! Calculated Pattern for sample");
  EXPECT_EQ(l[1], "! TITLE: Calc test");
  EXPECT_EQ(l[2], "      10.000000       0.100000     110.000000   TSAMP    295.000");
  EXPECT_EQ(l[3].substr(0, 16), " 1.0000  2.0000 ");
  EXPECT_EQ(l.back(), "*******");   // 1001 does not fit f7.4 (the largest given is 99.99)
  struct Case {
    float imax;
    const char* first;
  };
  for (const Case& c : {Case{100.0f, "  1.000 "}, Case{9999.9f, "   1.00 "}, Case{99999.0f, "    1.0 "}, Case{1.0e5f, "       1. "}}) {
    l = Calc_Pattern_Lines(1, c.imax);
    EXPECT_EQ(l[3].substr(0, std::string(c.first).size()), c.first) << c.imax;
  }
  Dims().Arrays.Pattern_Arrays.YC(1, 1) = 1.0e8f;   // too wide for f9.0
  EXPECT_EQ(Calc_Pattern_Lines(1, 2.0e8f)[3].substr(0, 9), "*********");
  // A range without points: one empty line after the head.
  Restraints_Tail().Tail.Plot_Range[0] = {50.0f, 40.0f};
  l = Calc_Pattern_Lines(1, 10.0f);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[3], "");
}

TEST_F(Calc_Test, RangeBeyondThePatternIsCutToItsPoints) {
  Restraints_Tail().Tail.Plot_Range[0] = {5.0f, 120.0f};
  const auto l = Calc_Pattern_Lines(1, 10.0f);
  ASSERT_EQ(l.size(), 3u + 126u);
  EXPECT_EQ(l[3].substr(0, 8), " 1.0000 ");
  units::Close(7);
  std::ifstream f("run.out");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("reaches beyond its points"), std::string::npos);
}

TEST_F(Calc_Test, FreeLayoutAndFile) {
  Pattern_Readers()(1).Constant_Step_Flag = 0;
  Restraints_Tail().Tail.Plot_Range[0] = {10.25f, 10.5f};
  auto l = Calc_Pattern_Lines(1, 10.0f);
  ASSERT_EQ(l.size(), 6u + 3u);   // points 3 to 5: the last below each bound
  EXPECT_EQ(l[0], "XYDATA");
  EXPECT_EQ(l[2], "! Calculated pattern using PCR file: run");
  EXPECT_EQ(l[5], "TEMP     295.000");
  EXPECT_EQ(l[6], "       10.2000        3.0000");
  Restraints_Tail().Tail.Plot_Range[0] = {50.0f, 40.0f};
  EXPECT_EQ(Calc_Pattern_Lines(1, 10.0f).size(), 6u);
  Write_Calc_Pattern_File(1, 10.0f);
  std::ifstream f("sample.calc");
  std::string first;
  std::getline(f, first);
  EXPECT_EQ(first, "XYDATA");
}

}  // namespace
}  // namespace rivano
