// Raster images drawn with a colour table, headless.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/kit/colour_image.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"

namespace {

using namespace kit;

class Colour_Image : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Use();
    Kit_Init();
    WBitmapCreate(bmp_, 40, 20);
    IGrSelect(Target_Bitmap, bmp_);
    IGrUnits(0, 0, 4, 2);
  }
  int bmp_ = 0;
};

TEST_F(Colour_Image, CellsTakeTheEntryTheirValueFallsIn) {
  // 4 x 2 cells, first row at the bottom; table red, green, blue, white over 0..4.
  const std::vector<float> v = {0.0f, 1.5f, 2.5f, 9.0f, -3.0f, 3.99f, NAN, 1.0f};
  const std::vector<int> table = {255, 65280, 16711680, 16777215};
  IGrColourN(65535);
  const int drawn = IGrImageColourTable(0, 0, 4, 2, 4, 2, v, 0.0, 4.0, table);
  EXPECT_EQ(drawn, 7);   // one NaN cell left out
  EXPECT_EQ(Current_Colour(), 65535);
  const Image img = Render(*Target_Display_List(Target_Bitmap, bmp_));
  EXPECT_EQ(img.Pixel(5, 15), 0xFF0000u);    // (1, 1): 0
  EXPECT_EQ(img.Pixel(15, 15), 0x00FF00u);   // (2, 1): 1.5
  EXPECT_EQ(img.Pixel(25, 15), 0x0000FFu);   // (3, 1): 2.5
  EXPECT_EQ(img.Pixel(35, 15), 0xFFFFFFu);   // (4, 1): above the range, last entry
  EXPECT_EQ(img.Pixel(5, 5), 0xFF0000u);     // (1, 2): below the range, first entry
  EXPECT_EQ(img.Pixel(15, 5), 0xFFFFFFu);    // (2, 2): 3.99
  EXPECT_EQ(img.Pixel(35, 5), 0x00FF00u);    // (4, 2): 1.0
}

TEST_F(Colour_Image, RunsJoinAndBadArgumentsDrawNothing) {
  const std::vector<float> flat(8, 5.0f);
  const std::vector<int> table = {0, 255};
  EXPECT_EQ(IGrImageColourTable(0, 0, 4, 2, 4, 2, flat, 0.0, 10.0, table), 2);   // one per row
  EXPECT_EQ(IGrImageColourTable(0, 0, 4, 2, 4, 2, flat, 5.0, 5.0, table), 2);    // empty range
  EXPECT_EQ(IGrImageColourTable(0, 0, 4, 2, 4, 3, flat, 0.0, 10.0, table), 0);   // too few values
  EXPECT_EQ(IGrImageColourTable(0, 0, 4, 2, 4, 2, flat, 0.0, 10.0, {}), 0);
  EXPECT_EQ(IGrImageColourTable(0, 0, 4, 2, 0, 2, flat, 0.0, 10.0, table), 0);
}

}  // namespace
