// The windowed refinement program: its path and file helpers in process, and the program
// itself run as a child process on the headless kit, driven by event scripts.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "refine/gui/gui_program.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
void Write(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}
std::string First_Line(const fs::path& p) {
  std::ifstream in(p);
  std::string l;
  std::getline(in, l);
  return l;
}

TEST(GuiPaths, SplitFilePath) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"/a/b/c.pcr", "/a/b/", "c.pcr"},
      {"c.pcr  ", "", "c.pcr"},
      {"/a/b/", "/a/b/", ""},
      {"/x", "/", "x"},
      {"", "", ""},
      {"dir/my run.pcr", "dir/", "my run.pcr"},
  };
  for (const Case& c : cases) {
    const rivanow::Split_Path sp = rivanow::Split_File_Path(c.path, '/');
    EXPECT_EQ(sp.Folder, c.folder) << c.path;
    EXPECT_EQ(sp.Name, c.name) << c.path;
  }
}

TEST(GuiPaths, ControlCodeKeepsOtherExtensions) {
  struct Case {
    const char* name;
    const char* code;
  } cases[] = {
      {"ab.pcr", "ab"},     {"ab.PCR", "ab"},         {"ab.Pcr", "ab"}, {"ab.PCr", "ab"},
      {"ab.pCR", "ab.pCR"}, {"ab.dat", "ab.dat"},     {"ab", "ab"},     {"a.b.pcr", "a.b"},
      {"ab.new", "ab.new"}, {"ab.pcrx", "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(rivanow::Control_Code_Of(c.name), c.code) << c.name;
}

TEST(GuiStartUp, ControlFileHeads) {
  struct Case {
    const char* text;
    bool cmd_multi, cmd_calc;
    bool load_multi;
    int load_job;
    bool load_error;
  } cases[] = {
      {"COMM x\n!Job Npr\n   0   7\n", false, false, false, 0, false},
      {"COMM x\n!Job Npr\n   2   7\n", true, true, false, 2, false},
      {"COMM x\n!Job Npr\n  -3   7\n", true, true, false, -3, false},
      {"COMM x\r\n!Job Npr\r\n   1   7\r\n", false, false, false, 1, false},
      {"COMM x\nNPATT 2 1 1\nW_PAT 1 1\n!Job\n 0\n", true, false, true, 0, false},
      {"COMM x\n!Job\n", false, false, false, 0, true},     // no job line at the end
      {"COMM x\n!Job\n abc\n", false, false, false, 0, true},
      {"", false, false, false, 0, true},                     // not even a title
      // The command-line scan looks at ten lines only; the Load scan reads on.
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nNPATT 2\n", false, false, false, 2, false},
  };
  for (const Case& c : cases) {
    const rivanow::Control_Head cmd = rivanow::Scan_Command_Line_Head(c.text);
    EXPECT_EQ(cmd.Multi_Pattern, c.cmd_multi) << c.text;
    EXPECT_EQ(cmd.Calculation, c.cmd_calc) << c.text;
    const rivanow::Control_Head load = rivanow::Scan_Load_Head(c.text);
    EXPECT_EQ(load.Multi_Pattern, c.load_multi) << c.text;
    EXPECT_EQ(load.Job, c.load_job) << c.text;
    EXPECT_EQ(load.Read_Error, c.load_error) << c.text;
  }
}

TEST(GuiStartUp, DataFileArgument) {
  struct Case {
    const char* arg;
    const char* name;
    const char* ext;
  } cases[] = {
      {"ru.xye", "ru", ".xye"}, {"ru", "ru", ".dat"}, {"\"my ru.uxd\"", "my ru", ".uxd"},
      {"a.b.int", "a.b", ".int"}, {"  ru  ", "ru", ".dat"}, {"\"", "", ".dat"},
  };
  for (const Case& c : cases) {
    std::string name, ext;
    rivanow::Data_File_Argument(c.arg, name, ext);
    EXPECT_EQ(name, c.name) << c.arg;
    EXPECT_EQ(ext, c.ext) << c.arg;
  }
}

TEST(GuiStartUp, WindowFractionFromDimensionFile) {
  struct Case {
    const char* text;
    double fraction;
  } cases[] = {
      {"", 0.7},
      {"shorten = 0.5\n", 0.5},
      {"other=1\nSHORTEN=0.9\n", 0.9},
      {"shorten=0.5\nshorten=0.9\n", 0.5},       // only the first line counts
      {"shorten 0.5\nshorten=0.9\n", 0.7},       // a first line without "=" keeps 0.7
      {"shorten=abc\n", 0.7},
      {"shorten=0\n", 0.7},                      // a fraction that would give no window
      {"shorten=-0.5\n", 0.7},
      {"shorten=0.1\n", 0.7},
      {"shorten=1\n", 1.0},
      {"shorten=1.5\n", 0.7},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(rivanow::Window_Fraction_From(c.text), c.fraction) << c.text;
}

TEST(GuiStartUp, LastDirectoryWrittenWholeThroughATemporary) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gui_lastdir";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string f = (dir / ".rivano_dir").string();
  // A longer old content must not leave a tail behind.
  Write(f, "/a/very/long/folder/name/that/is/longer/\nlongcode\nextra line\n");
  ASSERT_TRUE(rivanow::Write_Last_Directory(f, "/b/  ", "ru  "));
  EXPECT_EQ(Read(f), "/b/\nru\n");
  EXPECT_FALSE(fs::exists(f + ".tmp~"));
  EXPECT_FALSE(rivanow::Write_Last_Directory((dir / "no" / "such" / "f").string(), "/b/", "ru"));
  // The same lines again: the file is not replaced.
  struct stat before {}, after {};
  ASSERT_EQ(::stat(f.c_str(), &before), 0);
  ASSERT_TRUE(rivanow::Write_Last_Directory(f, "/b/", "ru"));
  ASSERT_EQ(::stat(f.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  // A longer text that begins with the old one replaces it.
  ASSERT_TRUE(rivanow::Write_Last_Directory(f, "/b/", "rut"));
  EXPECT_EQ(Read(f), "/b/\nrut\n");
  // At start: kept when there; a missing one is not made (it is written whole later) but can
  // be in a folder that takes files; a folder that does not exist cannot hold it, and a
  // read-only file is not used.
  ASSERT_TRUE(rivanow::Open_Last_Directory(f));
  EXPECT_EQ(Read(f), "/b/\nrut\n");
  ASSERT_TRUE(rivanow::Open_Last_Directory((dir / "new_dir_file").string()));
  EXPECT_FALSE(fs::exists(dir / "new_dir_file"));
  EXPECT_FALSE(rivanow::Open_Last_Directory((dir / "no" / "such" / "f").string()));
  if (::geteuid() != 0) {
    fs::permissions(f, fs::perms::owner_read);
    EXPECT_FALSE(rivanow::Open_Last_Directory(f));
    fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
  }
}

// The two lines of the last-directory file keep a run's folder and its control file's code
// together, also for a starting file given with a path of its own.
TEST(GuiStartUp, LastDirectoryLinesOfARun) {
  struct Case {
    const char* folder;
    const char* code;
    const char* line1;
    const char* line2;
  } cases[] = {
      {"/w/", "rutile", "/w/", "rutile"},
      {"/w/", "/data/run/xx", "/data/run/", "xx"},
      {"/w/", "sub/xx", "/w/sub/", "xx"},
      {"/w", "sub/xx", "/w/sub/", "xx"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const rivanow::Last_Directory_Lines l = rivanow::Last_Directory_Of(c.folder, c.code, '/');
    EXPECT_EQ(l.Folder, c.line1) << c.code;
    EXPECT_EQ(l.Code, c.line2) << c.code;
  }
}

TEST(GuiStartUp, DataFileSearchOrder) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gui_search";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string code = (dir / "ab").string();
  std::string name, ext;
  EXPECT_FALSE(rivanow::Find_Data_File(code, name, ext));
  Write(dir / "ab1.int", "x");
  ASSERT_TRUE(rivanow::Find_Data_File(code, name, ext));
  EXPECT_EQ(name, code);
  EXPECT_EQ(ext, ".int");
  Write(dir / "ab.int", "x");
  Write(dir / "ab.uxd", "x");
  ASSERT_TRUE(rivanow::Find_Data_File(code, name, ext));
  EXPECT_EQ(ext, ".uxd");
  Write(dir / "ab.dat", "x");
  ASSERT_TRUE(rivanow::Find_Data_File(code, name, ext));
  EXPECT_EQ(ext, ".dat");
}

TEST(GuiStartUp, BannerNamesThisSystem) {
  const std::vector<std::string> lin = rivanow::Banner_Lines("UNIX", "LIN");
  ASSERT_EQ(lin.size(), 9u);
  EXPECT_EQ(lin[1], "  " + std::string(58, '*'));
  EXPECT_EQ(lin[7], "              (Multi_Pattern:  Linux-version)");
  EXPECT_EQ(rivanow::Banner_Lines("WIND", "WIN")[7], "              (Multi_Pattern: Windows-version)");
  EXPECT_EQ(rivanow::Banner_Lines("UNIX", "MAC")[7], "              (Multi_Pattern:  MAC OS-version)");
}

// Every menu command the program reacts to is in its menu, with its caption and status text.
TEST(GuiResources, MainMenuHoldsEveryCommand) {
  kit::headless::Use();
  kit::Kit_Init();
  rivanow::Register_Resources();
  kit::Window_Spec w;
  w.title = "main";
  kit::WindowOpen(w);
  kit::WMenu(rivanow::kMainMenu);
  struct Item {
    int id;
    const char* caption;
    const char* status;
  } items[] = {
      {rivanow::kMenuLoad, "Load", "Load PCR File"},
      {rivanow::kMenuEditPcr, "Edit PCR", ""},
      {rivanow::kMenuSequential, "Sequential", ""},
      {rivanow::kMenuNormal, "Normal", "Normal Operation"},
      {rivanow::kMenuPlotPattern, "Pattern", "The pattern that the plot shows"},
      {rivanow::kMenuRun, "Run", "Execute Rivano Program"},
      {rivanow::kMenuShowMessages, "Messages window", "Show the messages window"},
      {rivanow::kMenuShowPlot, "Pattern window", "Show the pattern window"},
      {rivanow::kMenuExit, "Exit", "Quit of the Program"},
  };
  for (const Item& i : items) {
    ASSERT_TRUE(kit::Menu_Item_Exists(i.id)) << i.id;
    EXPECT_EQ(kit::Menu_Caption(i.id), i.caption);
    EXPECT_EQ(kit::Menu_Status_Text(i.id), i.status);
  }
  EXPECT_EQ(kit::WMenuGetState(rivanow::kMenuNormal, kit::Menu_Checked), 1);
  EXPECT_EQ(kit::WMenuGetState(rivanow::kMenuSequential, kit::Menu_Checked), 0);
  kit::Kit_Close();
}

// ---------------------------------------------------------------------------------------
// The program as a user's session: a folder with the rutile example, the last-directory
// file in a home folder of its own, a script of events and the transcript.
class GuiSession : public ::testing::Test {
 protected:
  fs::path dir_, home_;
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("gui_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    home_ = dir_ / "home";
    fs::create_directories(home_);
    fs::create_directories(dir_ / "work");
    const fs::path ex = fs::path(RVS_SOURCE_DIR) / "examples" / "rutile";
    fs::copy_file(ex / "rutile.pcr", dir_ / "work" / "rutile.pcr");
    fs::copy_file(ex / "rutile.dat", dir_ / "work" / "rutile.dat");
  }
  fs::path Work() const { return dir_ / "work"; }
  struct Result {
    int status = -1;
    std::string transcript, stderr_text;
  };
  Result Run(const std::vector<std::string>& args, const std::string& script,
             const std::string& path_env = "", const std::string& program = RIVANOW_PATH) {
    Write(dir_ / "script.txt", script);
    const std::string transcript = (dir_ / "transcript.txt").string();
    fs::remove(transcript);
    setenv("RVS_KIT_SCRIPT", (dir_ / "script.txt").c_str(), 1);
    setenv("RVS_KIT_TRANSCRIPT", transcript.c_str(), 1);
    const std::string old_home = getenv("HOME") ? getenv("HOME") : "";
    const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("HOME", home_.c_str(), 1);
    if (!path_env.empty()) setenv("PATH", path_env.c_str(), 1);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    osys::Run_Options o;
    o.working_directory = Work().string();
    o.stdout_file = (dir_ / "stdout.txt").string();
    const osys::Run_Result r = osys::Run(argv, o);
    setenv("HOME", old_home.c_str(), 1);
    setenv("PATH", old_path.c_str(), 1);
    unsetenv("RVS_KIT_SCRIPT");
    unsetenv("RVS_KIT_TRANSCRIPT");
    Result res;
    res.status = r.started ? r.exit_status : -1;
    res.transcript = Read(transcript);
    return res;
  }
};

TEST_F(GuiSession, ControlFileOnTheCommandLineRunsAndExitEndsWithStatusZero) {
  const Result r = Run({"rutile.pcr"}, "menu 40004\n");
  EXPECT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("window 0 open \"Rivano Program\" 1344x756"), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("Rietveld, Profile Matching & Integrated Intensity\\n\""), std::string::npos);
  EXPECT_NE(r.transcript.find("(Multi_Pattern:  Linux-version)"), std::string::npos);
  // The run's lines reach the text window without their leading blanks, the heading and
  // the passes of the cycles among them.
  EXPECT_EQ(r.transcript.find("insert 1 \" "), std::string::npos);
  for (const char* line : {"\"=> Control file *.pcr: rutile\\n\"", "\"=> Pattern:   1  rutile\\n\"",
                           "\"=> Calculation for pattern:  1\\n\"",
                           "\"=> Ordering reflections contributing to each point for pattern:       1\\n\""})
    EXPECT_NE(r.transcript.find(line), std::string::npos) << line;
  EXPECT_TRUE(fs::exists(Work() / "rutile.out"));
  EXPECT_TRUE(fs::exists(Work() / "rutile.sum"));
  // The last-directory file holds the folder and the code, written at Exit.
  EXPECT_EQ(Read(home_ / ".rivano_dir"), Work().string() + "/\nrutile\n");
}

// The lines of a result file without those that hold a date or a time.
std::string Masked(const fs::path& p) {
  std::istringstream in(Read(p));
  std::string line, out;
  while (std::getline(in, line)) {
    std::string low = line;
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (low.find("date") != std::string::npos || low.find("cpu") != std::string::npos ||
        low.find("time") != std::string::npos || low.find("minutes") != std::string::npos ||
        low.find("seconds") != std::string::npos)
      continue;
    out += line + "\n";
  }
  return out;
}

TEST_F(GuiSession, ResultFilesAreTheConsoleProgramsOnes) {
  fs::create_directories(dir_ / "console");
  fs::copy_file(Work() / "rutile.pcr", dir_ / "console" / "rutile.pcr");
  fs::copy_file(Work() / "rutile.dat", dir_ / "console" / "rutile.dat");
  osys::Run_Options o;
  o.working_directory = (dir_ / "console").string();
  o.stdout_file = (dir_ / "console.txt").string();
  ASSERT_EQ(osys::Run({RIVANOC_PATH, "rutile"}, o).exit_status, 0);
  const Result r = Run({"rutile.pcr"}, "menu 40004\n");
  ASSERT_EQ(r.status, 0) << r.transcript;
  for (const char* f : {"rutile.out", "rutile.sum", "rutile.prf", "rutile.pcr"})
    EXPECT_EQ(Masked(Work() / f), Masked(dir_ / "console" / f)) << f;
}

TEST_F(GuiSession, WindowFractionFromTheSuiteFolder) {
  Write(home_ / "rivano.dim", "shorten = 0.5\n");
  const Result r = Run({}, "menu 40004\n");
  EXPECT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("window 0 open \"Rivano Program\" 960x540"), std::string::npos) << r.transcript;
  Write(home_ / "rivano.dim", "shorten = 0\n");
  const Result z = Run({}, "menu 40004\n");
  EXPECT_NE(z.transcript.find("window 0 open \"Rivano Program\" 1344x756"), std::string::npos) << z.transcript;
}

TEST_F(GuiSession, RunIsGreyUntilAControlFileIsNamed) {
  // Without a control file a scripted Run is refused by the kit as a greyed item (the
  // program does not end through a stop box).
  const Result r = Run({}, "menu 40003\nmenu 40004\n");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.transcript.find("greyed"), std::string::npos) << r.transcript;
  EXPECT_EQ(r.transcript.find("Stop/Warning Box"), std::string::npos) << r.transcript;
  // Once Load has named one, Run runs it again.
  const Result ok = Run({}, "menu 40001\nfile " + (Work() / "rutile.pcr").string() + "\nmenu 40003\nmenu 40004\n");
  EXPECT_EQ(ok.status, 0) << ok.transcript;
  EXPECT_TRUE(fs::exists(Work() / "rutile.out"));
  EXPECT_EQ(Read(home_ / ".rivano_dir"), Work().string() + "/\nrutile\n");
}

TEST_F(GuiSession, LoadWithTheSelectorAndCancel) {
  const Result cancel = Run({}, "menu 40001\nfile cancel\nmenu 40004\n");
  EXPECT_EQ(cancel.status, 0) << cancel.transcript;
  EXPECT_FALSE(fs::exists(Work() / "rutile.out"));
  const Result r = Run({}, "menu 40001\nfile " + (Work() / "rutile.pcr").string() + "\nmenu 40004\n");
  EXPECT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("select file \"Select input PCR file\""), std::string::npos);
  EXPECT_TRUE(fs::exists(Work() / "rutile.out"));
}

