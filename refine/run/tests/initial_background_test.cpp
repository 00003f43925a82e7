#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/math/general_maths.h"
#include "platform/units/units.h"
#include "refine/patterns/pattern_state.h"
#include "refine/run/initial_background.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;
using setup_test::Stopped;

class Initial_Background_Test : public Setup_Test {
 protected:
  void SetUp() override {
    Setup_Test::SetUp();
    Reset_Pattern_Readers();
  }
  // Pattern 1 on the abscissae xs (constant step when they are evenly spaced by step).
  void Data(const std::vector<float>& xs, float step, bool constant) {
    Observed_Pattern_Values& v = Pattern_Readers()(1);
    v.NPTS = static_cast<int>(xs.size());
    v.THMIN = xs.front();
    v.THMAX = xs.back();
    v.STEP = step;
    v.Constant_Step_Flag = constant ? 1 : 0;
    for (std::size_t i = 0; i < xs.size(); ++i) Dims().Arrays.Pattern_Arrays.TXV(static_cast<int>(i) + 1, 1) = xs[i];
  }
  void Grid(float first, float step, int n) {
    std::vector<float> xs;
    for (int i = 0; i < n; ++i) xs.push_back(first + step * static_cast<float>(i));
    Data(xs, step, true);
  }
  // Background points (position, height) with the signed kind nba.
  void Points(int nba, const std::vector<std::pair<float, float>>& pts) {
    pcr::Pat(1).Nba = std::abs(nba);
    pcr::Pat(1).Background_Sign = nba < 0 ? -1 : 1;
    pcr::Inst(1).Background_Position.clear();
    for (std::size_t j = 0; j < pts.size(); ++j) {
      pcr::Inst(1).Background_Position.push_back(pts[j].first);
      pcr::PG().V(14 + static_cast<int>(j), 1) = pts[j].second;
    }
  }
  std::string Run() {
    try {
      Setup_Initial_Background(1);
      return "";
    } catch (const Stopped&) {
      return Last_Box();
    }
  }
  static float BK(int i) { return Dims().Arrays.Pattern_Arrays.BK(i, 1); }
};

TEST_F(Initial_Background_Test, LinearInterpolationAcrossAndAtTheEnds) {
  Grid(10.0f, 1.0f, 11);
  Points(2, {{0.0f, 100.0f}, {30.0f, 400.0f}});   // one segment over the whole range
  ASSERT_EQ(Run(), "");
  for (int i = 1; i <= 10; ++i) EXPECT_NEAR(BK(i), 100.0f + 10.0f * (9.0f + static_cast<float>(i)), 1e-3f) << i;
  EXPECT_EQ(BK(11), BK(10));

  Points(3, {{10.0f, 50.0f}, {15.0f, 100.0f}, {20.0f, 0.0f}});   // first and last at xmin and xmax
  ASSERT_EQ(Run(), "");
  EXPECT_FLOAT_EQ(BK(1), 50.0f);
  EXPECT_FLOAT_EQ(BK(2), 60.0f);
  EXPECT_FLOAT_EQ(BK(6), 100.0f);
  EXPECT_FLOAT_EQ(BK(10), 20.0f);

  Points(3, {{10.0f, 50.0f}, {15.0f, 100.0f}, {15.00005f, 300.0f}});   // a step of 5e-5: flat
  ASSERT_EQ(Run(), "");
  EXPECT_FLOAT_EQ(BK(8), 300.0f);
}

// Points beyond the data, before it or out of order would run past the pattern or give
// values from an unrelated segment.
TEST_F(Initial_Background_Test, PointsOutsideTheDataOrUnsorted) {
  Grid(10.0f, 1.0f, 5);
  Points(2, {{100.0f, 7.0f}, {200.0f, 9.0f}});
  ASSERT_EQ(Run(), "");
  for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(BK(i), 7.0f);

  Points(2, {{1.0f, 7.0f}, {2.0f, 9.0f}});
  ASSERT_EQ(Run(), "");
  for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(BK(i), 9.0f);

  Points(3, {{10.0f, 1.0f}, {13.0f, 2.0f}, {12.0f, 3.0f}});
  EXPECT_EQ(Run(), "Wrong background points");
  EXPECT_TRUE(Has(screen.lines, "must ascend"));
}

