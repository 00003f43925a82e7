// The windowed refinement program on Qt's offscreen platform. In this process: the rutile
// example named on the command line, then run again from the menu (Run), with the text
// window and the plot window grabbed after the first cycle of that run and once it has
// ended and the menu loop waits, then Exit from the menu. As its own program: rivanow
// loads its Qt windows from the module beside it and runs the example.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/kit/qt/qt_backend.h"
#include "platform/os/os.h"
#include "refine/gui/gui_program.h"
#include "refine/gui/live_plot.h"

namespace fs = std::filesystem;

namespace {

std::string g_dir;
bool g_run_asked = false, g_grabbed_first = false, g_grabbed_at_end = false;
std::string g_text_first, g_text_at_end;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void Grab(const std::string& stem) {
  kit::qt::Grab_Window(rivanow::State().Text_Window, g_dir + "/" + stem + "_text.png");
  kit::qt::Grab_Window(rivanow::Plot_Window(), g_dir + "/" + stem + "_plot.png");
}

// Called from Qt's event processing: during the runs (between cycles) and in the menu loop.
void Look() {
  const std::string text = kit::Editor_Text(rivanow::State().Text_Window);
  const std::size_t ends = Count(text, "=> END   Date:");
  if (ends == 1 && !g_run_asked) {
    // The command-line run has ended: the menu's Run runs the example again.
    g_run_asked = true;
    g_text_first = text;
    kit::qt::Trigger_Menu(0, rivanow::kMenuRun);
  } else if (g_run_asked && ends == 1 && !g_grabbed_first &&
             Count(text, "CYCLE:") > Count(g_text_first, "CYCLE:")) {
    g_text_first = text;
    Grab("first_cycle");
    g_grabbed_first = true;
  } else if (ends == 2) {
    g_text_at_end = text;
    Grab("at_end");
    g_grabbed_at_end = true;
    kit::qt::Trigger_Menu(0, rivanow::kMenuExit);
    return;
  }
  kit::qt::After(2, Look);
}

// A grabbed window holds at least so many pixels that are not white.
void Expect_Painted(const std::string& file, std::size_t at_least) {
  kit::Image im;
  ASSERT_TRUE(kit::Read_PNG(file, im)) << file;
  std::size_t coloured = 0;
  for (std::size_t p = 0; p + 2 < im.rgb.size(); p += 3)
    coloured += !(im.rgb[p] == 255 && im.rgb[p + 1] == 255 && im.rgb[p + 2] == 255);
  EXPECT_GE(coloured, at_least) << file;
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Copy_Example(const fs::path& dir) {
  const fs::path ex = fs::path(RVS_SOURCE_DIR) / "examples" / "rutile";
  fs::copy_file(ex / "rutile.pcr", dir / "rutile.pcr");
  fs::copy_file(ex / "rutile.dat", dir / "rutile.dat");
}

TEST(GuiQt, RunsTheExampleFromTheMenuAndPaintsTextAndPlot) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gui_qt";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  Copy_Example(dir);
  setenv("HOME", (dir / "home").c_str(), 1);
  const fs::path was = fs::current_path();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  g_dir = dir.string();
  // What Look saw of an earlier run of this test in the process (--gtest_repeat) is not
  // this run's: it would wait for a second run that it never asks for.
  g_run_asked = g_grabbed_first = g_grabbed_at_end = false;
  g_text_first.clear();
  g_text_at_end.clear();
  kit::qt::After(0, Look);
  EXPECT_EQ(rivanow::Run_Gui_Program({"rutile.pcr"}), 0);
  kit::qt::Stop();
  fs::current_path(was);
  ASSERT_TRUE(g_run_asked);
  EXPECT_TRUE(g_grabbed_first);
  EXPECT_TRUE(g_grabbed_at_end);
  EXPECT_NE(g_text_first.find("CYCLE:"), std::string::npos);
  EXPECT_NE(g_text_at_end.find("Rietveld, Profile Matching & Integrated Intensity"), std::string::npos);
  // Both windows are painted: text in the text window, the pattern in the plot window.
  for (const char* stem : {"first_cycle", "at_end"}) {
    Expect_Painted((dir / (std::string(stem) + "_text.png")).string(), 500);
    Expect_Painted((dir / (std::string(stem) + "_plot.png")).string(), 2000);
  }
  EXPECT_TRUE(fs::exists(dir / "rutile.out"));
}

// The program itself with Qt's windows (from its module) on the offscreen platform: it
// runs the example named on its command line and waits in its menu loop, where this test
// ends it.
TEST(GuiQt, ProgramLoadsItsWindowsAndRunsTheExample) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gui_qt_program";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  Copy_Example(dir);
  const std::string old_home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", (dir / "home").c_str(), 1);
  unsetenv("RVS_KIT_SCRIPT");
  osys::Run_Options o;
  o.wait = false;
  o.working_directory = dir.string();
  o.stdout_file = (dir / "stdout.txt").string();
  const osys::Run_Result r = osys::Run({RIVANOW_PATH, "rutile.pcr"}, o);
  setenv("HOME", old_home.c_str(), 1);
  ASSERT_TRUE(r.started) << r.message;
  bool ended = false;
  for (int i = 0; i < 600 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream sum(dir / "rutile.sum");
    std::stringstream ss;
    ss << sum.rdbuf();
    ended = ss.str().find("=> Run finished at:") != std::string::npos;
  }
  // Still in its menu loop after the run.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(::kill(r.pid, 0), 0);
  ::kill(r.pid, SIGTERM);
  EXPECT_TRUE(ended);
}

}  // namespace

