// Kaleo on Qt's offscreen platform: it starts, paints its start screen in the main window
// and ends through File > Exit, writing its settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/kit/kit.h"
#include "platform/kit/qt/qt_backend.h"
#include "tools/kaleo/kaleo_program.h"

namespace fs = std::filesystem;

namespace {

std::string g_dir;
bool g_grabbed = false;
std::string g_title;

void Look() {
  g_title = kit::Window_Query(0).title;
  g_grabbed = kit::qt::Grab_Window(0, g_dir + "/start.png");
  kit::qt::Trigger_Menu(0, 40113);
}

TEST(KaleoQt, StartsShowsItsStartScreenAndExits) {
  const fs::path dir = fs::path(::testing::TempDir()) / "kaleo_qt";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  setenv("HOME", (dir / "home").c_str(), 1);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  g_dir = dir.string();
  kit::qt::After(50, Look);
  EXPECT_EQ(kaleo::Run_Kaleo(), 0);
  EXPECT_EQ(g_title, "Kaleo Program");
  EXPECT_TRUE(g_grabbed);
  EXPECT_GT(fs::file_size(dir / "start.png"), 500u);
  EXPECT_TRUE(fs::exists(dir / "home" / ".rvs" / "kaleo.set"));
}

}  // namespace
