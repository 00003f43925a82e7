// The detector-image window's state: instrument choice and detector size, directory scan,
// reading a range of numors and stepping through them, the images of the contour view, the
// reciprocal-space grid, profiles and the zone surface.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "lib/instrument/numor_records.h"
#include "lib/instrument/sxtal_settings.h"
#include "lib/instrument/tests/sxtal_numor_writer.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include <unistd.h>
#include "plot/images/detector_state.h"
#include "plot/images/frame_views.h"
#include "plot/images/detector_tools.h"
#include "plot/images/frame_drawing.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "plot/images/reciprocal_grid.h"
#include "plot/images/ub_text.h"

namespace grafel {
namespace {

namespace fs = std::filesystem;

std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }

class DetectorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Detector_State();
    gemlat::Reset_Numor_Error();
    dir_ = fs::temp_directory_path() / ("detimg_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Dir() const { return dir_.string() + "/"; }
  void Touch(const std::string& name) { std::ofstream(dir_ / name) << "x\n"; }
  fs::path dir_;
};

// A record of nx x ny pixels and nf frames held in memory: counts(p, f) = value(p, f).
gemlat::SXTAL_Numor_Type Record(int numor, int nx, int ny, int nf, float (*value)(int, int)) {
  gemlat::SXTAL_Numor_Type r;
  r.numor = numor;
  r.n_pixels = nx * ny;
  r.n_frames = nf;
  r.n_angles = 4;
  ftext::Assign(r.scan_type, "omega");
  r.angles = {0.0f, 0.0f, 15.0f, 30.0f, 0.0f};
  r.wavelength = 1.0f;
  r.ub_matrix = {{{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}}};
  r.fv_rows = 7;
  r.fv_cols = nf;
  r.frame_values.assign(static_cast<std::size_t>(7 * nf), 0.0f);
  for (int f = 1; f <= nf; ++f) {
    r.fv(3, f) = 10.0f * f;
    r.fv(4, f) = 15.0f + 0.2f * static_cast<float>(f - 1);
  }
  r.counts_rows = r.n_pixels;
  r.counts_cols = nf;
  r.counts.resize(static_cast<std::size_t>(r.n_pixels) * nf);
  for (int f = 1; f <= nf; ++f)
    for (int p = 1; p <= r.n_pixels; ++p) r.cnt(p, f) = value(p, f);
  return r;
}

TEST_F(DetectorWindow, InstrumentChoiceSetsNameSizeAndArrays) {
  struct Case {
    int item;
    const char* name;
    int nx, ny;
    bool known;
  } cases[] = {{1, "", 0, 0, false},          {2, "R8B", 3200, 128, true}, {3, "R12", 32, 32, true},
               {4, "R12new", 128, 128, true}, {5, "R41", 32, 32, true},    {6, "R49", 640, 256, true},
               {7, "MARBELO", 0, 0, false},   {8, "2DMatrix", 0, 0, false}};
  for (const auto& c : cases) {
    Reset_Detector_State();
    EXPECT_EQ(Choose_Instrument(c.item), c.known) << c.item;
    EXPECT_EQ(Instrument_Name, ftext::Fixed(c.name, 12)) << c.item;
    EXPECT_EQ(Detector_NX, c.nx);
    EXPECT_EQ(Detector_NY, c.ny);
    EXPECT_EQ(Pixels_Per_Frame, c.nx * c.ny);
    EXPECT_EQ(Image.size(), static_cast<std::size_t>(c.nx * c.ny));
    EXPECT_EQ(X_Values.size(), static_cast<std::size_t>(c.nx));
    if (c.known) {
      EXPECT_EQ(X_Values.back(), static_cast<float>(c.nx));
    }
  }
  // "R12new" reads with the R12 reader but keeps its own geometry: 128 x 128 pixels of 1 mm,
  // not the 32 x 32 of R12.
  Reset_Detector_State();
  Choose_Instrument(4);
  EXPECT_EQ(Reader_Instrument_Name(), "R12");
  auto r = Record(1, 128, 128, 1, [](int, int) { return 0.0f; });
  ASSERT_TRUE(Set_Numor_Geometry(r));
  EXPECT_EQ(gemlat::Detector_Geometry.Num_Pixels_X, 128);
  EXPECT_EQ(gemlat::Detector_Geometry.Num_Pixels_Z, 128);
  EXPECT_FLOAT_EQ(gemlat::Detector_Geometry.Pixel_Size_X, 1.0f);
  Choose_Instrument(6);
  ASSERT_TRUE(Set_Numor_Geometry(r));
  EXPECT_EQ(gemlat::Detector_Geometry.Num_Pixels_X, 640);
  EXPECT_EQ(gemlat::Detector_Geometry.Detector_Type, 3);
  Choose_Instrument(3);
  ASSERT_TRUE(Set_Numor_Geometry(r));
  EXPECT_EQ(gemlat::Detector_Geometry.Num_Pixels_X, 32);

  // With the instrument's settings every choice takes the current instrument's detector.
  Reset_Detector_State();
  Load_Instr_Settings = true;
  gemlat::Current_Instrument.name = ftext::Fixed("D19", 12);
  gemlat::Current_Instrument.horiz_pxel = 64;
  gemlat::Current_Instrument.vert_pxel = 16;
  EXPECT_TRUE(Choose_Instrument(7));
  EXPECT_EQ(T(Instrument_Name), "D19");
  EXPECT_EQ(Pixels_Per_Frame, 64 * 16);
  EXPECT_FALSE(Choose_Instrument(0));
  EXPECT_FALSE(Choose_Instrument(9));
}

TEST_F(DetectorWindow, DirectoryScanFindsTheNumorRange) {
  for (int n = 100; n <= 110; ++n) {
    char b[16];
    std::snprintf(b, sizeof b, "%06d", n);
    Touch(b);
  }
  Touch("notes.txt");
  fs::create_directories(dir_ / "000999");   // a folder is not a numor
  Directory_Scan s = Scan_Data_Directory(Dir(), false);
  EXPECT_TRUE(s.scanned);
  EXPECT_EQ(Dir_Entry_Count, 12);
  EXPECT_EQ(s.smallest, 100);
  EXPECT_EQ(s.largest, 110);
  EXPECT_TRUE(s.range_enabled);
  ASSERT_TRUE(s.range_set);
  EXPECT_EQ(s.from, 100);
  EXPECT_EQ(s.to, 105);   // entry 12 / 2 = 6 of the alphabetical listing
  EXPECT_EQ(Dir_Numors.back(), -1);
  s = Scan_Data_Directory(Dir(), true);
  EXPECT_FALSE(s.range_set);

  fs::remove_all(dir_);
  fs::create_directories(dir_);
  s = Scan_Data_Directory(Dir(), false);
  EXPECT_EQ(s.smallest, 0);
  EXPECT_EQ(s.largest, 0);
  EXPECT_FALSE(s.range_enabled);
  Touch("readme");
  Touch("abc");
  s = Scan_Data_Directory(Dir(), false);
  EXPECT_EQ(s.smallest, INT_MAX);
  EXPECT_EQ(s.largest, -1);
  EXPECT_FALSE(s.range_enabled);
  EXPECT_FALSE(Scan_Data_Directory("   ", false).scanned);
  EXPECT_FALSE(Scan_Data_Directory(Dir() + "missing", false).scanned);
  EXPECT_EQ(Detector_Messages.size(), 1u);
}

TEST_F(DetectorWindow, ReadsARangeAndNavigatesOnlyLoadedRecords) {
  numor_test::Sxtal_Numor n;
  n.n_pixels = 32 * 32;
  n.n_frames = 3;
  n.n_angles = 4;
  for (int k : {200, 201, 203}) {   // 202 has no file
    n.numor = k;
    n.Write().Save(Dir() + "000" + std::to_string(k));
  }
  ASSERT_TRUE(Choose_Instrument(3));
  Scan_Data_Directory(Dir(), false);
  ASSERT_TRUE(Read_Numor_Range(Dir(), 200, 203)) << (Detector_Messages.empty() ? "" : Detector_Messages[0]);
  EXPECT_EQ(Numors_Read, 3);
  EXPECT_TRUE(Numors_Loaded);
  EXPECT_EQ(Numor_Shown, 200);
  EXPECT_EQ(Current_Numor, 1);
  EXPECT_EQ(Frame_Count, 3);
  EXPECT_EQ(Current_Frame, 3);   // counts 100 k + p: the last frame holds the strongest pixel
  EXPECT_TRUE(Dir_Files.empty());
  Step_Numor(2);
  EXPECT_EQ(Numor_Shown, 201);
  Step_Numor(2);   // 202 is not in the list: the next record is 203
  EXPECT_EQ(Numor_Shown, 203);
  EXPECT_EQ(Current_Numor, 3);
  Step_Numor(2);
  EXPECT_EQ(Numor_Shown, 203);
  Step_Numor(1);
  EXPECT_EQ(Numor_Shown, 201);
  Step_Numor(0);
  EXPECT_EQ(Current_Numor, 1);
  Step_Numor(3);
  EXPECT_EQ(Current_Numor, 3);
  Current_Frame = 3;
  Step_Frame(2);
  EXPECT_EQ(Current_Frame, 3);
  Step_Frame(1);
  Step_Frame(1);
  Step_Frame(1);
  EXPECT_EQ(Current_Frame, 1);

  // An index outside the list addresses no record.
  for (int bad : {0, -1, 4, 1000}) {
    Current_Numor = bad;
    EXPECT_EQ(Current_Record(), nullptr);
    Detector_Messages.clear();
    EXPECT_FALSE(Build_Frame_Contour());
    EXPECT_EQ(Detector_Messages.size(), 1u);
  }
  EXPECT_EQ(Select_Loaded_Numor(202), 0);
  Numors_Read = 0;
  EXPECT_EQ(Select_Loaded_Numor(200), 0);
}

TEST_F(DetectorWindow, ReadStopsAtABadNumorAndRefusesEmptyRanges) {
  numor_test::Sxtal_Numor n;
  n.n_pixels = 32 * 32;
  n.numor = 300;
  n.Write().Save(Dir() + "000300");
  std::ofstream(Dir() + "000301") << "not a numor\n";
  for (int k : {302, 303}) {
    n.numor = k;
    n.Write().Save(Dir() + "000" + std::to_string(k));
  }
  Choose_Instrument(3);
  // The second of two numors read is current when a read that fails replaces the list.
  Scan_Data_Directory(Dir(), false);
  ASSERT_TRUE(Read_Numor_Range(Dir(), 302, 303));
  Step_Numor(2);
  ASSERT_EQ(Current_Numor, 2);
  Scan_Data_Directory(Dir(), false);
  EXPECT_FALSE(Read_Numor_Range(Dir(), 300, 302));
  EXPECT_EQ(Numors_Read, 1);
  EXPECT_EQ(SXTAL_Numors.size(), 1u);
  EXPECT_EQ(Current_Numor, 0);   // no index past the list that is left
  EXPECT_EQ(Current_Record(), nullptr);
  EXPECT_FALSE(Numors_Loaded);
  ASSERT_EQ(Detector_Messages.size(), 1u);

  Detector_Messages.clear();
  EXPECT_FALSE(Read_Numor_Range(Dir(), 5, 4));
  EXPECT_EQ(Detector_Messages.at(0), "No Numors for allocating are present!!!");
  Reset_Detector_State();
  EXPECT_FALSE(Read_Numor_Range(Dir(), 300, 300));
  EXPECT_EQ(Detector_Messages.at(0), "Pixels by Frame is zero!!!");
}

TEST_F(DetectorWindow, StrongestPixelKeepsTheFirstOfTies) {
  auto r = Record(1, 2, 2, 3, [](int p, int f) { return (p == 2 && f >= 2) ? 9.0f : 1.0f; });
  EXPECT_EQ(Strongest_Pixel_Frame(r), 2);
  r.n_frames = 0;
  EXPECT_EQ(Strongest_Pixel_Frame(r), 1);
}

TEST_F(DetectorWindow, IntensityScales) {
  std::vector<float> v = {-2.0f, 0.0f, 0.5f, 1.0f, std::exp(2.0f), 16.0f};
  auto lin = v, lg = v, sq = v;
  Apply_Intensity_Scale(lin, 0);
  Apply_Intensity_Scale(lg, 1);
  Apply_Intensity_Scale(sq, 2);
  EXPECT_EQ(lin, v);
  const std::vector<float> lg_want = {0, 0, 0, 0, 2.0f, std::log(16.0f)};
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(lg[i], lg_want[i], 1e-6) << i;
  const std::vector<float> sq_want = {0, 0, std::sqrt(0.5f), 1.0f, std::exp(1.0f), 4.0f};
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(sq[i], sq_want[i], 1e-5) << i;
}

TEST_F(DetectorWindow, DetectorSpaceImagesAndTitles) {
  Choose_Instrument(3);
  SXTAL_Numors.push_back(Record(4711, 32, 32, 3, [](int p, int f) { return static_cast<float>(p * f); }));
  Numors_Read = 1;
  Current_Numor = 1;
  Current_Frame = 2;
  ASSERT_TRUE(Build_Frame_Contour());
  EXPECT_EQ(T(Plot_Title), "2D contour plot, Numor:    4711  Frame:   2");
  EXPECT_FLOAT_EQ(Image[0], 2.0f);
  EXPECT_FLOAT_EQ(Image[32 * 31 + 31], 2048.0f);   // pixel (32, 32)
  Projection_On = true;
  ASSERT_TRUE(Build_Frame_Contour());
  EXPECT_EQ(T(Plot_Title), "2D contour plot of projection for all frames");
  EXPECT_FLOAT_EQ(Image[5], 6.0f * 6.0f);
  Projection_On = false;
  Current_Frame = 1000;   // too wide for I3, and not a frame of the numor
  EXPECT_FALSE(Build_Frame_Contour());
  EXPECT_EQ(T(Plot_Title), "2D contour plot, Numor:    4711  Frame: ***");

  // A record of another detector size is refused, not read past its columns.
  Current_Frame = 1;
  SXTAL_Numors[0] = Record(4712, 8, 8, 1, [](int, int) { return 1.0f; });
  Detector_Messages.clear();
  EXPECT_FALSE(Build_Frame_Contour());
  EXPECT_EQ(Detector_Messages.size(), 1u);
}

TEST_F(DetectorWindow, IndexWindowLevelsAndKey) {
  Choose_Instrument(3);
  Index_Window w = Image_Index_Window(10.4f, 20.5f, 1.0f, 40.0f);
  EXPECT_EQ(w.i1, 10);
  EXPECT_EQ(w.i2, 21);
  EXPECT_EQ(w.j2, 32);   // clamped to the image
  struct Case {
    int gran, levels, gran_want, levels_want;
  } cases[] = {{2, 10, 3, 8}, {60, 3, 50, 4}, {10, 25, 10, 20}, {3, 16, 3, 16}};
  for (auto c : cases) {
    Clamp_Custom_Contour(c.gran, c.levels);
    EXPECT_EQ(c.gran, c.gran_want);
    EXPECT_EQ(c.levels, c.levels_want);
  }
  const auto key = Custom_Contour_Key(8);
  ASSERT_EQ(key.size(), 8u);
  EXPECT_EQ(key[0], "1 Min   ");
  EXPECT_EQ(key[1], "2       ");
  EXPECT_EQ(key[7], "8 Max   ");
  EXPECT_EQ(Custom_Contour_Key(20).back(), "20 Max  ");
  const auto lv = Custom_Contour_Levels(0.0f, 8.0f, 4);
  EXPECT_EQ(lv, (std::vector<float>{2, 4, 6, 8}));
  Shown_Limits = {1, 32, 1, 32};
  EXPECT_TRUE(Point_In_Plot(1, 32));
  EXPECT_FALSE(Point_In_Plot(0.9f, 5));
}

TEST_F(DetectorWindow, ZoneSurfaceSizesAndClipping) {
  Choose_Instrument(3);
  Zone_Surface s;
  Zoom_Limits = {1, 3, 1, 10};   // dx = 2
  EXPECT_FALSE(Build_Zone_Surface(s));
  EXPECT_EQ(Detector_Messages.at(0), "You need to increase the zone to PLOT");
  Zoom_Limits = {5, 8, 5, 8};
  ASSERT_TRUE(Build_Zone_Surface(s));
  EXPECT_EQ(s.x.size(), 16u);
  EXPECT_EQ(s.facets.size(), 9u);
  EXPECT_EQ(s.facets[0], (std::array<int, 4>{1, 2, 6, 5}));
  Zoom_Limits = {28, 40, -3, 4};   // partly outside: 28..32 x 1..4
  ASSERT_TRUE(Build_Zone_Surface(s));
  EXPECT_EQ(s.x.size(), 20u);
  EXPECT_EQ(s.x.back(), 32.0f);
  // A reciprocal-space image smaller than the detector bounds the zone by its own size.
  Image.assign(6 * 5, 1.0f);
  Image_NX = 6;
  Image_NY = 5;
  Zoom_Limits = {1, 32, 1, 32};
  ASSERT_TRUE(Build_Zone_Surface(s));
  EXPECT_EQ(s.x.size(), 30u);
}

TEST_F(DetectorWindow, SectionProfiles) {
  Choose_Instrument(5);   // R41
  // Image(i, j) = i + 10 j: the bilinear profile is exact on it where t, u are the cell
  // fractions.
  for (int j = 1; j <= 32; ++j)
    for (int i = 1; i <= 32; ++i) Image[static_cast<std::size_t>((j - 1) * 32 + i - 1)] = i + 10.0f * j;
  for (int p = 0; p < 50; ++p) {
    Line_Points[2 * p] = 2.0f + 0.5f * p;
    Line_Points[2 * p + 1] = 3.25f;
  }
  View_Mode = 0;
  Calc_Section_Profile();
  // At a pixel's own column the profile is that pixel's value, not its left neighbour's.
  EXPECT_FLOAT_EQ(Line_Profile[0], 2.0f + 32.5f);
  EXPECT_FLOAT_EQ(Line_Profile[1], 2.5f + 32.5f);
  EXPECT_FLOAT_EQ(Line_Profile[2], 3.0f + 32.5f);
  EXPECT_FLOAT_EQ(Line_Profile[49], 26.5f + 32.5f);

  SXTAL_Numors.push_back(Record(1, 32, 32, 3, [](int, int) { return 0.0f; }));
  SXTAL_Numors[0].fv(3, 2) = 0.0f;
  Numors_Read = 1;
  Current_Numor = 1;
  Frame_Count = 3;
  View_Mode = 1;
  Intensity_Scale = 1;
  Calc_Section_Profile();
  EXPECT_EQ(Scan_Profile, (std::vector<float>{std::log(10.0f), 0.0f, std::log(30.0f)}));
  // Instruments other than R12, R12new and R41 compute nothing.
  Choose_Instrument(6);
  Scan_Profile.clear();
  Calc_Section_Profile();
  EXPECT_TRUE(Scan_Profile.empty());
}

TEST_F(DetectorWindow, PanelTextsSearchAndViewButtons) {
  auto r = Record(5, 2, 2, 3, [](int, int) { return 1.0f; });
  EXPECT_EQ(Numor_Angle_Line(r, 2), "     30.0000     15.2000      0.0000      0.0000");
  r.hkl_min = {1.6f, -2.4f, 3.5f};
  r.hkl_max = {2.0f, -2.0f, 4.0f};
  EXPECT_EQ(Numor_Reflection_Line(r), " ===> hkl: (   2  -2   4)");
  ftext::Assign(r.scan_type, "q-scan");
  r.fv(5, 3) = 12.5f;
  EXPECT_EQ(Numor_Reflection_Line(r), " => Q-scan: (  1.6 -2.4  3.5) --> (  2.0 -2.0  4.0)");
  EXPECT_EQ(Numor_Angle_Line(r, 3), "     15.4000     12.5000      0.0000      0.0000");

  // The searched numor's folder, by either separator.
  EXPECT_EQ(Numor_Search_Directory("/data/cycle_151/d19/049001   "), "/data/cycle_151/d19/");
  EXPECT_EQ(Numor_Search_Directory("C:\\data\\049001"), "C:\\data\\");
  EXPECT_EQ(Numor_Search_Directory("049001"), "");

  const auto years = Year_List(2026);
  EXPECT_EQ(years.size(), 55u);
  EXPECT_EQ(years[1], "1973");
  EXPECT_EQ(Year_List(2200).size(), 100u);
  int year = 0, cycle = 0;
  std::string msg;
  struct Case {
    int year_item, cycle_item;
    bool ok;
    int year, cycle;
  } cases[] = {{1, 8, true, -1, -1}, {44, 3, true, 15, 3}, {44, 8, false, 15, -1}, {1, 2, false, -1, 2},
               {29, 1, true, 0, 1}, {29, 8, false, 0, -1}};   // "2000" is year 0, and a year
  for (const auto& c : cases) {
    EXPECT_EQ(Search_Year_Cycle(c.year_item, years, c.cycle_item, year, cycle, msg), c.ok) << c.year_item;
    EXPECT_EQ(year, c.year);
    EXPECT_EQ(cycle, c.cycle);
    EXPECT_EQ(msg.empty(), c.ok);
  }

  Grid_NH = 4, Grid_NK = 3, Grid_NL = 2;
  Grid_HKL.assign(24, 0.0f);
  Grid_HKL[(1 * 3 + 2) * 4 + 1] = 7.0f;   // (2, 3, 2)
  Grid_HKL[(0 * 3 + 0) * 4 + 3] = 7.0f;   // (4, 1, 1): found first
  Reciprocal_Mode = true;
  Accept_View(2);
  EXPECT_TRUE(View_Along_K);
  EXPECT_EQ(Frame_Count, 3);
  Frame_Of_Strongest();
  EXPECT_EQ(Current_Frame, 1);
  Accept_View(1);
  Frame_Of_Strongest();
  EXPECT_EQ(Current_Frame, 4);
  Toggle_Projection();
  EXPECT_TRUE(Projection_On);
  EXPECT_EQ(Frame_Count, 1);
  Toggle_Projection();
  EXPECT_EQ(Frame_Count, 4);
  Grid_HKL.clear();
  Grid_NH = Grid_NK = Grid_NL = 0;
}

TEST_F(DetectorWindow, ToolBarAndZoom) {
  Choose_Instrument(3);
  Reset_Tool_States();
  EXPECT_TRUE(Tool_Checked[40189]);
  EXPECT_TRUE(Tool_Checked[40183]);
  EXPECT_TRUE(Tool_Checked[40186]);
  Handle_2D_Toolbar(40181);
  EXPECT_EQ(Subwindow_Kind, 1);
  EXPECT_EQ(Select_Mode, 1);
  EXPECT_TRUE(Tool_Checked[40187]);
  Handle_2D_Toolbar(40182);   // the zone window replaces the cross section
  EXPECT_EQ(Subwindow_Kind, 2);
  EXPECT_FALSE(Tool_Checked[40181]);
  EXPECT_TRUE(Handle_2D_Toolbar(40182).close_zone);
  EXPECT_EQ(Subwindow_Kind, 0);
  EXPECT_TRUE(Handle_2D_Toolbar(40185).redraw);
  EXPECT_EQ(Intensity_Scale, 1);
  EXPECT_TRUE(Tool_Checked[40185]);
  EXPECT_FALSE(Tool_Checked[40183]);
  const Tool_Result omega = Handle_2D_Toolbar(40190);
  EXPECT_FALSE(omega.frame_fields_enabled);
  EXPECT_EQ(View_Mode, 1);
  // In the omega-scan view the child-window tools do nothing.
  EXPECT_FALSE(Handle_2D_Toolbar(40181).redraw);
  EXPECT_EQ(Subwindow_Kind, 0);
  Handle_2D_Toolbar(40189);
  EXPECT_EQ(View_Mode, 0);

  Shown_Limits = {5, 20, 1, 32};
  Zoom_From_Drag(10, 10, 10.01f, 3);   // no drag in x: no zoom
  EXPECT_EQ(Zoom_Limits, Shown_Limits);
  Zoom_From_Drag(25, -4, 8, 12);       // never beyond the limits shown in x, the data in y
  EXPECT_EQ(Zoom_Limits, (std::array<float, 4>{8, 20, 1, 12}));
}


TEST_F(DetectorWindow, OmegaScanPicture) {
  Choose_Instrument(3);
  SXTAL_Numors.push_back(Record(12, 32, 32, 21, [](int, int) { return 0.0f; }));
  for (int f = 1; f <= 21; ++f)
    SXTAL_Numors[0].fv(3, f) = 100.0f + 900.0f * std::exp(-0.5f * static_cast<float>((f - 11) * (f - 11)) / 4.0f);
  Numors_Read = Current_Numor = 1;
  Frame_Count = 21;
  View_Mode = 1;
  Calc_Section_Profile();
  kit::headless::Use();
  kit::Kit_Init();
  int bmp = 0;
  kit::WBitmapCreate(bmp, 320, 240);
  kit::IGrSelect(kit::Target_Bitmap, bmp);
  ASSERT_TRUE(Draw_Section_Plot());
  EXPECT_EQ(Shown_Limits[1], 21.0f);
  EXPECT_NEAR(Shown_Limits[3], 1.1f * 1000.0f, 1e-2);
  std::string why;
  EXPECT_TRUE(kit::Compare_Picture(kit::Render(*kit::Target_Display_List(kit::Target_Bitmap, bmp)),
                                   std::string(RVS_TEST_DATA) + "/omega_scan.png", 8, 0.01, "omega_scan", why))
      << why;
  Scan_Profile.clear();
  EXPECT_FALSE(Draw_Section_Plot());
}

// A small flat detector over an omega scan, identity-like orientation.
class ReciprocalGrid : public DetectorWindow {
 protected:
  void SetUp() override {
    DetectorWindow::SetUp();
    float dist = 100, px = 2, pz = 2;
    int nx = 8, nz = 6, type = 2;
    gemlat::Set_Detector_Geometry(&dist, &px, &pz, &nx, &nz, &type);
    rec_ = Record(7, 8, 6, 5, [](int, int) { return 5.0f; });
    ASSERT_TRUE(Set_Geometry_Free_UB());
  }
  bool Set_Geometry_Free_UB() {
    gemlat::Reset_Numor_Error();
    gemlat::Set_Current_UB_Matrix(rec_.wavelength, rec_.ub_matrix);
    return !gemlat::Numor_Error;
  }
  gemlat::SXTAL_Numor_Type rec_;
};

TEST_F(ReciprocalGrid, SizedToTheDataAndAveraged) {
  ASSERT_TRUE(Build_Reciprocal_Grid(rec_)) << (Detector_Messages.empty() ? "" : Detector_Messages[0]);
  const double cells = static_cast<double>(Grid_NH) * Grid_NK * Grid_NL;
  EXPECT_GT(cells, 0.3 * 8 * 6 * 5);
  EXPECT_LT(cells, 3.0 * 8 * 6 * 5);
  ASSERT_EQ(Grid_Report.size(), 6u);
  EXPECT_EQ(Grid_Report[0].rfind(" " "       h-min(r.l.u.) : ", 0), 0u);
  EXPECT_EQ(Grid_Report[5].rfind(" " "   h-steps(1/angstr) : ", 0), 0u);
  // The limits hold the header's range and the corners of the measured volume.
  std::array<float, 3> h{};
  for (int f : {1, 5})
    for (int y : {1, 6})
      for (int x : {1, 8}) {
        ASSERT_TRUE(Pixel_HKL(rec_, x, y, f, h));
        EXPECT_GE(h[0], H_Values.front() - 1e-6f);
        EXPECT_GE(h[2], L_Values.front() - 1e-6f);
      }
  EXPECT_LE(H_Values.front(), 0.0f);
  // Every count is 5: hit cells average to 5, filled gaps to at most 5, nothing else.
  int hit = 0;
  for (float v : Grid_HKL) {
    EXPECT_LE(v, 5.0f + 1e-5f);
    EXPECT_GE(v, 0.0f);
    if (std::fabs(v - 5.0f) < 1e-5f) ++hit;
  }
  EXPECT_GT(hit, 0);
  // Steps are the axis spacing.
  ASSERT_GT(Grid_NH, 1);
  EXPECT_GT(H_Values[1], H_Values[0]);
}

TEST_F(ReciprocalGrid, RefusesMismatchedRecordsAndZeroSteps) {
  auto other = Record(8, 4, 4, 5, [](int, int) { return 1.0f; });   // 16 pixels, geometry 48
  EXPECT_FALSE(Build_Reciprocal_Grid(other));
  EXPECT_EQ(Grid_NH * Grid_NK * Grid_NL, 0);
  EXPECT_TRUE(Grid_HKL.empty());
  auto none = rec_;
  none.n_frames = 0;
  EXPECT_FALSE(Build_Reciprocal_Grid(none));
  // An orientation that maps everything to k = 0 gives no step along K.
  gemlat::Current_Orientation.ub_inverse[1] = {0, 0, 0};
  Detector_Messages.clear();
  EXPECT_FALSE(Build_Reciprocal_Grid(rec_));
  ASSERT_EQ(Detector_Messages.size(), 1u);
  EXPECT_NE(Detector_Messages[0].find("Zero step"), std::string::npos);
  EXPECT_TRUE(Grid_HKL.empty());
}

TEST_F(ReciprocalGrid, CutsAndProjections) {
  ASSERT_TRUE(Build_Reciprocal_Grid(rec_));
  Reciprocal_Mode = true;
  View_Along_L = false;
  View_Along_K = true;
  Current_Frame = Grid_NK;
  ASSERT_TRUE(Build_Frame_Contour());
  EXPECT_EQ(Plot_Title, ftext::Fixed("Reciprocal Space contour plot cut at qK:" +
                                         fortio::Format("(F8.3)", K_Values.back()), 120));
  // Along K: H across, L up.
  EXPECT_EQ(Image_NX, Grid_NH);
  EXPECT_EQ(Image_NY, Grid_NL);
  EXPECT_EQ(X_Values, H_Values);
  EXPECT_EQ(Y_Values, L_Values);
  EXPECT_EQ(Plot_Limits[3], L_Values.back());
  EXPECT_EQ(Pixels_Per_Frame, Grid_NH * Grid_NL);
  EXPECT_FLOAT_EQ(Image[0], Grid_Value(1, Grid_NK, 1));
  Projection_On = true;
  ASSERT_TRUE(Build_Frame_Contour());
  EXPECT_EQ(T(Plot_Title), "Reciprocal Space contour plot projection along K:");
  float sum = 0;
  for (int k = 1; k <= Grid_NK; ++k) sum += Grid_Value(Grid_NH, k, Grid_NL);
  EXPECT_FLOAT_EQ(Image.back(), sum);
  // A plane beyond the grid is refused.
  Projection_On = false;
  Current_Frame = Grid_NK + 1;
  EXPECT_FALSE(Build_Frame_Contour());
  View_Along_K = false;
  View_Along_H = true;
  Current_Frame = 1;
  ASSERT_TRUE(Build_Frame_Contour());
  EXPECT_EQ(Image_NX, Grid_NK);
  EXPECT_EQ(Image_NY, Grid_NL);
}


// Binning, averaging and the one-pass gap filling against a numpy re-computation from the
// pixels' h, k, l and counts (all 255 cells agree to 1e-6).
TEST_F(ReciprocalGrid, BinningAgreesWithNumpy) {
  rec_ = Record(7, 8, 6, 5, [](int p, int f) { return static_cast<float>((p * 37 + f * 11) % 50) + 0.7f; });
  ASSERT_TRUE(Build_Reciprocal_Grid(rec_));
  ASSERT_EQ(Grid_NH, 17);
  ASSERT_EQ(Grid_NK, 5);
  ASSERT_EQ(Grid_NL, 3);
  EXPECT_NEAR(Grid_Value(15, 5, 1), 26.4, 1e-5);         // five pixels
  EXPECT_NEAR(Grid_Value(16, 3, 1), 21.2857142857, 1e-5); // seven pixels
  EXPECT_NEAR(Grid_Value(17, 3, 3), 9.5, 1e-5);          // four pixels
  EXPECT_NEAR(Grid_Value(14, 4, 2), 8.7111111111, 1e-5); // empty interior cell, filled
  EXPECT_EQ(Grid_Value(2, 2, 2), 0.0f);                  // empty, with empty neighbours
}

// The picture of the contour view: an L-cut of the grid in custom bands with its key.
kit::Image Draw_To_Bitmap(Contour_Look& look) {
  kit::headless::Use();
  kit::Kit_Init();
  int bmp = 0;
  kit::WBitmapCreate(bmp, 640, 480);
  kit::IGrSelect(kit::Target_Bitmap, bmp);
  EXPECT_TRUE(Draw_Image_Contour(Plot_Limits[0], Plot_Limits[1], Plot_Limits[2], Plot_Limits[3], look));
  return kit::Render(*kit::Target_Display_List(kit::Target_Bitmap, bmp));
}

TEST_F(ReciprocalGrid, PictureOfACut) {
  // Counts peaked at one pixel of the middle frame, so the cut shows a spot.
  rec_ = Record(7, 8, 6, 5, [](int p, int f) { return p == 27 && f == 3 ? 900.0f : 10.0f + static_cast<float>(p % 5); });
  ASSERT_TRUE(Build_Reciprocal_Grid(rec_));
  Reciprocal_Mode = true;
  View_Along_L = true;
  Current_Frame = (Grid_NL + 1) / 2;
  ASSERT_TRUE(Build_Frame_Contour());
  Contour_Look look;
  look.type_graph = 5;
  look.levels = 10;   // drawn as 8
  std::string why;
  EXPECT_TRUE(kit::Compare_Picture(Draw_To_Bitmap(look), std::string(RVS_TEST_DATA) + "/l_cut_custom.png", 8,
                                   0.01, "l_cut_custom", why))
      << why;
  EXPECT_EQ(look.levels, 8);
  EXPECT_EQ(Shown_Limits[0], H_Values.front());

  // Nothing to draw: no picture, no crash.
  Image.clear();
  Image_NX = Image_NY = 0;
  EXPECT_FALSE(Draw_Image_Contour(1, 32, 1, 32, look));
}

}  // namespace
}  // namespace grafel