namespace {

// The sequential mode as a user meets it under Qt: Mode > Sequential, Load, the dialog's
// fields clicked into and typed in (the code of a series of our own, first 1, last 5, the
// numbers typed where a click before the fields' "0" puts the cursor), OK; the series runs
// as the command line runs it, its lines reach the messages window, and Exit ends it. A
// message box instead (no data file of the numbers read) is answered, told, and the dialog
// cancelled.
int g_seq_step = 0;
std::string g_seq_text;
void Sequential_Step() {
  const int text_window = rivanow::State().Text_Window;
  switch (g_seq_step) {
    case 0:
      ++g_seq_step;
      kit::qt::Trigger_Menu(0, rivanow::kMenuSequential);
      kit::qt::After(0, Sequential_Step);
      kit::qt::Trigger_Menu(0, rivanow::kMenuLoad);
      return;
    case 1:
      if (kit::qt::Dialog_Visible(rivanow::kSequentialDialog)) {
        ++g_seq_step;
        kit::qt::Click_And_Type(rivanow::kSequentialDialog, rivanow::kSeqControlCode, "xx");
        kit::qt::Click_And_Type(rivanow::kSequentialDialog, rivanow::kSeqDataCode, "scan");
        kit::qt::Click_And_Type(rivanow::kSequentialDialog, rivanow::kSeqExtension, "dat");
        kit::qt::Click_And_Type(rivanow::kSequentialDialog, rivanow::kSeqFirst, "1");
        kit::qt::Click_And_Type(rivanow::kSequentialDialog, rivanow::kSeqLast, "5");
        g_seq_text = kit::qt::Widget_Text(rivanow::kSequentialDialog, rivanow::kSeqFirst) + " " +
                     kit::qt::Widget_Text(rivanow::kSequentialDialog, rivanow::kSeqLast);
        kit::qt::After(10, Sequential_Step);
        kit::qt::Click(rivanow::kSequentialDialog, rivanow::kSeqOk);
        return;
      }
      break;
    default: {
      if (kit::qt::Answer_Message_Box(kit::Exit_Ok)) {
        g_seq_text += "\n[message box]";
        g_seq_step = 1000000;
        break;
      }
      if (g_seq_step >= 1000000 && kit::qt::Dialog_Visible(rivanow::kSequentialDialog)) {
        kit::qt::After(10, Sequential_Step);
        kit::qt::Click(rivanow::kSequentialDialog, rivanow::kSeqCancel);
        return;
      }
      const std::string text = kit::Editor_Text(text_window);
      if (text.find("Number of processed files") != std::string::npos || text.find("cancelled") != std::string::npos ||
          ++g_seq_step > 3000) {
        g_seq_text += "\n" + text;
        kit::qt::Trigger_Menu(0, rivanow::kMenuExit);
        return;
      }
      break;
    }
  }
  kit::qt::After(10, Sequential_Step);
}

TEST(GuiQt, TheSequentialDialogRunsTheSeriesTheCommandLineRuns) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gui_qt_seq";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  Copy_Example(dir);
  {
    std::string pcr = Slurp(dir / "rutile.pcr");
    const std::size_t ncy = pcr.find("\n 20  0.01");
    ASSERT_NE(ncy, std::string::npos);
    pcr.replace(ncy, 4, "\n  3");
    std::ofstream(dir / "xx.pcr") << pcr;
  }
  for (const char* n : {"01", "02", "04", "05"}) fs::copy_file(dir / "rutile.dat", dir / ("scan" + std::string(n) + ".dat"));
  setenv("HOME", (dir / "home").c_str(), 1);
  const fs::path was = fs::current_path();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  g_seq_step = 0;
  kit::qt::After(0, Sequential_Step);
  EXPECT_EQ(rivanow::Run_Gui_Program({}), 0);
  kit::qt::Stop();
  fs::current_path(was);
  EXPECT_EQ(g_seq_text.substr(0, 4), "1 5\n") << g_seq_text;
  EXPECT_EQ(g_seq_text.find("[message box]"), std::string::npos) << g_seq_text;
  for (const char* n : {"01", "02", "04", "05"})
    EXPECT_NE(g_seq_text.find("## Rivano processing scan" + std::string(n) + ".dat"), std::string::npos) << n << g_seq_text;
  EXPECT_NE(g_seq_text.find("Number of processed files:       4"), std::string::npos) << g_seq_text;
  EXPECT_TRUE(fs::exists(dir / "xx_init_save.pcr"));   // the starting file as it was
}

}  // namespace

