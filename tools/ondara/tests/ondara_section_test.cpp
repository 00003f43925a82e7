// Ondara's map sections: the layer navigation of the views, the levels (from the map, the
// user's limits or the summed layers; a map whose sigma is zero or whose densities are all
// equal), the section as an ASCII file, and the drawing of contour lines and filled bands
// with the colour, line type and width of each level, compared with reference pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "lib/cell/cell_types.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "tools/ondara/map_model.h"
#include "tools/ondara/section_draw.h"
#include "tools/ondara/settings_file.h"

namespace {

using namespace ondara;

// A map of nx x ny x nz points over the cell with a Gaussian peak at (0.5, 0.5, 0) and a
// hollow at (0.25, 0.75, 0), the display box the cell.
void Make_Map(int nx, int ny, int nz, float a = 5, float b = 5, float c = 4) {
  Map_State& m = Map();
  m = Map_State{};
  m.Map_Title = "Test map Fobs";
  gemlat::Set_Cell_From_Params({a, b, c}, {90, 90, 90}, m.Map_Cell);
  m.Ngrid = {nx, ny, nz};
  m.Rho = gemlat::Array3<float>(nx, ny, nz, 0.0f);
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const double x = double(i) / nx, y = double(j) / ny, z = double(k) / nz;
        const double dz = std::min(z, 1 - z);
        m.Rho(i, j, k) = static_cast<float>(10 * std::exp(-40 * ((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5) + dz * dz)) -
                                            3 * std::exp(-60 * ((x - 0.25) * (x - 0.25) + (y - 0.75) * (y - 0.75))));
      }
  for (int d = 0; d < 3; ++d) {
    m.Map_Limits[static_cast<std::size_t>(d)] = {0.0f, 1.0f};
    m.Grid_Step[static_cast<std::size_t>(d)] = 1.0f / static_cast<float>(m.Ngrid[static_cast<std::size_t>(d)]);
  }
  m.Rho_Sigma = 2;
  Build_Extended_Map();
  View() = View_State{};
  Default_Settings();
}

TEST(Ondara_Section, LayersAndViews) {
  Make_Map(6, 6, 24);
  for (int i = 0; i < 30; ++i) Next_Layer();
  EXPECT_EQ(View().Layer_Z, 25);
  for (int i = 0; i < 40; ++i) Previous_Layer();
  EXPECT_EQ(View().Layer_Z, 1);
  View().Add_Layers = true;
  View().Nlayer_Ranges = 2;
  Cycle_View_Axis();
  EXPECT_EQ(View().View_Axis, 2);
  EXPECT_FALSE(View().Add_Layers);
  EXPECT_EQ(View().Nlayer_Ranges, 1);
  Next_Layer();
  EXPECT_EQ(View().Layer_X, 2);   // view 2 steps through x
  EXPECT_EQ(View().Layer_Z, 1);
  Cycle_View_Axis();
  Cycle_View_Axis();
  EXPECT_EQ(View().View_Axis, 1);
  EXPECT_TRUE(View().Sum_All);
}

TEST(Ondara_Section, AxisSectionsAndSums) {
  Make_Map(10, 12, 8);
  View().View_Axis = 2;   // y across, z up, layer along x
  View().Layer_X = 6;     // x = 0.5
  Fill_Axis_Section();
  ASSERT_EQ(View().N1, 13);
  ASSERT_EQ(View().N2, 9);
  EXPECT_FLOAT_EQ(static_cast<float>(View().Section[6]), Map().Rho(5, 6, 0));   // (y = 6, z = 0)
  EXPECT_FLOAT_EQ(static_cast<float>(View().Section[2 * 13 + 3]), Map().Rho(5, 3, 2));
  // only the values >= 0 of the single layer go in
  View().View_Axis = 1;
  View().Layer_Z = 1;
  View().Sum_All = false;
  View().Sum_Positive = true;
  Fill_Axis_Section();
  for (double v : View().Section) EXPECT_GE(v, 0.0);
  EXPECT_EQ(View().Section[9 * 11 + 2], 0.0);   // the hollow at (0.2, 0.75)
  // layers 1..4 summed, the levels from the summed section even with limits typed
  View().Sum_All = true;
  View().Sum_Positive = false;
  View().Add_Layers = true;
  View().Layer_Range[0] = {0.0f, 0.375f};   // rounds to layers 0 -> 1 and 3
  View().User_Level_Limits = true;
  View().Rho_Level_Min = -100;
  View().Rho_Level_Max = 100;
  View().Nlevels = 3;
  Fill_Axis_Section();
  double want = 0;
  for (int k = 0; k < 3; ++k) want += Map().Rho(5, 6, k);
  EXPECT_NEAR(View().Section[6 * 11 + 5], want, 1e-5);
  std::string note;
  Compute_Levels(note);
  const auto [lo, hi] = std::minmax_element(View().Section.begin(), View().Section.end());
  EXPECT_DOUBLE_EQ(View().Level_Low, *lo);
  EXPECT_DOUBLE_EQ(View().Level_High, *hi);
}

