// Presentation graphics (data sets, axes, captions, legend keys, hatches), the PNG reader
// and the picture comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/kit/contour.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/kit/presentation.h"
#include "platform/kit/view3d.h"
#include "platform/os/os.h"

namespace {

using namespace kit;

std::string units_Slurp(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A 200 x 100 bitmap, graphics units 0..200 by 0..100, the plot frame from (50, 20) to
// (150, 80) in those units, plot units 0..10 by 0..100.
class Presentation : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Use();
    Kit_Init();
    WBitmapCreate(bmp_, 200, 100);
    IGrSelect(Target_Bitmap, bmp_);
    IGrArea(0, 0, 1, 1);
    IGrUnits(0, 0, 200, 100);
    IPgArea(0.25, 0.2, 0.75, 0.8);
    IPgUnits(0, 0, 10, 100);
    dir_ = ::testing::TempDir() + "kit_presentation/";
    osys::Make_Directory(dir_);
  }
  const Display_List& List() { return *Target_Display_List(Target_Bitmap, bmp_); }
  Image Picture() { return Render(List()); }
  std::vector<const Primitive*> Of(Prim_Kind k) {
    std::vector<const Primitive*> v;
    for (auto& p : List().items)
      if (p.kind == k) v.push_back(&p);
    return v;
  }
  int bmp_ = 0;
  std::string dir_;
};

TEST(Presentation_Ticks, Steps_Of_One_Two_Five_And_Decades) {
  struct Case {
    double a, b;
    int scale;
    std::vector<double> values;
  };
  const Case cases[] = {
      {0, 10, Scale_Linear, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {0, 1234, Scale_Linear, {0, 200, 400, 600, 800, 1000, 1200}},
      {-0.35, 0.35, Scale_Linear, {-0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3}},
      {80, 20, Scale_Linear, {20, 30, 40, 50, 60, 70, 80}},
      {1, 1000, Scale_Log, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100,
                            200, 300, 400, 500, 600, 700, 800, 900, 1000}},
      {0, 100, Scale_Log, {}},   // a log axis cannot start at 0
      {5, 5, Scale_Linear, {}},
  };
  for (const Case& c : cases) {
    const std::vector<Pg_Tick> t = Pg_Ticks(c.a, c.b, c.scale);
    ASSERT_EQ(t.size(), c.values.size()) << c.a << " " << c.b;
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i].value, c.values[i], 1e-9 * std::abs(c.values[i]) + 1e-12);
    if (c.scale == Scale_Log && !t.empty()) {
      EXPECT_TRUE(t[0].major);
      EXPECT_FALSE(t[1].major);
      EXPECT_TRUE(t[9].major);
    }
  }
  EXPECT_EQ(Pg_Number(0.1 * 3, 0.1), "0.3");
  EXPECT_EQ(Pg_Number(-1e-17, 0.1), "0.0");
  EXPECT_EQ(Pg_Number(1200, 200), "1200");
  EXPECT_EQ(Pg_Number(2.5e7, 5e6), "2.50E+07");
  // a narrow range: ticks 2e-5 or 5e-6 apart read apart, in fixed decimals while they are
  // few, in the exponent form with more mantissa digits beyond that
  EXPECT_EQ(Pg_Number(4.59370, 2e-5), "4.59370");
  EXPECT_EQ(Pg_Number(4.593705, 5e-6), "4.593705");
  EXPECT_EQ(Pg_Number(4.5937052, 2e-7), "4.5937052E+00");
  EXPECT_EQ(Pg_Number(1.5e-4, 5e-5), "1.50E-04");
  EXPECT_EQ(Pg_Number(12345678, 2), "1.2345678E+07");
}

TEST_F(Presentation, Markers_Solid_Outline_And_Clipped_To_The_Frame) {
  WGrTextFont(101, 0, 0.05, 0.1);   // markers 10 pixels across
  IPgNewPlot(Pg_Markers, 2, 3);
  IPgStyle(1, 0, Fill_Solid, 0x0000FF, 0x0000FF);   // red
  IPgMarker(1, Marker_Circle);
  IPgStyle(2, 0, Fill_Outline, 0xFF0000, 0xFF0000);   // blue
  IPgMarker(2, Marker_Square);
  const std::vector<double> x1 = {2, 12}, y1 = {50, 50};   // the second lies outside
  IPgXYPairs(x1, y1, 1);
  const std::vector<double> x2 = {8}, y2 = {50};
  IPgXYPairs(x2, y2, 2);
  ASSERT_EQ(Of(Prim_Kind::Markers).size(), 2u);
  EXPECT_EQ(Of(Prim_Kind::Markers)[0]->points.size(), 1u);
  const Image img = Picture();
  // plot (2, 50) is pixel (70, 50); (8, 50) is (130, 50)
  EXPECT_EQ(img.Pixel(70, 50), 0xFF0000u);
  EXPECT_EQ(img.Pixel(72, 52), 0xFF0000u);
  EXPECT_EQ(img.Pixel(130, 50), 0xFFFFFFu);   // an outline leaves its middle
  EXPECT_EQ(img.Pixel(125, 50), 0x0000FFu);
  EXPECT_EQ(img.Pixel(190, 50), 0xFFFFFFu);   // outside the frame: not drawn
}

TEST_F(Presentation, Every_Marker_Shape_Draws_Near_Its_Point) {
  WGrTextFont(101, 0, 0.05, 0.1);
  for (int m = Marker_Circle; m <= Marker_Cross; ++m) {
    IGrClear();
    IPgNewPlot(Pg_Markers);
    IPgStyle(1, 0, Fill_Solid, 0, 0);
    IPgMarker(1, m);
    const std::vector<double> x = {5}, y = {50};
    IPgXYPairs(x, y);
    const Image img = Picture();
    int ink = 0, far = 0;
    for (int yy = 0; yy < 100; ++yy)
      for (int xx = 0; xx < 200; ++xx)
        if (img.Pixel(xx, yy) == 0) {
          ++ink;
          if (std::abs(xx - 100) > 7 || std::abs(yy - 50) > 7) ++far;
        }
    EXPECT_GT(ink, 8) << m;
    EXPECT_EQ(far, 0) << m;
  }
}