// A control file whose data file is in another folder: the data file chosen there is taken
// by its path, and the run stays in the control file's folder, where it writes its files.
// A choice cancelled is said in the messages window, and nothing runs.
TEST_F(GuiSession, ADataFileChosenInAnotherFolderIsTakenByItsPath) {
  fs::create_directories(dir_ / "data");
  fs::rename(Work() / "rutile.dat", dir_ / "data" / "rutile.dat");
  const Result r = Run({}, "menu 40001\nfile " + (Work() / "rutile.pcr").string() + "\nfile " +
                               (dir_ / "data" / "rutile.dat").string() + "\nmenu 40004\n");
  EXPECT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("select file \"Select data file\" in \"" + Work().string()), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("Reading intensity file of pattern  1  " + (dir_ / "data" / "rutile").string()), std::string::npos)
      << r.transcript;
  EXPECT_NE(r.transcript.find("Convergence reached"), std::string::npos) << r.transcript;
  EXPECT_TRUE(fs::exists(Work() / "rutile.out"));
  EXPECT_FALSE(fs::exists(dir_ / "data" / "rutile.out"));
  EXPECT_EQ(Read(home_ / ".rivano_dir"), Work().string() + "/\nrutile\n");
  fs::remove(Work() / "rutile.out");
  const Result cancel = Run({}, "menu 40001\nfile " + (Work() / "rutile.pcr").string() + "\nfile cancel\nmenu 40004\n");
  EXPECT_EQ(cancel.status, 0) << cancel.transcript;
  EXPECT_NE(cancel.transcript.find("=> No data file was chosen for rutile.pcr: nothing is run"), std::string::npos)
      << cancel.transcript;
  EXPECT_FALSE(fs::exists(Work() / "rutile.out"));
}

