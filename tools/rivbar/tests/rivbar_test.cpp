// The toolbar: its settings file and dimension file line for line, the argument vectors of
// the programs it starts, the files of the current code each program is given, the
// refinement run with the programs after it, and the commands, driven headless by scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "tools/rivbar/toolbar.h"

namespace {

namespace fs = std::filesystem;
using rivbar::State;
using Argv = std::vector<std::string>;

struct Blocked : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class Toolbar : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = osys::Current_Directory();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) / ("rivbar." + std::string(info->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "work");
    fs::create_directories(dir_ / "suite");
    old_home_ = osys::Get_Env("HOME").value_or("");
    old_rivano_ = osys::Get_Env("RIVANO").value_or("");
    osys::Set_Env("HOME", (dir_ / "home").string());
    osys::Set_Env("RIVANO", (dir_ / "suite").string());
    osys::Change_Directory((dir_ / "work").string());
    // The programs the tests start, installed in the suite folder as stubs.
    for (const char* p : {"kovane", "cardel", "Peltra", "treor90", "ondara", "grafel-2006", "lumeno", "vesta",
                          "rivanoc", "rivanow", "fourier"})
      Stub(dir_ / "suite" / p);
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Starved_Hook([](const std::string& reason, const std::string& transcript) {
      throw Blocked(reason + "\n" + transcript);
    });
    rivbar::Register_Toolbar_Resources();
    State() = rivbar::Toolbar_State{};
    rivbar::Init_Toolbar_Settings();
    rivbar::Read_Command_Line({});
    rivbar::Open_Toolbar_Window();
  }
  void TearDown() override {
    kit::headless::Set_Starved_Hook(nullptr);
    osys::Set_Run_Hook(nullptr);
    kit::WindowClose();
    osys::Change_Directory(old_dir_);
    osys::Set_Env("HOME", old_home_);
    osys::Set_Env("RIVANO", old_rivano_);
  }
  // Every program start is recorded instead of run.
  void Record_Runs() {
    osys::Set_Run_Hook([this](const Argv& argv, const osys::Run_Options& o) {
      runs_.push_back(argv);
      waited_.push_back(o.wait);
      osys::Run_Result r;
      r.started = true;
      r.exit_status = 0;
      return r;
    });
  }
  fs::path Work(const std::string& f) const { return dir_ / "work" / f; }
  static void Stub(const fs::path& p, const std::string& body = "exit 0\n") {
    Put(p, "#!/bin/sh\n" + body);
    fs::permissions(p, fs::perms::owner_all);
  }
  void Touch(const std::string& f) { Put(Work(f), "x\n"); }
  bool Saw(const std::string& t) const { return kit::headless::Transcript_Contains(t); }

  fs::path dir_;
  std::string old_dir_, old_home_, old_rivano_;
  std::vector<Argv> runs_;
  std::vector<bool> waited_;
};

// ---------------------------------------------------------------- trv.set

TEST_F(Toolbar, TheSettingsFileIsWrittenLineForLine) {
  rivbar::Toolbar_State s;
  s.OS_Tag = "WIND";
  s.Browser_Program = "C:\\Program Files (x86)\\Mozilla Firefox\\firefox.exe";
  s.Last_Directory = "C:\\work\\";
  std::string text = rivbar::Settings_Text(s);
  const std::string expected_windows =
      "! Behaviour of programs after running Rivano from the Toolbar\r\n \r\n"
      "! External ASCII Editor for the Toolbar\r\n  Editor = \r\n \r\n"
      "! Executable VESTA program\r\n  VESTA = \r\n \r\n"
      "! Executable Dysnomia program\r\n  Dysnomia = \r\n \r\n"
      "! Browser program version\r\n  Browser = C:\\Program Files (x86)\\Mozilla Firefox\\firefox.exe\r\n \r\n"
      "! PDF Viewer program\r\n  PDFViewer = \r\n \r\n"
      "! PS Viewer program version\r\n  PSViewer = \r\n \r\n"
      "! Behaviour of the toolbar (Always on Top - onTop, or Expose)\r\n  Behaviour = Expose\r\n \r\n"
      "! Prefix for launching console programs\r\n  Prefix = cmd /t:0e /c\r\n \r\n"
      "! Last Working Directory\r\n  LastDirectory = C:\\work\\\r\n \r\n";
  EXPECT_EQ(text, expected_windows);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 29);
  // Flags in their order, two tools between their frame.
  s.OS_Tag = "LINU";
  s.Last_Directory = "/home/u/work/";
  s.r_vesta = s.r_fourier = true;
  s.Tool_Count = 2;
  s.Tools[0] = {"A", "C:\\t\\a.exe"};
  s.Tools[1] = {"B", "/usr/bin/b"};
  text = rivbar::Settings_Text(s);
  const std::string head =
            "! Behaviour of programs after running Rivano from the Toolbar\nr_fourier     !Run Fourier after Rivano\n"
            "r_vesta       !Run VESTA after Rivano\n \n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("! External Programs\n  Tools Defined = C:\\t\\a.exe Text= A\n  Tools Defined = /usr/bin/b Text= B\n \n"
                      "! Last Working Directory\n"),
            std::string::npos);
  // Read back and written again: the same file.
  rivbar::Toolbar_State back;
  rivbar::Parse_Settings(text, back, false);
  EXPECT_EQ(rivbar::Settings_Text(back), text);
}

