// The live plot: its range, caption and picture, drawn on the headless kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "refine/gui/gui_program.h"
#include "refine/gui/live_plot.h"
#include "refine/dims/dims_state.h"
#include "refine/drive/tests/file_background_case.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"

namespace {

rivanow::Plot_Data Peaks() {
  rivanow::Plot_Data d;
  for (int i = 0; i <= 200; ++i) {
    const float x = 10.0f + 0.1f * static_cast<float>(i);
    const float peak = 1000.0f * std::exp(-std::pow((x - 20.0f) / 0.3f, 2.0f)) +
                       400.0f * std::exp(-std::pow((x - 25.0f) / 0.3f, 2.0f));
    d.X.push_back(x);
    d.Yobs.push_back(50.0f + peak);
    d.Ycalc.push_back(48.0f + 0.95f * peak);
  }
  d.Ticks = {{20.0f, 1}, {25.0f, 1}, {22.0f, 2}};
  d.Phases = 2;
  d.Caption = "Cycle:  1     Chi2:  1.50    ru.dat";
  return d;
}

TEST(LivePlotRange, WholePatternExcludedRegionsAndFlatPatterns) {
  rivanow::Plot_Data d = Peaks();
  rivanow::Plot_Range r = rivanow::Locate_Plot_Range(d);
  EXPECT_FLOAT_EQ(r.Xmin, 10.0f);
  EXPECT_NEAR(r.Xmax, 30.0f, 1e-4);
  EXPECT_FLOAT_EQ(r.Ymin, 50.0f);
  EXPECT_FLOAT_EQ(r.Ymax, 1050.0f);
  EXPECT_FLOAT_EQ(r.Margin, 80.0f);
  // The strongest peak in an excluded region: y maximum from the strongest point outside;
  // a region over the low end trims the plotted range.
  d.Excluded = {{5.0f, 12.0f}, {19.0f, 21.0f}};
  r = rivanow::Locate_Plot_Range(d);
  EXPECT_FLOAT_EQ(r.Xmin, 12.0f);
  EXPECT_NEAR(r.Ymax, 450.0f, 0.5f);
  // A region over the high end, and the refinement range.
  d.Excluded = {{28.0f, 40.0f}};
  d.Range_Min = 15.0f;
  r = rivanow::Locate_Plot_Range(d);
  EXPECT_FLOAT_EQ(r.Xmax, 28.0f);
  EXPECT_NEAR(r.Xmin, 15.0f, 1e-4);
  // A flat pattern keeps a height (margin 1); no points give a plain range.
  rivanow::Plot_Data flat;
  flat.X = {1, 2, 3};
  flat.Yobs = {7, 7, 7};
  flat.Ycalc = {7, 7, 7};
  r = rivanow::Locate_Plot_Range(flat);
  EXPECT_FLOAT_EQ(r.Ymin, 7.0f);
  EXPECT_FLOAT_EQ(r.Ymax, 7.0f);
  EXPECT_FLOAT_EQ(r.Margin, 1.0f);
  r = rivanow::Locate_Plot_Range(rivanow::Plot_Data{});
  EXPECT_LT(r.Xmin, r.Xmax);
  EXPECT_GT(r.Margin, 0.0f);
  // Negative counts do not pull y minimum below 0.
  flat.Yobs = {-5, 10, 3};
  EXPECT_FLOAT_EQ(rivanow::Locate_Plot_Range(flat).Ymin, 0.0f);
}

TEST(LivePlotCaption, CycleFirstOrTemperatureFirst) {
  EXPECT_EQ(rivanow::Cycle_Caption(3, 1.5f, 0.0f, "ru.dat"), "Cycle:  3     Chi2:  1.50      ru.dat");
  const std::string t = rivanow::Cycle_Caption(3, 1.5f, 300.0f, "ru.dat");
  EXPECT_EQ(t.rfind("Temperature:   300.00    Cycle:  3", 0), 0u) << t;
}

// A gathered pattern of three points and one reflection of phase 2 at 30 degrees.
rivano::Profile_Pattern Gathered() {
  rivano::Profile_Pattern p;
  p.X = {29.0f, 30.0f, 31.0f};
  p.Yobs = {110.0f, 500.0f, 120.0f};
  p.Ycal = {5.0f, 380.0f, 8.0f};   // the Bragg part, as between cycles
  p.Back = {100.0f, 105.0f, 110.0f};
  p.Thmin = 29.0f;
  p.Thmax = 31.0f;
  p.Phases.resize(2);
  rivano::Profile_Reflection r;
  EXPECT_TRUE(rivano::Profile_Reflection_Code(1, 1, 0, 0, 2, r.Code));
  r.Position = 30.0f;
  r.D = 1.5f;
  p.Refl = {r};
  return p;
}

TEST(LivePlotData, TicksCarryTheShiftTermsOfTheAbscissa) {
  struct Case {
    int uni;
    bool displacement;
    float zero, sycos, sysin, zero_shift, dtt2, position, d;
    float tick;
  } cases[] = {
      // 2theta: zero, cos(theta) and sin(2theta) terms; with the displacement form cos(2theta).
      {0, false, 0.05f, 0.1f, -0.02f, 0, 0, 30.0f, 1.5f, 30.1365926f},
      {0, true, 0.05f, 0.1f, -0.02f, 0, 0, 30.0f, 1.5f, 30.1266025f},
      {0, false, 0, 0, 0, 0, 0, 30.0f, 1.5f, 30.0f},
      // Time of flight: zero, the resolution zero shift and the d-squared term.
      {1, false, 3.0f, 0, 0, 1.0f, 2.0f, 5000.0f, 1.5f, 5008.5f},
      // Energy: zero and the term in 1/d-squared.
      {2, false, 0.1f, 0, 0, 0, 0.5f, 40.0f, 2.0f, 40.225f},
  };
  for (const Case& c : cases) {
    rivano::Profile_Pattern p = Gathered();
    p.Uni = c.uni;
    p.Displacement = c.displacement;
    p.Zero = c.zero;
    p.SyCos = c.sycos;
    p.SySin = c.sysin;
    p.Zero_Shift = c.zero_shift;
    p.Dtt2 = c.dtt2;
    p.Refl[0].Position = c.position;
    p.Refl[0].D = c.d;
    const rivanow::Plot_Data d = rivanow::Live_Plot_Data_Of(p, {});
    ASSERT_EQ(d.Ticks.size(), 1u);
    EXPECT_NEAR(d.Ticks[0].Position, c.tick, 2e-4f * std::max(1.0f, c.tick / 100.0f)) << c.uni;
    EXPECT_EQ(d.Ticks[0].Phase, 2);
  }
}

TEST(LivePlotData, PowderIntegratedAndAnnealingBranches) {
  const rivano::Profile_Pattern p = Gathered();
  rivanow::Live_Plot_Inputs in;
  in.Cycle = 4;
  in.Chi2 = 2.5f;
  in.Data_File = "ru.dat";
  // A powder pattern: the calculated line with its background, ticks, the 2theta titles.
  rivanow::Plot_Data d = rivanow::Live_Plot_Data_Of(p, in);
  EXPECT_FALSE(d.Integrated);
  EXPECT_EQ(d.Ycalc, (std::vector<float>{105.0f, 485.0f, 118.0f}));
  EXPECT_EQ(d.X_Title, "2Theta");
  EXPECT_EQ(d.Caption, "Cycle:  4     Chi2:  2.50      ru.dat");
  // Integrated intensities (Cry positive, or the pattern flagged): calculated markers
  // without background, their own range and titles.
  in.Cry = 1;
  d = rivanow::Live_Plot_Data_Of(p, in);
  EXPECT_TRUE(d.Integrated);
  EXPECT_EQ(d.Ycalc, p.Ycal);
  EXPECT_EQ(d.X_Title, "sin(Theta)/Lambda");
  EXPECT_EQ(d.Y_Title, "Intensity (arb. units)");
  EXPECT_EQ(d.Ticks.size(), 1u);
  rivanow::Plot_Range r = rivanow::Locate_Plot_Range(d);
  EXPECT_FLOAT_EQ(r.Xmin, 28.98f);
  EXPECT_FLOAT_EQ(r.Xmax, 31.02f);
  EXPECT_FLOAT_EQ(r.Ymin, 0.0f);
  EXPECT_FLOAT_EQ(r.Ymax, 500.0f);
  in.Cry = 0;
  in.Integrated_Pattern = true;
  EXPECT_TRUE(rivanow::Live_Plot_Data_Of(p, in).Integrated);
  // A negative output flag with Cry not 0: a powder picture without background or ticks.
  in.Integrated_Pattern = false;
  in.Cry = -1;
  in.Ipr = -1;
  d = rivanow::Live_Plot_Data_Of(p, in);
  EXPECT_FALSE(d.Integrated);
  EXPECT_EQ(d.Ycalc, p.Ycal);
  EXPECT_TRUE(d.Ticks.empty());
  // The annealing counts its function evaluations; a temperature comes first.
  in.Cry = 3;
  in.Ipr = 0;
  in.Cycle = 1234;
  EXPECT_EQ(rivanow::Live_Plot_Data_Of(p, in).Caption, "Function evaluations:       1234           ru.dat");
  in.Cry = 0;
  in.Temperature = 300.0f;
  in.Cycle = 7;
  EXPECT_EQ(rivanow::Live_Plot_Data_Of(p, in).Caption.rfind("Temperature:   300.00    Cycle:  7", 0), 0u);
  // Energy: no y title.
  rivano::Profile_Pattern e = Gathered();
  e.Uni = 2;
  d = rivanow::Live_Plot_Data_Of(e, {});
  EXPECT_EQ(d.X_Title, "Energy (KeV)");
  EXPECT_EQ(d.Y_Title, " ");
  e.Uni = 1;
  EXPECT_EQ(rivanow::Live_Plot_Data_Of(e, {}).X_Title, "TOF (usec)");
}

TEST(LivePlotData, ThePlotPatternOfTheControlFileWithinThePatterns) {
  auto& head = rivano::Pcr_Model_State().Head;
  auto& tail = rivano::Restraints_Tail().Tail;
  const int npatt = head.NPATT, chosen = tail.Plot_Pattern;
  head.NPATT = 3;
  for (const auto& [asked, shown] : std::vector<std::pair<int, int>>{{2, 2}, {3, 3}, {5, 3}, {0, 1}, {-1, 1}}) {
    tail.Plot_Pattern = asked;
    EXPECT_EQ(rivanow::Live_Plot_Pattern(), shown) << asked;
  }
  head.NPATT = npatt;
  tail.Plot_Pattern = chosen;
}

class LivePlotPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::Kit_Init();
    rivanow::Forget_Plot_Window();
    kit::Window_Spec w;
    w.title = "main";
    w.width = 900;
    w.height = 600;
    kit::WindowOpen(w);
  }
  static int Count(const kit::Image& im, std::uint32_t rgb) {
    int n = 0;
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x) n += im.Pixel(x, y) == rgb;
    return n;
  }
};

