// Torvane on Qt's offscreen platform: a group typed and set with Go!, its operators listed,
// the window pictured, and Exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/kit/qt/qt_backend.h"
#include "tools/torvane/torvane_window.h"

namespace fs = std::filesystem;

namespace {

// The timed callbacks take no arguments, so they leave their results here for the test body to
// check after the window has closed.
std::string g_dir, g_bns, g_output;
bool g_grabbed = false;

// Everything is read and pictured before the last click, because that click is Exit and ends the
// run.
void Finish() {
  g_bns = kit::qt::Widget_Text(102, 1017);
  g_output = kit::qt::Widget_Text(102, 1036);
  g_grabbed = kit::qt::Grab_Dialog(102, g_dir + "/torvane.png");
  kit::qt::Click(102, 1055);
}

// Finish is queued with a delay rather than called, so that the window can handle the clicks
// first.
void Act() {
  kit::qt::Type_Into_Field(102, 1001, "Pn'ma'");
  kit::qt::Click(102, 1009);
  kit::qt::Click(102, 1006);
  kit::qt::After(100, Finish);
}

TEST(TorvaneQt, GoAndOperators) {
  const fs::path dir = fs::path(::testing::TempDir()) / "torvane_qt";
  fs::remove_all(dir);
  fs::create_directories(dir);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  setenv("RIVANO", RVS_SUITE_DIR, 1);
  ASSERT_TRUE(kit::qt::Use());
  g_dir = dir.string();
  // Act has to be queued before the run starts, since the call below returns only when the program
  // ends.
  kit::qt::After(100, Act);
  EXPECT_EQ(torvane::Run_Torvane(), 0);
  EXPECT_EQ(g_bns, "Pn'ma'");
  EXPECT_NE(g_output.find("SymmOp   8:  x+1/2,y,-z+1/2,-1"), std::string::npos) << "[" << g_output << "]";
  EXPECT_TRUE(g_grabbed);
}

}  // namespace