// The pattern of the plot is one of the run's: the spin box takes no number beyond them, also
// for a run of one pattern.
TEST_F(GuiSession, ThePlotPatternIsOneOfTheRunsPatterns) {
  const Result r = Run({"rutile.pcr"}, "menu 40008\nfield 102 1022 5\npush 102 1\nmenu 40004\n");
  EXPECT_NE(r.transcript.find("BLOCKED: script line \"field 102 1022 5\": the value does not fit the field"), std::string::npos)
      << r.transcript;
  const Result one = Run({"rutile.pcr"}, "menu 40008\nfield 102 1022 1\npush 102 1\nmenu 40004\n");
  EXPECT_EQ(one.status, 0) << one.transcript;
  EXPECT_EQ(one.transcript.find("choose a pattern from"), std::string::npos) << one.transcript;
}

TEST_F(GuiSession, LoadingANewFileAsksBeforeReplacingTheControlFile) {
  std::string text = Read(Work() / "rutile.pcr");
  const std::string original_first = First_Line(Work() / "rutile.pcr");
  const std::string new_first = "COMM rutile from the .new file";
  Write(Work() / "rutile.new", new_first + text.substr(text.find('\n')));
  const std::string load = "menu 40001\nfile " + (Work() / "rutile.new").string() + "\n";
  const Result no = Run({}, load + "box no\nmenu 40004\n");
  EXPECT_EQ(no.status, 0) << no.transcript;
  EXPECT_NE(no.transcript.find("Replace rutile.pcr by a copy of rutile.new?"), std::string::npos) << no.transcript;
  EXPECT_EQ(Read(Work() / "rutile.pcr"), text);
  EXPECT_FALSE(fs::exists(Work() / "rutile.out"));
  const Result yes = Run({}, load + "box yes\nmenu 40004\n");
  EXPECT_EQ(yes.status, 0) << yes.transcript;
  EXPECT_EQ(First_Line(Work() / "rutile.pcr"), new_first);
  EXPECT_NE(original_first, new_first);
  EXPECT_TRUE(fs::exists(Work() / "rutile.out"));
  EXPECT_FALSE(fs::exists(Work() / "rutile.pcr.tmp~"));
}