TEST_F(LivePlotPicture, MarkersCurvesAndTicksAndTheZoomKeepsTheCurve) {
  const rivanow::Plot_Data d = Peaks();
  rivanow::Draw_Plot(d, rivanow::Locate_Plot_Range(d));
  ASSERT_TRUE(rivanow::Plot_Exists());
  const kit::Display_List* bm = kit::Target_Display_List(kit::Target_Bitmap, rivanow::Plot_Bitmap());
  ASSERT_NE(bm, nullptr);
  const kit::Image im = kit::Render(*bm);
  EXPECT_GT(Count(im, 0xFF0000), 50);   // observed markers (red)
  EXPECT_GT(Count(im, 0x000000), 200);  // calculated line, frame, text
  EXPECT_GT(Count(im, 0x0000FF), 100);  // difference curve (blue)
  EXPECT_GT(Count(im, 0x008000), 5);    // reflection ticks (green)
  const std::string png = (std::filesystem::path(::testing::TempDir()) / "live_plot.png").string();
  EXPECT_TRUE(kit::Write_PNG(im, png));
  if (const char* keep = std::getenv("RIVANOW_KEEP_PLOT"))
    std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
  // The window shows the bitmap.
  const kit::Display_List* win = kit::Target_Display_List(kit::Target_Window, rivanow::Plot_Window());
  ASSERT_NE(win, nullptr);
  EXPECT_TRUE(win->base != nullptr || !win->items.empty());
  // A zoom and a reset redraw the same curve (the calculated profile as the cycle drew it).
  rivanow::Zoom_Plot(0.3, 0.3, 0.6, 0.8);
  const rivanow::Plot_Range z = rivanow::Current_Plot_Range();
  EXPECT_GT(z.Xmin, 10.0f);
  EXPECT_LT(z.Xmax, 30.0f);
  EXPECT_EQ(rivanow::Last_Plot_Data().Ycalc, d.Ycalc);
  rivanow::Reset_Plot_Zoom();
  EXPECT_FLOAT_EQ(rivanow::Current_Plot_Range().Xmin, 10.0f);
  EXPECT_EQ(rivanow::Last_Plot_Data().Ycalc, d.Ycalc);
  // A flat pattern still draws (no division by a zero height).
  rivanow::Plot_Data flat;
  flat.X = {1, 2, 3};
  flat.Yobs = {7, 7, 7};
  flat.Ycalc = {7, 7, 7};
  rivanow::Draw_Plot(flat, rivanow::Locate_Plot_Range(flat));
  const kit::Image f = kit::Render(*kit::Target_Display_List(kit::Target_Bitmap, rivanow::Plot_Bitmap()));
  EXPECT_GT(Count(f, 0xFF0000), 3);
}

