// The HKL generator's two dialogs on Qt's offscreen platform, over our synthetic XY pattern:
// the space-group dialog accepted, the cell dialog started (Start greyed, Stop enabled, the
// crystal system shown) and closed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/kit/kit.h"
#include "platform/kit/qt/qt_backend.h"
#include "plot/ops/hkl_generator.h"
#include "plot/ops/profile_list.h"
#include "plot/plot_state.h"
#include "plot/preferences_file.h"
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
void Cell_Dialog() {
  if (!kit::qt::Dialog_Visible(156) && !Waited_Too_Long()) return kit::qt::After(5, Cell_Dialog);
  g_system = kit::qt::Widget_Text(156, 1440);
  kit::qt::Click(156, 1437);
  kit::qt::After(5, Started);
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

TEST(GrafelQt, The_Hkl_Generator_Dialogs_Start_And_Close) {
  const fs::path dir = fs::path(::testing::TempDir()) / "grafel_qt_hkl";
  fs::remove_all(dir);
  fs::create_directories(dir / "home/.rvs");
  fs::copy_file(fs::path(RVS_SOURCE_DIR) / "plot/ops/tests/data/synthetic_peaks.xy", dir / "ours.xy");
  setenv("HOME", (dir / "home").c_str(), 1);
  grafel::init_configure();
  grafel::Set_Default_Preferences();
  {
    std::ofstream out(dir / "home/.rvs/grafe050.set");
    out << grafel::Preferences_Text();
  }
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  kit::qt::After(0, Loaded);
  EXPECT_EQ(grafel::Run_Grafel({"ours.xy"}), 0);
  EXPECT_EQ(g_system, "Orthorhombic");   // the generator's first group, P b m n
  EXPECT_TRUE(g_started);
  EXPECT_TRUE(g_stop_enabled);
  EXPECT_TRUE(g_closed);
}

}  // namespace