// The editor is the one beside the program, whatever PATH holds; then the one on PATH.
TEST_F(GuiSession, EditPcrStartsTheEditorBesideTheProgramFromAnArgumentVector) {
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  fs::copy_file(RIVANOW_PATH, bin / "rivanow");
  auto stub = [&](const fs::path& p, const std::string& out) {
    Write(p, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + out + "\"\n");
    fs::permissions(p, fs::perms::owner_all);
  };
  stub(bin / "cardel", (dir_ / "editor_args.txt").string());
  const Result r = Run({"rutile"}, "menu 40007\nmenu 40004\n", (dir_ / "nothing").string(), (bin / "rivanow").string());
  EXPECT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("command \"" + (bin / "cardel").string() + "\" \"rutile.pcr\" -> started"), std::string::npos)
      << r.transcript;
  for (int i = 0; i < 100 && !fs::exists(dir_ / "editor_args.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Read(dir_ / "editor_args.txt"), "rutile.pcr\n");
  // None beside the program: the one on PATH.
  fs::remove(bin / "cardel");
  const fs::path path_dir = dir_ / "on_path";
  fs::create_directories(path_dir);
  stub(path_dir / "cardel", (dir_ / "path_args.txt").string());
  const Result on_path = Run({"rutile"}, "menu 40007\nmenu 40004\n", path_dir.string(), (bin / "rivanow").string());
  EXPECT_EQ(on_path.status, 0) << on_path.transcript;
  EXPECT_NE(on_path.transcript.find("command \"cardel\" \"rutile.pcr\" -> started"), std::string::npos)
      << on_path.transcript;
  for (int i = 0; i < 100 && !fs::exists(dir_ / "path_args.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Read(dir_ / "path_args.txt"), "rutile.pcr\n");
  // Neither: the error box, and the loop goes on.
  const Result missing = Run({"rutile"}, "menu 40007\nmenu 40004\n", (dir_ / "nothing").string(), (bin / "rivanow").string());
  EXPECT_EQ(missing.status, 0) << missing.transcript;
  EXPECT_NE(missing.transcript.find("Error starting the editor cardel for rutile.pcr"), std::string::npos)
      << missing.transcript;
}

// Edit PCR with no control file loaded starts nothing and says how to name one.
TEST_F(GuiSession, EditPcrBeforeAnyLoadSaysWhyAndStartsNothing) {
  const Result r = Run({}, "menu 40007\nmenu 40004\n");
  EXPECT_EQ(r.status, 0) << r.transcript;
  EXPECT_EQ(r.transcript.find("command"), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("No control file is loaded yet."), std::string::npos) << r.transcript;
}

// A control file of the command line that is not there: one message, no file selection,
// and the program waits with nothing loaded (Run greyed) until the user leaves it.
TEST_F(GuiSession, MissingControlFileGetsOneMessageAndTheProgramStays) {
  const Result r = Run({"nothere.pcr"}, "menu 40004\n");
  EXPECT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("! The control file nothere.pcr is not there (folder " + Work().string() + "/) !"),
            std::string::npos)
      << r.transcript;
  EXPECT_EQ(r.transcript.find("select file"), std::string::npos) << r.transcript;
  EXPECT_EQ(r.transcript.find("\"Stop/Warning Box\""), std::string::npos) << r.transcript;
  EXPECT_FALSE(fs::exists(Work() / "nothere.out"));
}

// The close boxes of the messages and pattern windows close them; the Window menu opens
// them again, the messages with their lines and the pattern with its picture. The messages
// are the program's: a line typed among them is no file's text, so no Save is offered and
// closing asks nothing.
TEST_F(GuiSession, MessagesAndPatternWindowsCloseAndComeBack) {
  const Result r = Run({"rutile.pcr"}, "edit type a note of mine\nclose 1\nclose 2\nmenu 40009\nmenu 40010\nmenu 40004\n");
  EXPECT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("edit 1 typed \"a note of mine\""), std::string::npos) << r.transcript;
  EXPECT_EQ(r.transcript.find("not saved"), std::string::npos) << r.transcript;
  EXPECT_EQ(r.transcript.find("menu 1 "), std::string::npos) << r.transcript;
  const std::size_t closed = r.transcript.find("<- close 2");
  ASSERT_NE(closed, std::string::npos) << r.transcript;
  const std::string after = r.transcript.substr(closed);
  EXPECT_NE(after.find("child 1 open \"Rivano Program: messages\""), std::string::npos) << after;
  EXPECT_NE(after.find("Convergence reached"), std::string::npos) << after;
  EXPECT_NE(after.find("\"Rivano Program: pattern\""), std::string::npos) << after;
}

// The Window menu's windows open behind another come before it: the messages window behind
// the pattern window the menu opened over it, then the pattern window again.
TEST_F(GuiSession, TheWindowMenuBringsAWindowOpenBehindAnotherBeforeIt) {
  const Result r = Run({}, "menu 40010\nmenu 40009\nmenu 40010\nmenu 40004\n");
  EXPECT_EQ(r.status, 0) << r.transcript;
  const std::size_t messages = r.transcript.find("<- menu 40009\nchild 1 to front\n");
  ASSERT_NE(messages, std::string::npos) << r.transcript;
  const std::size_t pattern = r.transcript.find("<- menu 40010", messages);
  ASSERT_NE(pattern, std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("child 2 to front", pattern), std::string::npos) << r.transcript;
  EXPECT_EQ(r.transcript.find("child 1 open", messages), std::string::npos) << r.transcript;
}

TEST_F(GuiSession, CommandLineForms) {
  // An extension other than pcr stays part of the code.
  const Result dat = Run({"rutile.dat"}, "menu 40004\n");
  EXPECT_EQ(dat.status, 0);
  EXPECT_NE(dat.transcript.find("! The control file rutile.dat.pcr is not there"), std::string::npos) << dat.transcript;
  // A calculation job looks for no data file (none exists here), and a path in quotes
  // names the folder of the run.
  const fs::path sim = fs::path(RVS_SOURCE_DIR) / "examples" / "rutile" / "rutile_sim.pcr";
  fs::create_directories(dir_ / "calc");
  fs::copy_file(sim, dir_ / "calc" / "rutile_sim.pcr");
  // An upper-case PCR is cut as well: the code is rutile_sim, the file rutile_sim.pcr.
  const Result calc2 = Run({"\"" + (dir_ / "calc" / "rutile_sim.PCR").string() + "\""}, "menu 40004\n");
  EXPECT_EQ(calc2.status, 0) << calc2.transcript;
  EXPECT_EQ(calc2.transcript.find("select file"), std::string::npos) << calc2.transcript;
  EXPECT_TRUE(fs::exists(dir_ / "calc" / "rutile_sim.out"));
  EXPECT_EQ(Read(home_ / ".rivano_dir"), (dir_ / "calc").string() + "/\nrutile_sim\n");
  // A data-file argument that exists is used as it stands.
  fs::rename(Work() / "rutile.dat", Work() / "observed.dat");
  const Result data = Run({"rutile", "observed.dat"}, "menu 40004\n");
  EXPECT_EQ(data.status, 0) << data.transcript;
  EXPECT_NE(data.transcript.find("observed.dat"), std::string::npos);
  EXPECT_EQ(data.transcript.find("select file"), std::string::npos);
}

TEST_F(GuiSession, LivePlotWindowTakesTheMouse) {
  // The run opens the plot window (child 2); a drag zooms, a click without drag, the right
  // button, an expose and a resize redraw or repaint it, and the loop goes on.
  const Result r = Run({"rutile.pcr"},
                       "umouse down 2 0.3 0.3 1\numouse move 2 0.5 0.6\numouse move 2 0.6 0.7\n"
                       "umouse up 2 0.6 0.7 1\numouse down 2 0.4 0.4 1\numouse up 2 0.4 0.4 1\n"
                       "mouse down 2 10 10 3\nexpose 2\nresize 2 500 300\nmenu 40004\n");
  EXPECT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("child 2 open \"Rivano Program: pattern\""), std::string::npos) << r.transcript;
}

TEST_F(GuiSession, ModeItemsMoveTheCheckMark) {
  const Result r = Run({}, "menu 40005\nmenu 40006\nmenu 40002\nclose 0\n");
  EXPECT_EQ(r.status, 0) << r.transcript;
}

// ---------------------------------------------------------------------------------------
// The sequential mode over a numbered series of our own: the rutile pattern as scan01,
// scan02, scan04 and scan05 (scan03 is missing), refined from the control file xx.pcr that
// asks for the sequential summary (Rpa -3) and few cycles.
class GuiSequential : public GuiSession {
 protected:
  void SetUp() override {
    GuiSession::SetUp();
    Make_Series(Work());
  }
  static void Make_Series(const fs::path& d) {
    std::string pcr = Read(d / "rutile.pcr");
    const std::string flags = "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   1\n";
    const std::size_t at = pcr.find(flags);
    ASSERT_NE(at, std::string::npos);
    pcr.replace(at, flags.size(), "   0   0   1   0   1   0   0   0   0   1   0  -3   0   0   0   0   1\n");
    const std::size_t ncy = pcr.find("\n 20  0.01");
    ASSERT_NE(ncy, std::string::npos);
    pcr.replace(ncy, 4, "\n  4");
    Write(d / "xx.pcr", pcr);
    for (const char* n : {"01", "02", "04", "05"}) fs::copy_file(d / "rutile.dat", d / ("scan" + std::string(n) + ".dat"));
  }
  static constexpr const char* kDialog =
      "menu 40005\nmenu 40001\nfield 101 1007 xx\nfield 101 1009 scan\nfield 101 1011 dat\n"
      "field 101 1014 1\nfield 101 1015 5\nfield 101 1017 1\nfield 101 1001 1\npush 101 1\n";
};