TEST_F(Presentation, Lines_Are_Clipped_And_Style_Minus_One_Draws_None) {
  IPgNewPlot(Pg_Line);
  IPgStyle(1, -1, Fill_Solid, 0, 0);
  const std::vector<double> x = {-5, 5, 15}, y = {50, 50, 50};
  IPgXYPairs(x, y);
  EXPECT_TRUE(Of(Prim_Kind::Polyline).empty());
  IPgStyle(1, 0, Fill_Solid, 0x00FF00, 0);
  IPgXYPairs(x, y);
  ASSERT_EQ(Of(Prim_Kind::Polyline).size(), 1u);
  const auto& pts = Of(Prim_Kind::Polyline)[0]->points;
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_NEAR(pts.front().x, 49.5, 1e-9);   // the frame edge, half a pixel out
  EXPECT_NEAR(pts.back().x, 150.5, 1e-9);
  EXPECT_EQ(Of(Prim_Kind::Polyline)[0]->colour, 0x00FF00u);
  // A line leaving the frame and coming back is two runs.
  IGrClear();
  const std::vector<double> x2 = {1, 2, 3, 4}, y2 = {50, 150, 150, 50};
  IPgXYPairs(x2, y2);
  EXPECT_EQ(Of(Prim_Kind::Polyline).size(), 2u);
}

TEST_F(Presentation, Log_Scale_Drops_What_It_Cannot_Show) {
  IPgScale(Scale_Linear, Scale_Log);
  IPgUnits(0, 1, 10, 1000);
  IPgNewPlot(Pg_Line);
  IPgStyle(1, 0, Fill_Solid, 0, 0);
  const std::vector<double> x = {1, 2, 3, 4, 5}, y = {10, 100, 0, 100, 1000};
  IPgXYPairs(x, y);
  // the zero breaks the line; 10 and 100 lie a third and two thirds up the frame
  ASSERT_EQ(Of(Prim_Kind::Polyline).size(), 2u);
  EXPECT_NEAR(Of(Prim_Kind::Polyline)[0]->points[0].y, 80 - 60.0 / 3, 1e-9);
  EXPECT_NEAR(Of(Prim_Kind::Polyline)[0]->points[1].y, 80 - 120.0 / 3, 1e-9);
}

TEST_F(Presentation, Error_Segments_Between_Two_Arrays) {
  const std::vector<double> x = {2, 4}, lo = {40, 90}, hi = {60, 130};
  IPgErrorBars(x, lo, hi);
  ASSERT_EQ(Of(Prim_Kind::Segments).size(), 1u);
  const auto& p = Of(Prim_Kind::Segments)[0]->points;
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[0].y, 56, 1e-9);
  EXPECT_NEAR(p[1].y, 44, 1e-9);
  EXPECT_NEAR(p[3].y, 19.5, 1e-9);   // clipped at the frame top
}

TEST_F(Presentation, Axes_With_Ticks_Numbers_Crossing_And_Angle) {
  WGrTextFont(101, 0, 0.02, 0.08);
  IPgXAxisAt(50);
  IPgXScale("TN");
  std::vector<std::string> texts;
  for (auto* p : Of(Prim_Kind::Text)) texts.push_back(p->text);
  EXPECT_EQ(texts, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  const auto* axis = Of(Prim_Kind::Segments)[0];
  EXPECT_NEAR(axis->points[0].y, 50, 1e-9);   // the crossing at y = 50 plot units
  EXPECT_EQ(axis->points.size(), 2u + 2u * 11u);
  IGrClear();
  IPgScale(Scale_Linear, Scale_Log);
  IPgUnits(0, 1, 10, 1000);
  IPgYScaleAngle(90);
  IPgYScale("tn");
  texts.clear();
  for (auto* p : Of(Prim_Kind::Text)) {
    texts.push_back(p->text);
    EXPECT_EQ(p->angle, 90);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "10", "100", "1000"}));
  IGrClear();
  IPgYScale("T");
  EXPECT_TRUE(Of(Prim_Kind::Text).empty());
}

// Numbers of a dense axis in a tall font (a map's fractions 0.0 to 1.0 a tenth apart) keep
// apart: each leaves a character's width of the gap to its neighbour free instead of
// running into it ("0.00.10.2...").
TEST_F(Presentation, Numbers_Of_A_Dense_Axis_Keep_Apart) {
  IPgArea(0, 0.2, 1, 0.8);        // 200 pixels across
  IPgUnits(0, 0, 1, 100);
  WGrTextFont(0, 0, 0.05, 0.2);   // a character 10 pixels wide and 20 high: 18 drawn
  IPgXScale("TN");
  const std::vector<const Primitive*> t = Of(Prim_Kind::Text);
  ASSERT_GE(t.size(), 5u);
  const double gap = t[1]->points[0].x - t[0]->points[0].x;   // 20 or 40 pixels
  for (const Primitive* p : t) {
    const double drawn = p->text.size() * 6.0 * Raster_Text_Scale(p->char_width, p->char_height);
    EXPECT_LE(drawn, gap * p->text.size() / (p->text.size() + 1.0) + 1e-9) << p->text;
  }
}

TEST_F(Presentation, Captions_By_Place_And_Orientation) {
  WGrTextFont(101, 0, 0.02, 0.08);
  IPgYScale("TN");
  IPgTitle("Title", 'L');
  IPgXLabel("2Theta", 'R');
  IPgYLabel("Counts", "CR");
  IPgYLabel("Up", "B9");
  IPgYLabel("VQ", "TV");
  std::vector<const Primitive*> t = Of(Prim_Kind::Text);
  auto find = [&](const std::string& s) -> const Primitive* {
    for (auto* p : t)
      if (p->text == s) return p;
    return nullptr;
  };
  ASSERT_TRUE(find("Title") && find("2Theta") && find("Counts") && find("Up") && find("V") && find("Q"));
  EXPECT_EQ(find("Title")->justify, Justify_Left);
  EXPECT_LT(find("Title")->points[0].y, 20);
  EXPECT_GT(find("2Theta")->points[0].y, 80);
  EXPECT_EQ(find("Counts")->angle, -90);
  EXPECT_NEAR(find("Counts")->points[0].y, 50, 1e-9);
  EXPECT_EQ(find("Up")->angle, 90);
  EXPECT_EQ(find("Up")->justify, Justify_Left);
  EXPECT_LT(find("V")->points[0].y, find("Q")->points[0].y);   // one letter below the other
  // A turned caption is a tall narrow ink, left of the axis numbers.
  IGrClear();
  IPgYLabel("ABCDEFG", "CR");
  const Image img = Picture();
  int x0 = 999, x1 = -1, y0 = 999, y1 = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (img.Pixel(x, y) == 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  ASSERT_GE(x1, 0);
  EXPECT_GT(y1 - y0, 3 * (x1 - x0));
  EXPECT_LT(x1, 50);
}

TEST_F(Presentation, Legend_Key_Line_Marker_And_Text) {
  WGrTextFont(101, 0, 0.03, 0.08);
  IPgNewPlot(Pg_Markers);
  IPgStyle(1, 0, Fill_Solid, 0x0000FF, 0xFF0000);
  IPgMarker(1, Marker_Diamond);
  IGrColourN(0x00FF00);
  IPgKeySingle(1, 160, 90, "rutile.prf");
  ASSERT_EQ(Of(Prim_Kind::Polyline).size(), 1u);
  ASSERT_EQ(Of(Prim_Kind::Markers).size(), 1u);
  ASSERT_EQ(Of(Prim_Kind::Text).size(), 1u);
  EXPECT_EQ(Of(Prim_Kind::Polyline)[0]->colour, 0xFF0000u);
  EXPECT_EQ(Of(Prim_Kind::Markers)[0]->colour, 0x0000FFu);
  EXPECT_EQ(Of(Prim_Kind::Text)[0]->colour, 0x00FF00u);
  EXPECT_GT(Of(Prim_Kind::Text)[0]->points[0].x, Of(Prim_Kind::Polyline)[0]->points[1].x);
}

TEST_F(Presentation, Hatch_Stays_Inside_And_Exclusive_Or_Twice_Restores) {
  IGrColourN(0xFFFF);   // yellow
  IGrFillPattern(Fill_Hatched, 3, 1);
  IGrRectangle(60, 20, 100, 80);
  Image img = Picture();
  int inside = 0, outside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (img.Pixel(x, y) != 0xFFFFFFu) ((x >= 59 && x <= 101 && y >= 19 && y <= 81) ? inside : outside)++;
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(img.Pixel(80, 50) == 0xFFFFFFu || img.Pixel(81, 50) == 0xFFFFFFu, true);   // a hatch, not solid
  // Cross-hatched in exclusive-or mode, drawn twice: nothing left.
  IGrClear();
  IGrPlotMode(Plot_Xor);
  IGrFillPattern(Fill_Crosshatch, 5, 3);
  IGrRectangle(60, 20, 100, 80);
  IGrRectangle(60, 20, 100, 80);
  IGrPlotMode(Plot_Normal);
  img = Picture();
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(img.Pixel(x, y), 0xFFFFFFu) << x << " " << y;
}

TEST_F(Presentation, Raster_Glyphs_For_Micro_And_Angstrom) {
  WGrTextFont(101, 0, 0.02, 0.08);
  for (const char* t : {"\xB5", "\xC5", "?"}) {
    IGrClear();
    IGrCharOut(100, 50, t);
    const Image img = Picture();
    int ink = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) ink += img.Pixel(x, y) == 0;
    EXPECT_GT(ink, 4) << static_cast<int>(static_cast<unsigned char>(t[0]));
  }
}

