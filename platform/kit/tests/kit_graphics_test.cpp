// The 2D graphics core: units, display lists, the rasteriser and the file writers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

extern "C" {
#include <jpeglib.h>
}

#include "platform/kit/backend.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/units/tests/temp_dir.h"

namespace {

using units_test::Slurp;
std::uint32_t U32(const std::string& s, std::size_t at) {
  auto b = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(s[at + i])); };
  return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

// A small PNG reader for what Write_PNG writes: checks every chunk's CRC, inflates IDAT
// and removes the filter bytes (all 0).
bool Read_PNG(const std::string& data, kit::Image& img) {
  if (data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  std::size_t at = 8;
  std::string idat;
  while (at + 12 <= data.size()) {
    std::uint32_t len = U32(data, at);
    std::string type = data.substr(at + 4, 4);
    std::string body = data.substr(at + 8, len);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(data.data() + at + 4), len + 4);
    if (crc != U32(data, at + 8 + len)) return false;
    if (type == "IHDR") {
      img.width = static_cast<int>(U32(body, 0));
      img.height = static_cast<int>(U32(body, 4));
      if (body[8] != 8 || body[9] != 2) return false;
    } else if (type == "IDAT") {
      idat += body;
    } else if (type == "IEND") {
      break;
    }
    at += 12 + len;
  }
  std::size_t row = std::size_t(img.width) * 3;
  std::string raw((row + 1) * img.height, '\0');
  uLongf n = static_cast<uLongf>(raw.size());
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &n,
                 reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size())) != Z_OK ||
      n != raw.size())
    return false;
  img.rgb.clear();
  for (int y = 0; y < img.height; ++y) {
    if (raw[y * (row + 1)] != 0) return false;
    img.rgb.insert(img.rgb.end(), raw.begin() + y * (row + 1) + 1, raw.begin() + (y + 1) * (row + 1));
  }
  return true;
}

class Graphics : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::Kit_Init();
    kit::WindowOpen({.title = "Plot", .width = 120, .height = 80});
    kit::IGrSelect(kit::Target_Window, 0);
    kit::IGrUnits(0, 0, 120, 80);
    dir_ = ::testing::TempDir() + "kit_graphics/";
    osys::Make_Directory(dir_);
  }
  std::string dir_;
};

TEST_F(Graphics, UnitsMapToPixelsAndPointerRowsCountFromTheBottom) {
  using namespace kit;
  WindowOpen({.title = "Main", .width = 1200, .height = 800});
  IGrSelect(Target_Window, 0);
  IGrUnits(0, 0, 1200, 800);
  double gx = 0, gy = 0;
  Pixel_To_Units(0, 600, 0, gx, gy);   // the top row
  EXPECT_DOUBLE_EQ(gx, 600);
  EXPECT_DOUBLE_EQ(gy, 799);
  Pixel_To_Units(0, 0, 799, gx, gy);   // the bottom row
  EXPECT_DOUBLE_EQ(gy, 0);
  int px = 0, py = 0;
  Units_To_Pixel(0, 600, 799, px, py);
  EXPECT_EQ(px, 600);
  EXPECT_EQ(py, 0);

  // an area of the window with its own units
  IGrArea(0.5, 0.5, 1, 1);
  IGrUnits(0, 0, 10, 10);
  Pixel_To_Units(0, 600, 399, gx, gy);
  EXPECT_NEAR(gx, 0, 1e-12);
  EXPECT_NEAR(gy, 0, 1e-12);
  IGrUnits(1, 1, 1, 2);   // an empty range is refused and the old units stay
  EXPECT_EQ(Kit_Error(), Err_Out_Of_Range);
  double a, b, c, d;
  Get_Units(a, b, c, d);
  EXPECT_EQ(c, 10);
}

TEST_F(Graphics, PlotUnitsLinearAndLogarithmic) {
  using namespace kit;
  IGrUnits(0, 0, 1200, 800);
  IPgArea(0.15, 0.15, 0.85, 0.85);
  IPgUnits(10, 0, 20, 100);
  double x = 0, y = 0;
  Plot_To_Units(15, 50, x, y);
  EXPECT_NEAR(x, 600, 1e-9);
  EXPECT_NEAR(y, 400, 1e-9);
  Plot_To_Units(10, 0, x, y);
  EXPECT_NEAR(x, 180, 1e-9);
  EXPECT_NEAR(y, 120, 1e-9);
  double px = 0, py = 0;
  Units_To_Plot(1020, 680, px, py);
  EXPECT_NEAR(px, 20, 1e-9);
  EXPECT_NEAR(py, 100, 1e-9);
  IPgScale(Scale_Linear, Scale_Log);
  IPgUnits(10, 1, 20, 1000);
  Plot_To_Units(10, 10, x, y);
  EXPECT_NEAR(y, 120 + 560.0 / 3, 1e-9);
  Units_To_Plot(600, 120 + 2 * 560.0 / 3, px, py);
  EXPECT_NEAR(py, 100, 1e-9);
}

