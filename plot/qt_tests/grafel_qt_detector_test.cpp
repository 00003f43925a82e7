// "Grafel 2D" on Qt's offscreen platform: the detector-image window opens as one window split
// into the numor panel and the graphics pane; an instrument chosen and a numor of our own read
// through the panel's widgets draw the frame in the pane; the window's close box leaves it
// (its information box answered), and Exit ends the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "plot/tests/detector_numors.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/kit/qt/qt_backend.h"
#include "plot/images/detector_state.h"
#include "plot/image_windows/detector_window.h"
#include "plot/state/plot_state.h"
#include "plot/state/preferences_file.h"
#include "plot/qt_tests/qt_test_folder.h"
#include "plot/start_up.h"

namespace fs = std::filesystem;

namespace {

std::string g_dir;
int g_tries = 0;
bool g_panel_seen = false, g_frame_drawn = false, g_grabbed = false, g_left = false, g_done = false;
int g_pane_width = 0, g_boxes = 0;

// Every message box is answered OK (and counted), so that nothing waits for a user.
void Answer_Boxes() {
  if (kit::qt::Answer_Message_Box(kit::Exit_Ok)) ++g_boxes;
  if (!g_done) kit::qt::After(20, Answer_Boxes);
}

void Give_Up() {
  g_done = true;
  kit::qt::Trigger_Menu(0, 40005);
}

void Exit_Program() {
  if (grafel::Window_2D > 0 && ++g_tries < 400) {
    kit::qt::After(10, Exit_Program);
    return;
  }
  g_left = grafel::Window_2D == -1 && !kit::Window_Exists(1);
  g_done = true;
  kit::qt::Trigger_Menu(0, 40005);
}

void Look_At_The_Frame() {
  if (!grafel::Plot_Drawn && ++g_tries < 400) {
    kit::qt::After(10, Look_At_The_Frame);
    return;
  }
  g_frame_drawn = grafel::Plot_Drawn && grafel::Numors_Loaded;
  g_pane_width = kit::Window_Query(grafel::Main_Window).width;
  g_grabbed = kit::qt::Grab_Window(grafel::Window_2D, g_dir + "/window2d.png");
  kit::Save_Target(kit::Target_Window, grafel::Main_Window, g_dir + "/pane.png");
  g_tries = 0;
  kit::qt::After(10, Exit_Program);
  kit::qt::Close_Window(grafel::Window_2D);
}

void Read_Numor() {
  if (!kit::qt::Click(165, 1584)) {
    if (++g_tries < 400) kit::qt::After(10, Read_Numor);
    else Give_Up();
    return;
  }
  g_tries = 0;
  kit::qt::After(10, Look_At_The_Frame);
}

void Choose_Instrument() {
  if (!kit::qt::Dialog_Visible(165)) {
    if (++g_tries < 400) kit::qt::After(10, Choose_Instrument);
    else Give_Up();
    return;
  }
  g_panel_seen = true;
  kit::qt::Choose_Item(165, 1577, 4);
  g_tries = 0;
  kit::qt::After(10, Read_Numor);
}

void Open_The_Window() {
  if (grafel::State().PlotMode != "none" || !kit::Window_Exists(0)) {
    kit::qt::After(5, Open_The_Window);
    return;
  }
  kit::qt::Trigger_Menu(0, 40169);
  kit::qt::After(10, Choose_Instrument);
}

TEST(GrafelQt, The_Detector_Window_Reads_And_Shows_A_Numor) {
  const fs::path dir = fs::path(::testing::TempDir()) / "grafel_qt_detector";
  grafel_qt_test::Fresh_Folder_With_Preferences(dir);
  fs::create_directories(dir / "data/R12");
  detector_test::Write_Numor((dir / "data/R12/000100").string(), detector_test::Numor_Spec{});
  setenv("KESDATA", dir.c_str(), 1);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  g_dir = dir.string();
  // Nothing seen yet: what a repetition of the test in the process left (done, above all,
  // which stops the answering of the boxes) would leave the program waiting.
  g_tries = g_pane_width = g_boxes = 0;
  g_panel_seen = g_frame_drawn = g_grabbed = g_left = g_done = false;
  kit::qt::After(0, Open_The_Window);
  kit::qt::After(20, Answer_Boxes);
  EXPECT_EQ(grafel::Run_Grafel({}), 0);
  unsetenv("KESDATA");
  EXPECT_TRUE(g_panel_seen);
  EXPECT_TRUE(g_frame_drawn);
  EXPECT_TRUE(g_left);
  EXPECT_EQ(g_boxes, 1);   // " Leaving 2D mode" only
  ASSERT_TRUE(g_grabbed);
  EXPECT_GT(g_pane_width, 100);
  // The window's picture holds the pane's drawing right of the panel.
  kit::Image win, pane;
  ASSERT_TRUE(kit::Read_PNG((dir / "window2d.png").string(), win));
  ASSERT_TRUE(kit::Read_PNG((dir / "pane.png").string(), pane));
  EXPECT_GT(win.width, pane.width);
  bool found = false;
  for (int oy = 0; oy + pane.height <= win.height && !found; ++oy)
    for (int ox = 0; ox + pane.width <= win.width && !found; ++ox) {
      bool same = true;
      for (int y = 0; y < pane.height && same; y += 7)
        for (int x = 0; x < pane.width && same; x += 7) same = win.Pixel(ox + x, oy + y) == pane.Pixel(x, y);
      found = same;
    }
  EXPECT_TRUE(found) << "the window does not show the pane's drawing";
}

}  // namespace