TEST_F(GuiSequential, DialogSeriesSkipsTheMissingNumberAndMatchesTheConsole) {
  const Result r = Run({}, std::string(kDialog) + "menu 40004\n");
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("dialog 101"), std::string::npos);
  for (const char* n : {"01", "02", "04", "05"})
    EXPECT_NE(r.transcript.find("## Rivano processing scan" + std::string(n) + ".dat"), std::string::npos) << n;
  EXPECT_EQ(r.transcript.find("## Rivano processing scan03"), std::string::npos);
  EXPECT_NE(r.transcript.find("=> The data file scan03.dat does not exist: number 3 of the series is passed over"),
            std::string::npos);
  EXPECT_NE(r.transcript.find("=> Number of processed files:       4"), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("=> Normal end...Details in xx.log file"), std::string::npos);
  // The log names this system; the listing and summary of the runs are gone.
  const std::string log = Read(Work() / "xx.log");
  EXPECT_NE(log.find("        (Multi_Pattern: Linux-version - Sequential mode)"), std::string::npos) << log;
  EXPECT_EQ(log.find("Windows-version"), std::string::npos);
  EXPECT_NE(log.find("                     L O G   F I L E"), std::string::npos);
  EXPECT_NE(log.find(" => Analysis of data files of code: scan\n    between  numbers    1 and    5\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(Work() / "xx.out"));
  EXPECT_FALSE(fs::exists(Work() / "xx.sum"));

  // The console program on the same series in a folder of its own.
  const fs::path con = dir_ / "console";
  fs::create_directories(con);
  fs::copy_file(Work() / "../work/rutile.dat", con / "rutile.dat");
  fs::copy_file(fs::path(RVS_SOURCE_DIR) / "examples" / "rutile" / "rutile.pcr", con / "rutile.pcr");
  Make_Series(con);
  osys::Run_Options o;
  o.working_directory = con.string();
  o.stdout_file = (dir_ / "console.txt").string();
  ASSERT_EQ(osys::Run({RIVANOC_PATH, "seq", "xx", "scan.dat", "1", "5", "Y", "N", "N", "N", "Y", "n"}, o).exit_status, 0)
      << Read(dir_ / "console.txt");
  EXPECT_NE(Read(dir_ / "console.txt").find(" => Number of processed files:     4"), std::string::npos);
  for (const char* f : {"xx.pcr", "xx.seq", "scan01.prf", "scan02.prf", "scan04.prf", "scan05.prf", "scan01.calc",
                        "scan05.calc", "xx.prf"}) {
    ASSERT_TRUE(fs::exists(con / f)) << f;
    EXPECT_EQ(Masked(Work() / f), Masked(con / f)) << f;
  }
  EXPECT_FALSE(fs::exists(Work() / "scan03.prf"));
}

// A calculation started from the command line counts as a multi-pattern file; the series
// that follows is not one, and its missing number is skipped, not run.
// Exit chosen while the series runs ends it after the run in progress: the rest of the
// numbers are not run, the screen says so, and the program leaves.
TEST_F(GuiSequential, ExitChosenWhileTheSeriesRunsEndsItAfterTheRun) {
  const Result r = Run({}, std::string(kDialog) + "meanwhile menu 40004\n");
  EXPECT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("## Rivano processing scan01.dat"), std::string::npos) << r.transcript;
  EXPECT_EQ(r.transcript.find("## Rivano processing scan02"), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("=> The series is stopped after number 1, as the user asked: numbers 2 to 5 are not run"),
            std::string::npos)
      << r.transcript;
  EXPECT_NE(r.transcript.find("Number of processed files:       1"), std::string::npos);
  EXPECT_NE(r.transcript.find("window 0 close"), std::string::npos);
  // Each look between the numbers takes one action of the user: Exit after another stops
  // the series after number 2 (the fixture has no scan03), not after number 1.
  const Result later = Run({}, std::string(kDialog) + "meanwhile expose 0\nmeanwhile menu 40004\n");
  EXPECT_EQ(later.status, 0) << later.transcript;
  EXPECT_NE(later.transcript.find("## Rivano processing scan02.dat"), std::string::npos) << later.transcript;
  EXPECT_EQ(later.transcript.find("scan04"), std::string::npos) << later.transcript;
  EXPECT_NE(later.transcript.find("=> The series is stopped after number 2, as the user asked: numbers 3 to 5 are not run"),
            std::string::npos)
      << later.transcript;
}

TEST_F(GuiSequential, SeriesAfterACalculationSkipsItsMissingNumber) {
  fs::copy_file(fs::path(RVS_SOURCE_DIR) / "examples" / "rutile" / "rutile_sim.pcr", Work() / "rutile_sim.pcr");
  const Result r = Run({"rutile_sim.pcr"}, std::string(kDialog) + "menu 40004\n");
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("=> Number of processed files:       4"), std::string::npos) << r.transcript;
  EXPECT_EQ(r.transcript.find("## Rivano processing scan03"), std::string::npos);
}

TEST_F(GuiSequential, CommandLineSeriesKeepsTheStartingControlFile) {
  const std::string start = Read(Work() / "xx.pcr");
  const Result r = Run({"SEQ", "xx", "scan.dat", "4", "5", "N", "N", "N", "N", "N"}, "menu 40004\n");
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_EQ(Read(Work() / "xx_init_save.pcr"), start);
  EXPECT_NE(Read(Work() / "xx.pcr"), start);
  EXPECT_NE(r.transcript.find("Command line: xx scan.dat 4 5 N N N N N"), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("=> Number of processed files:       2"), std::string::npos) << r.transcript;
  EXPECT_FALSE(fs::exists(Work() / "scan04.prf"));
}

