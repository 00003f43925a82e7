#include "refine/output/calc_pattern_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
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

// The head of the constant-step layout gives the first and the last value written, so that a
// reader placing the values from the head by the step finds each at its point: a range wider
// than the pattern (5 to 130 of a pattern from 10 to 110) once gave 5 and 130 with the values
// from 10 on, each placed 5 degrees too low.
TEST_F(Calc_Test, HeadGivesTheValuesWritten) {
  const struct {
    std::array<float, 2> range;
    const char* head;
    int first, count;   // the point of the first value, the number of values
  } cases[] = {
      {{5.0f, 130.0f}, "      10.000000       0.100000     110.000000", 1, 1001},     // beyond both ends
      {{5.0f, 60.0f}, "      10.000000       0.100000      60.000000", 1, 501},       // beyond the start
      {{50.0f, 130.0f}, "      50.000000       0.100000     110.000000", 401, 601},   // beyond the end
      {{10.0f, 110.0f}, "      10.000000       0.100000     110.000000", 1, 1001},    // the pattern
      {{20.013f, 30.0f}, "      20.000000       0.100000      30.000000", 101, 101},  // off a point
  };
  for (const auto& c : cases) {
    Restraints_Tail().Tail.Plot_Range[0] = c.range;
    const auto l = Calc_Pattern_Lines(1, 100000.0f);
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[2].substr(0, 45), c.head) << c.range[0] << " " << c.range[1];
    std::vector<float> values;
    for (std::size_t i = 3; i < l.size(); ++i) {
      std::istringstream in(l[i]);
      for (float v; in >> v;) values.push_back(v);
    }
    // YC(i) is i: the first value names its point; as many values as the head spans.
    ASSERT_EQ(static_cast<int>(values.size()), c.count) << c.range[0];
    EXPECT_EQ(static_cast<int>(values.front()), c.first) << c.range[0];
    std::istringstream head(l[2]);
    float start = 0, step = 0, end = 0;
    head >> start >> step >> end;
    EXPECT_EQ(static_cast<int>(std::lround((end - start) / step)) + 1, c.count) << c.range[0];
  }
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