// Before any pattern has been calculated, and again after a control file that could not be
// read, the plot window says so instead of standing empty; the mouse and a resize leave the
// note, and the first picture of a run takes its place.
TEST_F(LivePlotPicture, TheWindowSaysWhenNoPatternHasBeenCalculated) {
  auto shows_note = [](int kind, int id) {
    const kit::Display_List* list = kit::Target_Display_List(kind, id);
    if (!list) return false;
    for (const kit::Primitive& p : list->items)
      if (p.kind == kit::Prim_Kind::Text && p.text == rivanow::kNo_Pattern_Yet) return true;
    return false;
  };
  for (int turn = 0; turn < 2; ++turn) {
    rivanow::Clear_Live_Plot();
    rivanow::Show_Plot_Window();
    ASSERT_TRUE(rivanow::Plot_Exists()) << turn;
    EXPECT_TRUE(shows_note(kit::Target_Window, rivanow::Plot_Window())) << turn;
    EXPECT_TRUE(shows_note(kit::Target_Bitmap, rivanow::Plot_Bitmap())) << turn;   // what an expose puts back
    rivanow::Zoom_Plot(0.3, 0.3, 0.6, 0.8);
    rivanow::Reset_Plot_Zoom();
    rivanow::Redraw_Plot();
    EXPECT_TRUE(shows_note(kit::Target_Window, rivanow::Plot_Window())) << turn;
    rivanow::Repaint_Plot();   // the bitmap put back as pixels
    EXPECT_TRUE(shows_note(kit::Target_Bitmap, rivanow::Plot_Bitmap())) << turn;
    const kit::Image note = kit::Render(*kit::Target_Display_List(kit::Target_Bitmap, rivanow::Plot_Bitmap()));
    EXPECT_GT(Count(note, 0x000000), 100) << turn;   // the text is there to read
    const rivanow::Plot_Data d = Peaks();
    rivanow::Draw_Plot(d, rivanow::Locate_Plot_Range(d));
    EXPECT_FALSE(shows_note(kit::Target_Window, rivanow::Plot_Window())) << turn;
    EXPECT_FALSE(shows_note(kit::Target_Bitmap, rivanow::Plot_Bitmap())) << turn;
    rivanow::Close_Plot_Window();
    rivanow::Show_Plot_Window();   // closed and shown again: the pattern, not the note
    EXPECT_FALSE(shows_note(kit::Target_Window, rivanow::Plot_Window())) << turn;
  }
  rivanow::Clear_Live_Plot();
}

}  // namespace