// The series of the options dialog keeps the control file as it was too (the series writes
// its flags and results into it); a normal run of the file afterwards, from the command
// line or Load, adds its block to the summary (the file holds the series' Rpa -2).
TEST_F(GuiSequential, DialogSeriesKeepsTheStartingFileAndNormalRunsAddToItsSummary) {
  const std::string start = Read(Work() / "xx.pcr");
  const Result r = Run({}, std::string(kDialog) + "menu 40004\n");
  ASSERT_EQ(r.status, 0) << r.transcript;
  ASSERT_TRUE(fs::exists(Work() / "xx_init_save.pcr")) << r.transcript;
  EXPECT_EQ(Read(Work() / "xx_init_save.pcr"), start);
  EXPECT_NE(Read(Work() / "xx.pcr"), start);
  const std::string seq = Read(Work() / "xx.seq");
  ASSERT_NE(seq.find("NEW_REFINEMENT"), std::string::npos);
  const Result normal = Run({"xx.pcr", "scan01.dat"}, "menu 40004\n");
  ASSERT_EQ(normal.status, 0) << normal.transcript;
  const Result loaded = Run({}, "menu 40001\nfile xx.pcr\nfile scan02.dat\nmenu 40004\n");
  ASSERT_EQ(loaded.status, 0) << loaded.transcript;
  EXPECT_NE(loaded.transcript.find("=> END   Date:"), std::string::npos) << loaded.transcript;
  auto blocks = [](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = text.find("NEW_REFINEMENT"); at != std::string::npos; at = text.find("NEW_REFINEMENT", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(blocks(Read(Work() / "xx.seq")), blocks(seq) + 2);
  EXPECT_EQ(Read(Work() / "xx.seq").substr(0, seq.size()), seq);
  // The dialog's series after them appends to its summary again.
  ASSERT_EQ(Run({}, std::string(kDialog) + "menu 40004\n").status, 0);
  EXPECT_GT(Read(Work() / "xx.seq").size(), seq.size());
}

// Names with blanks given word by word on the command line: the series reads them whole.
TEST_F(GuiSequential, CommandLineSeriesOfNamesWithBlanks) {
  fs::copy_file(Work() / "xx.pcr", Work() / "x x.pcr");
  for (const char* n : {"4", "5"}) fs::copy_file(Work() / "rutile.dat", Work() / ("sc an" + std::string(n) + ".dat"));
  const Result r = Run({"seq", "x x", "sc an.dat", "4", "5", "Y", "N", "N", "N", "N"}, "menu 40004\n");
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("=> Number of processed files:       2"), std::string::npos) << r.transcript;
  EXPECT_TRUE(fs::exists(Work() / "sc an4.prf"));
  EXPECT_TRUE(fs::exists(Work() / "sc an5.prf"));
  EXPECT_TRUE(fs::exists(Work() / "x x.log"));
}

TEST_F(GuiSequential, BadSeriesGetTheirMessages) {
  // A malformed line: the message, the stop box and a failure status.
  const Result bad = Run({"seq", "xx"}, "");
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.transcript.find("==> Error in command line! cmd_line=xx"), std::string::npos) << bad.transcript;
  EXPECT_NE(bad.transcript.find("Rivano stopped!"), std::string::npos) << bad.transcript;
  // No data file of the series: the error box, and the program goes on.
  const Result none = Run({"seq", "xx", "scan.dat", "7", "8", "N", "N", "N", "N", "N"}, "menu 40004\n");
  EXPECT_EQ(none.status, 0) << none.transcript;
  EXPECT_NE(none.transcript.find("Initial file name: scan7.dat"), std::string::npos) << none.transcript;
  EXPECT_NE(none.transcript.find("Abnormal end... Illegal format of data files' names!: scan07.dat"),
            std::string::npos)
      << none.transcript;
  // Numbers of no data file in the dialog: the box says what was looked for and the dialog
  // comes back with what was typed; mended, the series runs.
  const Result mended = Run({}, "menu 40005\nmenu 40001\nfield 101 1007 xx\nfield 101 1009 scan\nfield 101 1011 dat\n"
                                "field 101 1014 10\nfield 101 1015 50\npush 101 1\nbox ok\n"
                                "field 101 1014 4\nfield 101 1015 5\npush 101 1\nmenu 40004\n");
  EXPECT_EQ(mended.status, 0) << mended.transcript;
  EXPECT_NE(mended.transcript.find("No data file of the series scan from 10 to 50 is in " + Work().string() +
                                   ": neither scan10.dat nor scan010.dat (with leading zeros) exists."),
            std::string::npos)
      << mended.transcript;
  EXPECT_NE(mended.transcript.find("=> Number of processed files:       2"), std::string::npos) << mended.transcript;
  EXPECT_EQ(mended.transcript.find("Initial file name"), std::string::npos) << mended.transcript;
  // A temperature file of one temperature a line: refused by its line, in the text window
  // and in a box, before any run.
  std::ofstream(Work() / "t.dat") << "10\n20\n";
  const Result temps = Run({"seq", "xx", "scan.dat", "4", "5", "N", "N", "N", "N", "N", "-temp", "t.dat"}, "box ok\nmenu 40004\n");
  EXPECT_EQ(temps.status, 0) << temps.transcript;
  EXPECT_NE(temps.transcript.find("=> The temperature file t.dat, line 1, gives no data file with its temperature: 10"),
            std::string::npos)
      << temps.transcript;
  EXPECT_NE(temps.transcript.find("Abnormal end... the temperature file t.dat does not give the temperatures of the data "
                                  "files: the series is not run"),
            std::string::npos)
      << temps.transcript;
  EXPECT_EQ(temps.transcript.find("## Rivano processing"), std::string::npos) << temps.transcript;
  // The dialog cancelled.
  fs::remove(Work() / "xx.log");
  const Result cancel = Run({}, "menu 40005\nmenu 40001\npush 101 2\nmenu 40004\n");
  EXPECT_EQ(cancel.status, 0) << cancel.transcript;
  EXPECT_NE(cancel.transcript.find("Sequential run of Rivano cancelled!"), std::string::npos) << cancel.transcript;
  EXPECT_FALSE(fs::exists(Work() / "xx.log"));
}

// A series whose options dialog is cancelled (Escape, or Cancel after Browse has gone to
// another folder) leaves the control file loaded before it as it was: Run stays offered, in
// the sequential mode and back in the normal one, and runs that file in its own folder.
TEST_F(GuiSequential, CancelledSeriesKeepsTheLoadedFileRunnable) {
  fs::create_directories(dir_ / "elsewhere");
  const std::string load = "menu 40001\nfile " + (Work() / "rutile.pcr").string() + "\n";
  const Result escape = Run({}, load + "menu 40005\nmenu 40003\nescape 101\nmenu 40003\npush 101 2\n"
                                       "menu 40006\nmenu 40003\nmenu 40004\n");
  ASSERT_EQ(escape.status, 0) << escape.transcript;
  const std::string& t = escape.transcript;
  std::size_t cancelled = 0, converged = 0;
  for (std::size_t at = t.find("Sequential run of Rivano cancelled!"); at != std::string::npos;
       at = t.find("Sequential run of Rivano cancelled!", at + 1))
    ++cancelled;
  for (std::size_t at = t.find("Convergence reached"); at != std::string::npos; at = t.find("Convergence reached", at + 1))
    ++converged;
  EXPECT_EQ(cancelled, 2u) << t;
  EXPECT_GE(converged, 2u) << t;   // the Load's run and the Run after Mode > Normal
  EXPECT_EQ(Read(home_ / ".rivano_dir"), Work().string() + "/\nrutile\n");
  // Browse changes the folder; Cancel goes back to the loaded file's one.
  fs::remove(Work() / "rutile.out");
  const Result browse = Run({}, load + "menu 40005\nmenu 40003\npush 101 1002\nfile " + (dir_ / "elsewhere" / "x.pcr").string() +
                                    "\npush 101 2\nmenu 40006\nmenu 40003\nmenu 40004\n");
  ASSERT_EQ(browse.status, 0) << browse.transcript;
  EXPECT_TRUE(fs::exists(Work() / "rutile.out"));
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere" / "rutile.out"));
  EXPECT_EQ(Read(home_ / ".rivano_dir"), Work().string() + "/\nrutile\n");
}

// Every dialog control the program reads or writes is in its resources, of its kind.
TEST(GuiResources, SequentialDialogHoldsEveryControl) {
  kit::headless::Use();
  kit::Kit_Init();
  rivanow::Register_Resources();
  using namespace rivanow;
  const kit::Control_Use uses[] = {
      {kSequentialDialog, kSeqControlCode, kit::Ctl_Edit},   {kSequentialDialog, kSeqDataCode, kit::Ctl_Edit},
      {kSequentialDialog, kSeqExtension, kit::Ctl_Edit},     {kSequentialDialog, kSeqFirst, kit::Ctl_Integer_Spinner},
      {kSequentialDialog, kSeqLast, kit::Ctl_Integer_Spinner}, {kSequentialDialog, kSeqBrowse, kit::Ctl_Push_Button},
      {kSequentialDialog, kSeqOk, kit::Ctl_Push_Button},     {kSequentialDialog, kSeqCancel, kit::Ctl_Push_Button},
      {kSequentialDialog, kSeqSavePrf, kit::Ctl_Check_Box},  {kSequentialDialog, kSeqSaveHkl, kit::Ctl_Check_Box},
      {kSequentialDialog, kSeqSaveMic, kit::Ctl_Check_Box},  {kSequentialDialog, kSeqSaveDis, kit::Ctl_Check_Box},
      {kSequentialDialog, kSeqSaveCalc, kit::Ctl_Check_Box}, {kSequentialDialog, kSeqControlGroup, kit::Ctl_Group_Box},
      {kSequentialDialog, kSeqDataGroup, kit::Ctl_Group_Box}, {kSequentialDialog, kSeqOptionsGroup, kit::Ctl_Group_Box},
      {kSequentialDialog, kSeqExtensionLabel, kit::Ctl_Label}, {kSequentialDialog, kSeqFirstLabel, kit::Ctl_Label},
      {kSequentialDialog, kSeqLastLabel, kit::Ctl_Label},
      {kPatternDialog, kPatternNumber, kit::Ctl_Integer_Spinner}, {kPatternDialog, kPatternLabel, kit::Ctl_Label},
      {kPatternDialog, kPatternOk, kit::Ctl_Push_Button},        {kPatternDialog, kPatternCancel, kit::Ctl_Push_Button},
  };
  EXPECT_TRUE(kit::Check_Control_Uses(uses).empty());
  ASSERT_NE(kit::Find_Dialog_Resource(kSequentialDialog), nullptr);
  EXPECT_EQ(kit::Find_Dialog_Resource(kSequentialDialog)->caption, "Rivano Sequential Options");
  kit::Kit_Close();
}

