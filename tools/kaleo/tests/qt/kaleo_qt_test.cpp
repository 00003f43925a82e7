// Kaleo on Qt's offscreen platform: it starts, paints its start screen in the main window
// and ends through File > Exit, writing its settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/kit/backend.h"
#include "platform/kit/kit.h"
#include "platform/kit/qt/qt_backend.h"
#include "platform/os/os.h"
#include "tools/kaleo/kaleo_program.h"

namespace fs = std::filesystem;

namespace {

std::string g_dir;
bool g_grabbed = false;
std::string g_title;
std::vector<int> g_status_widths;
std::vector<bool> g_status_sunken;
std::string g_status_label;

void Look() {
  g_title = kit::Window_Query(0).title;
  g_status_widths = kit::qt::Status_Part_Widths(0);
  g_status_sunken = kit::qt::Status_Part_Sunken(0);
  g_status_label = kit::qt::Status_Part_Text(0, 3);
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
  // the seven status-bar parts: the cell's part the widest, near half the bar (the labels'
  // parts take what their labels need of it), the values sunken
  ASSERT_EQ(g_status_widths.size(), 7u);
  int total = 0;
  for (int w : g_status_widths) total += w;
  ASSERT_GT(total, 0);
  EXPECT_NEAR(static_cast<double>(g_status_widths[1]) / total, 0.5, 0.1);
  EXPECT_EQ(*std::max_element(g_status_widths.begin(), g_status_widths.end()), g_status_widths[1]);
  EXPECT_NEAR(static_cast<double>(g_status_widths[4]) / total, 0.029, 0.02);
  EXPECT_EQ(g_status_sunken, (std::vector<bool>{false, true, false, true, false, true, false}));
  EXPECT_EQ(g_status_label, "Space group:");
  EXPECT_TRUE(g_grabbed);
  EXPECT_GT(fs::file_size(dir / "start.png"), 500u);
  EXPECT_TRUE(fs::exists(dir / "home" / ".rvs" / "kaleo.set"));
}

}  // namespace

namespace {

// kaleo FILE on Qt: the file of the command line is open at start; Determine Unit Cell
// puts the cell found in the status bar and in a box that the user closes.
bool g_answered = false;
std::string g_cell;
void Answer() {
  g_answered = kit::qt::Answer_Message_Box(kit::Exit_Ok);
  kit::qt::After(100, [] {
    g_cell = kit::Status_Bar_Text(0, 2);
    kit::qt::Trigger_Menu(0, 40113);
  });
}
void Determine() {
  kit::qt::After(300, Answer);
  kit::qt::Trigger_Menu(0, 40027);
}

TEST(KaleoQt, TheCommandLineFileIsOpenAndTheCellFoundIsShown) {
  const fs::path dir = fs::path(::testing::TempDir()) / "kaleo_qt_cell";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  for (const char* f : {"ortho_planes.gmx", "ortho.eld"})
    fs::copy_file(fs::path(RVS_SOURCE_DIR) / "examples" / "kaleo" / f, dir / f);
  setenv("HOME", (dir / "home").c_str(), 1);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  const char* argv[] = {"kaleo", "ortho_planes.gmx"};
  kit::Set_Arguments(2, argv);
  kit::qt::After(100, Determine);
  EXPECT_EQ(kaleo::Run_Kaleo(), 0);
  const char* none[] = {"kaleo"};
  kit::Set_Arguments(1, none);
  EXPECT_TRUE(g_answered);
  EXPECT_NE(g_cell.find("4.0000      5.0000      6.4999"), std::string::npos) << g_cell;
}

}  // namespace

namespace {

// kaleo nacl.gmx on Qt: a new cell typed over the old one in the ASCII editor's window of the
// input file and saved there is the cell of the status bar as soon as the pointer is back
// over the main window, the editor's window still open.
int g_tries = 0;
std::string g_new_cell, g_new_cell_shown, g_old_cell;
void Look_At_The_Cell() {
  g_new_cell = kit::Status_Bar_Text(0, 2);
  g_new_cell_shown = kit::qt::Status_Part_Text(0, 2);
  kit::qt::Trigger_Menu(0, 40113);
}
void Back_In_The_Main_Window() {
  kit::qt::Move_Pointer(0, 0.5, 0.5);
  kit::qt::After(200, Look_At_The_Cell);
}
void Type_A_New_Cell_And_Save() {
  const int win = kit::Text_Window();
  if (win < 0 && ++g_tries < 100) {   // the window is not open yet
    kit::qt::After(50, Type_A_New_Cell_And_Save);
    return;
  }
  g_old_cell = kit::Status_Bar_Text(0, 2);
  std::string text = kit::Editor_Text(win);
  const std::string old_line = "Cell 5.6402 5.6402 5.6402 90 90 90";
  if (const std::size_t at = text.find(old_line); at != std::string::npos)
    text.replace(at, old_line.size(), "Cell 5.7000 5.7000 5.7000 90 90 90");
  kit::User_Set_Editor(win, text);   // as typed
  kit::Current_Backend().Editor_Changed(win);
  kit::qt::Trigger_Menu(win, kit::Kit_Editor_Save);
  kit::qt::After(200, Back_In_The_Main_Window);
}

TEST(KaleoQt, ACellSavedInTheAsciiEditorIsTheCellShown) {
  const fs::path dir = fs::path(::testing::TempDir()) / "kaleo_qt_edit";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  for (const char* f : {"nacl.gmx", "nacl.hkl"}) fs::copy_file(fs::path(RVS_SOURCE_DIR) / "examples" / "kaleo" / f, dir / f);
  setenv("HOME", (dir / "home").c_str(), 1);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  const char* argv[] = {"kaleo", "nacl.gmx"};
  kit::Set_Arguments(2, argv);
  kit::qt::After(100, [] {
    kit::qt::Trigger_Menu(0, 40115);
    kit::qt::After(50, Type_A_New_Cell_And_Save);
  });
  EXPECT_EQ(kaleo::Run_Kaleo(), 0);
  const char* none[] = {"kaleo"};
  kit::Set_Arguments(1, none);
  EXPECT_NE(g_old_cell.find("5.6402"), std::string::npos) << g_old_cell;
  EXPECT_NE(g_new_cell.find("      5.7000      5.7000      5.7000   90.00"), std::string::npos) << g_new_cell;
  EXPECT_EQ(g_new_cell_shown, g_new_cell);
  EXPECT_NE(osys::File_Text("nacl.gmx").find("Cell 5.7000 5.7000 5.7000 90 90 90"), std::string::npos);
}

}  // namespace