namespace {

// A whole run in this process on the headless kit: the plot after the last cycle shows
// the observed points under the calculated profile (with its background) at the height of
// the pattern, not the Bragg part alone.
// A picture against its committed reference: the same size, and at most 0.2 % of the
// pixels differing by more than 16 in a channel (RVS_UPDATE_PICTURES=1 writes the
// references afresh).
void Expect_Picture(const kit::Image& im, const std::string& name) {
  std::string message;
  const std::string failure = (std::filesystem::path(::testing::TempDir()) / name).string();
  EXPECT_TRUE(kit::Compare_Picture(im, std::string(RVS_SOURCE_DIR) + "/refine/gui/tests/data/" + name, 16, 0.002,
                                   failure, message))
      << message;
}

// A fresh folder of the test's own with the rutile example and an empty home folder
// (HOME), for a whole run of the program in this process.
std::filesystem::path Rutile_Folder(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  const fs::path ex = fs::path(RVS_SOURCE_DIR) / "examples" / "rutile";
  fs::copy_file(ex / "rutile.pcr", dir / "rutile.pcr");
  fs::copy_file(ex / "rutile.dat", dir / "rutile.dat");
  setenv("HOME", (dir / "home").c_str(), 1);
  return dir;
}

TEST(LivePlotRun, RutileAfterTheLastCycle) {
  namespace fs = std::filesystem;
  const fs::path dir = Rutile_Folder("live_plot_run");
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  kit::headless::Use();
  kit::headless::Set_Script("menu 40004\n");
  // The pictures the cycles draw: the first after cycle 1, the last after the last cycle.
  std::vector<int> drawn;
  kit::Image first;
  rivanow::Set_Live_Plot_Observer([&](int cycle) {
    drawn.push_back(cycle);
    if (drawn.size() == 1)
      first = kit::Render(*kit::Target_Display_List(kit::Target_Bitmap, rivanow::Plot_Bitmap()));
  });
  EXPECT_EQ(rivanow::Run_Gui_Program({"rutile.pcr"}), 0);
  rivanow::Set_Live_Plot_Observer(nullptr);
  fs::current_path(was);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), 1);
  // The pictures left out between the first and the last are made up for at the end: the
  // last picture is of the cycle at which the listing says the run converged (its eighth: at
  // the seventh the reflection list generated again was another, and a cycle on it decides).
  EXPECT_GE(drawn.size(), 2u);
  EXPECT_EQ(drawn.back(), 8);
  {
    std::ifstream out(dir / "rutile.out");
    std::string line, last_cycle;
    while (std::getline(out, line))
      if (line.find("=> CYCLE No.:") != std::string::npos) last_cycle = line;
    while (!last_cycle.empty() && last_cycle.back() == ' ') last_cycle.pop_back();
    const std::size_t at = last_cycle.find_last_of(' ');
    EXPECT_EQ(last_cycle.substr(at + 1), std::to_string(drawn.back())) << last_cycle;
  }
  char cycle_text[16];
  std::snprintf(cycle_text, sizeof cycle_text, "Cycle:%3d", drawn.back());
  EXPECT_EQ(rivanow::Last_Plot_Data().Caption.rfind(cycle_text, 0), 0u) << rivanow::Last_Plot_Data().Caption;
  Expect_Picture(first, "live_plot_cycle1.png");
  const rivanow::Plot_Data& d = rivanow::Last_Plot_Data();
  ASSERT_FALSE(d.X.empty());
  ASSERT_EQ(d.Ycalc.size(), d.Yobs.size());
  // The calculated profile follows the observed one: their sums agree within a few per cent.
  double so = 0, sc = 0;
  for (std::size_t i = 0; i < d.Yobs.size(); ++i) {
    so += d.Yobs[i];
    sc += d.Ycalc[i];
  }
  EXPECT_NEAR(sc / so, 1.0, 0.05);
  EXPECT_EQ(d.Caption.rfind("Cycle:", 0), 0u) << d.Caption;
  EXPECT_NE(d.Caption.find("rutile.dat"), std::string::npos) << d.Caption;
  const kit::Display_List* bm = kit::Target_Display_List(kit::Target_Bitmap, rivanow::Plot_Bitmap());
  ASSERT_NE(bm, nullptr);
  const kit::Image im = kit::Render(*bm);
  Expect_Picture(im, "live_plot_last_cycle.png");

  // A zoom redraws the curve of the last cycle (with its background), whatever the end of
  // the run has left in the calculated array: after an abnormal end it holds the Bragg
  // part alone, which the zoom must not draw in place of the profile.
  const rivanow::Plot_Data last = d;
  auto& yc = rivano::Dims().Arrays.Pattern_Arrays.YC;
  auto& bk = rivano::Dims().Arrays.Pattern_Arrays.BK;
  for (std::size_t i = 1; i <= last.X.size(); ++i) yc(static_cast<int>(i), 1) -= bk(static_cast<int>(i), 1);
  kit::Kit_Init();
  rivanow::Forget_Plot_Window();
  kit::Window_Spec w;
  w.title = "main";
  w.width = 900;
  w.height = 600;
  kit::WindowOpen(w);
  rivanow::Zoom_Plot(0.2, 0.2, 0.5, 0.8);
  EXPECT_LT(rivanow::Current_Plot_Range().Xmax - rivanow::Current_Plot_Range().Xmin, last.X.back() - last.X.front());
  EXPECT_EQ(rivanow::Last_Plot_Data().Ycalc, last.Ycalc);
  const kit::Image zoomed = kit::Render(*kit::Target_Display_List(kit::Target_Bitmap, rivanow::Plot_Bitmap()));
  Expect_Picture(zoomed, "live_plot_zoom.png");
  rivanow::Draw_Plot(last, rivanow::Current_Plot_Range());
  const kit::Image again = kit::Render(*kit::Target_Display_List(kit::Target_Bitmap, rivanow::Plot_Bitmap()));
  EXPECT_TRUE(zoomed.rgb == again.rgb);
  kit::Kit_Close();
}

}  // namespace