TEST_F(Toolbar, TheSettingsReaderTakesWhatEachLineSays) {
  struct Case {
    const char* text;
    std::function<bool(const rivbar::Toolbar_State&)> check;
  };
  const std::string path30 = "/very/long/path/to/some/tool12";
  const Case cases[] = {
      {"r_lmv\n", [](const auto& s) { return s.r_lmv && !s.r_win && !s.r_fourier; }},
      {"r_win\n", [](const auto& s) { return s.r_win && !s.r_lmv; }},
      {"r_rivanoc\n", [](const auto& s) { return s.r_rivanoc && s.Refinement_Program == "rivanoc"; }},
      {"  Prefix = \n", [](const auto& s) { return s.Console_Prefix == "cmd /t:0e /c"; }},
      {"  Editor = \n", [](const auto& s) { return s.Editor_Program.empty(); }},
      {"  editor = vi\n", [](const auto& s) { return s.Editor_Program == "ed0"; }},
      {"  Tools Defined = /very/long/path/to/some/tool12\n",
       [&](const auto& s) { return s.Tool_Count == 1 && s.Tools[0].Program == path30 && s.Tools[0].Label == path30.substr(0, 20); }},
      {"Tools = a Text= A\nTools = b Text= B\nTools = c Text= C\nTools = d Text= D\n",
       [](const auto& s) { return s.Tool_Count == 3 && s.Tools[2].Program == "c" && s.Tools[2].Label == "C"; }},
      {"  LastDirectory = /tmp\r\n", [](const auto& s) { return s.Working_Directory == "/tmp/" && s.Last_Directory == "/tmp/"; }},
      {"! comment\n\n   \n  Behaviour = onTop\n", [](const auto& s) { return s.Window_Behaviour == "onTop"; }},
  };
  for (const Case& c : cases) {
    rivbar::Toolbar_State s;
    s.Editor_Program = "ed0";
    rivbar::Parse_Settings(c.text, s, false);
    EXPECT_TRUE(c.check(s)) << c.text;
  }
}

TEST_F(Toolbar, StartUpTakesTheSuiteFolderTheSettingsAndTheCommandLine) {
  const rivbar::Toolbar_State& s = State();
  EXPECT_EQ(s.Rivano_Directory, (dir_ / "suite").string() + "/");
  EXPECT_EQ(s.Settings_File_Name, (dir_ / "home" / ".rvs" / "trv.set").string());
  EXPECT_EQ(s.Help_Directory, (dir_ / "suite" / "Html").string() + "/");
  EXPECT_EQ(s.Dimension_File_Name, (dir_ / "suite" / "rivano.dim").string());
  EXPECT_EQ(s.Console_Prefix, "xterm -geometry 140 -bg black -fg green -e");
  rivbar::Read_Command_Line({"abc.new.pcr"});
  EXPECT_EQ(s.Current_Code, "abc");
  EXPECT_EQ(s.Current_Kind, "new.p");
  rivbar::Read_Command_Line({Work("x.pcr").string()});
  EXPECT_EQ(s.Working_Directory, (dir_ / "work").string() + "/");
  EXPECT_EQ(s.Current_File_Name, "x.pcr");
  EXPECT_EQ(s.Current_Kind, "pcr");
  rivbar::Read_Command_Line({"a", "b", "c"});
  EXPECT_TRUE(s.Current_Code.empty());
  const std::string eighty(80, 'd');
  EXPECT_EQ(rivbar::Shown_Directory(eighty), "ddddd..." + std::string(67, 'd'));
  EXPECT_EQ(rivbar::Shown_Directory(std::string(75, 'e')), std::string(75, 'e'));
  // The whole program: it quits on Exit and writes the settings (the folder created).
  kit::WindowClose();
  kit::headless::Set_Script("menu 40009\n");
  EXPECT_EQ(rivbar::Toolbar_Main({}), 0);
  EXPECT_TRUE(Saw("status parts 0 8 widths 1200 4350 650 1400 410 560 425 -1 styles 0 0 0 0 0 0 0 0"))
      << kit::headless::Transcript();
  const std::string written = Slurp(dir_ / "home" / ".rvs" / "trv.set");
  EXPECT_NE(written.find("  LastDirectory = " + (dir_ / "work").string() + "/\n"), std::string::npos) << written;
  EXPECT_NE(written.find("  Prefix = xterm -geometry 140 -bg black -fg green -e\n"), std::string::npos);
}