TEST_F(Presentation, Vector_Writers_Carry_Turned_Text_Markers_And_Latin1) {
  WGrTextFont(102, 1, 0.02, 0.08);
  IGrCharRotate(90);
  IGrCharOut(20, 50, "2\xB5m \xC5");
  IGrCharRotate(0);
  IPgNewPlot(Pg_Markers);
  IPgMarker(1, Marker_Plus);
  const std::vector<double> x = {5}, y = {50};
  IPgXYPairs(x, y);
  const std::string svg = SVG_Text(List());
  EXPECT_NE(svg.find("rotate(-90 20 50)"), std::string::npos);
  EXPECT_NE(svg.find("2\xC2\xB5m \xC3\x85"), std::string::npos);   // UTF-8
  EXPECT_NE(svg.find("font-weight=\"bold\""), std::string::npos);
  EXPECT_NE(svg.find("M98 50L102 50"), std::string::npos);
  const std::string ps = PostScript_Text(List());
  EXPECT_NE(ps.find("/HelveticaB findfont"), std::string::npos);
  EXPECT_NE(ps.find("90 rotate"), std::string::npos);
  EXPECT_NE(ps.find("(2\\265m \\305) show"), std::string::npos);
  ASSERT_TRUE(Write_SVG(List(), dir_ + "turned.svg"));
  if (osys::File_Exists("/usr/bin/xmllint")) {
    osys::Run_Result r = osys::Run({"/usr/bin/xmllint", "--noout", dir_ + "turned.svg"});
    EXPECT_EQ(r.exit_status, 0);
  }
}

TEST(Bitmap_Raster, A_Put_Shows_The_Kept_Raster_And_Window_Drawing_Lies_Over_It) {
  headless::Use();
  Kit_Init();
  WindowOpen({.title = "Plot", .width = 60, .height = 40});
  int bmp = 0;
  WBitmapCreate(bmp, 60, 40);
  IGrSelect(Target_Bitmap, bmp);
  IGrUnits(0, 0, 60, 40);
  IGrColourN(255);
  IGrFillPattern(Fill_Solid);
  IGrRectangle(10, 10, 20, 20);
  WindowSelect(0);
  IGrSelect(Target_Window, 0);
  IGrUnits(0, 0, 60, 40);
  WBitmapPut(bmp);
  const auto first = Bitmap_Raster(bmp);
  WBitmapPut(bmp);
  EXPECT_EQ(Bitmap_Raster(bmp).get(), first.get());   // not drawn again
  const Display_List* w = Target_Display_List(Target_Window, 0);
  ASSERT_TRUE(w->base);
  EXPECT_TRUE(w->items.empty());
  // a rubber band over the picture, then the picture put back: the band is gone
  IGrPlotMode(Plot_Xor);
  IGrColourN(0xFFFFFF);
  IGrFillPattern(Fill_Outline);
  IGrRectangle(30, 5, 50, 35);
  IGrPlotMode(Plot_Normal);
  Image over = Render(*w);
  EXPECT_EQ(over.Pixel(15, 25), 0xFF0000u);
  EXPECT_NE(over.Pixel(30, 20), 0xFFFFFFu);
  WBitmapPut(bmp);
  Image back = Render(*Target_Display_List(Target_Window, 0));
  EXPECT_EQ(back.Pixel(30, 20), 0xFFFFFFu);
  EXPECT_EQ(back.rgb, first->rgb);
  // the vector writers carry the raster as an image
  EXPECT_NE(SVG_Text(*Target_Display_List(Target_Window, 0)).find("data:image/png;base64,iVBORw0KGgo"), std::string::npos);
  EXPECT_NE(PostScript_Text(*Target_Display_List(Target_Window, 0)).find("colorimage"), std::string::npos);
  // drawing into the bitmap makes a new raster at the next put
  IGrSelect(Target_Bitmap, bmp);
  IGrRectangle(40, 10, 50, 20);
  WBitmapPut(bmp);
  EXPECT_NE(Bitmap_Raster(bmp).get(), first.get());
}