TEST(Ondara_Section, Levels) {
  struct Case {
    const char* what;
    bool user, sigma;
    float lo, hi, rho_sigma;
    bool flat;
    std::vector<double> levels;   // as traced (density units)
    std::vector<std::string> labels;
    bool noted;
  };
  const Case cases[] = {
      {"limits typed", true, false, 0, 4, 2, false, {1, 2, 3}, {"     1.000", "     2.000", "     3.000"}, false},
      {"sigma limits typed", true, true, 0, 4, 2, false, {2, 4, 6}, {"     1.000", "     2.000", "     3.000"}, false},
      // no spread: the sigma limits cannot be turned into densities; they are taken as densities
      {"sigma zero", true, true, 0, 4, 0, false, {1, 2, 3}, {"     1.000", "     2.000", "     3.000"}, true},
      // every density 1.5: the levels spread around it instead of lying on one value
      {"flat map", false, false, 0, 0, 0, true, {1.425, 1.5, 1.575}, {"     1.425", "     1.500", "     1.575"}, true},
  };
  for (const Case& c : cases) {
    Make_Map(4, 4, 2);
    if (c.flat) Map().Rho.values().assign(Map().Rho.size(), 1.5f);
    Map().Rho_Sigma = c.rho_sigma;
    View().Nlevels = 3;
    View().User_Level_Limits = c.user;
    View().Levels_In_Sigma = c.sigma;
    View().Rho_Level_Min = View().Sigma_Level_Min = c.lo;
    View().Rho_Level_Max = View().Sigma_Level_Max = c.hi;
    std::string note;
    Compute_Levels(note);
    ASSERT_EQ(View().Levels.size(), c.levels.size()) << c.what;
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      EXPECT_NEAR(View().Levels[i], c.levels[i], 1e-9) << c.what;
      EXPECT_EQ(View().Level_Label[i], c.labels[i]) << c.what;
    }
    EXPECT_EQ(!note.empty(), c.noted) << c.what << ": " << note;
  }
  // the map's own limits in sigma units label the same lines as in density units
  Make_Map(8, 8, 2);
  View().Nlevels = 4;
  std::string note;
  Compute_Levels(note);
  const std::vector<double> rho_levels = View().Levels;
  View().Levels_In_Sigma = true;
  Compute_Levels(note);
  for (std::size_t i = 0; i < rho_levels.size(); ++i) EXPECT_NEAR(View().Levels[i], rho_levels[i], 1e-9);
  EXPECT_NEAR(std::stod(View().Level_Label[0]), rho_levels[0] / 2, 1e-3);
}

TEST(Ondara_Section, AsciiFile) {
  Make_Map(10, 12, 8);
  View().View_Axis = 3;   // z across (outer), x up (inner), layer along y
  View().Layer_Y = 4;
  const std::string text = Ascii_Section_Text();
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u + 9 * 11);
  EXPECT_EQ(lines[0].size(), 80u);
  EXPECT_EQ(lines[1], "CELL      5.00000     5.00000     4.00000    90.00000    90.00000    90.00000");
  // the second point: z = 0, x = 0.1 at y = 0.25
  char want[64];
  std::snprintf(want, sizeof want, "%10.4f%10.4f   %15.3f", 0.0, 0.1, double(Map().Rho(1, 3, 0)));
  EXPECT_EQ(lines[3], want);
  std::snprintf(want, sizeof want, "%10.4f%10.4f   %15.3f", 1.0, 1.0, double(Map().Rho(0, 3, 0)));
  EXPECT_EQ(lines.back(), want);
  std::string msg;
  EXPECT_FALSE(Write_Ascii_Section("/no/such/folder/x.txt", msg));
  EXPECT_EQ(msg, "Opening the Ascii File");
  const std::string file = ::testing::TempDir() + "/section.txt";
  ASSERT_TRUE(Write_Ascii_Section(file, msg));
  std::ifstream f(file);
  std::stringstream back;
  back << f.rdbuf();
  EXPECT_EQ(back.str(), text);
}

