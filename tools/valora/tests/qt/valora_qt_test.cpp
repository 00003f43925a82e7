// Valora on Qt's offscreen platform: our rutile loaded from the command line into the
// dialog and its grids, saved from the menu, the window pictured, and Exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/kit/qt/qt_backend.h"
#include "tools/valora/valora_window.h"

namespace fs = std::filesystem;

namespace {

// Filled by the callbacks while Run_Valora is running and checked by the test once it has
// returned.
std::string g_dir, g_code, g_atom;
bool g_grabbed = false;

// The picture is taken first, because the menu item then ends the program and its window.
void Finish() {
  g_grabbed = kit::qt::Grab_Window(0, g_dir + "/valora.png");
  kit::qt::Trigger_Menu(0, 40004);
}

// Reads the loaded values before typing, then saves, so that Exit finds no unsaved change to ask
// about.
void Act() {
  g_code = kit::qt::Widget_Text(101, 1002);
  g_atom = kit::qt::Cell_Text(101, 1013, 1, 1);
  kit::qt::Type_Into_Field(101, 1004, " typed");
  kit::qt::Trigger_Menu(0, 40008);
  kit::qt::After(100, Finish);
}

TEST(ValoraQt, LoadEditAndSave) {
  const fs::path dir = fs::path(::testing::TempDir()) / "valora_qt";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  setenv("HOME", (dir / "home").c_str(), 1);
  // A copy is used because the run saves over the file.
  fs::copy_file(fs::path(RVS_TEST_DATA) / "rutile.gmx", dir / "rutile.gmx");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  g_dir = dir.string();
  // Scheduled before Run_Valora, which does not return until Finish has triggered Exit.
  kit::qt::After(100, Act);
  EXPECT_EQ(valora::Run_Valora({"rutile.gmx"}), 0);
  EXPECT_EQ(g_code, "rutile");
  EXPECT_NE(g_atom.find("Ti1 Ti4+"), std::string::npos) << g_atom;
  std::ifstream in(dir / "rutile.gmx");
  std::stringstream b;
  b << in.rdbuf();
  EXPECT_NE(b.str().find("!   valorac instructions"), std::string::npos) << b.str();
  EXPECT_NE(b.str().find("typed"), std::string::npos) << b.str();
  EXPECT_TRUE(g_grabbed);
}

}  // namespace