TEST_F(Presentation, Hard_Copies_In_Bmp_Pcx_Dxf_Cgm_And_No_Printer) {
  IGrColourN(255);
  IGrFillPattern(Fill_Solid);
  IGrRectangle(0, 0, 100, 50);
  IGrFillPattern(Fill_Outline);
  IGrColourN(0);
  IGrJoin(10, 10, 190, 90);
  IGrCharOut(20, 60, "Tick");
  const Image img = Picture();
  for (const char* ext : {"bmp", "pcx", "dxf", "cgm"})
    ASSERT_TRUE(Save_Target(Target_Bitmap, bmp_, dir_ + "copy." + ext)) << ext;
  // BMP: bottom-up rows of blue, green, red
  const std::string b = units_Slurp(dir_ + "copy.bmp");
  ASSERT_EQ(b.substr(0, 2), "BM");
  ASSERT_EQ(b.size(), 54u + 200u * 3u * 100u);
  const std::size_t last_row = 54;   // the bottom row of the picture comes first
  EXPECT_EQ(static_cast<unsigned char>(b[last_row + 3 * 5 + 2]), (img.Pixel(5, 99) >> 16) & 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(b[last_row + 3 * 5 + 0]), img.Pixel(5, 99) & 0xFF);
  // PCX: decode the run-length planes back
  const std::string p = units_Slurp(dir_ + "copy.pcx");
  ASSERT_EQ(static_cast<unsigned char>(p[0]), 0x0A);
  std::vector<std::uint8_t> planes;
  for (std::size_t i = 128; i < p.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if ((c & 0xC0) == 0xC0) planes.insert(planes.end(), c & 0x3F, static_cast<unsigned char>(p[++i]));
    else planes.push_back(c);
  }
  ASSERT_EQ(planes.size(), 200u * 3u * 100u);
  for (int y : {0, 60, 99})
    for (int x : {0, 50, 150, 199}) {
      const std::uint32_t px = img.Pixel(x, y);
      const std::size_t row = static_cast<std::size_t>(y) * 600;
      EXPECT_EQ(planes[row + x], (px >> 16) & 0xFF);
      EXPECT_EQ(planes[row + 200 + x], (px >> 8) & 0xFF);
      EXPECT_EQ(planes[row + 400 + x], px & 0xFF);
    }
  const std::string d = DXF_Text(List()), c = CGM_Text(List());
  EXPECT_NE(d.find("0\nPOLYLINE\n8\n0\n62\n7\n"), std::string::npos);
  EXPECT_NE(d.find("0\nTEXT\n"), std::string::npos);
  EXPECT_NE(d.find("1\nTick\n"), std::string::npos);
  EXPECT_NE(d.rfind("0\nENDSEC\n0\nEOF\n"), std::string::npos);
  EXPECT_EQ(c.rfind("BEGMF", 0), 0u);
  EXPECT_NE(c.find("TEXT (20,60) FINAL 'Tick';"), std::string::npos) << c;
  EXPECT_NE(c.find("ENDMF;"), std::string::npos);
  // the printer: the picture goes to the print command; when that fails nothing is written
  Set_Print_Command({"/bin/false"});
  IGrHardCopySelect(1, Hard_Printer);
  IGrHardCopy(dir_ + "printer.out");
  IGrHardCopy("S");
  Set_Print_Command({});
  EXPECT_EQ(Kit_Error(), Err_File);
  EXPECT_FALSE(osys::File_Exists(dir_ + "printer.out"));
  EXPECT_TRUE(headless::Transcript_Contains("not written: the print command failed"));
}

// ---- 3D axes
// The numbers of the floor axes, turned as a 3D surface turns them, never run into each
// other: no pixel of one number touches one of its neighbour's, however many ticks the axis
// has; a few are numbered where all would crowd.
TEST(View3D, Turned_Numbers_Of_The_Floor_Axes_Stand_Apart) {
  headless::Use();
  Kit_Init();
  struct Case {
    double x1, x2, y1, y2, x_angle, y_angle, rotation;
  };
  const std::vector<Case> cases = {
      {20, 40, 160, 300, -30, 30, 0},     // 2theta and temperature of a series, as grafel turns them
      {20, 40, 160, 300, -30, 30, 1},
      {0, 1, 0, 1, -30, 30, 30},
      {1, 40, 160, 300, 0, 30, 0},         // upright, forty patterns by their numbers
      {0, 1000, 0, 0.001, 45, -45, -20},
  };
  for (const Case& c : cases) {
    View3D_Reset();
    int bmp = 0;
    WBitmapCreate(bmp, 800, 500);
    IGrSelect(Target_Bitmap, bmp);
    IGrArea(0, 0, 1, 1);
    IPgArea(0.15, 0.15, 0.85, 0.85);
    IPgUnits(c.x1, c.y1, c.x2, c.y2);
    IPgUnitsZ(0, 2000);
    IPgRotate(c.rotation);
    IPgElevation(22);
    WGrTextFont(101, 0, 0.015, 0.03);
    IPg3DScaleAngles(c.x_angle, c.y_angle);
    IPg3DWholeNumbers(1, c.x_angle == 0);
    IPg3DAxes("TN");
    IPg3DWholeNumbers(1, false);
    const Display_List& all = *Target_Display_List(Target_Bitmap, bmp);
    // each floor axis's numbers in the order drawn, each alone on a blank picture
    std::map<double, std::vector<Image>> axes;   // by their angle
    for (const Primitive& p : all.items) {
      // (the vertical axis's numbers stand beside it, not centred on their ticks)
      if (p.kind != Prim_Kind::Text || p.justify != Justify_Centre) continue;
      Display_List one;
      one.width = all.width;
      one.height = all.height;
      one.items = {p};
      axes[p.angle].push_back(Render(one));
    }
    ASSERT_EQ(axes.size(), 2u);
    for (auto& [angle, numbers] : axes) {
      EXPECT_GE(numbers.size(), 2u) << angle;
      for (std::size_t k = 1; k < numbers.size(); ++k) {
        const Image &a = numbers[k - 1], &b = numbers[k];
        int touching = 0;
        for (int y = 1; y + 1 < a.height; ++y)
          for (int x = 1; x + 1 < a.width; ++x) {
            if (a.Pixel(x, y) == 0xFFFFFFu) continue;
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) touching += b.Pixel(x + dx, y + dy) != 0xFFFFFFu;
          }
        EXPECT_EQ(touching, 0) << "numbers " << k << " and " << k + 1 << " at " << angle << " degrees, x from " << c.x1
                               << " to " << c.x2 << ", turned " << c.rotation;
      }
    }
    WBitmapDestroy(bmp);
  }
}