// Draws the test map in a 400 x 300 bitmap and returns its display list.
const kit::Display_List& Draw(int mode, bool legend, int& bitmap) {
  kit::Kit_Init();
  kit::headless::Use();
  Apply_Settings_Colours();
  kit::WBitmapCreate(bitmap, 400, 300);
  View().Plot_Mode = mode;
  View().Show_Legend = legend;
  View().Nlevels = 5;
  std::string note;
  EXPECT_TRUE(Draw_Map_Section(bitmap, note)) << note;
  return *kit::Target_Display_List(kit::Target_Bitmap, bitmap);
}

std::uint32_t Rgb_Of(int palette) { return static_cast<std::uint32_t>(kit::Palette_Colour(palette)); }

TEST(Ondara_Section, ContourLinesTakeTheStyleOfTheirLevel) {
  Make_Map(32, 32, 4);
  Settings().Level_Style[1].Line_Type = 3;   // dashes
  Settings().Level_Style[1].Line_Width = 3;
  int bitmap = 0;
  const kit::Display_List& dl = Draw(1, true, bitmap);
  int lines = 0;
  bool dashed = false;
  for (const kit::Primitive& p : dl.items)
    if (p.kind == kit::Prim_Kind::Segments && !p.points.empty()) {
      ++lines;
      if (p.colour == Rgb_Of(198)) {
        dashed = true;
        EXPECT_EQ(p.line_type, 2);
        EXPECT_DOUBLE_EQ(p.line_width, 3.0);
      } else {
        EXPECT_EQ(p.line_type, 0);
      }
    }
  EXPECT_GE(lines, 5);
  EXPECT_TRUE(dashed);
  std::string msg;
  const std::string ref = std::string(RVS_SOURCE_DIR) + "/tools/ondara/tests/data/section_lines.png";
  EXPECT_TRUE(kit::Compare_Picture(kit::Render(dl), ref, 16, 0.002, ::testing::TempDir() + "/section_lines", msg)) << msg;
  kit::WBitmapDestroy(bitmap);
}

TEST(Ondara_Section, FilledBandsInTheLevelColours) {
  Make_Map(32, 32, 4);
  View().View_Axis = 1;
  int bitmap = 0;
  const kit::Display_List& dl = Draw(2, false, bitmap);
  const kit::Image im = kit::Render(dl);
  // The peak at the middle of the cell lies above the top level; the frame is centred at
  // half the width, 0.68 of the height tall.
  EXPECT_EQ(im.Pixel(200, 150) & 0xFFFFFFu, Rgb_Of(201));
  std::string msg;
  const std::string ref = std::string(RVS_SOURCE_DIR) + "/tools/ondara/tests/data/section_fill.png";
  EXPECT_TRUE(kit::Compare_Picture(im, ref, 16, 0.002, ::testing::TempDir() + "/section_fill", msg)) << msg;
  kit::WBitmapDestroy(bitmap);
  // a mode these sections do not draw (the isosurface) is refused
  View().Plot_Mode = 4;
  std::string note;
  EXPECT_FALSE(Draw_Map_Section(bitmap, note));
}

TEST(Ondara_Section, ContourSurfaceIn3D) {
  Make_Map(24, 24, 4);
  View().View_Rotation = -400;   // beyond a turn: seen from 0
  int bitmap = 0;
  const kit::Display_List& dl = Draw(3, false, bitmap);
  std::set<std::uint32_t> colours;
  for (const kit::Primitive& p : dl.items)
    if (p.kind == kit::Prim_Kind::Polyline && p.points.size() == 2) colours.insert(p.colour);
  for (int j = 197; j <= 201; ++j) EXPECT_TRUE(colours.count(Rgb_Of(j))) << j;   // every level drawn in its colour
  std::string msg;
  const std::string ref = std::string(RVS_SOURCE_DIR) + "/tools/ondara/tests/data/section_3d.png";
  EXPECT_TRUE(kit::Compare_Picture(kit::Render(dl), ref, 16, 0.002, ::testing::TempDir() + "/section_3d", msg)) << msg;
  kit::WBitmapDestroy(bitmap);
}

}  // namespace
