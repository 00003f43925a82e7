// Gyrane on Qt's offscreen platform: a group typed and built with Go!, its operator grid and
// Wyckoff positions shown, the window pictured, and the close box; the Wyckoff positions of
// a full symbol.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kit/qt/qt_backend.h"
#include "tools/gyrane/gyrane_window.h"

namespace fs = std::filesystem;

namespace {

// Filled by the callbacks while the program runs and checked after the window has closed.
std::string g_dir, g_hm, g_cell, g_output;
bool g_grabbed = false;

// The texts and the picture are taken before Close_Window, which ends the message loop and lets
// Run_Gyrane return.
void Finish() {
  g_hm = kit::qt::Widget_Text(102, 1026);
  g_cell = kit::qt::Cell_Text(102, 1034, 1, 2);
  g_output = kit::qt::Widget_Text(102, 1036);
  g_grabbed = kit::qt::Grab_Dialog(102, g_dir + "/gyrane.png");
  kit::qt::Close_Window(0);
}

// Go! comes before the Wyckoff button, which lists the group already built. Finish is scheduled,
// not called here, to leave the loop time to handle the clicks.
void Act() {
  kit::qt::Type_Into_Field(102, 1008, "P n m a");
  kit::qt::Click(102, 1009);
  kit::qt::Click(102, 1002);
  kit::qt::After(100, Finish);
}

TEST(GyraneQt, GoAndWyckoffPositions) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gyrane_qt";
  fs::remove_all(dir);
  fs::create_directories(dir);
  ASSERT_TRUE(kit::qt::Use());
  g_dir = dir.string();
  // Scheduled before Run_Gyrane, because that call does not return until the window is closed.
  // Finish needs g_dir, so it is set earlier.
  kit::qt::After(100, Act);
  EXPECT_EQ(gyrane::Run_Gyrane(), 0);
  EXPECT_EQ(g_hm, "P n m a");
  EXPECT_NE(g_cell.find("x+1/2,-y+1/2,-z+1/2"), std::string::npos) << g_cell;
  EXPECT_NE(g_output.find("Special Wyckoff Positions for P n m a"), std::string::npos) << g_output;
  EXPECT_TRUE(g_grabbed);
}

void Finish_Full() {
  g_output = kit::qt::Widget_Text(102, 1036);
  kit::qt::Close_Window(0);
}

void Act_Full() {
  kit::qt::Type_Into_Field(102, 1008, "P 1 21/c 1");
  kit::qt::Click(102, 1009);
  kit::qt::Click(102, 1002);
  kit::qt::After(100, Finish_Full);
}

TEST(GyraneQt, FullSymbolListsItsWyckoffPositions) {
  ASSERT_TRUE(kit::qt::Use());
  // The first test fills g_output too; clearing it ensures that the text checked below comes from
  // this run.
  g_output.clear();
  kit::qt::After(100, Act_Full);
  EXPECT_EQ(gyrane::Run_Gyrane(), 0);
  EXPECT_NE(g_output.find("Special Wyckoff Positions for P 1 21/c 1"), std::string::npos) << g_output;
  EXPECT_NE(g_output.find("2       a              0,0,0               0,1/2,1/2"), std::string::npos) << g_output;
}

}  // namespace