// A 3D view as the plotting program draws one on an 800 x 500 bitmap: the box, the numbers
// of its three axes and their captions, and (curves) two patterns standing on the floor.
struct Scene3D {
  const char* what;
  double x1, x2, y1, y2;           // the floor's units
  double x_angle, y_angle;         // the turn of each floor axis's numbers
  double rotation, elevation;
  bool counted;                    // the first axis counts patterns: whole numbers only
  double number_w, number_h;       // the numbers' font
  double caption_w, caption_h;     // the captions' font
  bool curves;
};
const Display_List& Draw_Scene3D(const Scene3D& s, int& bmp) {
  View3D_Reset();
  WBitmapCreate(bmp, 800, 500);
  IGrSelect(Target_Bitmap, bmp);
  IGrArea(0, 0, 1, 1);
  IGrUnits(0, 0, 1, 1);
  IPgArea(0.15, 0.15, 0.85, 0.85);
  IPgUnits(s.x1, s.y1, s.x2, s.y2);
  IPgUnitsZ(0, 2000);
  IPgRotate(s.rotation);
  IPgElevation(s.elevation);
  IGrColourN(0);
  WGrTextFont(102, 0, s.number_w, s.number_h);
  IPg3DScaleAngles(s.x_angle, s.y_angle);
  IPg3DWholeNumbers(1, s.counted);
  IPg3DAxes("NT");
  IPg3DWholeNumbers(1, false);
  WGrTextFont(102, 0, s.caption_w, s.caption_h);
  IPg3DLabels(s.counted ? "Patterns" : "Temperature", "2theta (deg)", "Intensity (arb. units)");
  if (s.curves) {
    for (int k = 1; k <= 2; ++k) {
      std::vector<double> x, y, z;
      for (int i = 0; i <= 200; ++i) {
        const double t = s.y1 + (s.y2 - s.y1) * i / 200.0;
        x.push_back(k == 1 ? s.x1 : s.x2);
        y.push_back(t);
        z.push_back(200 + 1500 * k / 2.0 * std::exp(-std::pow((t - (s.y1 + s.y2) / 2) / (0.02 * (s.y2 - s.y1)), 2)));
      }
      IGrColourN(k == 1 ? 12 : 9);
      IPg3DCurve(k, x, y, z);
    }
    IGrColourN(0);
  }
  return *Target_Display_List(Target_Bitmap, bmp);
}
// The inked pixels of one text of a drawn scene, drawn alone on a blank picture of its size.
struct Ink {
  std::vector<std::pair<int, int>> pixels;
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Ink Ink_Of(const Display_List& all, const Primitive& text) {
  Display_List one;
  one.width = all.width;
  one.height = all.height;
  one.items = {text};
  const Image img = Render(one);
  Ink ink;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.Pixel(x, y) != 0xFFFFFFu) {
        ink.pixels.push_back({x, y});
        ink.x0 = std::min(ink.x0, x);
        ink.x1 = std::max(ink.x1, x);
        ink.y0 = std::min(ink.y0, y);
        ink.y1 = std::max(ink.y1, y);
      }
  return ink;
}
// Whether two texts' ink comes within reach pixels of each other.
bool Ink_Meets(const Ink& a, const Ink& b, int reach) {
  if (a.x1 + reach < b.x0 || b.x1 + reach < a.x0 || a.y1 + reach < b.y0 || b.y1 + reach < a.y0) return false;
  for (auto [x, y] : a.pixels)
    for (auto [u, v] : b.pixels)
      if (std::abs(x - u) <= reach && std::abs(y - v) <= reach) return true;
  return false;
}

// The texts of a 3D view keep clear of each other however the box is turned or tilted and
// however the numbers are turned: no two numbers touch, two pixels at least lie between a
// caption's ink and a number's or another caption's, and each caption is whole inside the
// picture. An axis seen end-on has neither numbers nor caption.
TEST(View3D, Numbers_And_Captions_Stand_Clear_Of_Each_Other) {
  headless::Use();
  Kit_Init();
  const std::vector<Scene3D> cases = {
      {"two patterns stacked", 1, 2, 20, 40, 0, 0, 0, 22, true, 0.008, 0.024, 0.008, 0.024, false},
      {"two patterns, turned", 1, 2, 20, 40, 0, 0, 35, 22, true, 0.008, 0.024, 0.008, 0.024, false},
      {"two patterns, turned back", 1, 2, 20, 40, 0, 0, -50, 22, true, 0.008, 0.024, 0.008, 0.024, false},
      {"two patterns from high", 1, 2, 20, 40, 0, 0, 0, 45, true, 0.008, 0.024, 0.008, 0.024, false},
      {"forty patterns", 1, 40, 20, 40, 0, 0, 10, 15, true, 0.008, 0.024, 0.008, 0.024, false},
      {"stacked, an axis end-on", 1, 12, 20, 40, 0, 0, -45, 0, true, 0.008, 0.024, 0.008, 0.024, false},
      {"stacked, flat and turned", 1, 12, 20, 40, 0, 0, 120, 0, true, 0.008, 0.024, 0.008, 0.024, false},
      {"stacked, from the back", 1, 3, 20, 40, 0, 0, -180, 45, true, 0.008, 0.024, 0.008, 0.024, false},
      {"a surface, numbers turned", 160, 300, 20, 40, -30, 30, 0, 22, false, 0.015, 0.03, 0.02, 0.04, false},
      {"a surface, turned", 160, 300, 20, 40, -30, 30, 3, 22, false, 0.015, 0.03, 0.02, 0.04, false},
      {"a surface, from behind", 160, 300, 20, 40, -30, 30, 170, 30, false, 0.015, 0.03, 0.02, 0.04, false},
      {"a surface, low", 2, 300, 5, 120, -30, 30, -20, 5, false, 0.015, 0.03, 0.02, 0.04, false},
      {"a surface, flat", 2, 300, 5, 120, -30, 30, 60, 0, false, 0.015, 0.03, 0.02, 0.04, false},
      {"a surface, an axis end-on", 2, 300, 5, 120, -30, 30, -45, 0, false, 0.015, 0.03, 0.02, 0.04, false},
      {"a surface, from the side", 2, 300, 5, 120, -30, 30, 45, 45, false, 0.015, 0.03, 0.02, 0.04, false},
      {"a surface, from the other side", 2, 300, 5, 120, -30, 30, -135, 45, false, 0.015, 0.03, 0.02, 0.04, false},
  };
  const std::string dir = ::testing::TempDir() + "kit_view3d/";
  osys::Make_Directory(dir);
  for (const Scene3D& s : cases) {
    int bmp = 0;
    const Display_List& all = Draw_Scene3D(s, bmp);
    const int failures_before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    std::vector<const Primitive*> texts;
    std::vector<Ink> inks;
    std::vector<bool> caption;
    for (const Primitive& p : all.items)
      if (p.kind == Prim_Kind::Text) {
        texts.push_back(&p);
        inks.push_back(Ink_Of(all, p));
        caption.push_back(!std::isdigit(static_cast<unsigned char>(p.text.back())));
      }
    const long captions = std::count(caption.begin(), caption.end(), true);
    EXPECT_EQ(captions, std::string(s.what).find("end-on") == std::string::npos ? 3 : 2) << s.what;
    EXPECT_GT(texts.size() - static_cast<std::size_t>(captions), 3u) << s.what;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      for (std::size_t j = i + 1; j < texts.size(); ++j)
        EXPECT_FALSE(Ink_Meets(inks[i], inks[j], caption[i] || caption[j] ? 2 : 1))
            << s.what << ": \"" << texts[i]->text << "\" touches \"" << texts[j]->text << "\"";
      if (!caption[i]) continue;
      EXPECT_GT(inks[i].pixels.size(), 20u) << s.what << ": \"" << texts[i]->text << "\"";
      EXPECT_TRUE(inks[i].x0 > 0 && inks[i].y0 > 0 && inks[i].x1 < all.width - 1 && inks[i].y1 < all.height - 1)
          << s.what << ": \"" << texts[i]->text << "\" cut at the picture's edge";
    }
    // the view that failed, to be looked at
    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > failures_before)
      Write_PNG(Render(all), dir + s.what + ".png");
    WBitmapDestroy(bmp);
  }
}

