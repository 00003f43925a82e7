// The live plot: its range, caption and picture, drawn on the headless kit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "refine/gui/gui_program.h"
#include "refine/gui/live_plot.h"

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

class LivePlotPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::Kit_Init();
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

}  // namespace

namespace {

// A whole run in this process on the headless kit: the plot after the last cycle shows
// the observed points under the calculated profile (with its background) at the height of
// the pattern, not the Bragg part alone.
TEST(LivePlotRun, RutileAfterTheLastCycle) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "live_plot_run";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  const fs::path ex = fs::path(RVS_SOURCE_DIR) / "examples" / "rutile";
  fs::copy_file(ex / "rutile.pcr", dir / "rutile.pcr");
  fs::copy_file(ex / "rutile.dat", dir / "rutile.dat");
  setenv("HOME", (dir / "home").c_str(), 1);
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  kit::headless::Use();
  kit::headless::Set_Script("menu 40004\n");
  EXPECT_EQ(rivanow::Run_Gui_Program({"rutile.pcr"}), 0);
  fs::current_path(was);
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
  if (const char* keep = std::getenv("RIVANOW_KEEP_RUN_PLOT")) kit::Write_PNG(im, keep);
}

}  // namespace
