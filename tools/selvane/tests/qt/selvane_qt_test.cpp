// Selvane on Qt's offscreen platform: a keyword file of ours presets the dialog, Run ranks
// the settings of our Pnma list into the listing, the dialog is pictured, and Exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/kit/kit.h"
#include "platform/kit/qt/qt_backend.h"
#include "tools/selvane/selvane_dialog.h"

namespace fs = std::filesystem;

namespace {

std::string g_dir, g_title;
bool g_grabbed = false;

void Finish() {
  g_grabbed = kit::qt::Grab_Dialog(102, g_dir + "/selvane.png");
  kit::qt::Click(102, 1029);
}

void Act() {
  g_title = kit::qt::Widget_Text(102, 1018);
  kit::qt::Click(102, 1028);
  kit::qt::After(200, Finish);
}

TEST(SelvaneQt, KeywordFileAndRun) {
  const fs::path dir = fs::path(::testing::TempDir()) / "selvane_qt";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(SELVANE_DATA_DIR) / "pnma.hkl", dir / "pnma.hkl");
  std::ofstream(dir / "job.gmx") << "TITL Pnma of ours\nFILE pnma.hkl\nSYST o\nCENT n\nTHRE 0.5\nCELL 7.1 5.3 8.9 90 90 90\n";
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  g_dir = dir.string();
  kit::qt::After(100, Act);
  EXPECT_EQ(selvane::Run_Selvane({"job"}), 0);
  EXPECT_EQ(g_title, "Pnma of ours");
  std::ifstream in(dir / "job.spg");
  std::stringstream b;
  b << in.rdbuf();
  EXPECT_NE(b.str().find("        62                   P n m a"), std::string::npos) << b.str();
  EXPECT_TRUE(g_grabbed);
}

// A keyword file with a crystal system that is none: the titled notice with the stop icon
// stands on the screen with the program's name in its title bar, and its Yes ends the
// program.
TEST(SelvaneQt, NoticeOfAnIllegalCrystalSystem) {
  const fs::path dir = fs::path(::testing::TempDir()) / "selvane_qt_notice";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "bad.gmx") << "TITL no system of ours\nSYST A\n";
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  static std::string title, text;
  static bool shown = false;
  kit::qt::After(100, [] {
    shown = kit::qt::Message_Box_Shown(title, text);
    kit::qt::Answer_Message_Box(kit::Exit_Ok);
  });
  EXPECT_NE(selvane::Run_Selvane({"bad"}), 0);
  ASSERT_TRUE(shown);
  EXPECT_EQ(title, "Selvane Program");
  EXPECT_EQ(text, "Illegal crystal system: A");
}

}  // namespace