namespace {

// A background read from a file and transformed (Back = a BackRead[(1 + c) x + d] + b, the
// file twice the true background, a refined from 0.55 to 0.5): between the cycles BK keeps
// the file's table, and the plot draws the background the cycle fitted, the table
// transformed with the cycle's a and b. The picture of the converged cycle is the profile
// the run ends with, and its background about half the file's from the first cycle on.
TEST(LivePlotRun, AFileBackgroundIsDrawnAsTheCyclesTransformIt) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "live_plot_file_background";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  file_background_case::Write(dir);
  setenv("HOME", (dir / "home").c_str(), 1);
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  kit::headless::Use();
  kit::headless::Set_Script("menu 40004\n");
  std::vector<rivanow::Plot_Data> drawn;
  rivanow::Set_Live_Plot_Observer([&](int) { drawn.push_back(rivanow::Last_Plot_Data()); });
  EXPECT_EQ(rivanow::Run_Gui_Program({"rutile.pcr"}), 0);
  rivanow::Set_Live_Plot_Observer(nullptr);
  fs::current_path(was);
  ASSERT_GE(drawn.size(), 2u);
  // The profile of the run's end: YC after the run holds it with the final background.
  const auto& pa = rivano::Dims().Arrays.Pattern_Arrays;
  const rivanow::Plot_Data& last = drawn.back();
  ASSERT_FALSE(last.X.empty());
  ASSERT_EQ(last.Ycalc.size(), last.X.size());
  double worst = 0, so = 0, sc = 0;
  for (std::size_t i = 0; i < last.X.size(); ++i) {
    const double final_yc = pa.YC(static_cast<int>(i) + 1, 1);
    worst = std::max(worst, std::fabs(last.Ycalc[i] - final_yc) / final_yc);
    so += last.Yobs[i];
    sc += last.Ycalc[i];
  }
  EXPECT_LT(worst, 0.005);
  EXPECT_NEAR(sc / so, 1.0, 0.02);
  // Every picture: where the peaks are far (the lowest observed points), the curve is near
  // the true background, not twice it.
  for (const rivanow::Plot_Data& d : drawn) {
    SCOPED_TRACE(d.Caption);
    std::size_t low = 0;
    for (std::size_t i = 0; i < d.Yobs.size(); ++i)
      if (d.Yobs[i] < d.Yobs[low]) low = i;
    const double truth = file_background_case::True_Background(d.X[low]);
    EXPECT_NEAR(d.Ycalc[low] / truth, 1.0, 0.15) << d.X[low];
  }
}

}  // namespace

