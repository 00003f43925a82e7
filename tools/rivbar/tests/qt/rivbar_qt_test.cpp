// The toolbar on Qt's offscreen platform: it starts with its menu, tool bar and status bar,
// its menu's rows give their hints in the status bar, and File > Exit ends it, writing its
// settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/kit/kit.h"
#include "platform/kit/qt/qt_backend.h"
#include "platform/os/os.h"
#include "tools/rivbar/toolbar.h"

namespace fs = std::filesystem;

namespace {

std::string g_dir, g_title, g_status;
std::vector<std::string> g_help, g_hints;
bool g_grabbed = false, g_button = false;

void Look() {
  g_title = kit::Window_Query(0).title;
  g_status = kit::Status_Bar_Text(0, 3);
  g_button = kit::Command_Exists(40104) && kit::Window_Toolbar(0, 1) == 30101;
  g_grabbed = kit::qt::Grab_Window(0, g_dir + "/toolbar.png");
  // the pointer on the menu bar's titles and on a popup of Help: their hints in the status bar
  for (const char* row : {"File", "Help", "Help > Manuals", "File > Exit", "Settings"}) g_hints.push_back(kit::qt::Menu_Hint(0, row));
  // A help page goes to the desktop's viewer by argument vector.
  osys::Set_Run_Hook([](const std::vector<std::string>& argv, const osys::Run_Options&) {
    g_help = argv;
    osys::Run_Result r;
    r.started = true;
    return r;
  });
  kit::WHelpFile("/suite/Html/my page.html");
  osys::Set_Run_Hook(nullptr);
  kit::qt::Trigger_Menu(0, 40009);
}

TEST(RivbarQt, StartsWithItsBarsAndExits) {
  const fs::path dir = fs::path(::testing::TempDir()) / "rivbar_qt";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  setenv("HOME", (dir / "home").c_str(), 1);
  unsetenv("RIVANO");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  g_dir = dir.string();
  kit::qt::After(50, Look);
  EXPECT_EQ(rivbar::Toolbar_Main({}), 0);
  EXPECT_EQ(g_title, "Rivano Suite ToolBar");
  EXPECT_EQ(g_status, "Code File:");
  EXPECT_TRUE(g_button);
  EXPECT_TRUE(g_grabbed);
  EXPECT_EQ(g_hints, (std::vector<std::string>{"File", "Help", "User's Guides", "Quit from Rivano Program", "Settings of Toolbar Program"}));
  EXPECT_EQ(g_help, (std::vector<std::string>{"xdg-open", "/suite/Html/my page.html"}));
  EXPECT_TRUE(fs::exists(dir / "home" / ".rvs" / "trv.set"));
}

}  // namespace
