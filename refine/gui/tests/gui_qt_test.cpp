// The windowed refinement program on Qt's offscreen platform: the rutile example from the
// command line, the text window grabbed while the run goes on (the run paints between its
// cycles) and once it has ended and the menu loop waits, then Exit from the menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/kit/kit.h"
#include "platform/kit/qt/qt_backend.h"
#include "refine/gui/gui_program.h"

namespace fs = std::filesystem;

namespace {

std::string g_dir;
int g_grabs_during_run = 0;
bool g_grabbed_at_end = false;
std::string g_text_during_run, g_text_at_end;

// Called from Qt's event processing: during the run (between cycles) and in the menu loop.
void Look() {
  const int win = rivanow::State().Text_Window;
  const std::string text = kit::Editor_Text(win);
  if (text.find("=> END   Date:") == std::string::npos) {
    if (text.find("CYCLE:") != std::string::npos && g_grabs_during_run == 0) {
      g_text_during_run = text;
      if (kit::qt::Grab_Window(win, g_dir + "/during_run.png")) ++g_grabs_during_run;
    }
    kit::qt::After(5, Look);
    return;
  }
  g_text_at_end = text;
  g_grabbed_at_end = kit::qt::Grab_Window(win, g_dir + "/at_end.png");
  kit::qt::Trigger_Menu(0, rivanow::kMenuExit);
}

TEST(GuiQt, RunsTheExampleAndStaysInItsMenuLoopUntilExit) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gui_qt";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  const fs::path ex = fs::path(RVS_SOURCE_DIR) / "examples" / "rutile";
  fs::copy_file(ex / "rutile.pcr", dir / "rutile.pcr");
  fs::copy_file(ex / "rutile.dat", dir / "rutile.dat");
  setenv("HOME", (dir / "home").c_str(), 1);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  g_dir = dir.string();
  kit::qt::After(0, Look);
  EXPECT_EQ(rivanow::Run_Gui_Program({"rutile.pcr"}), 0);
  EXPECT_EQ(g_grabs_during_run, 1);
  EXPECT_NE(g_text_during_run.find("CYCLE:"), std::string::npos);
  EXPECT_TRUE(g_grabbed_at_end);
  EXPECT_NE(g_text_at_end.find("Rietveld, Profile Matching & Integrated Intensity"), std::string::npos);
  EXPECT_GT(fs::file_size(dir / "at_end.png"), 1000u);
  EXPECT_TRUE(fs::exists(dir / "rutile.out"));
  if (const char* keep = std::getenv("RIVANOW_KEEP_GRAB"))
    fs::copy_file(dir / "at_end.png", keep, fs::copy_options::overwrite_existing);
  kit::qt::Stop();
}

}  // namespace