TEST_F(Graphics, RasteriserFillsOutlinesAndUndoesExclusiveOr) {
  using namespace kit;
  IGrBackground(0xFFFFFF);
  IGrClear();
  IGrColour("Blue");
  IGrFillPattern(Fill_Solid);
  IGrRectangle(10, 10, 30, 30);   // pixels x 10..29, rows 50..69
  IGrFillPattern(Fill_Outline);
  IGrColour("Red");
  IGrRectangle(60, 10, 100, 40);
  IGrColourRGB(0, 255, 0);
  IGrFillPattern(Fill_Solid);
  IGrCircle(90, 60, 8);
  const Display_List* dl = Target_Display_List(Target_Window, 0);
  ASSERT_NE(dl, nullptr);
  Image img = Render(*dl);
  ASSERT_EQ(img.width, 120);
  ASSERT_EQ(img.height, 80);
  EXPECT_EQ(img.Pixel(20, 60), 0x0000FFu);
  EXPECT_EQ(img.Pixel(9, 60), 0xFFFFFFu);
  EXPECT_EQ(img.Pixel(80, 25), 0xFFFFFFu);   // inside the outline
  EXPECT_EQ(img.Pixel(80, 40), 0xFF0000u);   // its top edge (y = 40 units, row 40)
  EXPECT_EQ(img.Pixel(90, 20), 0x00FF00u);   // the circle's centre

  // a rubber band drawn twice in exclusive-or mode leaves the picture as it was
  Image before = img;
  IGrPlotMode(Plot_Xor);
  IGrFillPattern(Fill_Outline);
  IGrColour("Red");
  IGrRectangle(5, 5, 95, 70);
  Image once = Render(*dl);
  EXPECT_NE(once.rgb, before.rgb);
  EXPECT_EQ(once.Pixel(50, 10), 0x00FFFFu);   // white xor red on the band's top edge
  IGrRectangle(5, 5, 95, 70);
  EXPECT_EQ(Render(*dl).rgb, before.rgb);
  IGrPlotMode(Plot_Normal);

  // text puts pixels of its colour right of its anchor when left-justified
  IGrClear();
  IGrColour("Black");
  WGrTextFont(0, 0, 0.02, 0.1);
  IGrCharJustify(Justify_Left);
  IGrCharOut(10, 40, "N= 12");
  Image t = Render(*dl);
  int dark_left = 0, dark_right = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x)
      if (t.Pixel(x, y) == 0) (x < 10 ? dark_left : dark_right)++;
  EXPECT_EQ(dark_left, 0);
  EXPECT_GT(dark_right, 20);
}

// The columns of a picture that hold ink (pixels other than white), first and last.
std::pair<int, int> Ink_Columns(const kit::Image& img) {
  int first = img.width, last = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.Pixel(x, y) != 0xFFFFFFu) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

