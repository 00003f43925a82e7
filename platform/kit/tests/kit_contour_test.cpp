// Contour lines (crossings against python3-contourpy) and filled contours of the kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/kit/contour.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"

namespace {

using namespace kit;

// z = x^2 + y^2 + 0.3 x y on x = 0..3, y = 0..2
const std::vector<double> kX = {0, 1, 2, 3}, kY = {0, 1, 2};
const std::vector<double> kZ = {0.0, 1.0, 4.0, 9.0, 1.0, 2.3, 5.6, 10.9, 4.0, 5.6, 9.2, 14.8};

TEST(Contour, Crossings_Agree_With_Contourpy) {
  struct Case {
    double level;
    std::vector<std::pair<double, double>> points;   // contourpy's line vertices
  };
  const Case cases[] = {
      {2.5, {{0.0, 1.5}, {1.0, 1.060606}, {1.060606, 1.0}, {1.5, 0.0}}},
      {6.0, {{1.111111, 2.0}, {2.0, 1.111111}, {2.075472, 1.0}, {2.4, 0.0}}},
  };
  for (const Case& c : cases) {
    const std::vector<double> levels = {c.level};
    const auto segs = Contour_Lines(kX, kY, kZ, levels);
    std::vector<std::pair<double, double>> ends;
    for (const auto& s : segs) {
      ends.push_back({s.x1, s.y1});
      ends.push_back({s.x2, s.y2});
    }
    for (const auto& p : c.points) {
      const bool found = std::any_of(ends.begin(), ends.end(), [&](const auto& e) {
        return std::abs(e.first - p.first) < 1e-6 && std::abs(e.second - p.second) < 1e-6;
      });
      EXPECT_TRUE(found) << c.level << " (" << p.first << ", " << p.second << ")";
    }
    // every segment end is one of contourpy's vertices: no stray crossing
    for (const auto& e : ends) {
      const bool known = std::any_of(c.points.begin(), c.points.end(), [&](const auto& p) {
        return std::abs(e.first - p.first) < 1e-6 && std::abs(e.second - p.second) < 1e-6;
      });
      EXPECT_TRUE(known) << c.level << " (" << e.first << ", " << e.second << ")";
    }
  }
  EXPECT_TRUE(Contour_Lines(kX, kY, std::vector<double>(3, 0), std::vector<double>{1}).empty());
}

class Contour_Map : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Use();
    Kit_Init();
    WBitmapCreate(bmp_, 300, 200);
    IGrSelect(Target_Bitmap, bmp_);
    IGrUnits(0, 0, 300, 200);
    IPgArea(0, 0, 1, 1);
    IPgUnits(0, 0, 3, 2);
  }
  int bmp_ = 0;
};

TEST_F(Contour_Map, Given_Levels_Fill_Bands_In_The_Colours_Of_Their_Sets) {
  IPgContourStyle(3, Contour_Custom);
  IPgContourColour(1, 255);          // red
  IPgContourColour(2, 65280);        // green
  IPgContourColour(3, 16711680);     // blue
  const std::vector<double> levels = {3, 8, 15};
  IPgConFill2(kX, kY, kZ, levels);
  const Image img = Render(*Target_Display_List(Target_Bitmap, bmp_));
  // the pixel of grid point (0, 0) (z 0) is red, of (3, 1) (z 10.9) blue, of (2, 1) (5.6) green
  EXPECT_EQ(img.Pixel(2, 197), 0xFF0000u);
  EXPECT_EQ(img.Pixel(297, 100), 0x0000FFu);
  EXPECT_EQ(img.Pixel(200, 100), 0x00FF00u);
  // lines: one segments primitive per level, coloured from set 1 to set 2
  IGrClear();
  IPgContourStyle(10, Contour_Fine);
  IPgContourColour(1, 255);
  IPgContourColour(2, 16711680);
  IPgContourLevels(3);
  IPgContour(kX, kY, kZ);
  const auto& items = Target_Display_List(Target_Bitmap, bmp_)->items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items.front().colour, 0xFF0000u);
  EXPECT_EQ(items.back().colour, 0x0000FFu);
}

}  // namespace
