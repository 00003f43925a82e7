// The OpenGL 3D model of a series on Qt (offscreen, and on an X server with a window manager
// in the test GrafelQtOnX): six patterns of ours, the log contour map of patterns 2 to 5,
// then the model, which is built on those four patterns with their log intensities; the
// model window, grabbed, shows the frame the kit drew.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/kit/gl/gl_target.h"
#include "platform/kit/gl/w3d.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/kit/qt/qt_backend.h"
#include "plot/drawing/graphics.h"
#include "plot/image_windows/model3d_window.h"
#include "plot/qt_tests/qt_test_folder.h"
#include "plot/start_up.h"
#include "plot/state/plot_state.h"

namespace fs = std::filesystem;

namespace {

struct Seen {
  int step = 0;
  bool grabbed = false;
  int rows = 0, vertices = 0;
  float top = 0;
  std::string window_png;
  kit::Image frame;
};
Seen g_seen;

void Drive() {
  using namespace grafel;
  Seen& s = g_seen;
  switch (s.step) {
    case 0:
      if (State().PlotMode != "single") break;
      for (int k = 2; k <= 6; ++k) Open_Data_Files("reaction_" + std::to_string(k) + ".xy");
      Plot_ReMake();
      s.step = 1;
      break;
    case 1:
      if (State().PlotMode != "multi") break;
      // The pattern range a zoom of the contour map to patterns 2 to 5 leaves.
      Win().FirstShownProfile = 2;
      Win().LastShownProfile = 5;
      s.step = 2;
      kit::qt::Trigger_Menu(0, 40227);
      break;
    case 2:
      if (State().PlotMode != "graph2dcontour_log") break;
      s.step = 3;
      // The model window runs its own loop: the next steps run inside it.
      kit::qt::After(10, Drive);
      kit::qt::Trigger_Menu(0, 40022);
      return;
    case 3:
      if (Model3D_Window <= 0 || kit::Wgl_Last_Frame().width == 0) break;
      kit::qt::Process_Events();
      s.grabbed = kit::qt::Grab_Window(Model3D_Window, s.window_png);
      s.frame = kit::Wgl_Last_Frame();
      s.rows = Model3D_Grid_State().ny;
      s.vertices = kit::W3dInfo(kit::W3d_Vertices);
      s.top = *std::max_element(Model3D_Grid_State().z.begin(), Model3D_Grid_State().z.end());
      s.step = 4;
      kit::qt::Trigger_Menu(Model3D_Window, 40041);   // "Exit 3D OpenGL Model"
      break;
    case 4:
      if (Model3D_Window > 0) break;
      s.step = 5;
      kit::qt::Trigger_Menu(0, 40005);
      return;
    default: return;
  }
  kit::qt::After(10, Drive);
}

// The frame's upper part: the window's menu and status bar take some of the height the
// frame was drawn for, and its lowest rows, the grey under the model, may be covered.
kit::Image Upper_Part(const kit::Image& frame) {
  kit::Image top;
  top.width = frame.width;
  top.height = std::max(frame.height - 60, 0);
  top.rgb.assign(frame.rgb.begin(), frame.rgb.begin() + static_cast<std::ptrdiff_t>(3) * top.width * top.height);
  return top;
}

TEST(GrafelQt, The3DModelShowsThePatternsOfTheContourViewInTheirLogIntensities) {
  const fs::path dir = fs::path(::testing::TempDir()) / "grafel_qt_model3d";
  grafel_qt_test::Fresh_Folder_With_Preferences(dir);
  for (int k = 1; k <= 6; ++k) {
    const std::string f = "reaction_" + std::to_string(k) + ".xy";
    fs::copy_file(fs::path(RVS_SOURCE_DIR) / "plot/tests/data" / f, dir / f);
  }
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  g_seen = Seen{};
  g_seen.window_png = (dir / "model3d.png").string();
  kit::qt::After(0, Drive);
  EXPECT_EQ(grafel::Run_Grafel({"reaction_1.xy"}), 0);
  ASSERT_EQ(g_seen.step, 5);
  // Patterns 2 to 5 of the 61 points, less the two on the limits of the view, and the 320
  // points of the rods.
  EXPECT_EQ(g_seen.rows, 4);
  EXPECT_EQ(g_seen.vertices, 59 * 4 + 320);
  EXPECT_LT(g_seen.top, 10.0f);   // ln of the 390 counts at the top of the peak, not the counts
  ASSERT_TRUE(g_seen.grabbed);
  kit::Image win;
  ASSERT_TRUE(kit::Read_PNG(g_seen.window_png, win));
  ASSERT_GT(g_seen.frame.height, 160);
  EXPECT_TRUE(grafel_qt_test::Window_Holds(win, Upper_Part(g_seen.frame))) << "the window does not show the model drawn";
}

}  // namespace
