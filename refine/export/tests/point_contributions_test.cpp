#include "refine/export/point_contributions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/export/tests/export_test_support.h"
#include "refine/patterns/pattern_state.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"

namespace rivano {
namespace {

using export_test::Export_Test;
using export_test::Lines_Of;

// A profile-matching phase on ten points from 10 to 10.9 degrees: two reflections on
// point 3, one on point 6, one in an excluded region and one above Thmax.
class Spr_Test : public Export_Test {
 protected:
  void SetUp() override {
    Export_Test::SetUp();
    Ph(1).Jbt = 2;
    Ph(1).Phase_Contribution[0] = 1;
    pcr::Pat(1).Uni = 0;
    pcr::Pat(1).Nex = 1;
    pcr::Inst(1).Excluded = {{10.7f, 10.8f}};
    auto& obs = Pattern_Readers()(1);
    obs.NPTS = 10;
    obs.THMIN = 10.0f;
    obs.STEP = 0.1f;
    obs.THMAX = 10.9f;
    obs.Constant_Step_Flag = 1;
    auto& pa = Dims().Arrays.Pattern_Arrays;
    const int maxr = Dims().Dimension_Limits.MaxREFLX;
    for (int i = 1; i <= 10; ++i) {
      pa.TXV(i, 1) = 10.0f + 0.1f * static_cast<float>(i - 1);
      pa.Y(i, 1) = 100.0f;
      pa.VAR(i, 1) = 100.0f;
      pa.YC(i, 1) = 60.0f;
      pa.BK(i, 1) = 30.0f;
      pa.KR(i, 1) = 1 + maxr * 3;   // reflections 1 to 3 reach every point
    }
    Reflection_Count() = Reflection_Counts{};
    Reflection_Count()(1, 1) = 5;
    auto& ra = Dims().Arrays.Reflection_Arrays;
    const float t[5] = {10.21f, 10.24f, 10.52f, 10.75f, 12.0f};
    for (int k = 1; k <= 5; ++k) {
      Reflection_Code_Fields f;
      f.h = k;
      f.phase = 1;
      f.wavelength = 1;
      ASSERT_TRUE(Encode_Reflection_Code(f, ra.IREFS(k, 1)));
      ra.REFS(k, 1, 1) = 0.1f;
      ra.REFS(k, 2, 1) = t[k - 1];
      ra.REFS(k, 3, 1) = 1.0f;
      ra.CORR(k, 1) = 1.0f;
      ra.FF(k, 1) = 10.0f;
    }
  }
};

TEST_F(Spr_Test, PointsAtTheReflections) {
  const auto l = Point_Contribution_Lines(1, 10);
  // Points 3 (once, for two reflections) and 6 are listed; the last listed point is not
  // written: Npoi 1, and Neff the upper end of its range.
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], "! Npoi  Neff x-unit");
  EXPECT_EQ(l[1], "     1     3     0");
  EXPECT_EQ(l[2], "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      2theta     2theta1     2theta2");
  EXPECT_EQ(l[4].substr(0, 24), "     1     3     1     3");
  EXPECT_EQ(l[4].substr(36, 12), "     100.000");   // the variance
  EXPECT_EQ(l[5].substr(0, 24), std::string(24, ' '));
}

TEST_F(Spr_Test, NamesAndEnergyPatterns) {
  pcr::Files(1).Profile_Points_Name = "run1";
  EXPECT_EQ(Point_Contribution_File_Name(1), "run1.spr");
  pcr::Files(1).Profile_Points_Name = "old.dir/run1";
  EXPECT_EQ(Point_Contribution_File_Name(1), "old.dir/run1");
  pcr::Files(1).Profile_Points_Name = "";
  EXPECT_EQ(Point_Contribution_File_Name(1), "job.spr");
  pcr::Pat(1).Uni = 2;
  EXPECT_EQ(Point_Contribution_Lines(1, 10).size(), 2u);
  pcr::Pat(1).Uni = 0;
  Write_Point_Contributions(1, 10);
  EXPECT_EQ(Lines_Of("job.spr"), Point_Contribution_Lines(1, 10));
}

}  // namespace
}  // namespace rivano
