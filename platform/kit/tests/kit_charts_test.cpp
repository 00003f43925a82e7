// Bar, polar and pie charts, legends, the print-options dialog and IStringToReal.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/kit/charts.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"

using namespace kit;

namespace {

// A 200 x 100 bitmap, units 0..1, the plot frame over x 0.25..0.75, y 0.2..0.8 (pixels 50..150
// by 20..80: a polar chart of radius 30 about (100, 50)).
class Charts : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Use();
    Kit_Init();
    WBitmapCreate(bmp_, 200, 100);
    IGrSelect(Target_Bitmap, bmp_);
    IGrArea(0, 0, 1, 1);
    IGrUnits(0, 0, 1, 1);
    IPgArea(0.25, 0.2, 0.75, 0.8);
  }
  std::vector<const Primitive*> Of(Prim_Kind k) {
    std::vector<const Primitive*> v;
    for (auto& p : Target_Display_List(Target_Bitmap, bmp_)->items)
      if (p.kind == k) v.push_back(&p);
    return v;
  }
  int bmp_ = 0;
};

TEST_F(Charts, Polar_Points_Lie_At_Their_Angle_And_Radius) {
  IPgUnitsPolar(1);
  // the ring leaves 1.6 character heights for the angle numbers
  double cw = 0, ch = 0;
  Char_Cell_Pixels(cw, ch);
  const double radius = 30 - 1.6 * ch;
  Point2 p;
  ASSERT_TRUE(Polar_Pixel(1, 90, p));   // straight above the centre at the full radius
  EXPECT_NEAR(p.x, 100, 1e-9);
  EXPECT_NEAR(p.y, 50 - radius, 1e-9);
  ASSERT_TRUE(Polar_Pixel(0.5, 180, p));
  EXPECT_NEAR(p.x, 100 - radius / 2, 1e-9);
  EXPECT_NEAR(p.y, 50, 1e-9);
  // A largest radius of 0 or less is taken as 1.
  IPgUnitsPolar(0);
  EXPECT_EQ(Polar_Radius_Max(), 1);
  IPgUnitsPolar(-3);
  EXPECT_EQ(Polar_Radius_Max(), 1);
  // Markers beyond the outer ring are left out.
  IPgUnitsPolar(2);
  const std::vector<double> r = {1, 2, 3}, a = {0, 45, 90};
  IPgPolarMarkers(r, a, Marker_Circle, 255);
  auto m = Of(Prim_Kind::Markers);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]->points.size(), 2u);
  EXPECT_EQ(m[0]->colour, 0xFF0000u);
  // Rings and twelve spokes.
  IPgPolarAxes("NT");
  EXPECT_GE(Of(Prim_Kind::Ellipse).size(), 2u);
  EXPECT_GE(Of(Prim_Kind::Segments)[0]->points.size(), 24u);
}

TEST_F(Charts, Pie_Slices_Begin_At_Their_Start_And_Share_The_Circle) {
  const std::vector<double> v = {1, 1, 2};
  auto s = Pie_Slices(v, 90);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_DOUBLE_EQ(s[0].from, 90);
  EXPECT_DOUBLE_EQ(s[0].to, 180);
  EXPECT_DOUBLE_EQ(s[1].to, 270);
  EXPECT_DOUBLE_EQ(s[2].to, 450);
  // Negative values count as 0; a sum of 0 draws the outline only.
  const std::vector<double> z = {0, -1};
  auto e = Pie_Slices(z, 90);
  EXPECT_DOUBLE_EQ(e[1].to - e[1].from, 0);
  const std::vector<int> colours = {255, 65280};
  IPgPieChart(z, colours);
  EXPECT_TRUE(Of(Prim_Kind::Polygon).empty());
  IPgPieChart(v, colours);
  auto p = Of(Prim_Kind::Polygon);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0]->colour, 0xFF0000u);
  EXPECT_EQ(p[1]->colour, 0x00FF00u);
  EXPECT_EQ(p[2]->colour, 0xFF0000u);   // colours repeat
  // The first slice starts at the top of the circle.
  double cw = 0, ch = 0;
  Char_Cell_Pixels(cw, ch);
  EXPECT_NEAR(p[0]->points[1].x, 100, 1e-9);
  EXPECT_NEAR(p[0]->points[1].y, 20 + 1.6 * ch, 1e-9);
}

