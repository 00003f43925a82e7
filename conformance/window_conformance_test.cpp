// Every windowed program as a user sees it. Each case starts a program twice with its example
// and one event script (scripts/<case>.kit): on the headless kit, and on Qt's offscreen
// screen with the kit's checks on (RVS_KIT_BACKEND=qt). The Qt backend does each action of
// the script on the widgets a user would use and looks at every window, dialog and message
// box before each action: a dialog fits 1280 x 800, every window, dialog and box stands whole
// on the screen (its frame too) and a child window inside its main window's client area
// stands whole in it, no caption, label, tab or button is a
// bare number, every input field has a label and every label stands with the control it
// names, no two texts overlap and none is cut, no field shows its text cut, no field or
// button is cut at the side of a form that scrolls sideways, the main
// window's view takes a fair share of its client area, every box has a title, every grid
// column a heading and every tool-bar button a tip and a place in sight, no window covers the
// main window's menu but where its program put it, and a command or button the script uses
// is on the screen.
// The case passes when the two transcripts agree, the checks found nothing and each "snap"
// picture agrees with pictures/<name>.png (RVS_UPDATE_PICTURES=1 rewrites them).
// With RVS_CONFORMANCE_X=1 (the test WindowConformanceOnX, on a virtual X server with a window
// manager, which frames, places and sizes the windows as a user's desktop does; the test
// WindowConformanceOnX800 on a screen of 800 x 600) the Qt run is on that display instead:
// the script runs to its end and the checks find nothing there too (the window manager's
// sizes change the transcript's and the pictures', which are not compared). With
// RVS_CONFORMANCE_SCREEN=800x600 (the test WindowConformance800) the headless and offscreen
// runs have a screen of that size: the transcripts agree and the checks find nothing there
// too; the pictures, of the large screen, are not compared. The Qt runs see the fonts the
// dependencies install (DejaVu) and no other font of the machine (fonts.conf of the build).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit/graphics.h"
#include "platform/kit/picture.h"
#include "platform/os/os.h"
#include "platform/units/tests/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Program_Case {
  const char* name;                 // the case: its script, pictures and folder
  const char* program;              // in the build's bin folder
  const char* example;              // folder (from the source tree) copied as the working folder
  std::vector<std::string> args;
  // The files of the folder copied (empty: all); a name with a '/' is a file of the source
  // tree copied beside them, and "SOURCE>TARGET" one copied as TARGET (a name in the working
  // folder, or in a folder of it).
  std::vector<std::string> files = {};
  // The suite's console programs (the build's bin folder) on the program's PATH, for a
  // program that runs one; without it no program of the suite can be found, so that no
  // windowed program is started from a case.
  bool suite_on_path = false;
  bool suite_folder = false;   // RIVANO names the suite's data folder
  // The windows are a module the program loads: the leak checker of the sanitizer build
  // cannot walk the thread storage such a module's threads hold (it stops with a fault of
  // its own at exit), so it leaves thread storage out for this program.
  bool windows_module = false;
  // Texts the transcript shows (the same in both backends): the behaviour the case is for.
  std::vector<std::string> shows = {};
};

void PrintTo(const Program_Case& c, std::ostream* out) { *out << c.name; }