// A file named on the command line is one of the folder the command was run in, although
// the settings' LastDirectory (another folder holding a file of the same name) was made
// current first: a bare name, ./ or a folder below it; a full name is its own folder, and
// without a file the remembered folder is the working folder. The refinement then runs
// there, on that file.
TEST_F(Toolbar, TheFileOfTheCommandLineIsInTheFolderTheCommandRanIn) {
  const fs::path other = dir_ / "other";
  fs::create_directories(other);
  fs::create_directories(Work("sub"));
  for (const fs::path& p : {other / "x.pcr", Work("x.pcr"), Work("sub/y.pcr"), other / "x.dat", Work("x.dat")}) Put(p, "COMM x\n");
  fs::create_directories(dir_ / "home" / ".rvs");
  Put(dir_ / "home" / ".rvs" / "trv.set", "  LastDirectory = " + other.string() + "\n");
  const std::string work = (dir_ / "work").string() + "/";
  struct Case {
    Argv args;
    std::string folder, code;
  } cases[] = {
      {{"x.pcr"}, work, "x"},
      {{"./x.pcr"}, work, "x"},
      {{"sub/y.pcr"}, work + "sub/", "y"},
      {{(other / "x.pcr").string()}, other.string() + "/", "x"},
      {{}, other.string() + "/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("no file") : c.args[0]);
    osys::Change_Directory(work);
    State() = rivbar::Toolbar_State{};
    rivbar::Init_Toolbar_Settings();
    EXPECT_EQ(osys::Current_Directory() + "/", other.string() + "/");   // the settings' folder, made current
    rivbar::Read_Command_Line(c.args);
    EXPECT_EQ(State().Working_Directory, c.folder);
    EXPECT_EQ(osys::Current_Directory() + "/", c.folder);
    EXPECT_EQ(State().Current_Code, c.code);
  }
  // Programs > Rivano on the command line's x.pcr: the run is that of the command's folder.
  osys::Change_Directory(work);
  State() = rivbar::Toolbar_State{};
  rivbar::Init_Toolbar_Settings();
  rivbar::Read_Command_Line({"x.pcr"});
  std::string ran_in;
  osys::Set_Run_Hook([&](const Argv& argv, const osys::Run_Options&) {
    runs_.push_back(argv);
    ran_in = osys::Current_Directory();
    osys::Run_Result r;
    r.started = true;
    r.exit_status = 0;
    return r;
  });
  State().Refinement_Program = "rivanoc";
  rivbar::Launch_Refinement();
  ASSERT_FALSE(runs_.empty());
  EXPECT_EQ(ran_in + "/", work);
}

TEST_F(Toolbar, OnTopOnlyForTheExactWord) {
  for (const char* w : {"onTop", "ontop", "Expose"}) {
    State().Window_Behaviour = w;
    rivbar::Open_Toolbar_Window();
    EXPECT_EQ((kit::Window_Query(0).flags & kit::Win_On_Top) != 0, std::string(w) == "onTop") << w;
  }
  EXPECT_EQ(kit::Window_Query(0).height, 1);
  EXPECT_EQ(kit::Status_Bar_Text(0, 1), "Working Directory:");
}

TEST_F(Toolbar, TheCloseBoxAsksAndNoGoesOn) {
  kit::headless::Set_Script("close 0\nbox no\nclose 0\nbox yes\n");
  rivbar::Toolbar_Message_Loop();
  EXPECT_TRUE(Saw("Do you really want to quit the Rivano Suite toolbar ?"));
}

// ---------------------------------------------------------------- rivano.dim

TEST_F(Toolbar, TheDimensionFileIsRewrittenInPlace) {
  const rivbar::Dimension_Values d = rivbar::Parse_Dimensions("", false);
  EXPECT_EQ(rivbar::Dimension_Text(d),
            "MaxPOINT  =  50000    ! Maximum number of data points per pattern\n"
            "MaxREFLX  =  20000    ! Maximum number of reflections\n"
            "MaxPARAM  =    300    ! Maximum number of free parameters\n"
            "MaxOVERL  =   2000    ! Maximum number of reflections contributing to a point\n"
            "shorten   =  0.700    ! Control the size of the window corresponding to the rivanow program\n");
  // Values read between "=" and "!"; the fraction from a later line; the rest kept.
  rivbar::Dimension_Values v = rivbar::Parse_Dimensions(
      "MaxPOINT = 90000 ! points\r\nMaxREFLX =x1 ! refl\nMaxPARAM =7\nMaxOVERL = 10 ! ov\nno word here\n"
      "shorten = 0.5 ! size\nlast line\n");
  EXPECT_EQ(v.Max[0], 90000);
  EXPECT_EQ(v.Max[1], 20000) << "unreadable: the default";
  // ... said, with the file and the line
  ASSERT_EQ(v.Notes.size(), 1u);
  EXPECT_EQ(v.Notes[0], "Line 2 of rivano.dim (MaxREFLX =x1 ! refl) does not read (Bad integer for item 1 in list input): 20000 is taken");
  const rivbar::Dimension_Values few = rivbar::Parse_Dimensions("MaxPOINT = 9 !\nshorten = 0.5\n", true, "x.dim");
  ASSERT_EQ(few.Notes.size(), 1u);
  EXPECT_EQ(few.Notes[0], "The file x.dim holds 2 lines, fewer than the four of its dimensions: the defaults are taken");
  const rivbar::Dimension_Values frac = rivbar::Parse_Dimensions("a=1!\nb=2!\nc=3!\nd=4!\nshorten = half\n");
  ASSERT_EQ(frac.Notes.size(), 1u);
  EXPECT_EQ(frac.Notes[0], "Line 5 of rivano.dim (shorten = half) does not read (Bad real number in item 1 of list input): 0.7 is taken");
  EXPECT_EQ(v.Max[2], 7) << "no \"!\": one character after \"=\"";
  // A line without its "!" is written back as the default line of its place.
  EXPECT_EQ(v.Max[3], 10);
  EXPECT_DOUBLE_EQ(v.Shorten, 0.5);
  EXPECT_EQ(v.Shorten_Line, 5);
  v.Max[0] = 123;
  v.Shorten = 0.25;
  const std::string t = rivbar::Dimension_Text(v);
  EXPECT_EQ(t,
            "MaxPOINT =    123    ! points\n"
            "MaxREFLX =  20000    ! refl\n"
            "MaxPARAM  =      7    ! Maximum number of free parameters\n"
            "MaxOVERL =     10    ! ov\n"
            "no word here\n"
            "shorten =  0.250  ! size\n"
            "last line\n");
  // What is written reads back to the same values.
  const rivbar::Dimension_Values again = rivbar::Parse_Dimensions(t);
  EXPECT_EQ(again.Max, (std::array<long long, 4>{123, 20000, 7, 10}));
  EXPECT_NEAR(again.Shorten, 0.25, 1e-9);
  // A value of more than seven digits is refused rather than written as asterisks.
  v.Max[2] = 12345678;
  EXPECT_NE(rivbar::Check_Dimensions(v).find("free parameters"), std::string::npos);
}

// Line ends of any kind (CR only, CR LF, CRs before an LF) end lines alike: no line keeps a
// CR, so the text written reads back and writes again the same.
TEST_F(Toolbar, TheDimensionFileReadsEveryLineEnd) {
  const rivbar::Dimension_Values v = rivbar::Parse_Dimensions(
      "MaxPOINT = 90000 ! points\rMaxREFLX = 100 ! refl\r\r\nMaxPARAM = 7 ! par\r\nMaxOVERL = 10 ! ov\r\r"
      "shorten = 0.5 ! size\r");
  ASSERT_EQ(v.Lines.size(), 6u);
  EXPECT_EQ(v.Max, (std::array<long long, 4>{90000, 100, 7, 10}));
  EXPECT_EQ(v.Lines[4], "");
  EXPECT_EQ(v.Shorten_Line, 5);
  EXPECT_DOUBLE_EQ(v.Shorten, 0.5);
  const std::string t = rivbar::Dimension_Text(v);
  EXPECT_EQ(t.find('\r'), std::string::npos);
  EXPECT_EQ(rivbar::Dimension_Text(rivbar::Parse_Dimensions(t)), t);

  // The fraction written in the place of the one read leaves nothing of the old value beside
  // it (a digit left before it read back as the value).
  for (const char* line : {"shorten=0.5shorten!x", "shorten=0.5", "shorten=0.5 and more", "shorten =  0.5     ! x"}) {
    SCOPED_TRACE(line);
    rivbar::Dimension_Values d = rivbar::Parse_Dimensions(std::string("a=1!\nb=2!\nc=3!\nd=4!\n") + line + "\n");
    ASSERT_EQ(d.Shorten_Line, 4);
    d.Shorten = 0.25;
    const std::string w = rivbar::Dimension_Text(d);
    const rivbar::Dimension_Values back = rivbar::Parse_Dimensions(w);
    EXPECT_NEAR(back.Shorten, 0.25, 1e-9) << w;
    EXPECT_EQ(rivbar::Dimension_Text(back), w);
  }
}

TEST_F(Toolbar, TheDimensionsDialogWritesOnOkOnlyAndRefusesAWideValue) {
  const fs::path dim = dir_ / "suite" / "rivano.dim";
  kit::headless::Set_Script("menu 40071\npush 101 2\nmenu 40009\n");
  rivbar::Toolbar_Message_Loop();
  EXPECT_FALSE(fs::exists(dim)) << "Cancel writes nothing";
  kit::headless::Set_Script("menu 40071\nfield 101 1050 12345678\npush 101 1\nbox ok\nfield 101 1050 600\npush 101 1\nmenu 40009\n");
  rivbar::Toolbar_Message_Loop();
  EXPECT_TRUE(Saw("a value from 1 to 9999999 is expected"));
  const std::string written = Slurp(dim);
  EXPECT_NE(written.find("MaxPARAM  =    600    ! Maximum number of free parameters\n"), std::string::npos) << written;
  EXPECT_EQ(written.find('*'), std::string::npos);
}

// A rivano.dim whose value does not read: its default, shown in the dialog, is said in a
// message box before the dialog, with the file and the line.
TEST_F(Toolbar, TheDimensionsDialogSaysTheDefaultsItTakes) {
  const fs::path dim = dir_ / "suite" / "rivano.dim";
  std::ofstream(dim) << "MaxPOINT = 90000 ! points\nMaxREFLX = 2O000 ! refl\nMaxPARAM = 300 !\nMaxOVERL = 2000 !\n";
  kit::headless::Set_Script("menu 40071\nbox ok\npush 101 2\nmenu 40009\n");
  rivbar::Toolbar_Message_Loop();
  EXPECT_TRUE(Saw("Line 2 of " + dim.string() + " (MaxREFLX = 2O000 ! refl) does not read (Bad integer for item 1 in list input): 20000 is taken"));
}

// ---------------------------------------------------------------- launching

TEST_F(Toolbar, ProgramsStartFromArgumentVectors) {
  rivbar::Toolbar_State& s = State();
  s.Console_Prefix = "xterm -geometry 140 -e";
  const std::string suite = s.Rivano_Directory;
  EXPECT_EQ(rivbar::Launch_Command("kovane", {"abc.sat"}, true),
            (Argv{"xterm", "-geometry", "140", "-e", suite + "kovane", "abc.sat"}));
  EXPECT_EQ(rivbar::Launch_Command("cardel", {}, false), (Argv{suite + "cardel"}));
  // Not in the suite folder: from this program's own folder, then PATH.
  EXPECT_EQ(rivbar::Launch_Command("no-such-tool", {}, false), (Argv{"no-such-tool"}));
  EXPECT_EQ(rivbar::Launch_Command("no-such-tool", {}, true),
            (Argv{"xterm", "-geometry", "140", "-e", "no-such-tool"}));
  EXPECT_EQ(rivbar::Launch_Command("\"/opt/my tools/x\" -v", {"my file.pcr"}, false), (Argv{"/opt/my tools/x", "-v", "my file.pcr"}));
  EXPECT_EQ(rivbar::Editor_Command("C:\\Tools\\ed.exe -n", "abc.pcr"), (Argv{"C:\\Tools\\ed.exe", "-n", "abc.pcr"}));
  EXPECT_EQ(rivbar::Editor_Command("vi", "my file.pcr"), (Argv{"vi", "my file.pcr"}));
  Record_Runs();
  EXPECT_EQ(rivbar::Launch_Program("  ", rivbar::Mode_Go_On), -1);
  EXPECT_TRUE(runs_.empty()) << "a blank program starts nothing";
  rivbar::Open_Web_Page("https://example.org/a b");
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0], (Argv{"firefox", "https://example.org/a b"}));
}