// An axis that counts patterns reads their numbers, 1, 2, 3 ..., never 0.0, 0.1 ... 1.0 nor
// 1.5: with few patterns every one, with many a round share of them.
TEST(View3D, An_Axis_Of_Patterns_Reads_Their_Numbers) {
  headless::Use();
  Kit_Init();
  struct Case {
    int patterns;
    double rotation;
    std::vector<std::string> expected;   // empty: whole numbers, rising, within 1 .. patterns
  };
  const std::vector<Case> cases = {
      {1, 0, {"1", "2"}},   // one pattern: the axis runs from 1 to 2, as the program draws it
      {2, 0, {"1", "2"}},
      {2, 40, {"1", "2"}},
      {3, 0, {"1", "2", "3"}},
      {4, -30, {"1", "2", "3", "4"}},
      {7, 0, {}},
      {12, 80, {}},
      {40, 0, {}},
      {150, 20, {}},
  };
  for (const Case& c : cases) {
    const double last = std::max(c.patterns, 2);
    // the other floor axis from 100 to 200: none of its numbers is a pattern's
    const Scene3D s{"", 1, last, 100, 200, 0, 0, c.rotation, 22, true, 0.008, 0.024, 0.008, 0.024, false};
    int bmp = 0;
    const Display_List& all = Draw_Scene3D(s, bmp);
    std::vector<std::string> read;
    std::vector<const Primitive*> texts;
    for (const Primitive& p : all.items)
      if (p.kind == Prim_Kind::Text) texts.push_back(&p);
    ASSERT_GT(texts.size(), 3u);
    texts.resize(texts.size() - 3);   // not the captions
    for (const Primitive* p : texts)
      if (p->justify == Justify_Centre && std::stod(p->text) < 100) read.push_back(p->text);
    const std::string where = std::to_string(c.patterns) + " patterns, turned " + std::to_string(c.rotation);
    if (!c.expected.empty()) {
      EXPECT_EQ(read, c.expected) << where;
    } else {
      ASSERT_GE(read.size(), 2u) << where;
      double before = 0;
      for (const std::string& t : read) {
        EXPECT_EQ(t.find_first_not_of("0123456789"), std::string::npos) << where << ": " << t;
        const double v = std::stod(t);
        EXPECT_GT(v, before) << where;
        EXPECT_GE(v, 1) << where;
        EXPECT_LE(v, last) << where;
        before = v;
      }
    }
    WBitmapDestroy(bmp);
  }
}

// Two views as a user sees them, against pictures looked at and committed: two patterns
// stacked (numbered 1 and 2, the captions clear) and a surface turned, its tilted numbers
// standing apart.
TEST(View3D, Two_Patterns_And_A_Turned_Surface_As_Committed) {
  headless::Use();
  Kit_Init();
  const std::vector<std::pair<Scene3D, std::string>> cases = {
      {{"two patterns stacked", 1, 2, 20, 40, 0, 0, 0, 22, true, 0.008, 0.024, 0.008, 0.024, true},
       "view3d_two_patterns.png"},
      {{"a surface turned", 160, 300, 20, 40, -30, 30, 3, 22, false, 0.015, 0.03, 0.02, 0.04, false},
       "view3d_turned_numbers.png"},
  };
  const std::string dir = ::testing::TempDir() + "kit_view3d/";
  osys::Make_Directory(dir);
  for (const auto& [s, name] : cases) {
    int bmp = 0;
    const Image picture = Render(Draw_Scene3D(s, bmp));
    std::string msg;
    EXPECT_TRUE(Compare_Picture(picture, std::string(RVS_SOURCE_DIR) + "/platform/kit/tests/data/" + name, 16, 0.002,
                                dir + name, msg))
        << s.what << ": " << msg;
    WBitmapDestroy(bmp);
  }
}

// ---- PNG reading and picture comparison
// Three small files of another writer: a 2-bit palette picture, RGBA with row filters (the
// last column fully transparent), and a 1-bit grey picture.
const std::string kPalette(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00"
    "\x02\x02\x03\x00\x00\x00\xe0\x1a\x8e\x89\x00\x00\x00\x0c\x50\x4c\x54\x45\xff\x00\x00\x00\xff"
    "\x00\x00\x00\xff\x0a\x14\x1e\x22\x88\x29\x04\x00\x00\x00\x0c\x49\x44\x41\x54\x78\xda\x63\x90"
    "\x60\x78\x02\x00\x01\x30\x00\xfd\x68\x30\xcf\xdf\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60"
    "\x82", 93);
