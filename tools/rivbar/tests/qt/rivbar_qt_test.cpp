// The toolbar on Qt's offscreen platform: it starts with its menu, tool bar and status bar,
// its menu's rows give their hints in the status bar, and File > Exit ends it, writing its
// settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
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

namespace {

// Run Rivano with "Run automatically Fourier" under Qt (with a window manager where there is
// one): the refinement ends well, fourier refuses its reflections (a decimal comma in line 4)
// and the box that says so, with fourier's own words, is on the screen under its whole title;
// Enter closes it and the tool bar goes on.
struct Job_Box {
  int polls = 0, x = 0, y = 0, width = 0, height = 0;
  std::string title, text;
  std::vector<std::string> faults;
  bool answered = false;
};
Job_Box g_job;
void Answer_Job_Box() {
  std::string title, text;
  if (kit::qt::Message_Box_Shown(title, text) && kit::qt::Message_Box_Frame_Geometry(g_job.x, g_job.y, g_job.width, g_job.height) &&
      (std::getenv("DISPLAY") == nullptr || ++g_job.polls > 20)) {
    g_job.title = title;
    g_job.text = text;
    g_job.faults = kit::qt::Screen_Faults();
    if (const char* shots = std::getenv("RVS_TEST_SCREEN_SHOTS")) kit::qt::Grab_Screen(std::string(shots) + "/rivbar_fourier.png");
    g_job.answered = kit::qt::Press_Message_Box_Key(false);
    kit::qt::After(20, [] { kit::qt::Trigger_Menu(0, 40009); });
    return;
  }
  kit::qt::After(20, Answer_Job_Box);
}

TEST(RivbarQt, AFourierThatFailsAfterARunSaysWhyInABox) {
  const fs::path dir = fs::path(::testing::TempDir()) / "rivbar_qt_fourier";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "work");
  fs::create_directories(dir / "bin");
  for (const char* f : {"rutile.pcr", "rutile.inp", "rutile.fou", "rutile.dat"})
    fs::copy_file(fs::path(RVS_SOURCE_DIR) / "examples" / "rutile" / f, dir / "work" / f);
  {
    std::ifstream in(dir / "work" / "rutile.fou");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string fou = ss.str();
    const std::size_t at = fou.find("23.98562");
    ASSERT_NE(at, std::string::npos);
    fou[at + 2] = ',';
    std::ofstream(dir / "work" / "rutile.fou") << fou;
  }
  std::ofstream(dir / "bin" / "rivanoc") << "#!/bin/sh\nexit 0\n";
  fs::permissions(dir / "bin" / "rivanoc", fs::perms::owner_all);
  fs::create_symlink(FOURIER_PATH, dir / "bin" / "fourier");
  setenv("HOME", (dir / "home").c_str(), 1);
  setenv("RIVANO", (dir / "bin").c_str(), 1);
  ASSERT_EQ(chdir((dir / "work").c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  rivbar::Register_Toolbar_Resources();
  rivbar::State() = rivbar::Toolbar_State{};
  rivbar::Init_Toolbar_Settings();
  rivbar::Read_Command_Line({"rutile.pcr"});
  rivbar::Open_Toolbar_Window();
  rivbar::Toolbar_State& s = rivbar::State();
  s.Rivano_Directory = (dir / "bin").string() + "/";
  s.Refinement_Program = "rivanoc";
  s.Console_Prefix = "env";
  s.r_fourier = true;
  g_job = Job_Box{};
  kit::qt::After(50, [] {
    kit::qt::After(20, Answer_Job_Box);
    kit::qt::Trigger_Menu(0, 40104);
  });
  rivbar::Toolbar_Message_Loop();
  kit::WindowClose();
  unsetenv("RIVANO");
  EXPECT_TRUE(g_job.answered);
  EXPECT_EQ(g_job.title, "Error Message");
  EXPECT_NE(g_job.text.find("The program fourier ended with the status 1 on rutile.inp"), std::string::npos) << g_job.text;
  EXPECT_NE(g_job.text.find("line 4"), std::string::npos) << g_job.text;
  EXPECT_NE(g_job.text.find("23,98562"), std::string::npos) << g_job.text;
  std::string faults;
  for (const std::string& f : g_job.faults) faults += f + "\n";
  EXPECT_EQ(faults.find("title"), std::string::npos) << faults;
  EXPECT_EQ(faults.find("off the screen"), std::string::npos) << faults;
}

}  // namespace
