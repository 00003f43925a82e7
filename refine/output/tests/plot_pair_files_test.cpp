#include "refine/output/plot_pair_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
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

// Points at 19.0 .. 26.0 step 0.5 with an excluded region 20.5 .. 25.0; reflections of
// phases 1 and 3.
class Plot_Pair_Test : public Model_Run_Test {
 protected:
  Plot_Pair_Test() : Model_Run_Test("rvs_plot_pair_") {}
  void SetUp() override {
    Model_Run_Test::SetUp();
    Pcr_Context().Code = "abc";
    H().NPATT = 1;
    auto& obs = Pattern_Readers()(1);
    obs.NPTS = 15;
    obs.THMIN = 19.0f;
    obs.STEP = 0.5f;
    obs.THMAX = 26.0f;
    obs.Constant_Step_Flag = 1;
    pcr::Pat(1).Nex = 1;
    pcr::Inst(1).Excluded = {{20.5f, 25.0f}};
    auto& pa = Dims().Arrays.Pattern_Arrays;
    for (int i = 1; i <= 15; ++i) {
      pa.TXV(i, 1) = 19.0f + 0.5f * static_cast<float>(i - 1);
      pa.Y(i, 1) = 99.9f;
      pa.YC(i, 1) = 50.7f;
      pa.BK(i, 1) = 40.0f;
    }
    auto& ra = Dims().Arrays.Reflection_Arrays;
    const int phases[] = {1, 3};
    const float t[] = {19.3f, 22.0f};
    for (int k = 1; k <= 2; ++k) {
      Reflection_Code_Fields f;
      f.h = 1;
      f.k = 2;
      f.l = k;
      f.phase = phases[k - 1];
      f.wavelength = 1;
      ASSERT_TRUE(Encode_Reflection_Code(f, ra.IREFS(k, 1)));
      ra.REFS(k, 2, 1) = t[k - 1];
    }
  }
};

TEST_F(Plot_Pair_Test, FreeLayoutLeavesThePatternAsItWas) {
  Write_Plot_Pair_Free(1, 2, 40.0f, 160.0f);
  units::Close(1);
  units::Close(20);
  const auto p1 = Lines_Of("abc.pl1");
  // 15 points and the two edge records of the region.
  ASSERT_EQ(p1.size(), 17u);
  EXPECT_EQ(p1[0], fortio::Format_List(19.0f, 99.9f, 50.7f, 99.9f - 50.7f));
  EXPECT_EQ(p1[3], fortio::Format_List(20.0f, 0.0f, 0.0f, 0.0f));     // after the point at 20.0
  EXPECT_EQ(p1[4], fortio::Format_List(20.5f, 0.0f, 0.0f, 0.0f));     // the first blanked point
  EXPECT_EQ(p1[14], fortio::Format_List(25.5f, 0.0f, 0.0f, 0.0f));    // after the point at 25.0
  // The listing and every later output still see the observed and calculated counts.
  auto& pa = Dims().Arrays.Pattern_Arrays;
  for (int i = 1; i <= 15; ++i) {
    EXPECT_FLOAT_EQ(pa.Y(i, 1), 99.9f) << i;
    EXPECT_FLOAT_EQ(pa.YC(i, 1), 50.7f) << i;
  }
  // The tick inside the region is left out; phase 1 stands at 10.
  const auto p2 = Lines_Of("abc.pl2");
  ASSERT_EQ(p2.size(), 1u);
  EXPECT_EQ(p2[0], fortio::Format_List(19.3f, 10.0f, 0.8f));
  // Nothing at all when the pattern is flat.
  std::filesystem::remove("abc.pl1");
  Write_Plot_Pair_Free(1, 2, 160.0f, 160.0f);
  EXPECT_FALSE(std::filesystem::exists("abc.pl1"));
}

TEST_F(Plot_Pair_Test, IntegerAndRealLayouts) {
  Write_Plot_Pair_Integer(1, 2, 40.0f, 160.0f);
  units::Close(1);
  units::Close(20);
  auto p1 = Lines_Of("abc.pl1");
  ASSERT_EQ(p1.size(), 15u);
  // 99, 50 and D = INT(49.2) = 49 before the offset INT(160/4) = 40; inside the region D is 0.
  EXPECT_EQ(p1[0], "       19.0000       99       50        9       30");
  EXPECT_EQ(p1[5], "       21.5000       99       50      -40       30");
  auto p2 = Lines_Of("abc.pl2");
  ASSERT_EQ(p2.size(), 2u);
  EXPECT_EQ(p2[0], "       19.3000       0 (  1  2  1)   0");
  EXPECT_EQ(p2[1], "       22.0000     -20 (  1  2  2)   0");   // phase 3: -2 INT(160/16)
  Write_Plot_Pair_Real(1, 2, 40.0f, 150.0f);
  units::Close(1);
  units::Close(20);
  p1 = Lines_Of("abc.pl1");
  EXPECT_EQ(p1[0], fortio::Format("(5F14.4)", 19.0f, 99.9f, 50.7f, (99.9f - 50.7f) - 150.0f / 4.0f, 40.0f - 10.0f));
  p2 = Lines_Of("abc.pl2");
  EXPECT_EQ(p2[1].substr(14, 8), "     -18");   // INT(-2 x 150/16)
  // Several patterns: the pattern number in the names.
  H().NPATT = 12;
  Write_Plot_Pair_Real(1, 2, 40.0f, 150.0f);
  units::Close(1);
  units::Close(20);
  EXPECT_TRUE(std::filesystem::exists("abc_1.pl1"));
  EXPECT_TRUE(std::filesystem::exists("abc_1.pl2"));
}

}  // namespace
}  // namespace rivano
