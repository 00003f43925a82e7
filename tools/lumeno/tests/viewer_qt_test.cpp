// The viewer under the Qt backend (offscreen platform), as a user meets it: the program
// opens rutile in its window, the OpenGL area shows the drawn scene, a drag turns it, and
// File > Exit ends the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/kit/qt/qt_backend.h"
#include "tools/lumeno/scene.h"
#include "tools/lumeno/scene_gl.h"
#include "tools/lumeno/viewer.h"

namespace fs = std::filesystem;

namespace {

int g_coloured = -1;
bool g_exit_sent = false;
lumeno::Quaternion g_view_before{};
int g_window_w = 0, g_window_h = 0, g_view_w = 0, g_view_h = 0, g_resized_view_w = 0;

int g_looks = 0;

void Look_And_Exit();
// After the window was made wider by its user: the program drew into the wider view. A slow
// build (the sanitizer's) takes the resize in later, so look again for up to three seconds.
void After_Resize() {
  g_resized_view_w = lumeno::View().View_Width;
  if (g_resized_view_w < g_view_w + 150 && ++g_looks < 30) {
    kit::qt::After(100, After_Resize);
    return;
  }
  Look_And_Exit();
}
// The OpenGL area is the window's main view: it takes most of the client area beside the
// panel, and follows the window when the user makes it larger.
// The window is measured once it has settled: two looks 200 ms apart that agree on the
// window's and the view's size (a slow build lays the window out later than a second).
void Measure_And_Resize() {
  int x = 0, y = 0, w = 0, h = 0;
  kit::qt::Window_Geometry(0, x, y, w, h);
  const int view_w = lumeno::View().View_Width, view_h = lumeno::View().View_Height;
  const bool settled = w == g_window_w && h == g_window_h && view_w == g_view_w && view_h == g_view_h;
  g_window_w = w;
  g_window_h = h;
  g_view_w = view_w;
  g_view_h = view_h;
  if (!settled && ++g_looks < 25) {
    kit::qt::After(200, Measure_And_Resize);
    return;
  }
  g_looks = 0;
  kit::qt::Resize_Window(0, g_window_w + 200, g_window_h);
  kit::qt::After(300, After_Resize);
}

void Look_And_Exit() {
  kit::Image shot;
  const std::string png = std::getenv("LUMENO_QT_SHOT") ? std::getenv("LUMENO_QT_SHOT") : ::testing::TempDir() + "lumeno_qt_window.png";
  if (kit::qt::Grab_Window(0, png) && kit::Read_PNG(png, shot)) {
    g_coloured = 0;
    for (std::size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
      const int r = shot.rgb[i], g = shot.rgb[i + 1], b = shot.rgb[i + 2];
      g_coloured += (b > 150 && r < 90 && g < 90) || (r > 150 && g < 60 && b < 60);   // titanium or oxygen
    }
  }
  g_view_before = lumeno::Viewer().View_Quaternion;
  kit::Win_Message m;
  m.win = 0;
  m.x = 100;
  m.y = 100;
  m.value1 = 1;
  kit::Post_Message(kit::Msg_Mouse_Down, m);
  m.x = 140;
  kit::Post_Message(kit::Msg_Mouse_Move, m);
  kit::Post_Message(kit::Msg_Mouse_Up, m);
  kit::qt::After(200, [] { g_exit_sent = kit::qt::Trigger_Menu(0, 40007); });
}

TEST(ViewerQt, OpensDrawsTurnsAndExits) {
  // a screen of 1600 x 1000, as a user has (the offscreen platform's own is 800 x 600)
  const std::string screen = ::testing::TempDir() + "lumeno_screen.json";
  std::ofstream(screen) << R"({"screens":[{"name":"s","x":0,"y":0,"width":1600,"height":1000,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).c_str(), 0);
  if (!kit::qt::Use()) GTEST_SKIP() << "Qt cannot start";
  const fs::path old = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("lumeno_qt_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file(std::string(RVS_SOURCE_DIR) + "/tools/lumeno/examples/rutile.lmv", dir / "rutile.lmv",
                fs::copy_options::overwrite_existing);
  fs::current_path(dir);
  const char* argv[] = {"lumeno", "rutile"};
  kit::Set_Arguments(2, argv);
  kit::qt::After(1000, Measure_And_Resize);
  const int status = lumeno::Run_Lumeno();
  fs::current_path(old);
  fs::remove_all(dir);
  kit::qt::Stop();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(g_exit_sent);
  EXPECT_GT(g_coloured, 500) << "the OpenGL area shows the scene";
  EXPECT_NE(lumeno::Viewer().View_Quaternion, g_view_before) << "the drag turned the view";
  // the view beside the panel takes most of the window's width and nearly all its height
  EXPECT_GT(g_view_w, g_window_w / 2) << g_view_w << " of " << g_window_w;
  EXPECT_GT(g_view_h, g_window_h * 3 / 4) << g_view_h << " of " << g_window_h;
  EXPECT_GE(g_resized_view_w, g_view_w + 150) << "the view follows the window's new width";
}

}  // namespace