TEST_F(Initial_Background_Test, SplineThroughItsPointsWithTheExtension) {
  Grid(0.0f, 0.5f, 41);
  std::vector<std::pair<float, float>> pts = {{2.0f, 10.0f}, {5.0f, 14.0f}, {8.0f, 11.0f},
                                              {11.0f, 12.0f}, {14.0f, 9.0f}, {17.0f, 10.0f}};
  Points(-6, pts);
  ASSERT_EQ(Run(), "");
  for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(BK(i), 10.0f);   // up to the first point
  EXPECT_NEAR(BK(11), 14.0f, 1e-4f);                              // x = 5 is a node
  EXPECT_NEAR(BK(35), 10.0f, 1e-4f);                              // x = 17
  EXPECT_NEAR(BK(41), 10.0f, 1e-4f);                              // the extension point at xmax

  Points(-6, {{2.0f, 1.0f}, {5.0f, 2.0f}});
  EXPECT_EQ(Run(), "Wrong background points");
  Points(-6, {{2.0f, 1.0f}, {8.0f, 2.0f}, {5.0f, 3.0f}, {9.0f, 1.0f}, {10.0f, 1.0f}, {11.0f, 1.0f}});
  EXPECT_EQ(Run(), "Wrong background points");
}

TEST_F(Initial_Background_Test, FourierAndChebyshevSeries) {
  Grid(1000.0f, 1000.0f, 5);   // time of flight up to 5000
  pcr::Pat(1).Uni = 1;
  pcr::Pat(1).Nba = 4;
  pcr::Pat(1).Background_Sign = -1;
  pcr::PG().V(14, 1) = 5.0f;
  pcr::PG().V(15, 1) = 2.0f;
  ASSERT_EQ(Run(), "");
  for (int i = 1; i <= 5; ++i) {
    const float x = 1000.0f * static_cast<float>(i);
    EXPECT_NEAR(BK(i), 5.0f + 2.0f * gemlat::Cosd_sp(180.0f / 5000.0f * x), 1e-5f) << i;
  }

  pcr::Pat(1).Uni = 0;
  pcr::Pat(1).Nba = 5;
  pcr::PG().V(16, 1) = 1.0f;   // B2
  ASSERT_EQ(Run(), "");
  // u = -1, 0, 1 at the first, middle and last points: cos(k t) with t = pi, pi/2, 0.
  EXPECT_NEAR(BK(1), 5.0f - 2.0f + 1.0f, 1e-5f);
  EXPECT_NEAR(BK(3), 5.0f + 0.0f - 1.0f, 1e-5f);
  EXPECT_NEAR(BK(5), 5.0f + 2.0f + 1.0f, 1e-5f);

  Grid(20.0f, 0.0f, 1);
  EXPECT_EQ(Run(), "Wrong background points");
  EXPECT_TRUE(Has(screen.lines, "Chebyshev"));
}