namespace grafel {
namespace {

TEST(UbMatrixText, RowsByLineBreaks) {
  const gemlat::Mat3f ub = {{{0.1f, 0.2f, 0.3f}, {-0.4f, 0.5f, 0.6f}, {0.7f, 0.8f, -0.9f}}};
  const std::string text = Format_UB_Text(ub, "\n");
  EXPECT_EQ(text, "  0.100000  0.200000  0.300000\n -0.400000  0.500000  0.600000\n  0.700000  0.800000 -0.900000");
  std::string msg;
  User_UB = {};
  User_UB_Set = false;
  ASSERT_TRUE(Read_UB_Text(text, "\n", msg));
  EXPECT_TRUE(User_UB_Set);
  EXPECT_FLOAT_EQ(User_UB[1][0], -0.4f);
  EXPECT_FLOAT_EQ(User_UB[2][2], -0.9f);
  // Windows line breaks, and a text pasted with bare line feeds there.
  User_UB = {};
  ASSERT_TRUE(Read_UB_Text(Format_UB_Text(ub, "\r\n"), "\r\n", msg));
  EXPECT_FLOAT_EQ(User_UB[1][1], 0.5f);
  User_UB = {};
  ASSERT_TRUE(Read_UB_Text(text, "\r\n", msg));
  EXPECT_FLOAT_EQ(User_UB[0][2], 0.3f);
  // No line break: rows 1 and 2 stay, row 3 from the first three numbers of the text.
  User_UB = ub;
  ASSERT_TRUE(Read_UB_Text("1 2 3 4 5 6", "\n", msg));
  EXPECT_EQ(User_UB[0], ub[0]);
  EXPECT_EQ(User_UB[2], (std::array<float, 3>{1, 2, 3}));
  // Nothing after the last break: the message, rows read so far kept, the flag unchanged.
  User_UB = ub;
  User_UB_Set = false;
  EXPECT_FALSE(Read_UB_Text("9 9 9\n8 8 8\n", "\n", msg));
  EXPECT_EQ(msg, " Error reading the UB-Matrix");
  EXPECT_FALSE(User_UB_Set);
  EXPECT_EQ(User_UB[0], (std::array<float, 3>{9, 9, 9}));
  EXPECT_EQ(User_UB[1], (std::array<float, 3>{8, 8, 8}));
  EXPECT_EQ(User_UB[2], ub[2]);
  // A bad row keeps the old one.
  User_UB = ub;
  EXPECT_TRUE(Read_UB_Text("a b c\n1 2\n7 7 7", "\n", msg));
  EXPECT_EQ(User_UB[0], ub[0]);
  EXPECT_EQ(User_UB[1], ub[1]);
}

}  // namespace
}  // namespace grafel