// Text takes the width it is given, not one its height makes: numbers along an axis a
// character cell apart each stay in their cell (a tall font on a narrow cell once drew them
// into one another), and a title wider than its picture shrinks into it instead of being
// cut at both sides.
TEST_F(Graphics, TextIsLaidOutInTheWidthItIsGiven) {
  using namespace kit;
  struct Case {
    const char* what;
    double width, height;   // of a character, fractions of the area
    const char* text;
    double x;               // centred there
    int most;               // the widest ink it may take (pixels)
  };
  const Case cases[] = {
      {"cells narrower than the height makes them", 0.05, 0.25, "0.1", 60, 18},     // 3 x 6 px
      {"cells as wide as the height makes them", 0.1, 0.1, "0.1", 60, 3 * 12},
      {"a title longer than its picture", 0.1, 0.1, "A title too long for its picture", 60, 118},
  };
  for (const Case& c : cases) {
    IGrBackground(0xFFFFFF);
    IGrClear();
    IGrColour("Black");
    WGrTextFont(0, 0, c.width, c.height);
    IGrCharJustify(Justify_Centre);
    IGrCharOut(c.x, 40, c.text);
    const auto [first, last] = Ink_Columns(Render(*Target_Display_List(Target_Window, 0)));
    ASSERT_LE(first, last) << c.what;
    EXPECT_LE(last - first + 1, c.most) << c.what;
    EXPECT_GT(first, 0) << c.what;             // nothing cut at the left
    EXPECT_LT(last, 119) << c.what;            // nor at the right
  }
  // Two numbers one cell of three characters apart do not touch.
  IGrClear();
  WGrTextFont(0, 0, 0.05, 0.25);
  IGrCharJustify(Justify_Left);
  IGrCharOut(10, 40, "0.1");
  IGrCharOut(10 + 3 * 6, 40, "0.2");
  const Image two = Render(*Target_Display_List(Target_Window, 0));
  bool gap = false;
  for (int x = 10 + 3 * 6 - 3; x <= 10 + 3 * 6; ++x) {
    bool empty = true;
    for (int y = 0; y < 80; ++y) empty = empty && two.Pixel(x, y) == 0xFFFFFFu;
    gap = gap || empty;
  }
  EXPECT_TRUE(gap) << "the two numbers run together";
}

TEST_F(Graphics, BitmapsAreTargetsAndCanBePutIntoAWindow) {
  using namespace kit;
  int bmp = 0;
  WBitmapCreate(bmp, 120, 80);
  ASSERT_GT(bmp, 0);
  IGrSelect(Target_Bitmap, bmp);
  IGrUnits(0, 0, 1, 1);
  IGrColour("Green");
  IGrFillPattern(Fill_Solid);
  IGrRectangle(0, 0, 0.5, 1);
  IGrSelect(Target_Window, 0);
  WBitmapPut(bmp);
  Image w = Render(*Target_Display_List(Target_Window, 0));
  Image b = Render(*Target_Display_List(Target_Bitmap, bmp));
  EXPECT_EQ(w.rgb, b.rgb);
  EXPECT_EQ(w.Pixel(10, 10), 0x00C000u);
  WBitmapDestroy(bmp);
  EXPECT_FALSE(Bitmap_Exists(bmp));
  IGrSelect(Target_Bitmap, bmp);
  EXPECT_EQ(Kit_Error(), Err_No_Window);
  int bad = 0;
  WBitmapCreate(bad, 0, 10);
  EXPECT_EQ(bad, -1);
}