const std::string kRgba(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x05\x00\x00\x00"
    "\x03\x08\x06\x00\x00\x00\x5b\x36\xc5\xf8\x00\x00\x00\x1e\x49\x44\x41\x54\x78\x9c\x63\x64\x60"
    "\x60\xf8\x6f\xc4\x20\xc7\x80\x84\x19\x59\x18\x52\xe4\x18\x18\x18\x50\x31\x56\x41\x00\xab\x8c"
    "\x04\x3e\x98\x68\x68\xf8\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 87);
const std::string kBits(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x09\x00\x00\x00"
    "\x02\x01\x00\x00\x00\x00\xa2\x2d\xcb\x7e\x00\x00\x00\x0e\x49\x44\x41\x54\x78\x9c\x63\x5c\x75"
    "\x8d\x29\x8c\x01\x00\x07\x68\x01\xda\xb4\x06\x4e\xaf\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42"
    "\x60\x82", 71);

TEST(Picture, Decodes_Palette_Filters_Alpha_And_Bits) {
  Image img;
  std::string why;
  ASSERT_TRUE(Decode_PNG(kPalette, img, &why)) << why;
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.Pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(img.Pixel(0, 1), 0x0A141Eu);
  EXPECT_EQ(img.Pixel(2, 1), 0x00FF00u);
  ASSERT_TRUE(Decode_PNG(kRgba, img, &why)) << why;
  EXPECT_EQ(img.Pixel(3, 2), (150u << 16) | (200u << 8) | 150u);
  EXPECT_EQ(img.Pixel(1, 1), (50u << 16) | (100u << 8) | 60u);
  EXPECT_EQ(img.Pixel(4, 1), 0xFFFFFFu);   // transparent over white
  ASSERT_TRUE(Decode_PNG(kBits, img, &why)) << why;
  EXPECT_EQ(img.Pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(img.Pixel(1, 0), 0u);
  EXPECT_EQ(img.Pixel(8, 1), 0xFFFFFFu);
  EXPECT_EQ(img.Pixel(7, 1), 0u);
  // Damaged: truncated, a checksum changed, not a PNG.
  EXPECT_FALSE(Decode_PNG(kRgba.substr(0, 60), img, &why));
  EXPECT_EQ(why, "the file is truncated");
  std::string bad = kRgba;
  bad[40] ^= 1;
  EXPECT_FALSE(Decode_PNG(bad, img, &why));
  EXPECT_FALSE(Decode_PNG("GIF89a", img, &why));
  EXPECT_EQ(img.width, 0);
}

// ---- BMP reading: bitmaps laid out byte by byte as the format has them
std::string Le(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
// A bitmap with the 40-byte header: the palette (or the bit masks of compression 3) after
// it, then the rows as given (each padded by the caller to 4 bytes).
std::string Bmp(int width, int height, int bits, int compression, const std::string& table, int colours,
                const std::string& rows) {
  const std::uint32_t offset = 54 + static_cast<std::uint32_t>(table.size());
  return "BM" + Le(offset + static_cast<std::uint32_t>(rows.size()), 4) + Le(0, 4) + Le(offset, 4) + Le(40, 4) +
         Le(static_cast<std::uint32_t>(width), 4) + Le(static_cast<std::uint32_t>(height), 4) + Le(1, 2) +
         Le(static_cast<std::uint32_t>(bits), 2) + Le(static_cast<std::uint32_t>(compression), 4) +
         Le(static_cast<std::uint32_t>(rows.size()), 4) + Le(2835, 4) + Le(2835, 4) +
         Le(static_cast<std::uint32_t>(colours), 4) + Le(0, 4) + table + rows;
}

TEST(Picture, Bitmaps_Of_Every_Depth_And_Row_Order) {
  const std::string red_green = std::string("\x00\x00\xff\x00\x00\xff\x00\x00", 8);   // BGR0 entries
  struct Case {
    const char* what;
    std::string bytes;
    int width, height;
    std::vector<std::pair<std::pair<int, int>, std::uint32_t>> pixels;   // (x, y) from the top left
  };
  const std::vector<Case> cases = {
      {"1 bit, 9 wide, rows from the bottom", Bmp(9, 2, 1, 0, red_green, 2, std::string("\x80\x80\0\0\x7f\x00\0\0", 8)),
       9, 2, {{{0, 0}, 0xFF0000u}, {{1, 0}, 0x00FF00u}, {{0, 1}, 0x00FF00u}, {{8, 1}, 0x00FF00u}, {{8, 0}, 0xFF0000u}}},
      {"4 bits", Bmp(3, 1, 4, 0, red_green, 2, std::string("\x01\x10\0\0", 4)), 3, 1,
       {{{0, 0}, 0xFF0000u}, {{1, 0}, 0x00FF00u}, {{2, 0}, 0x00FF00u}}},
      {"8 bits, rows from the top", Bmp(2, -2, 8, 0, red_green, 2, std::string("\x00\x01\0\0\x01\x01\0\0", 8)), 2, 2,
       {{{0, 0}, 0xFF0000u}, {{1, 0}, 0x00FF00u}, {{0, 1}, 0x00FF00u}}},
      {"16 bits, 5-5-5", Bmp(2, 1, 16, 0, "", 0, Le(0x7C00, 2) + Le(0x001F, 2)), 2, 1,
       {{{0, 0}, 0xFF0000u}, {{1, 0}, 0x0000FFu}}},
      {"16 bits, 5-6-5 masks", Bmp(1, 1, 16, 3, Le(0xF800, 4) + Le(0x07E0, 4) + Le(0x001F, 4), 0, Le(0x07E0, 2) + Le(0, 2)),
       1, 1, {{{0, 0}, 0x00FF00u}}},
      {"32 bits, masks", Bmp(1, 1, 32, 3, Le(0xFF, 4) + Le(0xFF00, 4) + Le(0xFF0000, 4), 0, Le(0x203040, 4)), 1, 1,
       {{{0, 0}, 0x403020u}}},
      {"24 bits, the old 12-byte header",
       "BM" + Le(26 + 4, 4) + Le(0, 4) + Le(26, 4) + Le(12, 4) + Le(1, 2) + Le(1, 2) + Le(1, 2) + Le(24, 2) +
           std::string("\x10\x20\x30\0", 4),
       1, 1, {{{0, 0}, 0x302010u}}},
  };
  for (const Case& c : cases) {
    Image img;
    std::string why;
    ASSERT_TRUE(Decode_BMP(c.bytes, img, &why)) << c.what << ": " << why;
    EXPECT_EQ(img.width, c.width) << c.what;
    EXPECT_EQ(img.height, c.height) << c.what;
    for (auto& [at, rgb] : c.pixels) EXPECT_EQ(img.Pixel(at.first, at.second), rgb) << c.what << " " << at.first << "," << at.second;
  }
  // the kit's own writer, an odd width (padded rows)
  Image a;
  a.width = 3;
  a.height = 2;
  a.rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  const std::string dir = ::testing::TempDir() + "kit_bmp/";
  osys::Make_Directory(dir);
  ASSERT_TRUE(Write_BMP(a, dir + "a.bmp"));
  Image back;
  std::string why;
  ASSERT_TRUE(Read_Picture_File(dir + "a.bmp", back, &why)) << why;
  EXPECT_EQ(back.rgb, a.rgb);
  ASSERT_TRUE(Write_PNG(a, dir + "a.png"));
  ASSERT_TRUE(Read_Picture_File(dir + "a.png", back, &why)) << why;   // told by its bytes, not its name
  EXPECT_EQ(back.rgb, a.rgb);
}

TEST(Picture, Damaged_Or_Unread_Bitmaps_Are_Refused_With_A_Reason) {
  const std::string red_green = std::string("\x00\x00\xff\x00\x00\xff\x00\x00", 8);
  const std::string good = Bmp(2, 2, 24, 0, "", 0, std::string(16, '\x7f'));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {good.substr(0, good.size() - 1), "the file is truncated"},
      {good.substr(0, 30), "the file is truncated"},
      {Bmp(2, 1, 8, 1, red_green, 2, std::string(4, '\0')), "compressed bitmaps are not read"},
      {Bmp(2, 1, 2, 0, red_green, 2, std::string(4, '\0')), "a bitmap of 2 bits a pixel is not read"},
      {Bmp(0, 1, 24, 0, "", 0, std::string(4, '\0')), "picture size out of range"},
      {Bmp(20000, 1, 1, 0, red_green, 2, std::string(2500, '\0')), "picture size out of range"},
      {Bmp(2, 1, 8, 0, red_green, 1, std::string("\x00\x01\0\0", 4)), "a palette index beyond the palette"},
      {Bmp(2, 1, 8, 0, red_green, 300, std::string(4, '\0')), "the palette is damaged"},
      {"BM" + std::string(30, '\0'), "the bitmap header is damaged"},
      {"GIF89a", "not a BMP file"},
  };
  for (auto& [bytes, reason] : cases) {
    Image img;
    std::string why;
    EXPECT_FALSE(Decode_BMP(bytes, img, &why)) << reason;
    EXPECT_EQ(why, reason);
    EXPECT_EQ(img.width, 0) << reason;
    EXPECT_TRUE(img.rgb.empty()) << reason;
  }
  Image img;
  std::string why;
  const std::string dir = ::testing::TempDir() + "kit_bmp/";
  osys::Make_Directory(dir);
  std::ofstream(dir + "empty.png").close();
  EXPECT_FALSE(Read_Picture_File(dir + "empty.png", img, &why));
  EXPECT_EQ(why, "the file is empty");
  EXPECT_FALSE(Read_Picture_File(dir + "nosuch.bmp", img, &why));
  EXPECT_EQ(why, "cannot open " + dir + "nosuch.bmp");
  EXPECT_FALSE(Read_Picture_File(dir, img, &why));
  EXPECT_EQ(why, dir + " is a folder");
}

// A picture control given a picture file keeps the picture, to be shown scaled into its
// room, and the transcript says so; a number (a bitmap of the program's resources, of which
// the suite has none), a file that cannot be read and the dialog's unloading empty it.
TEST(Picture, A_Dialog_Shows_A_Picture_File_Scaled_And_None_For_A_Bad_One) {
  headless::Use();
  Kit_Init();
  const std::vector<Dialog_Resource> d = {{.id = 181, .caption = "", .rows = {{.id = 1287, .kind = Ctl_Picture}}}};
  Register_Dialogs(d);
  const std::string dir = ::testing::TempDir() + "kit_put_image/";
  osys::Make_Directory(dir);
  Image tall;
  tall.width = 100;
  tall.height = 600;
  tall.rgb.assign(100 * 600 * 3, 90);
  ASSERT_TRUE(Write_PNG(tall, dir + "job.png"));
  Image small = tall;
  small.width = 40;
  small.height = 30;
  small.rgb.resize(40 * 30 * 3);
  ASSERT_TRUE(Write_BMP(small, dir + "job.bmp"));
  std::ofstream(dir + "junk.bmp") << "BM and nothing more";
  headless::Clear_Transcript();
  WDialogLoad(181);
  struct Case {
    std::string image;
    int width;   // of the picture kept, 0 none
    std::string note;
  };
  const std::vector<Case> cases = {
      {dir + "job.png", 100, "picture 181 1287 \"" + dir + "job.png\" 100 x 600, shown 50 x 300"},
      {"1287", 0, ""},
      {dir + "job.bmp", 40, "picture 181 1287 \"" + dir + "job.bmp\" 40 x 30, shown 40 x 30"},
      {dir + "junk.bmp", 0, "picture 181 1287 \"" + dir + "junk.bmp\" not shown: the file is truncated"},
      {dir + "job.png  ", 100, "\"" + dir + "job.png\" 100 x 600"},   // the blanks of a fixed-length name
      {dir + "nosuch.png", 0, "\"" + dir + "nosuch.png\" not shown: cannot open " + dir + "nosuch.png"},
  };
  for (const Case& c : cases) {
    WDialogPutImage(1287, c.image);
    auto shown = Field_Picture(181, 1287);
    EXPECT_EQ(shown ? shown->width : 0, c.width) << c.image;
    EXPECT_EQ(Is_Picture_File(181, 1287), c.width > 0) << c.image;
    EXPECT_FALSE(Is_Drawing_Area(181, 1287)) << c.image;   // no view that takes its dialog's room
    if (!c.note.empty()) {
      EXPECT_TRUE(headless::Transcript_Contains(c.note)) << c.note << "\n" << headless::Transcript();
    }
  }
  WDialogPutImage(1287, dir + "job.png");
  WDialogUnload(181);
  EXPECT_EQ(Field_Picture(181, 1287), nullptr);
  WDialogLoad(181);
  EXPECT_FALSE(Is_Picture_File(181, 1287));
}

TEST(Picture, Round_Trip_And_Comparison_Writes_Actual_And_Difference) {
  const std::string dir = ::testing::TempDir() + "kit_picture/";
  osys::Make_Directory(dir);
  Image a;
  a.width = 20;
  a.height = 10;
  a.rgb.assign(600, 200);
  a.rgb[3 * 25] = 7;
  ASSERT_TRUE(Write_PNG(a, dir + "ref.png"));
  Image back;
  ASSERT_TRUE(Read_PNG(dir + "ref.png", back));
  EXPECT_EQ(back.rgb, a.rgb);
  std::string msg;
  EXPECT_TRUE(Compare_Picture(a, dir + "ref.png", 0, 0, dir + "same", msg)) << msg;
  EXPECT_FALSE(osys::File_Exists(dir + "same.actual.png"));
  Image b = a;
  for (int i = 0; i < 30; i += 3) b.rgb[i] = 100;   // 10 of 200 pixels, by 100
  EXPECT_TRUE(Compare_Picture(b, dir + "ref.png", 100, 0, dir + "tol", msg)) << msg;
  EXPECT_TRUE(Compare_Picture(b, dir + "ref.png", 20, 0.05, dir + "frac", msg)) << msg;
  EXPECT_FALSE(Compare_Picture(b, dir + "ref.png", 20, 0.04, dir + "fail", msg));
  EXPECT_NE(msg.find("10 pixels"), std::string::npos) << msg;
  Image actual, diff;
  ASSERT_TRUE(Read_PNG(dir + "fail.actual.png", actual));
  EXPECT_EQ(actual.rgb, b.rgb);
  ASSERT_TRUE(Read_PNG(dir + "fail.difference.png", diff));
  EXPECT_EQ(diff.Pixel(0, 0), 0xFF0000u);
  EXPECT_NE(diff.Pixel(15, 5), 0xFF0000u);
  Image small = a;
  small.width = 10;
  small.rgb.resize(300);
  EXPECT_FALSE(Compare_Picture(small, dir + "ref.png", 0, 1, dir + "size", msg));
  EXPECT_NE(msg.find("size 10x10"), std::string::npos) << msg;
  EXPECT_FALSE(Compare_Picture(a, dir + "missing.png", 0, 1, dir + "missing", msg));
  EXPECT_TRUE(osys::File_Exists(dir + "missing.actual.png"));
}

}  // namespace