const std::vector<Program_Case>& Cases() {
  static const std::vector<Program_Case> cases = {
      {"cardel", "cardel", "examples/rutile", {"rutile.pcr"}},
      {"rivanow", "rivanow", "examples/rutile", {"rutile.pcr"}, {}, false, false, true},
      {"grafel", "grafel-2006", "plot/io/tests/data", {"rutile_prf3.prf"}, {"rutile_prf3.prf"}, false, false, false,
       {"Save them to a new file?", "edit 1 changes dropped", "grafel-2006_news.txt was not found", "select file \"Edit a PCR file\""}},
      {"kaleo", "kaleo", "examples/kaleo", {}},
      {"sablon", "sablon", "tools/sablon/tests/data", {}},
      {"ondara", "ondara", "examples/rutile", {"rutile.bin"}, {"rutile.inp", "tools/fourier/tests/data/rutile.bin"}},
      {"selvane", "selvane", "tools/selvane/tests/data", {}, {"pnma.hkl"}},
      {"lumeno", "lumeno", "tools/lumeno/examples", {"rutile.lmv"}, {}, false, false, false,
       {"Save them to rutile.lmv?", "edit 1 changes dropped"}},
      {"valora", "valora", "tools/valora/tests/data", {"symm.gmx"}, {"symm.gmx"}, true},
      {"modanaw", "modanaw", "examples/modana", {"pnma_k0.smb"}, {"pnma_k0.smb"}, true, false, false,
       {"Save them to pnma_k0.smb?", "changes dropped"}},
      {"sifter", "sifter", "tools/sifterc/tests/data", {"nio.red"}, {"nio_kind0.hkl", "conformance/data/nio.red"}, true},
      {"rivbar", "rivbar", "examples/rutile", {}, {"rutile.pcr"}},
      {"gyrane", "gyrane", "examples/rutile", {}, {"rutile.pcr"}},
      {"torvane", "torvane", "examples/rutile", {}, {"rutile.pcr"}, false, true},
      // Nothing a user typed or opened is lost, and every reason is where the user looks:
      // Escape, the close box of an edited form, a file that cannot be read.
      {"cardel_keep", "cardel", "examples/rutile", {"rutile.pcr"}, {"rutile.pcr", "rutile.dat", "conformance/data/junk.pcr"},
       false, false, false, {"dialog 181 escape: stays", "/junk.pcr cannot be read:", "\"Cardel Manual: CONTROL-FILE.md\""}},
      // The picture of the job beside its control file, shown scaled; one that cannot be
      // read leaves the picture area empty.
      {"cardel_picture", "cardel", "examples/rutile", {"rutile.pcr"}, {"rutile.pcr", "rutile.dat", "conformance/data/rutile.png"},
       false, false, false, {"picture 181 1287 \"<folder>/rutile.png\" 1440 x 810, shown 400 x 225"}},
      // The profile dialog's pages and the size and strain dialog of a phase with two axes
      // of preferred orientation and the general strain terms; a time-of-flight pattern's.
      {"cardel_profile", "cardel", "examples/perovskite", {"perovskite.pcr"}, {"perovskite.dat", "conformance/data/profile/perovskite.pcr"},
       false, false, false, {"put 287 1511 2", "tab 210 1410 page 244 caption \"General Parameters\""}},
      {"cardel_tof", "cardel", "conformance/data/tof", {"tof.pcr"}, {}, false, false, false,
       {"tab 200 1441 page 266 caption \"Exponential Decay Parameters\""}},
      {"cardel_unreadable_picture", "cardel", "examples/rutile", {"rutile.pcr"},
       {"rutile.pcr", "rutile.dat", "conformance/data/unreadable/rutile.png"}, false, false, false,
       {"picture 181 1287 \"<folder>/rutile.png\" not shown: not a PNG or BMP picture"}},
      {"rivanow_nosuch", "rivanow", "examples/rutile", {"nosuch.pcr"}, {}, false, false, true,
       {"! The control file nosuch.pcr is not there (folder <folder>/) !", "<- close 1\nchild 1 close",
        "<- menu 40009\nchild 1 open \"Rivano Program: messages\""}},
      {"rivanow_nopattern", "rivanow", "examples/rutile", {}, {}, false, false, true,
       {"<- menu 40010\nchild 2 open \"Rivano Program: pattern\"", "Convergence reached", "No control file is loaded yet."}},
      // A run that stops ends the run, not the program: its box says why, OK closes it.
      {"rivanow_stop", "rivanow", "examples/rutile", {"bad.pcr", "rutile.dat"},
       {"rutile.pcr", "rutile.dat", "conformance/data/stop/bad.pcr"}, false, false, true,
       {"box stop ok \"Stop/Warning Box\" \"Error reading the PCR file: bad.pcr\\nThe flag Npr = 14 is out of range\\n"
        "Allowed range: 0 to 13\\nPlease check your input file at line:     20 !\\nProgram interrupted\"",
        "<- menu 40009\nchild 1 to front", "Convergence reached"}},
      // A run that calculates a pattern once shows its patterns when it ends.
      {"rivanow_calculated", "rivanow", "examples/joint", {"joint.pcr"},
       {"joint_xray.dat", "joint_neutron.dat", "conformance/data/calculated/joint.pcr"}, false, false, true,
       {"child 2 open \"Rivano Program: pattern\""}},
      // A series whose options are cancelled keeps the file loaded runnable.
      {"rivanow_seqcancel", "rivanow", "examples/rutile", {"rutile.pcr"}, {}, false, false, true,
       {"Sequential run of Rivano cancelled!", "<- menu 40006\n"}},
      // A series whose temperature file is not in the layout its runs read is refused
      // before its first run, by the file's line.
      {"rivanow_seqtemp", "rivanow", "examples/rutile", {"seq", "rutile", "scan", "1", "2", "N", "N", "N", "N", "N", "-temp", "t.dat"},
       {"rutile.pcr", "conformance/data/seqtemp/scan1.dat", "conformance/data/seqtemp/t.dat"}, false, false, true,
       {"=> The temperature file t.dat, line 1, gives no data file with its temperature: 10", "the series is not run"}},
      // A phase's contribution to a one-pattern file shows that pattern's kind and job.
      {"cardel_contribution", "cardel", "examples/perovskite", {"perovskite.pcr"}, {"perovskite.pcr", "perovskite.dat"},
       false, false, false, {"put 216 1302 1"}},
      // A refused numor read keeps the profile shown.
      {"grafel_refused", "grafel-2006", "plot/io/tests/data", {"rutile_prf3.prf"}, {"rutile_prf3.prf"}, false, false, false,
       {"<- push 182 1\ndialog 182 unload\ncursor 0 busy\nbox exclamation ok \"Error Message\" \" Problems trying to read the Numor"
        " for R7B Instrument in file 000000\""}},
      // Fields take a value only where it is kept; a new phase is the file's patterns' own; a
      // save the reader would refuse writes nothing and numbers nothing.
      {"cardel_phase_added", "cardel", "examples/perovskite", {"perovskite.pcr"}, {"perovskite.pcr", "perovskite.dat"},
       false, false, false,
       {"<- field 217 1300 1\nstate 217 1301 1", "state 217 1309 0", "<- field 217 1568 1", "state 217 1309 1",
        "put 216 1302 1", "put 216 1307 option 7",
        "The model is not saved: the control file it would write could not be read again",
        "The space-group symbol is empty"}},
      {"grafel_badprf", "grafel-2006", "plot/io/tests/data", {"bad.prf"}, {"conformance/data/bad.prf"}, false, false, false,
       {"cannot be read (line 2): Error in number of columns"}},
      {"sablon_changes", "sablon", "tools/sablon/tests/data", {}, {"rutile.cif", "conformance/data/junk.gmx"}, false, false,
       false, {"The file junk.gmx cannot be read: Bad Cell Parameters", "dialog 102 escape: stays",
               "The job has changes that are not saved."}},
      {"ondara_reason", "ondara", "examples/rutile", {"garb.inp"}, {"conformance/data/garb.inp"}, false, false,
       false, {"fourier ended with status 1:\\r\\nfourier: garb.inp: Opening the HKL - F's Data File: nosuch.fou"}},
      {"selvane_escape", "selvane", "tools/selvane/tests/data", {}, {"conformance/data/junk.hkl"}, false, false, false,
       {"dialog 102 escape: stays", "\"Error Message\" \"The file junk.hkl holds no reflection: line 1"}},
      {"selvane_few", "selvane", "tools/selvane/tests/data", {}, {"conformance/data/few.hkl"}, false, false, false,
       {"box stop yes/no \"Selvane Program", "\"Too few GOOD reflections! \\r\\nHumm..., re-measure your crystal!\""}},
      {"valora_changes", "valora", "tools/valora/tests/data", {"rutile.gmx"}, {"rutile.gmx", "conformance/data/junk.gmx"}, true,
       false, false, {"dialog 101 escape: stays", "The form has changes that are not saved.", "The file junk.gmx cannot be read: ",
                      "No VESTA program is set"}},
      {"modanaw_changes", "modanaw", "examples/modana", {"pnma_k0.smb"}, {"pnma_k0.smb", "conformance/data/junk.smb"}, true,
       false, false, {"dialog 101 escape: stays", "The form has changes that are not saved.", "The file junk.smb is not a symbol file"}},
      {"sifter_changes", "sifter", "tools/sifterc/tests/data", {"nio.red"},
       {"nio_kind0.hkl", "conformance/data/nio.red", "conformance/data/junk.red"}, true, false, false,
       {"dialog 102 escape: stays", "The document has changes that are not saved.", "The file junk.red is not a sifterc input file"}},
      // Yes to the question about an edited document saves it into the file it names.
      {"sifter_keep", "sifter", "tools/sifterc/tests/data", {"nio.red"}, {"nio_kind0.hkl", "conformance/data/nio.red"}, true,
       false, false, {"Save them to nio.red?\"\n<- box yes\nchild 1 open \"sifterc Text Editor\""}},
      // A run of sifterc that fails says why, and no earlier listing is shown as its result.
      {"sifter_failed", "sifter", "tools/sifterc/examples", {"nio.red"},
       {"nio.red", "conformance/data/failed/nio.hkl", "conformance/data/failed/nio.out"}, true, false, false,
       {"\"Error Message\" \"sifterc stopped with an error (status 1) on nio.red:", "'nan'",
        "(nio.out is not of this run: it is not shown)",
        "<- menu 40012\nchild 1 open \"sifterc Text Editor - nio.out: an earlier run's listing: the last run stopped with an error and wrote none\"",
        "<- menu 40009\nchild 1 open \"sifterc Text Editor - nio.out: an earlier run's listing"}},
      // A phase unticked on a pattern keeps its values there; Enter in a field of the
      // contribution dialog is its OK.
      {"cardel_kept", "cardel", "examples/joint", {"joint.pcr"}, {"joint.pcr", "joint_xray.dat", "joint_neutron.dat"},
       false, false, false,
       {"<- return 216 1309\ndialog 168 unload", "No phase contributes to pattern 2: the refinement program finds no reflection there",
        "4 values ticked for refinement had no parameter number: they are given the numbers 32 to 35"}},
      // A save that the reader would refuse names the fault and writes nothing.
      {"cardel_refused_save", "cardel", "examples/perovskite", {"perovskite.pcr"}, {"perovskite.pcr", "perovskite.dat"},
       false, false, false,
       {"The model is not saved: the control file it would write could not be read again, and nothing is written.",
        "Bad cell parameters of phase  2 in pattern  2"}},
      // A data file chosen in another folder is read by its path, the run in the control file's folder.
      {"rivanow_datafile", "rivanow", "examples/rutile", {}, {"rutile.pcr", "examples/rutile/rutile.dat>other/rutile.dat"},
       false, false, true,
       {"select file \"Select data file\" in \"<folder>\"", "Reading intensity file of pattern  1  other/rutile.dat",
        "Convergence reached", "No data file was chosen for rutile.pcr: nothing is run"}},
      // Exit chosen while a series runs ends it after its run.
      {"rivanow_seqstop", "rivanow", "examples/rutile", {"seq", "rutile", "scan", "1", "3", "N", "N", "N", "N", "N"},
       {"rutile.pcr", "examples/rutile/rutile.dat>scan1.dat", "examples/rutile/rutile.dat>scan2.dat",
        "examples/rutile/rutile.dat>scan3.dat"},
       false, false, true, {"The series is stopped after number 1, as the user asked: numbers 2 to 3 are not run"}},
      // The Preferences with the quick view open: its tab, and Apply draws it again.
      {"grafel_quickview", "grafel-2006", "plot/io/tests/data", {}, {"rutile_prf3.prf"}, false, false, false,
       {"tab 115 1075 page 113 shown"}},
      {"rivbar_missing", "rivbar", "examples/rutile", {"nosuch.pcr"}, {"rutile.pcr"}, false, false, false,
       {"The file nosuch.pcr is not there in the folder <folder>/"}},
      {"gyrane_escape", "gyrane", "examples/rutile", {}, {"rutile.pcr"}, false, false, false,
       {"dialog 102 escape: stays", "put 102 1023 136"}},
      {"torvane_escape", "torvane", "examples/rutile", {}, {"rutile.pcr"}, false, true, false, {"dialog 102 escape: stays"}},
  };
  return cases;
}