TEST_F(Initial_Background_Test, BackgroundFileOfBothKinds) {
  pcr::Files(1).Data_Name = "obs";
  pcr::Pat(1).Nba = 1;
  pcr::Pat(1).Background_Sign = 1;
  Grid(10.0f, 1.0f, 4);
  units_test::Put_File("obs.bac", "title\n1 2\n3\n4.5\n");
  ASSERT_EQ(Run(), "");
  EXPECT_FLOAT_EQ(BK(1), 1.0f);
  EXPECT_FLOAT_EQ(BK(4), 4.5f);

  units_test::Put_File("obs.bac", "title\n1 2\n");
  EXPECT_EQ(Run(), "End of file *.BAC");

  Data({10.0f, 10.5f, 12.0f, 13.0f}, 1.0f, false);
  for (int i = 1; i <= 4; ++i) Dims().Arrays.Pattern_Arrays.BK(i, 1) = -1.0f;
  units_test::Put_File("obs.bac", "title\n10 5\n! a note\n  ! another\n10.5 6\n12 7\n\n13 8\n");
  ASSERT_EQ(Run(), "");
  EXPECT_FLOAT_EQ(BK(1), 5.0f);
  EXPECT_FLOAT_EQ(BK(2), 6.0f);
  EXPECT_FLOAT_EQ(BK(3), 7.0f);
  EXPECT_FLOAT_EQ(BK(4), 8.0f);   // the blank line is passed over (it ended the points)
  // A text after the last point ends the points; the points it leaves keep their values.
  for (int i = 1; i <= 4; ++i) Dims().Arrays.Pattern_Arrays.BK(i, 1) = -1.0f;
  units_test::Put_File("obs.bac", "title\n10 5\n10.5 6\nend of the points\n\n");
  ASSERT_EQ(Run(), "");
  EXPECT_FLOAT_EQ(BK(2), 6.0f);
  EXPECT_FLOAT_EQ(BK(3), -1.0f);

  // A line longer than the units read stops the run naming it: it repeated the line before
  // it into every point that followed, or ended the title and the points there.
  const std::string huge(1048580, ' ');
  for (const auto& [text, line] : {std::pair<std::string, int>{"title\n10 5\n" + huge + "\n12 7\n13 8\n", 3},
                                   {huge + "\n10 5\n", 1}}) {
    units_test::Put_File("obs.bac", text);
    EXPECT_EQ(Run(), "Error reading the file *.BAC");
    EXPECT_TRUE(Has(screen.lines, " => Line " + std::to_string(line) +
                           " of the file obs.bac cannot be read: a line is longer than 1048576 characters"));
  }

  // A file that does not give every point its background names the file, the line and the
  // cause on the screen before the box (the box stood alone), in both kinds.
  const struct {
    bool constant;
    std::string text, box, why;
  } bad[] = {
      {true, "", "End of file *.BAC", "The background file obs.bac is empty: it holds no title line"},
      {true, "title\n1 2\n3\n", "End of file *.BAC",
       "The background file obs.bac ends after line 3: it holds 3 of the 4 background values of the pattern's points"},
      {true, "title\n1 2\n3 / the rest\n4\n", "End of file *.BAC",
       "Line 3 of the background file obs.bac ends its values with a slash before value 2, after 3 of the 4 background "
       "values of the pattern's points"},
      {true, "title\n1 1.2.3\n3 4\n", "Error reading the file *.BAC",
       "Line 2 of the background file obs.bac cannot be read ('1.2.3' is no number): '1 1.2.3'"},
      // a decimal comma was a separator, and every value after it took the one before it
      // a decimal comma is two values, read list-directed: one too many for the points, and
      // the line of the comma named
      {true, "title\n1 2,5\n3 4\n", "Error reading the file *.BAC",
       "Line 3 of the background file obs.bac holds 2 values where 1 is left of the 4 background values of the "
       "pattern's points: '3 4' (line 2 holds a comma between digits: is a decimal comma meant?)"},
      // one value more than the pattern has points, on the last line or after it
      {true, "title\n1 2\n3 4 5\n", "Error reading the file *.BAC",
       "Line 3 of the background file obs.bac holds 3 values where 2 are left of the 4 background values of the "
       "pattern's points: '3 4 5'"},
      {true, "title\n1 2\n3 4\n5\n", "Error reading the file *.BAC",
       "Line 4 of the background file obs.bac holds values after the 4 background values of the pattern's points: '5'"},
      {true, "title\n1 2\n" + huge + "\n3 4\n", "Error reading the file *.BAC",
       "Line 3 of the file obs.bac cannot be read: a line is longer than 1048576 characters"},
      {false, "title\n10 5\n1.2.3 6\n12 7\n13 8\n", "Error reading the file *.BAC",
       "Line 3 of the background file obs.bac cannot be read ('1.2.3' is no number): '1.2.3 6'"},
      {false, "title\n10 5\n10.5\n12 7\n13 8\n", "Error reading the file *.BAC",
       "Line 3 of the background file obs.bac cannot be read (fewer than two numbers, the abscissa and the "
       "background): '10.5'"},
      {false, "title\n10 5\nabc\n12 7\n", "Error reading the file *.BAC",
       "Line 3 of the background file obs.bac cannot be read ('abc' is no number): 'abc'"},
      {false, "title\n10 5\n10.5 6\n12 7\n13 8\n14 9\n", "Error reading the file *.BAC",
       "Line 6 of the background file obs.bac holds a point after the 4 background points of the pattern: '14 9'"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.why);
    if (c.constant) Grid(10.0f, 1.0f, 4);
    else Data({10.0f, 10.5f, 12.0f, 13.0f}, 1.0f, false);
    units_test::Put_File("obs.bac", c.text);
    screen.lines.clear();
    EXPECT_EQ(Run(), c.box);
    EXPECT_TRUE(Has(screen.lines, " => " + c.why)) << ::testing::PrintToString(screen.lines);
    EXPECT_FALSE(units::Inquire_Unit(12).opened);
  }

  std::filesystem::remove("obs.bac");
  const std::string box = Run();
  EXPECT_NE(box.find("Error opening a BAC-file:"), std::string::npos) << box;
  EXPECT_NE(box.find("obs.bac"), std::string::npos) << box;
}

}  // namespace
}  // namespace rivano