TEST_F(Graphics, PngAndJpegFilesHoldThePicture) {
  using namespace kit;
  IGrBackground(0xFFFFFF);
  IGrClear();
  IGrColourN(255 + 256 * 128);   // r 255, g 128, b 0
  IGrFillPattern(Fill_Solid);
  IGrRectangle(0, 0, 60, 80);
  Image img = Render(*Target_Display_List(Target_Window, 0));
  std::string png = dir_ + "plot.png";
  ASSERT_TRUE(IGrSaveImage(png));
  Image back;
  ASSERT_TRUE(Read_PNG(Slurp(png), back));
  EXPECT_EQ(back.width, 120);
  EXPECT_EQ(back.height, 80);
  EXPECT_EQ(back.rgb, img.rgb);
  EXPECT_EQ(back.Pixel(10, 10), 0xFF8000u);

  std::string jpg = dir_ + "plot.jpg";
  ASSERT_TRUE(IGrSaveImage(jpg));
  std::string data = Slurp(jpg);
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
  jpeg_start_decompress(&cinfo);
  EXPECT_EQ(cinfo.output_width, 120u);
  EXPECT_EQ(cinfo.output_height, 80u);
  std::vector<unsigned char> rows(cinfo.output_width * cinfo.output_height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    unsigned char* r = &rows[cinfo.output_scanline * cinfo.output_width * 3];
    jpeg_read_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  const unsigned char* orange = &rows[(40 * 120 + 20) * 3];
  const unsigned char* white = &rows[(40 * 120 + 100) * 3];
  EXPECT_NEAR(orange[0], 255, 6);
  EXPECT_NEAR(orange[1], 128, 6);
  EXPECT_NEAR(orange[2], 0, 6);
  EXPECT_NEAR(white[1], 255, 6);

  // an unknown extension or a folder that does not exist: false, and no file left
  EXPECT_FALSE(IGrSaveImage(dir_ + "plot.bmpx"));
  EXPECT_FALSE(IGrSaveImage(dir_ + "no/such/folder/plot.png"));
  EXPECT_FALSE(osys::File_Exists(dir_ + "no/such/folder/plot.png"));
}

TEST_F(Graphics, VectorWritersDrawWhatWasRecorded) {
  using namespace kit;
  IGrBackground(0xFFFFFF);
  IGrClear();
  IGrColour("Red");
  IGrLineType(2);
  IGrJoin(0, 0, 120, 80);
  IGrLineType(0);
  IGrFillPattern(Fill_Solid);
  IGrColour("Blue");
  IGrEllipse(60, 40, 10, 0.5);
  IGrColour("Black");
  IGrCharJustify(Justify_Centre);
  IGrCharOut(60, 10, "a<b & (c)");
  IGrPlotMode(Plot_Xor);
  IGrRectangle(1, 1, 2, 2);   // a rubber band: not in the files
  IGrPlotMode(Plot_Normal);
  const Display_List& dl = *Target_Display_List(Target_Window, 0);

  std::string svg = SVG_Text(dl);
  EXPECT_NE(svg.find("<polyline points=\"0,80 120,0\" fill=\"none\" stroke=\"#ff0000\""),
            std::string::npos);
  EXPECT_NE(svg.find("stroke-dasharray=\"6,4\""), std::string::npos);
  EXPECT_NE(svg.find("<ellipse cx=\"60\" cy=\"40\" rx=\"10\" ry=\"5\" fill=\"#0000ff\""),
            std::string::npos);
  EXPECT_NE(svg.find("text-anchor=\"middle\" fill=\"#000000\">a&lt;b &amp; (c)</text>"),
            std::string::npos);
  EXPECT_EQ(svg.find("<polygon"), std::string::npos);

  std::string ps = PostScript_Text(dl);
  EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u);
  EXPECT_NE(ps.find("%%BoundingBox: 0 0 120 80"), std::string::npos);
  EXPECT_NE(ps.find("newpath 0 0 moveto\n120 80 lineto\nstroke"), std::string::npos);
  EXPECT_NE(ps.find("(a<b & \\(c\\)) stringwidth pop -2 div 0 rmoveto"), std::string::npos);
  EXPECT_NE(ps.find("showpage"), std::string::npos);

  ASSERT_TRUE(Save_Target(Target_Window, 0, dir_ + "plot.svg"));
  ASSERT_TRUE(Save_Target(Target_Window, 0, dir_ + "plot.eps"));
  EXPECT_EQ(Slurp(dir_ + "plot.svg"), svg);
  EXPECT_EQ(Slurp(dir_ + "plot.eps"), ps);
}

// The PostScript of filled and outlined circles and ellipses, painted by a reader we did not
// write: Ghostscript renders the file, and each shape is where it was drawn, in its colour.
TEST_F(Graphics, PostScriptEllipsesArePaintedByGhostscript) {
  using namespace kit;
  if (!osys::File_Exists("/usr/bin/gs")) GTEST_SKIP() << "Ghostscript is not installed";
  IGrBackground(0xFFFFFF);
  IGrClear();
  IGrFillPattern(Fill_Solid);
  IGrColour("Blue");
  IGrCircle(30, 40, 15);            // a filled disc left of the middle
  IGrColour("Red");
  IGrEllipse(90, 40, 20, 0.5);      // a filled ellipse to the right, radii 20 and 10
  IGrFillPattern(Fill_Outline);
  IGrColour("Green");
  IGrCircle(60, 40, 8);             // a ring in the middle
  const std::string eps = dir_ + "shapes.eps", ppm = dir_ + "shapes.ppm";
  ASSERT_TRUE(Save_Target(Target_Window, 0, eps));
  const osys::Run_Result r = osys::Run({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop",
                                        "-sDEVICE=ppmraw", "-r72", "-sOutputFile=" + ppm, eps});
  ASSERT_TRUE(r.started);
  ASSERT_EQ(r.exit_status, 0);
  // The binary PPM: "P6 width height 255" (comment lines between) and the rows from the top.
  const std::string img = Slurp(ppm);
  std::istringstream head(img);
  std::vector<std::string> words;
  for (std::string line; words.size() < 4 && std::getline(head, line);) {
    if (!line.empty() && line[0] == '#') continue;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
  }
  ASSERT_EQ(words.size(), 4u);
  ASSERT_EQ(words[0], "P6");
  const int w = std::stoi(words[1]), h = std::stoi(words[2]);
  ASSERT_EQ(w, 120);
  ASSERT_EQ(h, 80);
  const std::size_t start = img.size() - static_cast<std::size_t>(w) * h * 3;
  auto pixel = [&](int x, int y) {   // y from the bottom, as the drawing units count it
    const std::size_t at = start + (static_cast<std::size_t>(h - 1 - y) * w + x) * 3;
    return (static_cast<unsigned>(static_cast<unsigned char>(img[at])) << 16) |
           (static_cast<unsigned>(static_cast<unsigned char>(img[at + 1])) << 8) |
           static_cast<unsigned char>(img[at + 2]);
  };
  EXPECT_EQ(pixel(30, 40), 0x0000FFu);    // inside the disc
  EXPECT_EQ(pixel(40, 40), 0x0000FFu);
  EXPECT_EQ(pixel(30, 60), 0xFFFFFFu);    // above it
  EXPECT_EQ(pixel(90, 40), 0xFF0000u);    // inside the ellipse
  EXPECT_EQ(pixel(105, 40), 0xFF0000u);
  EXPECT_EQ(pixel(90, 47), 0xFF0000u);
  EXPECT_EQ(pixel(90, 53), 0xFFFFFFu);    // above it: it is 10 units high on either side
  EXPECT_EQ(pixel(60, 40), 0xFFFFFFu);    // the ring is not filled
  int green = 0;
  for (int x = 50; x <= 70; ++x)
    if ((pixel(x, 40) & 0xFF00FFu) == 0 && (pixel(x, 40) & 0xFF00u) >= 0x8000u) ++green;
  EXPECT_GE(green, 2);                    // its outline crosses the middle row twice
}