std::string Read(const fs::path& file) { return units_test::Slurp(file.string()); }

// What may differ between two runs of one script: the working folder, the clock.
std::string Normalised(std::string text, const std::string& folder) {
  for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
    text.replace(at, folder.size(), "<folder>");
  static const std::regex time(R"(\b\d{1,2}:\d{2}:\d{2}(\.\d+)?)"), date(R"(\b\d{1,2}/\d{1,2}/\d{4}\b)"),
      spent(R"(\d+\.\d+ (seconds|minutes))");
  text = std::regex_replace(text, time, "<time>");
  text = std::regex_replace(text, spent, "<spent> $1");
  return std::regex_replace(text, date, "<date>");
}

std::vector<std::string> Lines_Starting(const std::string& text, const std::string& start) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l.rfind(start, 0) == 0) out.push_back(l);
  return out;
}

struct Run_Output {
  int status = -1;
  std::string transcript;
  std::string check;
};

void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

// The run on a real display (the X server of the test WindowConformanceOnX).
// The size of the screen of the offscreen and headless runs: 1920 x 1080, or the one
// RVS_CONFORMANCE_SCREEN gives (800x600), whose pictures are not compared.
std::string Screen_Size() {
  const char* size = std::getenv("RVS_CONFORMANCE_SCREEN");
  return size && *size ? size : "1920x1080";
}
bool Small_Screen() { return Screen_Size() != "1920x1080"; }