namespace {

// The Pattern dialog as a user meets it at the keyboard: it opens with the focus in its
// number, the number shown selected, so that "2" and Enter (no click into the field) draw
// pattern 2 of the two of the joint example.
int g_pattern_step = 0;
std::string g_pattern_seen;
void Pattern_Step() {
  switch (g_pattern_step) {
    case 0:
      if (Count(kit::Editor_Text(rivanow::State().Text_Window), "=> END   Date:") == 1) {
        ++g_pattern_step;
        kit::qt::After(0, Pattern_Step);
        kit::qt::Trigger_Menu(0, rivanow::kMenuPlotPattern);
        return;
      }
      break;
    case 1:
      // The keys go where a user's go: into the dialog once it is the active window.
      if (kit::qt::Dialog_Active(rivanow::kPatternDialog)) {
        ++g_pattern_step;
        g_pattern_seen = kit::qt::Type_Keys("2\n") ? "typed" : "no focus";
        kit::qt::After(10, Pattern_Step);
        return;
      }
      break;
    default:
      if (!kit::qt::Dialog_Visible(rivanow::kPatternDialog) || ++g_pattern_step > 500) {
        g_pattern_seen += " pattern " + std::to_string(rivanow::Live_Plot_Pattern());
        kit::qt::Trigger_Menu(0, rivanow::kMenuExit);
        return;
      }
      break;
  }
  kit::qt::After(10, Pattern_Step);
}

TEST(GuiQt, ThePatternDialogTakesTheNumberTypedAtOnce) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gui_qt_pattern";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  for (const auto& e : fs::directory_iterator(fs::path(RVS_SOURCE_DIR) / "examples" / "joint"))
    fs::copy_file(e.path(), dir / e.path().filename());
  setenv("HOME", (dir / "home").c_str(), 1);
  const fs::path was = fs::current_path();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  g_pattern_step = 0;
  g_pattern_seen.clear();
  kit::qt::After(0, Pattern_Step);
  EXPECT_EQ(rivanow::Run_Gui_Program({"joint.pcr"}), 0);
  kit::qt::Stop();
  fs::current_path(was);
  EXPECT_EQ(g_pattern_seen, "typed pattern 2");
}

}  // namespace

namespace {

// The Window menu under Qt: the messages window, open behind the pattern window that the
// menu opened over it, comes before it again, and the pattern window after it.
std::vector<int> g_in_front;
int g_front_step = 0, g_front_tries = 0;
void Front_Step() {
  const int want[] = {rivanow::Plot_Window(), rivanow::State().Text_Window, rivanow::Plot_Window()};
  const int commands[] = {rivanow::kMenuShowMessages, rivanow::kMenuShowPlot, rivanow::kMenuExit};
  // each step waits for the window the command before it brings (two seconds at most)
  if (kit::qt::Window_In_Front() != want[g_front_step] && ++g_front_tries < 100) {
    kit::qt::After(20, Front_Step);
    return;
  }
  g_in_front.push_back(kit::qt::Window_In_Front());
  g_front_tries = 0;
  kit::qt::Trigger_Menu(0, commands[g_front_step]);
  if (++g_front_step < 3) kit::qt::After(20, Front_Step);
}

TEST(GuiQt, TheWindowMenuBringsAWindowOpenBehindAnotherBeforeIt) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gui_qt_front";
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  setenv("HOME", (dir / "home").c_str(), 1);
  const fs::path was = fs::current_path();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  g_in_front.clear();
  g_front_step = g_front_tries = 0;
  kit::qt::After(0, [] {
    kit::qt::Trigger_Menu(0, rivanow::kMenuShowPlot);   // opened over the messages window
    kit::qt::After(20, Front_Step);
  });
  EXPECT_EQ(rivanow::Run_Gui_Program({}), 0);
  kit::qt::Stop();
  fs::current_path(was);
  ASSERT_EQ(g_in_front.size(), 3u);
  EXPECT_NE(g_in_front[0], g_in_front[1]);
  EXPECT_EQ(g_in_front[1], 1);   // the messages window
  EXPECT_EQ(g_in_front[2], g_in_front[0]);
}

}  // namespace