TEST(GuiProgram, NoDisplayAndNoScriptSaysSoAndFails) {
  const std::string old_display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  const std::string old_wayland = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
  const std::string old_qpa = getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("RVS_KIT_SCRIPT");
  const osys::Run_Result r = osys::Run({RIVANOW_PATH});
  if (!old_display.empty()) setenv("DISPLAY", old_display.c_str(), 1);
  if (!old_wayland.empty()) setenv("WAYLAND_DISPLAY", old_wayland.c_str(), 1);
  if (!old_qpa.empty()) setenv("QT_QPA_PLATFORM", old_qpa.c_str(), 1);
  ASSERT_TRUE(r.started);
  // The reason goes to standard error; the status tells it from a run's fatal stop (1).
  EXPECT_EQ(r.exit_status, 2);
}

}  // namespace

namespace {

// A control file whose job line is text: the reason and the line as the console program
// gives them, in the box and the messages window; no data file is asked for, no run is
// offered, and the picture of the run before it goes.
TEST_F(GuiSession, AControlFileThatCannotBeReadSaysWhyAndAsksNothingMore) {
  std::string text = Read(Work() / "rutile.pcr");
  const std::size_t job = text.find("\n   0   7   1");
  ASSERT_NE(job, std::string::npos);
  const std::size_t end = text.find('\n', job + 1);
  text.replace(job + 1, end - job - 1, "this is text");
  Write(Work() / "bad.pcr", text);
  fs::copy_file(Work() / "rutile.dat", Work() / "bad.dat");
  const Result r = Run({"rutile.pcr"}, "menu 40001\nfile " + (Work() / "bad.pcr").string() + "\nbox ok\nmenu 40004\n");
  EXPECT_EQ(r.status, 0) << r.transcript;
  const std::size_t load = r.transcript.find("Select input PCR file");
  ASSERT_NE(load, std::string::npos) << r.transcript;
  const std::string after = r.transcript.substr(load);
  // The console program's reason and line (in a folder of its own).
  fs::create_directories(dir_ / "console");
  fs::copy_file(Work() / "bad.pcr", dir_ / "console" / "bad.pcr");
  fs::copy_file(Work() / "bad.dat", dir_ / "console" / "bad.dat");
  osys::Run_Options o;
  o.working_directory = (dir_ / "console").string();
  o.stdout_file = (dir_ / "console.txt").string();
  o.stdin_file = "/dev/null";
  EXPECT_NE(osys::Run({RIVANOC_PATH, "bad"}, o).exit_status, 0);
  const std::string console = Read(dir_ / "console.txt");
  for (const char* line : {"FindFMT: invalid character in a numeric field !", "'this is text'",
                           "Please check your input file at line:      3 !"}) {
    EXPECT_NE(console.find(line), std::string::npos) << line << "\n" << console;
    // In the messages window.
    EXPECT_NE(after.find(std::string(line) + "\\n\"\n"), std::string::npos) << line << "\n" << after;
  }
  // In the box, in words.
  EXPECT_NE(after.find("box exclamation ok \"Error Message\" \"Error reading the bad.pcr file:\\n"
                       "FindFMT: invalid character in a numeric field !\\n'this is text'\\n"
                       "Please check your input file at line:      3 !\""),
            std::string::npos)
      << after;
  EXPECT_EQ(after.find("Select data file"), std::string::npos) << after;
  EXPECT_EQ(after.find("Reading control file"), std::string::npos) << after;
  // The file loaded before stays loaded (Run runs it again), but the pattern window shows
  // no picture of its run over the name of the file refused.
  EXPECT_NE(after.find("child 2 close"), std::string::npos) << after;
  EXPECT_FALSE(fs::exists(Work() / "bad.out"));
  fs::remove(Work() / "rutile.out");
  const Result again = Run({"rutile.pcr"}, "menu 40001\nfile " + (Work() / "bad.pcr").string() + "\nbox ok\nmenu 40003\nmenu 40004\n");
  EXPECT_EQ(again.status, 0) << again.transcript;
  EXPECT_TRUE(fs::exists(Work() / "rutile.out")) << again.transcript;
  EXPECT_FALSE(fs::exists(Work() / "bad.out"));
  // With nothing loaded before, Run stays greyed.
  const Result run = Run({}, "menu 40001\nfile " + (Work() / "bad.pcr").string() + "\nbox ok\nmenu 40003\n");
  EXPECT_NE(run.transcript.find("greyed"), std::string::npos) << run.transcript;
  EXPECT_FALSE(fs::exists(Work() / "bad.out"));
}

// A file the header look passes but the run's reader refuses (cut after its sixth line), and
// a Load whose data file is not chosen: the pattern window keeps no picture of the run before.
TEST_F(GuiSession, ALoadRefusedByTheRunOrWithoutDataShowsNoEarlierPicture) {
  std::string text = Read(Work() / "rutile.pcr");
  std::size_t cut = 0;
  for (int i = 0; i < 5; ++i) cut = text.find('\n', cut) + 1;
  Write(Work() / "cut.pcr", text.substr(0, cut));
  fs::copy_file(Work() / "rutile.dat", Work() / "cut.dat");
  Write(Work() / "nodata.pcr", text);
  for (const std::string& second : {"cut.pcr\nbox ok\n", "nodata.pcr\nfile cancel\n"}) {
    const Result r = Run({"rutile.pcr"}, "menu 40001\nfile " + Work().string() + "/" + second + "menu 40004\n");
    EXPECT_NE(r.transcript.find("<- menu 40004\nwindow 0 close"), std::string::npos) << r.transcript;   // the script ran to its end
    const std::size_t load = r.transcript.find("Select input PCR file");
    ASSERT_NE(load, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("child 2 close", load), std::string::npos) << second << r.transcript.substr(load);
    EXPECT_EQ(r.transcript.find("child 2 open", load), std::string::npos) << second << r.transcript.substr(load);
  }
}

// The sequential options with an empty field say what is missing, and the dialog comes back.
TEST_F(GuiSession, SequentialRunWithEmptyFieldsSaysWhatIsMissing) {
  const Result r = Run({}, "menu 40005\nmenu 40001\npush 101 1\nbox ok\npush 101 2\nmenu 40004\n");
  EXPECT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("The sequential run needs the starting PCR file (type its code or choose it with "
                              "Browse) and the data file code."),
            std::string::npos)
      << r.transcript;
  EXPECT_NE(r.transcript.find("Sequential run of Rivano cancelled"), std::string::npos) << r.transcript;
}

}  // namespace