namespace {

// The mouse on the plot window (child 2) after a run in this process: a drag zooms into
// its rectangle, a click without dragging leaves the range, the right button shows the
// whole pattern again.
TEST(LivePlotRun, MouseZoomClickAndReset) {
  namespace fs = std::filesystem;
  const fs::path was = fs::current_path();
  struct Case {
    const char* script;
    float xmin, xmax;   // the range after the script (0, 0: the whole pattern)
  } cases[] = {
      {"umouse down 2 0.3 0.3 1\numouse move 2 0.5 0.5\numouse move 2 0.6 0.7\numouse up 2 0.6 0.7 1\n", 35.714f,
       87.143f},
      {"umouse down 2 0.3 0.3 1\numouse up 2 0.6 0.7 1\numouse down 2 0.4 0.4 1\numouse up 2 0.4 0.4 1\n", 35.714f,
       87.143f},
      {"umouse down 2 0.3 0.3 1\numouse up 2 0.6 0.7 1\nmouse down 2 10 10 3\n", 0, 0},
  };
  for (const Case& c : cases) {
    fs::current_path(Rutile_Folder("live_plot_mouse"));
    kit::headless::Use();
    kit::headless::Set_Script(std::string(c.script) + "menu 40004\n");
    EXPECT_EQ(rivanow::Run_Gui_Program({"rutile.pcr"}), 0) << c.script;
    fs::current_path(was);
    const rivanow::Plot_Range r = rivanow::Current_Plot_Range();
    if (c.xmax > 0) {
      EXPECT_NEAR(r.Xmin, c.xmin, 0.01) << c.script;
      EXPECT_NEAR(r.Xmax, c.xmax, 0.01) << c.script;
    } else {
      const rivanow::Plot_Range whole = rivanow::Locate_Plot_Range(rivanow::Last_Plot_Data());
      EXPECT_FLOAT_EQ(r.Xmin, whole.Xmin) << c.script;
      EXPECT_FLOAT_EQ(r.Xmax, whole.Xmax) << c.script;
    }
  }
}

}  // namespace