TEST_F(Graphics, HardCopiesGoToTheDeviceFileAndLeaveTheScreenAlone) {
  using namespace kit;
  std::size_t before = Target_Display_List(Target_Window, 0)->items.size();
  struct Case {
    int device;
    const char* name;
    const char* written;
    const char* head;
  };
  const Case cases[] = {
      {Hard_SVG, "graph", "graph.svg", "<?xml"},
      {Hard_PostScript, "graph.ps", "graph.ps", "%!PS"},
      {Hard_Bitmap, "graph", "graph.png", "\x89PNG"},
  };
  for (const auto& c : cases) {
    std::string name = dir_ + c.name;
    IGrHardCopySelect(1, c.device);
    WHardcopyOptions(1, &name);
    IGrHardCopy(" ");
    ASSERT_TRUE(Hardcopy_Open());
    EXPECT_EQ(Selected_Target_Kind(), Target_Bitmap);
    IGrArea(0, 0, 1, 1);
    IGrUnits(0, 0, 1200, 800);
    IGrColour("Blue");
    IGrRectangle(100, 100, 1100, 700);
    IGrHardCopy("S");
    EXPECT_FALSE(Hardcopy_Open());
    EXPECT_EQ(Selected_Target_Kind(), Target_Window);
    std::string data = Slurp(dir_ + c.written);
    std::string head = c.head;
    EXPECT_EQ(data.substr(0, head.size()), head) << c.written;
  }
  EXPECT_EQ(Target_Display_List(Target_Window, 0)->items.size(), before);
  // a device this system cannot write (the printer has no file form): nothing written, an error
  std::string name = dir_ + "graph.prn";
  IGrHardCopySelect(1, Hard_Printer);
  WHardcopyOptions(1, &name);
  IGrHardCopy(" ");
  IGrHardCopy("S");
  EXPECT_EQ(Kit_Error(), Err_File);
  EXPECT_FALSE(osys::File_Exists(name));
}

TEST_F(Graphics, DegenerateInputNeverCrashesTheRasteriser) {
  using namespace kit;
  IGrColour("Black");
  IGrJoin(-1e30, 5, 1e30, 5);
  IGrCircle(60, 40, 1e300);
  std::vector<double> x = {1, 2}, y = {1};
  IGrPolygonComplex(x, y);   // mismatched lengths: nothing drawn
  IGrFillPattern(Fill_Solid);
  double nan = std::nan("");
  IGrRectangle(nan, 0, 10, 10);
  IGrCharOut(-1000, -1000, "off the picture");
  Image img = Render(*Target_Display_List(Target_Window, 0));
  EXPECT_EQ(img.width, 120);
  EXPECT_FALSE(IGrColour("NoSuchColour"));
}

}  // namespace