namespace {

// The lines rivanoc writes on standard error for a control file, in a folder of its own: what
// the windowed program's box must say too.
std::vector<std::string> Console_Reasons(const fs::path& dir, const std::string& code) {
  osys::Run_Options o;
  o.working_directory = dir.string();
  o.stdout_file = (dir / "console_out.txt").string();
  o.stderr_file = (dir / "console_err.txt").string();
  o.stdin_file = "/dev/null";
  EXPECT_NE(osys::Run({RIVANOC_PATH, code}, o).exit_status, 0);
  std::vector<std::string> out;
  std::istringstream in(Read(dir / "console_err.txt"));
  for (std::string l; std::getline(in, l);) {
    std::size_t a = l.find_first_not_of(' ');
    if (a == std::string::npos) continue;
    if (l.compare(a, 2, "=>") == 0) a = l.find_first_not_of(' ', a + 2);
    if (a != std::string::npos) out.push_back(l.substr(a));
  }
  return out;
}

// The text of the transcript's stop box ("box stop ok" ...), its lines apart.
std::string Stop_Box_Text(const std::string& transcript) {
  const std::string head = "box stop ok \"Stop/Warning Box\" \"";
  const std::size_t at = transcript.find(head);
  if (at == std::string::npos) return "";
  const std::size_t end = transcript.find("\"\n", at + head.size());
  std::string text = transcript.substr(at + head.size(), end - at - head.size());
  for (std::size_t n = text.find("\\n"); n != std::string::npos; n = text.find("\\n", n + 1)) text.replace(n, 2, "\n");
  return text;
}

// A stop of a run ends the run, not the program: its box says what the console program says
// on its standard error (the file, the line and the field), after OK the messages window is
// still there and Load runs another control file; the last-directory file is whole. A
// control file whose flag has no value in its list, one that ends early, and one removed
// before Run (it cannot be opened). A session whose last run stopped ends with status 1.
TEST_F(GuiSession, AStopOfARunEndsTheRunNotTheProgram) {
  const std::string good = Read(Work() / "rutile.pcr");
  std::string npr = good;
  const std::size_t phase = npr.find("   2   0   0 0.0 0.0 1.0   0   0   0   0   0        159.764   0   7   0");
  ASSERT_NE(phase, std::string::npos);
  npr.replace(phase + 64, 3, " 14");
  std::string early;
  {
    std::istringstream in(good);
    std::string l;
    for (int n = 0; n < 22 && std::getline(in, l); ++n) early += l + "\n";
  }
  struct Case {
    const char* name;
    std::string text;
    const char* shows;   // a line of the console's reason
  } cases[] = {
      {"npr", npr, "The flag Npr = 14 is out of range"},
      {"early", early, "The control file ends after line 22: the field Atom of atom 1 of phase 1 is missing (line 23)"},
  };
  fs::copy_file(Work() / "rutile.pcr", Work() / "good.pcr");
  fs::copy_file(Work() / "rutile.dat", Work() / "good.dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path console = dir_ / ("console_" + std::string(c.name));
    fs::create_directories(console);
    Write(console / "bad.pcr", c.text);
    fs::copy_file(Work() / "rutile.dat", console / "bad.dat");
    const std::vector<std::string> reasons = Console_Reasons(console, "bad");
    ASSERT_GE(reasons.size(), 3u);
    Write(Work() / "bad.pcr", c.text);
    fs::copy_file(Work() / "rutile.dat", Work() / "bad.dat", fs::copy_options::overwrite_existing);
    fs::remove(home_ / ".rivano_dir");
    const Result r = Run({"bad.pcr"}, "menu 40009\nmenu 40001\nfile " + (Work() / "good.pcr").string() + "\nmenu 40004\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string box = Stop_Box_Text(r.transcript);
    std::string all;
    for (const std::string& l : reasons) all += l + "\n";
    all.pop_back();
    EXPECT_EQ(box, all) << r.transcript;
    EXPECT_NE(box.find(c.shows), std::string::npos) << box;
    // After the box the program waits: its messages window is shown and Load runs.
    const std::size_t after = r.transcript.find("<- menu 40009");
    ASSERT_NE(after, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("child 1 to front", after), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Convergence reached", after), std::string::npos) << r.transcript;
    EXPECT_TRUE(fs::exists(Work() / "good.out"));
    EXPECT_EQ(Read(home_ / ".rivano_dir"), Work().string() + "/\ngood\n");
    // Exit right after the stop: status 1, the file whole.
    const Result stopped = Run({"bad.pcr"}, "menu 40004\n");
    EXPECT_EQ(stopped.status, 1) << stopped.transcript;
    EXPECT_EQ(Read(home_ / ".rivano_dir"), Work().string() + "/\nbad\n");
  }
  // The control file goes before Run: the open fails, the box names it, the program stays.
  const Result gone = Run({}, "menu 40001\nfile " + (Work() / "good.pcr").string() + "\nmenu 40003\nmenu 40001\nfile " +
                                  (Work() / "rutile.pcr").string() + "\nmenu 40004\n");
  EXPECT_EQ(gone.status, 0) << gone.transcript;
}

// The last-directory file is written whole or not at all: a session that never reaches Run
// or Exit (here its script runs out, as a killed program would end) leaves none behind, where
// an empty one was made at the start.
TEST_F(GuiSession, TheLastDirectoryFileIsNeverLeftEmpty) {
  const Result r = Run({"rutile.pcr"}, "menu 40009\n");
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(fs::exists(home_ / ".rivano_dir"));
  Run({}, "menu 40009\n");
  EXPECT_FALSE(fs::exists(home_ / ".rivano_dir"));
  // Nor does a session that knows no folder yet make one.
  ASSERT_EQ(Run({}, "menu 40004\n").status, 0);
  EXPECT_FALSE(fs::exists(home_ / ".rivano_dir"));
}

}  // namespace

namespace {

// The options dialog opens again with what it was given, not with blank fields; a starting
// file typed with its path runs in that folder (its data files are looked for there), whatever
// folder an earlier session left remembered; and the last-directory file then holds that
// folder with the file's code, not the folder of one run with the path of another.
TEST_F(GuiSequential, TheDialogKeepsItsValuesAndATypedPathIsTheFolderOfTheSeries) {
  fs::create_directories(dir_ / "elsewhere");
  Write(home_ / ".rivano_dir", (dir_ / "elsewhere").string() + "/\nold\n");
  const std::string start = (Work() / "xx").string();
  const Result r = Run({}, "menu 40005\nmenu 40001\nfield 101 1007 " + start +
                               "\nfield 101 1009 scan\nfield 101 1011 dat\nfield 101 1014 1\nfield 101 1015 2\n"
                               "field 101 1017 1\npush 101 1\nmenu 40001\npush 101 2\nmenu 40004\n");
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("=> Number of processed files:       2"), std::string::npos) << r.transcript;
  EXPECT_TRUE(fs::exists(Work() / "scan01.prf"));
  EXPECT_TRUE(fs::exists(Work() / "xx.log"));
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere" / "xx.log"));
  EXPECT_EQ(Read(home_ / ".rivano_dir"), Work().string() + "/\nxx\n");
  // The second opening shows the values of the first.
  const std::size_t first = r.transcript.find("dialog 101 load");
  ASSERT_NE(first, std::string::npos) << r.transcript;
  const std::size_t second = r.transcript.find("dialog 101 load", first + 1);
  ASSERT_NE(second, std::string::npos) << r.transcript;
  const std::string reopened = r.transcript.substr(second, r.transcript.find("dialog 101 show", second) - second);
  for (const std::string& put : {"put 101 1007 \"" + start + "\"", std::string("put 101 1009 \"scan\""),
                                 std::string("put 101 1011 \"dat\""), std::string("put 101 1014 1"),
                                 std::string("put 101 1015 2"), std::string("put 101 1017 1")})
    EXPECT_NE(reopened.find(put), std::string::npos) << put << "\n" << reopened;
}

}  // namespace
