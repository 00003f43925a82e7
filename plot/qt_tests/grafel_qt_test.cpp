// The plotting program on Qt's offscreen platform: the rutile profile file from the command
// line; the window, grabbed once the graph is drawn, holds the same picture as the headless
// drawing; then Exit from the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/kit/qt/qt_backend.h"
#include "plot/drawing/graphics.h"
#include "plot/state/plot_state.h"
#include "plot/state/preferences_file.h"
#include "plot/qt_tests/qt_test_folder.h"
#include "plot/start_up.h"

namespace fs = std::filesystem;

namespace {

std::string g_dir;
bool g_grabbed = false;

void Look() {
  if (grafel::State().PlotMode != "single") {
    kit::qt::After(5, Look);
    return;
  }
  g_grabbed = kit::qt::Grab_Window(0, g_dir + "/window.png");
  kit::Save_Target(kit::Target_Window, 0, g_dir + "/canvas.png");
  kit::qt::Trigger_Menu(0, 40005);
}

TEST(GrafelQt, The_Window_Shows_The_Graph_Of_The_Profile_File) {
  const fs::path dir = fs::path(::testing::TempDir()) / "grafel_qt";
  grafel_qt_test::Fresh_Folder_With_Preferences(dir);
  fs::copy_file(fs::path(RVS_SOURCE_DIR) / "plot/io/tests/data/rutile_prf3.prf", dir / "rutile_prf3.prf");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  g_dir = dir.string();
  kit::qt::After(0, Look);
  EXPECT_EQ(grafel::Run_Grafel({"rutile_prf3.prf"}), 0);
  ASSERT_TRUE(g_grabbed);
  kit::Image win, canvas;
  ASSERT_TRUE(kit::Read_PNG((dir / "window.png").string(), win));
  ASSERT_TRUE(kit::Read_PNG((dir / "canvas.png").string(), canvas));
  // the drawing lies somewhere in the window (under its menu and tool bar)
  EXPECT_TRUE(grafel_qt_test::Window_Holds(win, canvas)) << "the window does not show the graph";
}

}  // namespace

// The transformation dialogs on Qt: the plot window shown and read back by "Focus Profile",
// then an offset typed in "Offset/Align" with the manual choice cleared, on a measured
// pattern.
namespace {

int g_step = 0;
bool g_focus_seen = false, g_offset_seen = false;
float g_view_min = 0, g_first_x = 0, g_view_before = 0;

void Drive() {
  using namespace grafel;
  switch (g_step) {
    case 0:
      if (State().PlotMode != "single") break;
      g_step = 1;
      kit::qt::After(0, [] { kit::qt::Trigger_Menu(0, 40036); });
      break;
    case 1:
      if (!kit::qt::Dialog_Visible(193)) break;
      g_focus_seen = true;
      g_view_before = grafel::Win().ViewXmax;
      kit::qt::Type_Into_Field(193, 1716, "");   // read back as shown
      kit::qt::Click(193, 1);
      g_step = 2;
      break;
    case 2:
      if (kit::qt::Dialog_Visible(193)) break;
      g_view_min = Win().ViewXmax;
      g_step = 3;
      kit::qt::After(0, [] { kit::qt::Trigger_Menu(0, 40149); });
      break;
    case 3:
      if (!kit::qt::Dialog_Visible(105)) break;
      g_offset_seen = true;
      kit::qt::Click(105, 1343);   // the offset fields open once the program hears of it
      g_step = 4;
      break;
    case 4:
      if (!kit::qt::Widget_Enabled(105, 1341)) break;
      kit::qt::Type_Into_Field(105, 1341, "1");   // after the "0.0" it shows: 0.01
      kit::qt::Click(105, 1332);
      kit::qt::Click(105, 1);
      g_step = 5;
      break;
    case 5:
      if (kit::qt::Dialog_Visible(105)) break;
      g_first_x = Profile(1).x[0];
      g_step = 6;
      kit::qt::Trigger_Menu(0, 40005);
      return;
    default: return;
  }
  kit::qt::After(10, Drive);
}

TEST(GrafelQt, Focus_And_Offset_Dialogs) {
  const fs::path dir = fs::path(::testing::TempDir()) / "grafel_qt_dialogs";
  grafel_qt_test::Fresh_Folder_With_Preferences(dir);
  fs::copy_file(fs::path(RVS_SOURCE_DIR) / "plot/tests/data/series_1.xy", dir / "series_1.xy");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  // From the first step, with nothing seen: a repetition of the test in the process would
  // otherwise start at the step the last one ended on and wait for ever.
  g_step = 0;
  g_focus_seen = g_offset_seen = false;
  g_view_min = g_first_x = g_view_before = 0;
  kit::qt::After(0, Drive);
  EXPECT_EQ(grafel::Run_Grafel({"series_1.xy"}), 0);
  EXPECT_TRUE(g_focus_seen);
  EXPECT_TRUE(g_offset_seen);
  EXPECT_NEAR(g_view_min, g_view_before, 1e-3);   // the limits shown come back as they were
  EXPECT_NEAR(g_first_x, 20.01f, 1e-4);           // the pattern starts at 20
}

}  // namespace

// The tool bar of several patterns on Qt: every button tells its command in words, caption
// and tip; the three of the control files and the sequential runs once read "Command".
namespace {

std::vector<std::string> g_texts, g_tips;
bool g_second_opened = false;

void Second_Pattern() {
  using namespace grafel;
  if (State().PlotMode == "single" && !g_second_opened) {
    g_second_opened = true;   // as File > Open does with the second file chosen
    Open_Data_Files("series_2.xy");
    Plot_ReMake();
  } else if (State().PlotMode == "multi") {
    kit::qt::Process_Events();
    g_texts = kit::qt::Toolbar_Texts(0);
    g_tips = kit::qt::Toolbar_Texts(0, true);
    kit::qt::Trigger_Menu(0, 40005);
    return;
  }
  kit::qt::After(10, Second_Pattern);
}

TEST(GrafelQt, The_Tool_Bar_Of_Several_Patterns_Tells_Every_Command) {
  const fs::path dir = fs::path(::testing::TempDir()) / "grafel_qt_multi";
  grafel_qt_test::Fresh_Folder_With_Preferences(dir);
  for (const char* f : {"series_1.xy", "series_2.xy"})
    fs::copy_file(fs::path(RVS_SOURCE_DIR) / "plot/tests/data" / f, dir / f);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  g_texts.clear();
  g_tips.clear();
  g_second_opened = false;
  kit::qt::After(0, Second_Pattern);
  EXPECT_EQ(grafel::Run_Grafel({"series_1.xy"}), 0);
  ASSERT_FALSE(g_texts.empty());
  for (const char* told : {"Edit a PCR file", "Run Rivano sequential refinement", "View result of sequential refinements"}) {
    EXPECT_NE(std::find(g_texts.begin(), g_texts.end(), told), g_texts.end()) << told;
    EXPECT_NE(std::find(g_tips.begin(), g_tips.end(), told), g_tips.end()) << told;
  }
  for (std::size_t k = 0; k < g_texts.size(); ++k) {
    EXPECT_NE(g_texts[k], "Command") << "button " << k + 1;
    EXPECT_FALSE(g_tips[k].empty()) << "button " << k + 1 << " " << g_texts[k];
  }
}

}  // namespace