TEST_F(Charts, Bars_Stand_On_Zero_Or_The_Nearest_Frame_Edge) {
  IPgUnits(0, 0, 4, 20);
  const std::vector<double> v = {10, 20};
  IPgBarChart(v, 1, 2, 2, 255);
  IPgBarChart(v, 2, 2, 2, 65280);
  auto p = Of(Prim_Kind::Polygon);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[0]->points[0].y, 80, 1e-9);   // from y = 0 at the frame bottom
  EXPECT_NEAR(p[0]->points[2].y, 50, 1e-9);   // to 10 of 20
  EXPECT_LT(p[0]->points[0].x, p[2]->points[0].x);   // set 2 beside set 1 in the same cell
  // Units above 0: the bars start at the frame bottom.
  IPgUnits(0, 10, 4, 20);
  const std::vector<double> w = {15};
  IPgBarChart(w, 1, 1, 1, 0);
  p = Of(Prim_Kind::Polygon);
  EXPECT_NEAR(p.back()->points[0].y, 80, 1e-9);
  EXPECT_NEAR(p.back()->points[2].y, 50, 1e-9);
}

TEST_F(Charts, Legend_Lists_Its_Entries_From_The_Top_Of_Its_Area) {
  WGrTextFont(101, 0, 0.02, 0.06);
  IPgLegendArea(0.8, 0.5, 0.95, 0.9);
  std::vector<Legend_Entry> e(3);
  e[0] = {.name = "one", .kind = Key_Line, .colour = 255, .line_style = 0, .marker = Marker_Square};
  e[1] = {.name = "two", .kind = Key_Box, .colour = 65280};
  e[2] = {.name = "three", .kind = Key_Line, .line_style = -1};
  IPgLegend(e);
  auto t = Of(Prim_Kind::Text);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0]->text, "one");
  EXPECT_LT(t[0]->points[0].y, t[1]->points[0].y);
  EXPECT_GT(t[0]->points[0].y, 10);
  EXPECT_EQ(Of(Prim_Kind::Markers).size(), 1u);
  EXPECT_EQ(Of(Prim_Kind::Polygon).size(), 1u);
  // Entries that do not fit are left out.
  IPgLegendArea(0.8, 0.85, 0.95, 0.9);
  IPgLegend(e);
  EXPECT_EQ(Of(Prim_Kind::Text).size(), 3u);
}

TEST(Kit_Numbers, IStringToReal_Reads_Whole_Numbers_Only) {
  struct Case {
    const char* text;
    int error;
    double value;
  } cases[] = {{"  1.5 ", 0, 1.5}, {"-2", 0, -2}, {"1.0D3", 0, 1000}, {"3e-2", 0, 0.03},
               {"0.0000", 0, 0}, {"", Err_Bad_Real, 0}, {"   ", Err_Bad_Real, 0},
               {"1.5x", Err_Bad_Real, 0}, {"inf", Err_Bad_Real, 0}, {"nan", Err_Bad_Real, 0},
               {"0x10", Err_Bad_Real, 0}, {"1 2", Err_Bad_Real, 0}, {"1e999", Err_Bad_Real, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double v = 7;
    EXPECT_EQ(IStringToReal(c.text, v), c.error);
    EXPECT_EQ(v, c.value);
  }
  float f = 1;
  EXPECT_EQ(IStringToReal("1e39", f), Err_Bad_Real);   // beyond single precision
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(IStringToReal("0.25", f), 0);
  EXPECT_EQ(f, 0.25f);
}

TEST(Kit_Print, The_Print_Options_Dialog_Prints_To_The_PostScript_File_Named) {
  headless::Use();
  Kit_Init();
  const std::string dir = ::testing::TempDir() + "kit_print_options/";
  osys::Make_Directory(dir);
  int bmp = 0;
  WBitmapCreate(bmp, 100, 80);
  IGrSelect(Target_Bitmap, bmp);
  // A command that must not run: printing to a file never calls it.
  Set_Print_Command({"/nonexistent/print-command"});
  headless::Set_Script("file " + dir + "page.ps\nfile cancel\n");
  ASSERT_TRUE(WPrintOptionsDialog());
  IGrHardCopySelect(1, Hard_Printer);
  IGrHardCopy(" ");
  IGrColourN(255);
  IGrRectangle(0.1, 0.1, 0.5, 0.5);
  IGrHardCopy("S");
  EXPECT_EQ(Kit_Error(), Err_None);
  std::ifstream in(dir + "page.ps");
  const std::string ps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(ps.substr(0, 4), "%!PS");
  EXPECT_TRUE(Take_Print_File().empty());   // used once
  // Cancelled: false, and no file is kept for the next hard copy.
  EXPECT_FALSE(WPrintOptionsDialog());
  EXPECT_TRUE(Take_Print_File().empty());
  Set_Print_Command({});
}

}  // namespace
