// Modanaw on Qt's offscreen platform: a symbol file of ours loaded into the form, the
// irreps option ticked and the file saved from the tool bar's command, the window
// pictured, and Exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/kit/qt/qt_backend.h"
#include "tools/modanaw/modanaw_window.h"

namespace fs = std::filesystem;

namespace {

std::string g_dir, g_group, g_atom;
bool g_grabbed = false;

void Finish() {
  g_grabbed = kit::qt::Grab_Window(0, g_dir + "/modanaw.png");
  kit::qt::Trigger_Menu(0, 40004);
}

void Act() {
  g_group = kit::qt::Widget_Text(101, 1006);
  g_atom = kit::qt::Cell_Text(101, 1013, 1, 1);
  kit::qt::Click(101, 1025);
  kit::qt::Trigger_Menu(0, 40008);
  kit::qt::After(100, Finish);
}

TEST(ModanawQt, LoadTickAndSave) {
  const fs::path dir = fs::path(::testing::TempDir()) / "modanaw_qt";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "pmmm.smb") << "TITLE Pmmm of ours\nSPGR  P m m m\nKVEC   0.5000  0.0000  0.0000 X\nBASIR\n"
                                     "ATOM Fe1 Fe1  0.00000  0.00000  0.00000\n";
  ASSERT_EQ(chdir(dir.c_str()), 0);
  setenv("RIVANO", (std::string(RVS_TEST_DATA) + "/generated").c_str(), 1);
  ASSERT_TRUE(kit::qt::Use());
  g_dir = dir.string();
  kit::qt::After(100, Act);
  EXPECT_EQ(modanaw::Run_Modanaw({"pmmm.smb"}), 0);
  EXPECT_EQ(g_group, "P m m m");
  EXPECT_EQ(g_atom, "Fe1");
  std::ifstream in(dir / "pmmm.smb");
  std::stringstream b;
  b << in.rdbuf();
  EXPECT_NE(b.str().find("FULL_GROUP_IR    8   8"), std::string::npos) << b.str();
  EXPECT_TRUE(g_grabbed);
}

}  // namespace
