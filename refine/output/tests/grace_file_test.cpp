#include "refine/output/grace_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/lsq/tests/model_run_test.h"
#include "refine/output/tests/output_test_support.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/reflections/reflection_code.h"

namespace rivano {
namespace {

using output_tests::Lines_Of;

class Grace_Test : public Model_Run_Test {
 protected:
  Grace_Test() : Model_Run_Test("rvs_grace_") {}
  void SetUp() override {
    Model_Run_Test::SetUp();
    Pcr_Context().Code = "abc";
    H().Title = "COMM Silicon";
    auto& pat = pcr::Pat(1);
    pat.Uni = 0;
    pat.Nex = 1;
    pcr::Inst(1).Excluded = {{10.09f, 10.12f}};
    Pattern_Readers()(1).NPTS = 3;
    auto& pa = Dims().Arrays.Pattern_Arrays;
    const float y[] = {100.0f, 900.0f, 150.0f}, yc[] = {90.0f, 950.0f, 160.0f};
    for (int i = 1; i <= 3; ++i) {
      pa.TXV(i, 1) = 10.0f + 0.1f * static_cast<float>(i - 1);
      pa.Y(i, 1) = y[i - 1];
      pa.YC(i, 1) = yc[i - 1];
    }
    ASSERT_TRUE(output_tests::Two_Phase_Reflections(0.05f));
    pcr::PG().V(1, 1) = 0.01f;
  }
  static std::vector<std::string> Block(const std::vector<std::string>& l, const std::string& head) {
    auto it = std::find(l.begin(), l.end(), head);
    std::vector<std::string> out;
    if (it == l.end()) return out;
    for (it += 2; it != l.end() && it->rfind("@", 0) != 0; ++it) out.push_back(*it);
    return out;
  }
};

// Debian's gracebat (Grace 5.1.25) loaded the file of this fixture and drew its four sets
// while the writer was built.
TEST_F(Grace_Test, ProjectOfARefinement) {
  const auto l = Grace_File_Lines(1, 2, 999.9f, 3, "    Date: 27/12/2026  Time: 12:00:00.000");
  EXPECT_EQ(l[0], "# Grace project file");
  EXPECT_EQ(l[2], "@version 50110");
  EXPECT_NE(std::find(l.begin(), l.end(), "@timestamp def  \"    Date: 27/12/2026  Time: 12:00:00.000\" "), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "@    title \"  Silicon \" "), l.end());   // the blank after COMM stays
  EXPECT_NE(std::find(l.begin(), l.end(), "@    xaxis  label \"2Theta (degrees)\""), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "@    xaxis  tick major      10"), l.end());
  // ymin -259.975 (the excluded point, at -Imax/4, takes part too); dy 100 doubles to 200.
  EXPECT_NE(std::find(l.begin(), l.end(), "@    world ymin        -259.98"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "@    yaxis  tick major     200"), l.end());
  EXPECT_EQ(Block(l, "@target G0.S0"), (std::vector<std::string>{"    10.00000    100.0000", "    10.20000    150.0000"}));
  EXPECT_EQ(Block(l, "@target G0.S2"), (std::vector<std::string>{"    10.00000   -239.9750", "    10.20000   -259.9750"}));
  // Ticks with the zero: phase 1 at 0, phase 2 at -INT(999.9/16); the second lies in the
  // excluded region (10.11) and is left out.
  EXPECT_EQ(Block(l, "@target G0.S3"), (std::vector<std::string>{"    10.06000         0"}));
  EXPECT_EQ(l.back(), "    10.06000         0");
  const auto sets = std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("@    s3 ", 0) == 0; });
  EXPECT_EQ(sets, 49);
}

TEST_F(Grace_Test, SpacingsAndUnusableMaximum) {
  // Time of flight from 1000 to 20000: dx 4000.
  pcr::Pat(1).Uni = 1;
  pcr::Pat(1).Npr = 10;
  auto& pa = Dims().Arrays.Pattern_Arrays;
  pa.TXV(1, 1) = 1000.0f;
  pa.TXV(2, 1) = 10000.0f;
  pa.TXV(3, 1) = 20000.0f;
  auto l = Grace_File_Lines(1, 2, 1000.0f, 3, "stamp");
  EXPECT_NE(std::find(l.begin(), l.end(), "@    xaxis  tick major    4000"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "@    xaxis  label \"T.O.F.(micro-seconds)\""), l.end());
  // A maximum that is not a number no longer stops the run in the spacing loop.
  l = Grace_File_Lines(1, 2, std::nanf(""), 3, "stamp");
  EXPECT_EQ(l[0], "# Grace project file");
  l = Grace_File_Lines(1, 2, INFINITY, 3, "stamp");
  EXPECT_EQ(l[0], "# Grace project file");
  // Several patterns: the pattern number in the name.
  H().NPATT = 12;
  Write_Grace_File(1, 2, 1000.0f, 3);
  EXPECT_TRUE(std::filesystem::exists("abc_1.agr"));
  EXPECT_GT(Lines_Of("abc_1.agr").size(), 300u);
}

}  // namespace
}  // namespace rivano