TEST_F(Toolbar, EachViewerGetsTheFileOfTheCurrentCodeItReads) {
  Record_Runs();
  const std::string suite = State().Rivano_Directory;
  State().Current_Code = "abc";
  State().Vesta_Program = "vesta";
  struct Case {
    std::vector<std::string> files;
    std::function<void()> run;
    Argv expected;
  };
  const Case cases[] = {
      {{"abc.prf", "abc_1.prf"}, [] { rivbar::Dispatch_Menu_Command(40108); }, {suite + "grafel-2006", "abc.prf"}},
      {{"abc1.prf"}, [] { rivbar::Run_Plotter_2006(true); }, {suite + "grafel-2006", "abc1.prf"}},
      {{"abc_NP01.prf"}, [] { rivbar::Run_Plotter_2006(true); }, {suite + "grafel-2006", "abc_NP01.prf"}},
      {{"abc.vesta", "abc.cif"}, [] { rivbar::Run_Vesta(true); }, {suite + "vesta", "abc.vesta"}},
      {{"abc2.mcif"}, [] { rivbar::Run_Vesta(true); }, {suite + "vesta", "abc2.mcif"}},
      {{"abc1.lmv", "abc.gmx"}, [] { rivbar::Run_3D_Viewer(true); }, {suite + "lumeno", "abc1.lmv"}},
  };
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(dir_ / "work")) fs::remove(e.path());
    for (const std::string& f : c.files) Touch(f);
    runs_.clear();
    c.run();
    ASSERT_EQ(runs_.size(), 1u) << c.expected[0];
    EXPECT_EQ(runs_[0], c.expected);
  }
  // Code abc_new: the files of abc.
  for (const auto& e : fs::directory_iterator(dir_ / "work")) fs::remove(e.path());
  State().Current_Code = "abc_new_2";
  Touch("abc.prf");
  runs_.clear();
  rivbar::Run_Plotter_2006(false);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0], (Argv{suite + "grafel-2006", "abc.prf"}));
  // No file: the menu form says so and starts the program alone; after a run nothing starts.
  State().Current_Code = "none";
  runs_.clear();
  kit::headless::Set_Script("box ok\n");
  rivbar::Dispatch_Menu_Command(40108);
  EXPECT_TRUE(Saw("Sorry, good file for Grafel-2006 not found!"));
  rivbar::Run_Plotter_2006(false);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0], (Argv{suite + "grafel-2006"}));
}