namespace {

// A stop of a run under Qt (with a window manager where there is one): the box holds the
// reason the messages window shows (the line and the field of the control file), under its
// whole title and whole on the screen; Enter or Escape closes it, and the program waits in
// its menu loop with its messages window, until Exit. The last-directory file is whole.
struct Stop_Seen {
  int polls = 0, x = 0, y = 0, width = 0, height = 0;
  std::string title, text, messages;
  std::vector<std::string> faults;
  bool answered = false, waited = false;
};
Stop_Seen g_stop;
bool g_stop_escape = false;
std::string g_stop_shot;
void Stop_Step() {
  Stop_Seen& s = g_stop;
  std::string title, text;
  if (!s.answered) {
    if (kit::qt::Message_Box_Shown(title, text) && kit::qt::Message_Box_Frame_Geometry(s.x, s.y, s.width, s.height) &&
        (std::getenv("DISPLAY") == nullptr || ++s.polls > 20)) {
      s.title = title;
      s.text = text;
      s.faults = kit::qt::Screen_Faults();
      if (!g_stop_shot.empty()) kit::qt::Grab_Screen(g_stop_shot);
      s.answered = kit::qt::Press_Message_Box_Key(g_stop_escape);
    }
    kit::qt::After(20, Stop_Step);
    return;
  }
  // Back in the menu loop: no box, the messages window there with the reason.
  if (!kit::qt::Message_Box_Shown(title, text)) {
    s.waited = true;
    s.messages = kit::Editor_Text(rivanow::State().Text_Window);
    kit::qt::Trigger_Menu(0, rivanow::kMenuExit);
    return;
  }
  kit::qt::After(20, Stop_Step);
}

TEST(GuiQt, AStopOfARunShowsItsReasonAndTheProgramGoesOn) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Enter");
    const fs::path dir = fs::path(::testing::TempDir()) / (escape ? "gui_qt_stop_escape" : "gui_qt_stop_enter");
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    Copy_Example(dir);
    {
      std::string pcr = Slurp(dir / "rutile.pcr");
      const std::size_t phase = pcr.find("   2   0   0 0.0 0.0 1.0   0   0   0   0   0        159.764   0   7   0");
      ASSERT_NE(phase, std::string::npos);
      pcr.replace(phase + 64, 3, " 14");
      std::ofstream(dir / "rutile.pcr") << pcr;
    }
    setenv("HOME", (dir / "home").c_str(), 1);
    const fs::path was = fs::current_path();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_TRUE(kit::qt::Use());
    g_stop = Stop_Seen{};
    g_stop_escape = escape;
    // RVS_TEST_SCREEN_SHOTS names a folder for a picture of the screen with the box, to look at.
    const char* shots = std::getenv("RVS_TEST_SCREEN_SHOTS");
    g_stop_shot = shots ? std::string(shots) + (escape ? "/rivanow_stop_escape.png" : "/rivanow_stop_enter.png") : "";
    kit::qt::After(0, Stop_Step);
    EXPECT_EQ(rivanow::Run_Gui_Program({"rutile.pcr"}), 1);   // the last run stopped
    kit::qt::Stop();
    fs::current_path(was);
    EXPECT_TRUE(g_stop.answered);
    EXPECT_TRUE(g_stop.waited);
    EXPECT_EQ(g_stop.title, "Stop/Warning Box");
    EXPECT_EQ(g_stop.text,
              "Error reading the PCR file: rutile.pcr\nThe flag Npr = 14 is out of range\nAllowed range: 0 to 13\n"
              "Please check your input file at line:     20 !\nProgram interrupted");
    std::string faults;
    for (const std::string& f : g_stop.faults) faults += f + "\n";
    EXPECT_EQ(faults.find("title"), std::string::npos) << faults;
    EXPECT_EQ(faults.find("off the screen"), std::string::npos) << faults;
    for (const char* line : {"=> Please check your input file at line:     20 !", "The flag Npr = 14 is out of range"})
      EXPECT_NE(g_stop.messages.find(line), std::string::npos) << line << "\n" << g_stop.messages;
    EXPECT_EQ(Slurp(dir / "home" / ".rivano_dir"), dir.string() + "/\nrutile\n");
  }
}

}  // namespace