namespace {

// A folder of its own with the magnetic example (four patterns) cut to two cycles, and HOME
// inside it.
std::filesystem::path Magnetic_Folder(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  for (const auto& e : fs::directory_iterator(fs::path(RVS_SOURCE_DIR) / "examples" / "magnetic"))
    fs::copy_file(e.path(), dir / e.path().filename());
  std::ifstream in(dir / "magnetic.pcr");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string pcr = ss.str();
  const std::size_t ncy = pcr.find("\n 20  0.01");
  EXPECT_NE(ncy, std::string::npos);
  if (ncy != std::string::npos) pcr.replace(ncy, 4, "\n  2");
  std::ofstream(dir / "magnetic.pcr") << pcr;
  setenv("HOME", (dir / "home").c_str(), 1);
  return dir;
}

// A run of four patterns shows the control file's plot pattern; the Pattern command then
// shows the one the user chooses, at once.
TEST(LivePlotRun, ThePatternShownIsTheOneChosen) {
  namespace fs = std::filesystem;
  const fs::path dir = Magnetic_Folder("live_plot_patterns");
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  kit::headless::Use();
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script("menu 40008\nfield 102 1022 3\npush 102 1\nmenu 40004\n");
  std::vector<std::string> captions;
  rivanow::Set_Live_Plot_Observer([&](int) { captions.push_back(rivanow::Last_Plot_Data().Caption); });
  EXPECT_EQ(rivanow::Run_Gui_Program({"magnetic.pcr"}), 0);
  rivanow::Set_Live_Plot_Observer(nullptr);
  fs::current_path(was);
  ASSERT_GE(captions.size(), 2u);
  EXPECT_NE(captions.front().find("magnetic_neutron.dat"), std::string::npos) << captions.front();
  EXPECT_NE(captions.back().find("magnetic_170.dat"), std::string::npos) << captions.back();
  EXPECT_EQ(rivanow::Live_Plot_Pattern(), 3);
  EXPECT_TRUE(kit::headless::Transcript_Contains("put 102 1022 1")) << kit::headless::Transcript();
  rivanow::Choose_Live_Plot_Pattern(0);
  kit::Kit_Close();
}

// The picture of the pattern chosen after a run is no picture of the next run: the next run
// (here of another control file, loaded at once) draws its first cycle at once, as every
// run does.
TEST(LivePlotRun, RunAfterAChosenPatternDrawsItsFirstCycle) {
  namespace fs = std::filesystem;
  const fs::path dir = Magnetic_Folder("live_plot_rerun");
  const fs::path ex = fs::path(RVS_SOURCE_DIR) / "examples" / "rutile";
  fs::copy_file(ex / "rutile.pcr", dir / "rutile.pcr");
  fs::copy_file(ex / "rutile.dat", dir / "rutile.dat");
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  kit::headless::Use();
  kit::headless::Set_Script("menu 40008\nfield 102 1022 3\npush 102 1\nmenu 40001\nfile " + (dir / "rutile.pcr").string() +
                            "\nmenu 40004\n");
  std::vector<std::pair<int, std::string>> drawn;
  rivanow::Set_Live_Plot_Observer([&](int cycle) { drawn.emplace_back(cycle, rivanow::Last_Plot_Data().Caption); });
  EXPECT_EQ(rivanow::Run_Gui_Program({"magnetic.pcr"}), 0);
  rivanow::Set_Live_Plot_Observer(nullptr);
  fs::current_path(was);
  rivanow::Choose_Live_Plot_Pattern(0);
  kit::Kit_Close();
  // The first run's pictures, the chosen pattern's, then the second run's from its cycle 1.
  std::size_t second = 0;
  while (second < drawn.size() && drawn[second].second.find("rutile.dat") == std::string::npos) ++second;
  ASSERT_LT(second, drawn.size());
  ASSERT_GE(second, 2u);
  EXPECT_EQ(drawn.front().first, 1);
  EXPECT_NE(drawn[second - 1].second.find("magnetic_170.dat"), std::string::npos) << drawn[second - 1].second;
  EXPECT_EQ(drawn[second].first, 1) << drawn[second].second;
}

}  // namespace

namespace {

// The program's Window menu before any run: the pattern window says that no pattern has
// been calculated yet, centred again after a resize; the run that Load starts then draws its
// pattern in that window. What the window holds is looked at when the script has run out.
TEST(LivePlotRun, PatternWindowBeforeAnyRunSaysSo) {
  namespace fs = std::filesystem;
  const fs::path dir = Rutile_Folder("live_plot_none_yet");
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  struct Seen {
    bool note = false;
    double note_x = 0;
    int width = 0;
    std::string transcript;
  };
  auto run_until_the_script_ends = [](const std::string& script) {
    Seen seen;
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Script(script);
    kit::headless::Set_Starved_Hook([&](const std::string&, const std::string& transcript) {
      seen.transcript = transcript;
      if (const kit::Display_List* w = kit::Target_Display_List(kit::Target_Window, rivanow::Plot_Window())) {
        seen.width = w->width;
        for (const kit::Primitive& p : w->items)
          if (p.kind == kit::Prim_Kind::Text && p.text == rivanow::kNo_Pattern_Yet) {
            seen.note = true;
            seen.note_x = p.points.front().x;
          }
      }
      throw std::runtime_error("the script has run out");
    });
    EXPECT_THROW(rivanow::Run_Gui_Program({}), std::runtime_error);
    kit::headless::Set_Starved_Hook(nullptr);
    kit::Kit_Close();
    return seen;
  };
  const Seen none = run_until_the_script_ends("menu 40010\nresize 2 500 300\n");
  EXPECT_NE(none.transcript.find("child 2 open \"Rivano Program: pattern\""), std::string::npos) << none.transcript;
  EXPECT_TRUE(none.note) << none.transcript;
  EXPECT_EQ(none.width, 500);
  EXPECT_NEAR(none.note_x, 250, 2);
  const Seen run = run_until_the_script_ends("menu 40010\nmenu 40001\nfile rutile.pcr\n");
  EXPECT_NE(run.transcript.find("Convergence reached"), std::string::npos) << run.transcript;
  EXPECT_FALSE(run.note) << run.transcript;
  EXPECT_FALSE(rivanow::Last_Plot_Data().X.empty());
  fs::current_path(was);
}

}  // namespace