TEST_F(Toolbar, CommandsOfTheProgramsMenu) {
  Record_Runs();
  State().Console_Prefix = "xterm -e";
  const std::string suite = State().Rivano_Directory;
  // Peltra without a current file: in a console, no argument.
  rivbar::Dispatch_Menu_Command(40132);
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_.back(), (Argv{"xterm", "-e", suite + "Peltra"}));
  State().Current_Code = "abc";
  Touch("abc.cif");
  rivbar::Dispatch_Menu_Command(40132);
  EXPECT_EQ(runs_.back(), (Argv{"xterm", "-e", suite + "Peltra", "abc.cif"}));
  Touch("abc.buf");
  rivbar::Dispatch_Menu_Command(40132);
  EXPECT_EQ(runs_.back(), (Argv{"xterm", "-e", suite + "Peltra", "abc.buf"}));
  Touch("abc.bin");
  rivbar::Dispatch_Menu_Command(40105);
  EXPECT_EQ(runs_.back(), (Argv{suite + "ondara", "abc.bin"}));
  rivbar::Dispatch_Menu_Command(40109);
  EXPECT_EQ(runs_.back(), (Argv{"xterm", "-e", suite + "treor90"}));
  // Grafel is grafel-2006: the one entry starts it on the code's file.
  Touch("abc.prf");
  rivbar::Dispatch_Menu_Command(40108);
  EXPECT_EQ(runs_.back(), (Argv{suite + "grafel-2006", "abc.prf"}));
  // A program that is not installed (not in this suite): said, nothing started; its entry
  // is greyed, those installed are not. Cardel 2.0 not installed: the message.
  const std::size_t before = runs_.size();
  kit::headless::Set_Script("box ok\nbox ok\n");
  rivbar::Dispatch_Menu_Command(40113);
  rivbar::Dispatch_Menu_Command(40119);
  EXPECT_EQ(runs_.size(), before);
  EXPECT_TRUE(Saw("The program kalkor is not installed: it is not part of this Rivano Suite, or not in its folder or on the PATH."));
  EXPECT_TRUE(Saw("Sorry, this version of Cardel is not implemented yet!"));
  rivbar::Update_Program_Entries();
  for (int greyed : {40113, 40115, 40125, 40067, 40053}) EXPECT_TRUE(kit::Command_Greyed(greyed)) << greyed;
  for (int offered : {40103, 40105, 40108, 40111, 40132, 40104}) EXPECT_FALSE(kit::Command_Greyed(offered)) << offered;
  // Undefined external programs are greyed; numbers without an action do nothing.
  rivbar::Update_External_Menu();
  EXPECT_TRUE(kit::Command_Greyed(40117));
  EXPECT_EQ(kit::Menu_Caption(40112), "---- Not Defined ----");
  rivbar::Dispatch_Menu_Command(40117);
  rivbar::Dispatch_Menu_Command(40138);
  EXPECT_EQ(runs_.size(), before);
}

