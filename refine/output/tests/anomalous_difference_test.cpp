/*
 * Checks the interpolation of a table onto a regular grid and the plot file that sets two patterns
 * of different wavelength against each other. The fixture fills patterns 1 and 3 of the global
 * arrays, and the tests read the file's lines back from Anomalous_Difference_Lines by index or by
 * search. The writer is called once, for the file name. The last test spoils one input at a time
 * and expects either a plot or an empty list with a message in the listing.
 */
#include "refine/output/anomalous_difference_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/dims/dynamic_arrays.h"
#include "refine/lsq/tests/model_run_test.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"

namespace rivano {
namespace {

TEST(Interpolate_To_Grid, LinearInsideZeroOutside) {
  const std::vector<float> x = {1.0f, 2.0f, 4.0f};
  // The result replaces the table in y, so y has room for the longer of the two: five grid points
  // against three table points.
  std::vector<float> y = {10.0f, 20.0f, 40.0f, 0.0f, 0.0f};
  // 0.5 and 4.5 lie outside the table (1 to 4) and give 0; 3.5 lies three quarters of the way from
  // 2 to 4, so 20 + 0.75 * 20 = 35.
  Interpolate_To_Grid(3, x, y, 0.5f, 1.0f, 5);   // 0.5 1.5 2.5 3.5 4.5
  const std::vector<float> expect = {0.0f, 15.0f, 25.0f, 35.0f, 0.0f};
  EXPECT_EQ(y, expect);
  std::vector<float> z = {10.0f, 20.0f, 40.0f};
  Interpolate_To_Grid(3, x, z, 1.0f, 1.5f, 3);   // the last grid point on the last table point
  EXPECT_FLOAT_EQ(z[2], 40.0f);
}

class Anomalous_Test : public Model_Run_Test {
 protected:
  Anomalous_Test() : Model_Run_Test("rvs_anomalous_") {}
  void SetUp() override {
    Model_Run_Test::SetUp();
    // Arrays for three patterns.
    Deallocate_Dynamic_Arrays();
    // The number of patterns must be set before the allocation, because the loops below use
    // pattern 3 as an index.
    Dims().Dimension_Limits.Num_Patterns = 3;
    Allocate_Dynamic_Arrays();
    Pcr_Context().Code = "run";
    H().NPATT = 3;
    H().Title = "Anomalous test";
    pcr::Files(1).Data_Name = "res";
    pcr::Files(3).Data_Name = "nres";
    pcr::Inst(1).Lambda[0] = 1.0f;
    // With the same 2theta range, 20 to 40, the two wavelengths give different ranges of 2
    // sin(theta)/lambda: 0.347 to 0.684 and 0.232 to 0.456, so the overlap is 0.347 to 0.456.
    pcr::Inst(3).Lambda[0] = 1.5f;
    auto& pa = Dims().Arrays.Pattern_Arrays;
    for (int p : {1, 3}) {
      Pattern_Readers()(p).NPTS = 11;
      for (int i = 1; i <= 11; ++i) {
        pa.TXV(i, p) = 20.0f + 2.0f * static_cast<float>(i - 1);
        pa.Y(i, p) = 100.0f + static_cast<float>(i);
        pa.YC(i, p) = 100.0f;
        pa.BK(i, p) = 0.0f;
      }
    }
  }
};

TEST_F(Anomalous_Test, CommonGridAndFile) {
  const auto l = Anomalous_Difference_Lines(1, 3, 11, 11, "27-12-2026  at 12:00:00");
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[2], "# 27-12-2026  at 12:00:00");
  EXPECT_EQ(l[6], "# X LEGEND TEXT   : SinTheta/Lambda (1/Angtr.)");
  EXPECT_NE(std::find(l.begin(), l.end(), "#        FILE NAME  :  Observed: res minus nres"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "# NUMBER OF PATTERNS:            3          "), l.end());
  // The grid spans the overlap of the two ranges of 2 sin(theta)/lambda.
  const float start = std::max(2.0f * std::sin(10.0f * static_cast<float>(M_PI) / 180.0f) / 1.0f,
                               2.0f * std::sin(10.0f * static_cast<float>(M_PI) / 180.0f) / 1.5f);
  const float end = std::min(2.0f * std::sin(20.0f * static_cast<float>(M_PI) / 180.0f) / 1.0f,
                             2.0f * std::sin(20.0f * static_cast<float>(M_PI) / 180.0f) / 1.5f);
  EXPECT_NEAR(std::stof(l[8].substr(13, 14)), start, 1e-5);
  EXPECT_NEAR(std::stof(l[8].substr(27, 14)), end, 1e-5);
  EXPECT_EQ(std::count(l.begin(), l.end(), "#  NUMBER OF POINTS :         11"), 3);
  EXPECT_EQ(l.back(), "# END OF FILE ");
  Write_Anomalous_Difference_Plot(1, 3, 11, 11);
  // The 13 is the pattern numbers 1 and 3 side by side.
  EXPECT_TRUE(std::filesystem::exists("run_13.ggf"));
}

TEST_F(Anomalous_Test, GuardsOfTheScaleAndTheGrid) {
  auto& pa = Dims().Arrays.Pattern_Arrays;
  // A point at 2theta 0 has no correction and is left out; the rest still gives a file.
  pa.TXV(1, 1) = 0.0f;
  EXPECT_FALSE(Anomalous_Difference_Lines(1, 3, 11, 11, "d").empty());
  // No calculated intensity to scale with, or a single point: no file, a listing line.
  for (int i = 1; i <= 11; ++i) pa.YC(i, 1) = 0.0f;
  EXPECT_TRUE(Anomalous_Difference_Lines(1, 3, 11, 11, "d").empty());
  // The intensities are restored so that the single point alone can empty the next result.
  for (int i = 1; i <= 11; ++i) pa.YC(i, 1) = 100.0f;
  EXPECT_TRUE(Anomalous_Difference_Lines(1, 3, 1, 1, "d").empty());
  // Unit 7 is the listing; closing it puts its lines into run.out before they are read.
  units::Close(7);
  std::ifstream f("run.out");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("no file is written"), std::string::npos);
}

}  // namespace
}  // namespace rivano