namespace {

// The observed and calculated columns of a profile file of the compact layout: after the
// title, the three lines of the range and one line per phase, npts observed values, then npts
// calculated ones.
bool Read_Compact_Profile(const std::filesystem::path& file, std::vector<float>& obs, std::vector<float>& calc) {
  std::ifstream in(file);
  std::string line;
  for (int i = 0; i < 3 && std::getline(in, line); ++i) {}
  int nph = 0, npts = 0;
  if (!std::getline(in, line) || !(std::istringstream(line) >> nph >> npts)) return false;
  for (int k = 0; k < nph && std::getline(in, line); ++k) {}
  obs.resize(static_cast<std::size_t>(npts));
  calc.resize(static_cast<std::size_t>(npts));
  for (float& v : obs)
    if (!(in >> v)) return false;
  for (float& v : calc)
    if (!(in >> v)) return false;
  return true;
}

// A run that calculates a pattern once (pattern 2 of the joint example made a calculated
// neutron pattern, Job 3) draws no picture between cycles: when it ends, its patterns are
// shown as it left them, as its profile files hold them (the calculated profile whole), and
// the Pattern command shows the other one.
TEST(LivePlotRun, ARunThatCalculatesAPatternShowsItsPatternsAtItsEnd) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "live_plot_calculated";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  for (const auto& e : fs::directory_iterator(fs::path(RVS_SOURCE_DIR) / "examples" / "joint"))
    fs::copy_file(e.path(), dir / e.path().filename());
  {
    std::ifstream in(dir / "joint.pcr");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string pcr = ss.str();
    const std::string job2 = "\n   1   5   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 2";
    const std::size_t at = pcr.find(job2);
    ASSERT_NE(at, std::string::npos);
    pcr.replace(at + 4, 1, "3");
    std::ofstream(dir / "joint.pcr") << pcr;
  }
  setenv("HOME", (dir / "home").c_str(), 1);
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  kit::headless::Use();
  kit::headless::Set_Script("menu 40008\nfield 102 1022 2\npush 102 1\nmenu 40004\n");
  std::vector<rivanow::Plot_Data> drawn;
  std::vector<kit::Image> pictures;
  rivanow::Set_Live_Plot_Observer([&](int) {
    drawn.push_back(rivanow::Last_Plot_Data());
    pictures.push_back(kit::Render(*kit::Target_Display_List(kit::Target_Bitmap, rivanow::Plot_Bitmap())));
  });
  EXPECT_EQ(rivanow::Run_Gui_Program({"joint.pcr"}), 0);
  rivanow::Set_Live_Plot_Observer(nullptr);
  rivanow::Choose_Live_Plot_Pattern(0);
  kit::Kit_Close();
  fs::current_path(was);
  ASSERT_EQ(drawn.size(), 2u);
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE("pattern " + std::to_string(n));
    const rivanow::Plot_Data& d = drawn[static_cast<std::size_t>(n - 1)];
    std::vector<float> obs, calc;
    ASSERT_TRUE(Read_Compact_Profile(dir / ("joint_" + std::to_string(n) + ".prf"), obs, calc));
    ASSERT_EQ(d.Ycalc.size(), calc.size());
    ASSERT_EQ(d.Yobs.size(), obs.size());
    for (std::size_t i = 0; i < calc.size(); ++i) {
      ASSERT_NEAR(d.Ycalc[i], calc[i], 0.051 + 1e-4 * std::abs(calc[i])) << i;
      ASSERT_NEAR(d.Yobs[i], obs[i], 0.051 + 1e-4 * std::abs(obs[i])) << i;
    }
    EXPECT_NE(d.Caption.find(n == 1 ? "joint_xray.dat" : "joint_neutron.dat"), std::string::npos) << d.Caption;
    Expect_Picture(pictures[static_cast<std::size_t>(n - 1)], "live_plot_calculated_" + std::to_string(n) + ".png");
  }
}

}  // namespace