// Every reason where the user looks: a console program whose terminal program is missing
// names that program and where the prefix is set; a control file of the command line that
// is not there is said (no file is current), and so is Run Rivano on a missing file.
TEST_F(Toolbar, MissingTerminalAndMissingFilesAreSaid) {
  State().Console_Prefix = "no-such-terminal -e";
  rivbar::Dispatch_Menu_Command(40118);
  EXPECT_TRUE(Saw("The program no-such-terminal of the prefix for console programs (no-such-terminal -e) could not be "
                  "started: it is not installed or not on the PATH; the prefix for console programs is set in Settings"))
      << kit::headless::Transcript();
  rivbar::Read_Command_Line({"nosuch.pcr"});
  EXPECT_EQ(State().Current_Code, "nosuch");
  rivbar::Check_Command_Line_File();
  EXPECT_TRUE(Saw("The file nosuch.pcr is not there in the folder " + (dir_ / "work").string() + "/"))
      << kit::headless::Transcript();
  EXPECT_TRUE(State().Current_Code.empty());
  Record_Runs();
  State().Current_Code = "gone";
  rivbar::Launch_Refinement();
  EXPECT_TRUE(Saw("The control file gone.pcr is not there in the folder")) << kit::headless::Transcript();
}

TEST_F(Toolbar, TheFileMenuFollowsTheKindsOfTheWorkingDirectory) {
  Touch("abc.xy");
  Touch("abc.pcr");
  rivbar::Refresh_File_Menus();
  EXPECT_TRUE(kit::Command_Greyed(40059)) << "only *.xys counts for the XY item";
  EXPECT_FALSE(kit::Command_Greyed(40018));
  // The current file chosen by kind: first dot, kind in capitals.
  rivbar::Take_Current_File("/w/a.b.pcr", false);
  EXPECT_EQ(State().Current_Code, "a");
  EXPECT_EQ(State().Current_Kind, "B.PCR");
  rivbar::Take_Current_File("/w/a.b.pcr", true);
  EXPECT_EQ(State().Current_Code, "a.b");
  EXPECT_EQ(State().Current_Kind, "PCR");
  rivbar::Take_Current_File("/w/x.spectrum", true);
  EXPECT_EQ(State().Current_Kind, "SPECT");
  EXPECT_EQ(kit::Status_Bar_Text(0, 4), "x");
  rivbar::Dispatch_Menu_Command(40055);
  EXPECT_TRUE(State().Current_Code.empty());
  EXPECT_EQ(State().Current_File_Name, "x.spectrum");
}

TEST_F(Toolbar, PreferencesMoveTheDefinedToolsUp) {
  kit::headless::Set_Script("field 108 1005 /usr/bin/one\nfield 108 1019 One\nfield 108 1024 /usr/bin/three\n"
                            "field 108 1027 Three\nfield 108 1030 1\npush 108 1\n");
  rivbar::Edit_Preferences();
  EXPECT_EQ(State().Tool_Count, 2);
  EXPECT_EQ(kit::Menu_Caption(40117), "One");
  EXPECT_EQ(kit::Menu_Caption(40112), "Three");
  EXPECT_TRUE(kit::Command_Greyed(40114));
  EXPECT_EQ(State().Refinement_Program, "rivanoc");
  // Save settings writes and tells where, the dialog stays; Cancel then keeps the state.
  kit::headless::Set_Script("field 108 1030 0\npush 108 1033\nbox ok\npush 108 2\n");
  rivbar::Edit_Preferences();
  EXPECT_TRUE(Saw(" Preferences have been saved in " + State().Settings_File_Name + " setting file"));
  EXPECT_EQ(State().Refinement_Program, "rivanow");
}

// ---------------------------------------------------------------- the refinement run