bool On_X() {
  const char* x = std::getenv("RVS_CONFORMANCE_X");
  return x && std::string(x) == "1";
}

Run_Output Run_Program(const Program_Case& c, const fs::path& work, bool qt) {
  const char* old_path = std::getenv("PATH");
  const std::string path = old_path ? old_path : "/usr/bin:/bin";
  fs::create_directories(work / "home");
  for (const auto& e : fs::directory_iterator(fs::path(RVS_SOURCE_DIR) / c.example)) {
    const std::string name = e.path().filename().string();
    const bool wanted = c.files.empty() || std::find(c.files.begin(), c.files.end(), name) != c.files.end();
    if (e.is_regular_file() && wanted) fs::copy_file(e.path(), work / name);
  }
  for (const std::string& f : c.files) {
    if (const std::size_t to = f.find('>'); to != std::string::npos) {
      const fs::path target = work / f.substr(to + 1);
      fs::create_directories(target.parent_path());
      fs::copy_file(fs::path(RVS_SOURCE_DIR) / f.substr(0, to), target);
    } else if (f.find('/') != std::string::npos) {
      fs::copy_file(fs::path(RVS_SOURCE_DIR) / f, work / fs::path(f).filename());
    }
  }
  const fs::path script = fs::path(RVS_CONFORMANCE_DIR) / "scripts" / (std::string(c.name) + ".kit");
  Set("HOME", (work / "home").string());
  // No real display: a program of the suite the case starts (sablon shows its pattern in
  // grafel-2006, found beside sablon) has no script and says it has no display, as on CI.
  const char* old_display = std::getenv("DISPLAY");
  const std::string display = old_display ? old_display : "";
  const char* old_wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string wayland = old_wayland ? old_wayland : "";
  const bool x = qt && On_X();
  if (!x) unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  Set("RVS_KIT_SCRIPT", script.string());
  Set("RVS_KIT_TRANSCRIPT", (work / "transcript.txt").string());
  if (c.suite_folder) Set("RIVANO", (fs::path(RVS_SOURCE_DIR) / "data").string());
  else unsetenv("RIVANO");
  Set("PATH", c.suite_on_path ? std::string(RVS_BIN_DIR) + ":/usr/bin:/bin" : std::string("/usr/bin:/bin"));
  const char* old_lsan = std::getenv("LSAN_OPTIONS");
  const std::string lsan = old_lsan ? old_lsan : "";
  if (c.windows_module) Set("LSAN_OPTIONS", lsan + (lsan.empty() ? "" : ":") + "use_tls=0");
  // the headless kit's screen, which the offscreen one is too
  Set("RVS_KIT_SCREEN", Screen_Size());
  const char* old_fonts = std::getenv("FONTCONFIG_FILE");
  const std::string fonts = old_fonts ? old_fonts : "";
  if (qt && fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) Set("FONTCONFIG_FILE", RVS_CONFORMANCE_FONTS);
  if (qt) {
    // A 1920 x 1080 screen at 96 dots per inch (the headless kit's screen), or the X server's.
    const std::string size = Screen_Size();
    const std::string width = size.substr(0, size.find('x')), height = size.substr(size.find('x') + 1);
    std::ofstream(work / "screen.json") << R"({"screens":[{"name":"s","x":0,"y":0,"width":)" << width
                                        << R"(,"height":)" << height
                                        << R"(,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
    Set("QT_QPA_PLATFORM", x ? std::string("xcb") : "offscreen:configfile=" + (work / "screen.json").string());
    Set("RVS_KIT_BACKEND", "qt");
    Set("RVS_KIT_CHECK", (work / "check.txt").string());
    fs::create_directories(work / "pictures");
    Set("RVS_KIT_PICTURES", (work / "pictures").string());
  } else {
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("RVS_KIT_BACKEND");
    unsetenv("RVS_KIT_CHECK");
    unsetenv("RVS_KIT_PICTURES");
  }
  std::vector<std::string> argv = {std::string(RVS_BIN_DIR) + "/" + c.program};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  osys::Run_Options o;
  o.working_directory = work.string();
  o.stdout_file = (work / "stdout.txt").string();
  Run_Output out;
  out.status = osys::Run(argv, o).exit_status;
  out.transcript = Normalised(Read(work / "transcript.txt"), work.string());
  if (qt) out.check = Read(work / "check.txt");
  for (const char* v : {"RVS_KIT_SCRIPT", "RVS_KIT_TRANSCRIPT", "RVS_KIT_BACKEND", "RVS_KIT_CHECK",
                        "RVS_KIT_PICTURES", "RVS_KIT_SCREEN", "QT_QPA_PLATFORM", "RIVANO"})
    unsetenv(v);
  Set("PATH", path);
  if (old_display) Set("DISPLAY", display);
  if (old_wayland) Set("WAYLAND_DISPLAY", wayland);
  if (old_lsan) Set("LSAN_OPTIONS", lsan);
  else unsetenv("LSAN_OPTIONS");
  if (old_fonts) Set("FONTCONFIG_FILE", fonts);
  else unsetenv("FONTCONFIG_FILE");
  return out;
}

