// The HKL generator's two dialogs on Qt's offscreen platform, over our synthetic XY pattern:
// the space-group dialog accepted, the cell dialog started (Start greyed, Stop enabled, the
// crystal system shown) and closed; a generated reflection pointed at is highlighted on the
// screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/kit/kit.h"
#include "platform/kit/qt/qt_backend.h"
#include "platform/kit/picture.h"
#include "plot/drawing/graphics.h"
#include "plot/drawing/highlights.h"
#include "plot/ops/hkl_generator.h"
#include "plot/ops/profile_list.h"
#include "plot/state/plot_state.h"
#include "plot/state/preferences_file.h"
#include "plot/qt_tests/qt_test_folder.h"
#include "plot/start_up.h"

namespace fs = std::filesystem;

namespace {

int g_ticks = 0;
std::string g_system;
bool g_started = false, g_stop_enabled = false, g_closed = false;

void Exit_Now() { kit::qt::Trigger_Menu(0, 40005); }
bool Waited_Too_Long() { return ++g_ticks > 4000; }

void Closed() {
  if (kit::qt::Dialog_Visible(156) && !Waited_Too_Long()) return kit::qt::After(5, Closed);
  g_closed = !grafel::HKLGen().HKLGen_Active;
  Exit_Now();
}
void Started() {
  if (kit::qt::Widget_Enabled(156, 1437) && !Waited_Too_Long()) return kit::qt::After(5, Started);
  g_started = !kit::qt::Widget_Enabled(156, 1437);
  g_stop_enabled = kit::qt::Widget_Enabled(156, 1438);
  kit::qt::Click(156, 2);
  kit::qt::After(5, Closed);
}

// The pointer over a generated stick, once the generator is started and shows its
// reflections: what the window then shows is grabbed.
bool g_point = false;
int g_pointed = 0;
long g_magenta = 0;
std::string g_pointed_label;
void Look_At_Highlight() {
  g_pointed = grafel::Found().NFoundRefl;
  g_pointed_label = grafel::Found().FoundLabels[0];
  const std::string png = ::testing::TempDir() + "grafel_qt_hkl_pointed.png";
  kit::Image shot;
  if (kit::qt::Grab_Window(0, png) && kit::Read_PNG(png, shot))
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) g_magenta += shot.Pixel(x, y) == 0xFF00FFu;
  Exit_Now();
}
void Point_At_Stick() {
  const grafel::HKLGen_Model& g = grafel::HKLGen();
  if (g.HKLGen_Nref < 1 && !Waited_Too_Long()) return kit::qt::After(5, Point_At_Stick);
  const grafel::Window_State& w = grafel::Win();
  const grafel::HKLGen_Marker* m = nullptr;
  for (int i = 0; i < g.HKLGen_Nref && !m; ++i)
    if (w.ViewXmin < g.HKLGen_Refl[i].position && g.HKLGen_Refl[i].position < w.ViewXmax) m = &g.HKLGen_Refl[i];
  if (!m) return Exit_Now();
  const double y = 0.5 * (w.ViewYmin + m->height);
  kit::qt::Move_Pointer(0, 180 + 840 * (m->position - w.AxisXmin) / (w.AxisXmax - w.AxisXmin),
                        120 + 560 * (y - w.AxisYmin) / (w.AxisYmax - w.AxisYmin));
  kit::qt::After(50, Look_At_Highlight);
}

void Cell_Dialog() {
  if (!kit::qt::Dialog_Visible(156) && !Waited_Too_Long()) return kit::qt::After(5, Cell_Dialog);
  g_system = kit::qt::Widget_Text(156, 1440);
  kit::qt::Click(156, 1437);
  kit::qt::After(5, g_point ? Point_At_Stick : Started);
}
void Group_Dialog() {
  if (!kit::qt::Dialog_Visible(157) && !Waited_Too_Long()) return kit::qt::After(5, Group_Dialog);
  kit::qt::Click(157, 1);
  kit::qt::After(5, Cell_Dialog);
}
void Loaded() {
  if (grafel::State().PlotMode != "single" && !Waited_Too_Long()) return kit::qt::After(5, Loaded);
  // The XY file brings no wavelength; the one the space-group dialog shows.
  grafel::Lambda1(grafel::Profile(1)) = 1.5406f;
  kit::qt::Trigger_Menu(0, 40154);
  kit::qt::After(5, Group_Dialog);
}

// Grafel on our synthetic XY pattern in a folder of its own, the generator opened on it.
int Run_On_Ours(const std::string& folder) {
  const fs::path dir = fs::path(::testing::TempDir()) / folder;
  grafel_qt_test::Fresh_Folder_With_Preferences(dir);
  fs::copy_file(fs::path(RVS_SOURCE_DIR) / "plot/ops/tests/data/synthetic_peaks.xy", dir / "ours.xy");
  if (chdir(dir.c_str()) != 0 || !kit::qt::Use()) return -1;
  g_ticks = 0;
  kit::qt::After(0, Loaded);
  return grafel::Run_Grafel({"ours.xy"});
}

TEST(GrafelQt, The_Hkl_Generator_Dialogs_Start_And_Close) {
  g_point = false;
  EXPECT_EQ(Run_On_Ours("grafel_qt_hkl"), 0);
  EXPECT_EQ(g_system, "Orthorhombic");   // the generator's first group, P b m n
  EXPECT_TRUE(g_started);
  EXPECT_TRUE(g_stop_enabled);
  EXPECT_TRUE(g_closed);
}

TEST(GrafelQt, A_Generated_Reflection_Under_The_Pointer_Is_Highlighted) {
  g_point = true;
  EXPECT_EQ(Run_On_Ours("grafel_qt_hkl_pointer"), 0);
  EXPECT_GE(g_pointed, 1);
  EXPECT_FALSE(g_pointed_label.find_first_not_of(' ') == std::string::npos);
  EXPECT_GT(g_magenta, 20L) << "no magenta stick on the screen";
}

}  // namespace