TEST_F(Toolbar, TheRefinementRunTakesTheDataFileItNeeds) {
  Record_Runs();
  State().Refinement_Program = "rivanoc";
  State().r_rivanoc = true;
  State().Console_Prefix = "xterm -e";
  const std::string suite = State().Rivano_Directory;
  // No current file: started alone, not waited for.
  rivbar::Launch_Refinement();
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0], (Argv{"xterm", "-e", suite + "rivanoc"}));
  EXPECT_FALSE(waited_[0]);
  // A control file whose job line asks for no data file.
  State().Current_Code = "abc";
  Put(Work("abc.pcr"), "COMM title\n!Job Npr Nph\n  -2   5   1\n");
  rivbar::Launch_Refinement();
  EXPECT_EQ(runs_.back(), (Argv{"xterm", "-e", suite + "rivanoc", "abc", "abc", "lprompt"}));
  EXPECT_TRUE(waited_.back());
  // A run that needs one: the data file chosen elsewhere is passed by its name; Cancel
  // starts nothing.
  Put(Work("abc.pcr"), "COMM title\n!Job Npr Nph\n   0   5   1\n");
  const std::size_t n = runs_.size();
  kit::headless::Set_Script("file cancel\n");
  rivbar::Launch_Refinement();
  EXPECT_EQ(runs_.size(), n);
  fs::create_directories(dir_ / "data");
  Put(dir_ / "data" / "x.dat", "1 2\n");
  kit::headless::Set_Script("file " + (dir_ / "data" / "x.dat").string() + "\n");
  rivbar::Launch_Refinement();
  EXPECT_EQ(runs_.back(), (Argv{"xterm", "-e", suite + "rivanoc", "abc", "x.dat", "lprompt"}));
  // The windowed build: the code alone.
  osys::Change_Directory((dir_ / "work").string());
  State().Refinement_Program = "rivanow";
  Touch("abc.xys");
  rivbar::Launch_Refinement();
  EXPECT_EQ(runs_.back(), (Argv{suite + "rivanow", "abc"}));
  // A missing control file: the code is forgotten, the program starts alone.
  State().Current_Code = "gone";
  rivbar::Launch_Refinement();
  EXPECT_EQ(runs_.back(), (Argv{suite + "rivanow"}));
  EXPECT_TRUE(State().Current_Code.empty());
}

TEST_F(Toolbar, AFailedRunStartsNothingAfterIt) {
  State().Refinement_Program = "rivanow";
  State().r_fourier = State().r_win = true;
  State().Current_Code = "abc";
  Put(Work("abc.pcr"), "NPATT 1\n");
  Touch("abc.inp");
  std::vector<Argv> runs;
  osys::Set_Run_Hook([&](const Argv& argv, const osys::Run_Options&) {
    runs.push_back(argv);
    osys::Run_Result r;
    r.started = true;
    r.exit_status = argv[0] == State().Rivano_Directory + "rivanow" ? 3 : 0;
    return r;
  });
  kit::headless::Set_Script("box ok\n");
  EXPECT_EQ(rivbar::Launch_Refinement(), 3);
  EXPECT_TRUE(Saw("The refinement program rivanow ended with the status 3"));
  ASSERT_EQ(runs.size(), 1u);
}

// "Run automatically Fourier" after a run: a fourier that refuses its file (a decimal comma in
// line 4 of the reflections) is told in a box with its status and what it says on its standard
// error, as the box of every program the tool bar waits for; the viewers after it still start.
TEST_F(Toolbar, AFourierThatFailsAfterARunSaysWhyInABox) {
  for (const char* f : {"rutile.pcr", "rutile.inp", "rutile.fou", "rutile.dat"})
    fs::copy_file(fs::path(RVS_SOURCE_DIR) / "examples" / "rutile" / f, Work(f));
  {
    std::string fou = Slurp(Work("rutile.fou"));
    const std::size_t at = fou.find("23.98562");
    ASSERT_NE(at, std::string::npos);
    fou[at + 2] = ',';
    Put(Work("rutile.fou"), fou);
  }
  // What fourier says of it, run by hand.
  osys::Run_Options o;
  o.working_directory = Work("").string();
  o.stdout_file = (dir_ / "fourier_out.txt").string();
  o.stderr_file = (dir_ / "fourier_err.txt").string();
  o.stdin_file = "/dev/null";
  const osys::Run_Result by_hand = osys::Run({std::string(FOURIER_PATH), "rutile.inp"}, o);
  ASSERT_NE(by_hand.exit_status, 0);
  std::string said = Slurp(dir_ / "fourier_err.txt");
  while (!said.empty() && said.back() == '\n') said.pop_back();
  ASSERT_FALSE(said.empty());
  fs::remove(Work("rutile.fout"));
  // The tool bar: a refinement program that ends well, the real fourier, a plotting stub.
  fs::create_directories(dir_ / "bin");
  Stub(dir_ / "bin" / "rivanoc");
  Stub(dir_ / "bin" / "grafel-2006", "echo \"$@\" >> " + (dir_ / "grafel.log").string() + "\n");
  fs::create_symlink(FOURIER_PATH, dir_ / "bin" / "fourier");
  rivbar::Toolbar_State& s = State();
  s.Rivano_Directory = (dir_ / "bin").string() + "/";
  s.Refinement_Program = "rivanoc";
  s.Console_Prefix = "env";
  s.r_fourier = s.r_w2006 = true;
  kit::headless::Set_Script("menu 40005\nfile " + Work("rutile.pcr").string() + "\nmenu 40104\nmenu 40009\n");
  rivbar::Toolbar_Message_Loop();
  const std::string t = kit::headless::Transcript();
  EXPECT_TRUE(Saw("fourier\" \"rutile.inp\" -> " + std::to_string(by_hand.exit_status))) << t;
  std::string shown;
  for (char c : said) shown += c == '\n' ? std::string("\\r\\n") : std::string(1, c);
  EXPECT_TRUE(Saw("\"Error Message\" \"The program fourier ended with the status " + std::to_string(by_hand.exit_status) +
                  " on rutile.inp: its results are not written:\\r\\n" + shown + "\""))
      << shown << "\n" << t;
  EXPECT_TRUE(Saw("grafel-2006\" \"rutile.dat\" -> started")) << t;
}