class Window_Conformance : public ::testing::TestWithParam<Program_Case> {};

TEST_P(Window_Conformance, SameTranscriptNoFaultsAndPictures) {
  const Program_Case& c = GetParam();
  // The working folder is on the screen (a field, a status bar) and fields are as wide as
  // their texts: its name is of one width in every run (digits are), so that the pictures
  // keep their size. It is removed after a passing case and kept after a failing one.
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "rvs_conformance_%08ld", static_cast<long>(getpid()) % 100000000L);
  const fs::path dir = fs::path("/tmp") / stamp / (std::string("conformance_") + c.name);
  fs::remove_all(dir);
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      if (!::testing::Test::HasFailure()) {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        fs::remove(dir.parent_path(), ignored);   // when it is empty
      }
    }
  } cleanup{dir};
  const Run_Output headless = Run_Program(c, dir / "headless", false);
  const Run_Output qt = Run_Program(c, dir / "qt", true);
  ASSERT_FALSE(headless.transcript.empty()) << c.name << ": no transcript";
  EXPECT_EQ(headless.status, qt.status) << c.name;
  // the script ran to its end (a line naming a dialog that is not there stops both alike)
  EXPECT_EQ(headless.status, 0) << c.name << ": the script stopped";
  // Transcripts name their own folder; both become <folder>.
  if (!On_X()) EXPECT_EQ(headless.transcript, qt.transcript) << c.name << ": the headless kit and Qt differ";
  for (const std::string& text : c.shows)
    EXPECT_NE(headless.transcript.find(text), std::string::npos) << c.name << ": no " << text << "\n" << headless.transcript;

  // Faults not mended yet are listed in known-faults/<case>.txt; any other is new, and a
  // listed one that is no longer found is to be taken off the list.
  const std::vector<std::string> known = Lines_Starting(Read(fs::path(RVS_CONFORMANCE_DIR) / "known-faults" /
                                                             (std::string(c.name) + ".txt")), "fault:");
  const std::vector<std::string> faults = Lines_Starting(Normalised(qt.check, (dir / "qt").string()), "fault:");
  std::string fresh, gone;
  for (const auto& f : faults)
    if (std::find(known.begin(), known.end(), f) == known.end()) fresh += "  " + f + "\n";
  for (const auto& f : known)
    if (std::find(faults.begin(), faults.end(), f) == faults.end()) gone += "  " + f + "\n";
  EXPECT_TRUE(fresh.empty()) << c.name << ": new faults:\n" << fresh;
  EXPECT_TRUE(gone.empty()) << c.name << ": listed faults no longer found:\n" << gone;
  const std::vector<std::string> opened = Lines_Starting(qt.check, "opened ");
  EXPECT_FALSE(opened.empty());
  std::string seen;
  for (const auto& o : opened) seen += "  " + o + "\n";
  std::printf("%s opened %zu windows, dialogs and message boxes:\n%s", c.name, opened.size(), seen.c_str());

  if (On_X() || Small_Screen()) return;   // the window manager's sizes, or a smaller screen's, are not the pictures'
  for (const std::string& l : Lines_Starting(Read(fs::path(RVS_CONFORMANCE_DIR) / "scripts" / (std::string(c.name) + ".kit")), "snap ")) {
    std::istringstream in(l);
    std::string word, which, name;
    in >> word >> which;
    if (which == "dialog") in >> which;   // snap dialog <id> <name>
    in >> name;
    kit::Image actual;
    ASSERT_TRUE(kit::Read_PNG((dir / "qt" / "pictures" / (name + ".png")).string(), actual)) << name;
    std::string message;
    EXPECT_TRUE(kit::Compare_Picture(actual, (fs::path(RVS_CONFORMANCE_DIR) / "pictures" / (name + ".png")).string(),
                                     48, 0.03, (dir / name).string(), message))
        << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Window_Conformance, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Program_Case>& i) {
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