TEST_F(Toolbar, TheConsoleRefinementRunsOnTheRutileExampleAndThenFourier) {
  // The real refinement program from the suite folder; a stub Fourier program records what
  // it is given.
  for (const auto& e : fs::directory_iterator(fs::path(RVS_SOURCE_DIR) / "examples" / "rutile"))
    fs::copy_file(e.path(), Work(e.path().filename().string()));
  // The suite folder: the real refinement program beside the stub.
  fs::create_directories(dir_ / "bin");
  Stub(dir_ / "bin" / "fourier", "echo \"$@\" >> " + (dir_ / "fourier.log").string() + "\n");
  fs::create_symlink(fs::path(RIVANOC_DIR) / "rivanoc", dir_ / "bin" / "rivanoc");
  const std::string old_path = osys::Get_Env("PATH").value_or("");
  rivbar::Toolbar_State& s = State();
  s.Rivano_Directory = (dir_ / "bin").string() + "/";
  s.Refinement_Program = "rivanoc";
  s.Console_Prefix = "env";   // no terminal on the test machine: the program runs as it is
  s.r_fourier = true;
  // Through the tool bar: the input file chosen, then Run Rivano.
  kit::headless::Set_Script("menu 40005\nfile " + Work("rutile.pcr").string() + "\nmenu 40104\nmenu 40009\n");
  rivbar::Toolbar_Message_Loop();
  osys::Set_Env("PATH", old_path);
  EXPECT_EQ(s.Current_Code, "rutile");
  EXPECT_EQ(s.Current_Kind, "PCR");
  EXPECT_TRUE(Saw("rivanoc\" \"rutile\" \"rutile\" \"lprompt\" -> 0")) << "the refinement ended well";
  EXPECT_TRUE(fs::exists(Work("rutile.sum")));
  EXPECT_EQ(Slurp(dir_ / "fourier.log"), "rutile.inp\n");
}

}  // namespace

namespace {

TEST_F(Toolbar, TheBuiltInEditorOpensOnceAndItsCloseBoxClosesOnlyIt) {
  Put(Work("abc.pcr"), "COMM x\n");
  State().Current_File_Name = "abc.pcr";
  rivbar::Dispatch_Menu_Command(40003);
  const int editor = State().Editor_Window;
  ASSERT_GE(editor, 1);
  EXPECT_EQ(kit::Editor_Text(editor), "COMM x\n");
  rivbar::Edit_File("other.pcr");
  EXPECT_EQ(State().Editor_Window, editor) << "a second request changes nothing while it is open";
  kit::headless::Set_Script("close " + std::to_string(editor) + "\nmenu 40009\n");
  rivbar::Toolbar_Message_Loop();
  EXPECT_EQ(State().Editor_Window, -1);
  EXPECT_FALSE(kit::Window_Exists(editor));
  EXPECT_FALSE(Saw("Do you really want to quit"));
  // An outside editor: started from its words and the file.
  Record_Runs();
  State().Editor_Program = "/usr/bin/ed -s";
  rivbar::Edit_File("my file.pcr");
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0], (Argv{"/usr/bin/ed", "-s", "my file.pcr"}));
}

TEST_F(Toolbar, EveryControlTheCodeUsesIsInTheResources) {
  using kit::Control_Use;
  std::vector<Control_Use> uses;
  for (int id : {1048, 1049, 1050, 1051}) uses.push_back({101, id, kit::Ctl_Integer_Spinner});
  uses.push_back({101, 1052, kit::Ctl_Real_Edit});
  for (int id : {1021, 1022, 1023}) uses.push_back({102, id, kit::Ctl_Edit});
  uses.push_back({103, 1046, kit::Ctl_Edit});
  uses.push_back({103, 1047, kit::Ctl_Push_Button});
  for (int id : {1014, 1015, 1001, 1003, 1053, 1037, 1005, 1019, 1020, 1023, 1024, 1027, 1045}) uses.push_back({108, id, kit::Ctl_Edit});
  for (int id : {1011, 1012, 1028, 1029, 1030, 1031, 1032}) uses.push_back({108, id, kit::Ctl_Check_Box});
  for (int id : {1, 2, 1033, 1034, 1035, 1036, 1038, 1040, 1041, 1042, 1043, 1054}) uses.push_back({108, id, kit::Ctl_Push_Button});
  EXPECT_EQ(kit::Check_Control_Uses(uses), std::vector<std::string>{});
  // The menu holds every command the tool bar sends but those only the tool bar has.
  for (int id : {40003, 40006, 40104, 40014, 40071, 40010, 40070, 40136, 40043, 40055, 40018, 40059})
    EXPECT_TRUE(kit::Menu_Item_Exists(id)) << id;
}

}  // namespace
