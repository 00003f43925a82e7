// The commands the READMEs and platform/kit/SCRIPTS.md give, run as they stand on the bundled
// examples, each in a copy of its folder: every page must still hold the command, and the
// run must end well and write what the page says it writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/run_program.h"

namespace fs = std::filesystem;
using program_test::Run_Outcome;
using program_test::Slurp;
using program_test::Run_Request;
using program_test::Stdin_Kind;

namespace {

struct Documented_Command {
  std::vector<std::string> pages;    // the pages that give it, from the source root
  std::string folder;                // the bundled folder it runs in, from the source root
  std::string command;               // as the page gives it: [cd FOLDER && ] [VAR=value ...] PROGRAM ARGS
  std::vector<std::string> before;   // commands the page has run first in the same folder
  std::vector<std::pair<std::string, std::string>> writes;   // a file it writes and a text of it
  std::string says;                  // a text of its standard output
  bool suite_on_path = true;         // the programs it starts are found on PATH
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

// The pages' commands: the tool READMEs' examples, the programs of the top README and the
// worked examples of the headless scripts (which the top README gives too).
const std::vector<Documented_Command>& Commands() {
  static const std::vector<Documented_Command> c = {
      // Console programs, from their READMEs.
      {{"tools/fourier/README.md", "README.md"}, "examples/rutile", "cd examples/rutile && fourier rutile", {},
       {{"rutile.fout", "Fourier Program finished OK"}, {"rutile.pks", ""}, {"rutile.bin", ""}, {"rutile.vts", ""},
        {"rutile.pgrid", ""}, {"rutile.pdb", ""}}},
      {{"tools/kovane/README.md", "README.md"}, "tools/kovane/examples", "cd tools/kovane/examples && kovane half", {},
       {{"half.kup", "A probable solution is the special kvector"}, {"half.kup", "0.0071"}}},
      {{"tools/sifterc/README.md", "README.md"}, "tools/sifterc/examples", "cd tools/sifterc/examples && sifterc nio", {},
       {{"nio.out", ""}, {"nio.int", "TITLE NiO"}, {"nio.rej", ""}}, "Program finished O.K.!"},
      {{"tools/corvex/README.md", "README.md"}, "tools/corvex/examples", "cd tools/corvex/examples && corvex water", {},
       {{"water.tpcr", "H2"}}, "see output file: water.tpcr"},
      {{"tools/pairan/README.md", "README.md"}, "tools/pairan/examples", "cd tools/pairan/examples && Pairan ni calc", {},
       {{"ni_pdf.out", ""}, {"ni.prf", ""}, {"ni_pairs.lst", ""}}, "Pairan Finished!"},
      {{"tools/peltra/README.md", "README.md"}, "tools/peltra/examples", "cd tools/peltra/examples && Peltra rutile.cif", {},
       {{"rutile.pcr", "P 42/m n m"}}, "Control file written: rutile.pcr"},
      {{"tools/peltra/README.md"}, "tools/peltra/examples", "rivanoc rutile", {"cd tools/peltra/examples && Peltra rutile.cif"},
       {{"rutile.out", "No. of points:   6001"}, {"rutile.sum", "Chi2"}, {"rutile.prf", ""}}},
      {{"tools/fetchor/README.md", "README.md"}, "tools/fetchor/examples",
       "cd tools/fetchor/examples && fetchor -ins r52 -dir ./ -num 12345 12346 -cod van", {},
       {{"van_012345.xys", ""}, {"van_012346.xys", ""}, {"fetchor.log", "Program Fetchor finished normally"}}},
      {{"tools/modana/README.md", "README.md"}, "examples/modana", "cd examples/modana && modana pnma_k0", {},
       {{"pnma_k0.mdo", ""}, {"pnma_k0.rv", ""}}, "Results in file: pnma_k0.mdo"},
      {{"examples/modana/README.md"}, "examples/modana", "modana pnma_k0", {}, {{"pnma_k0.mdo", ""}, {"pnma_k0.rv", ""}}},
      {{"tools/valorac/README.md", "README.md"}, "tools/valorac/examples", "cd tools/valorac/examples && valorac rutile", {},
       {{"rutile.bvs", "3.767"}, {"rutile.bvs", "1.884"}}},
      // The top README: a command for every program.
      {{"README.md"}, "examples/rutile", "cd examples/rutile && rivanoc rutile", {},
       {{"rutile.sum", "Chi2"}, {"rutile.prf", ""}}, "Convergence reached"},
      {{"README.md"}, "examples/rutile", "cd examples/rutile && magnetic_group_dump", {}, {}, "1 1 1\n"},
      // The search example: a simulated annealing from a random start.
      {{"examples/search/README.md", "CONTROL-FILE.md"}, "examples/search", "cd examples/search && rivanoc baso4", {},
       {{"baso4.pcr", "Current R_Bragg for Pattern#  1:     0.45"}, {"baso4.sum", "Random numbers seeded with Seed_Random =         19"},
        {"baso4.so1", ""}, {"baso4.anl", ""}, {"baso4.cfg", ""}},
       "BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:"},
      // The worked examples of the headless scripts (the top README gives the same commands).
      {{"platform/kit/SCRIPTS.md", "README.md"}, "examples/rutile",
       "RVS_KIT_SCRIPT=rivanow.script RVS_KIT_TRANSCRIPT=rivanow.transcript rivanow", {},
       {{"rutile.sum", "Chi2"}, {"rivanow.transcript", "Convergence reached"}}},
      {{"platform/kit/SCRIPTS.md", "README.md"}, "examples/perovskite",
       "RVS_KIT_SCRIPT=cardel.script RVS_KIT_TRANSCRIPT=cardel.transcript cardel perovskite.pcr", {},
       {{"perovskite.pcr", "\n  5  0.01"}}},
      {{"platform/kit/SCRIPTS.md", "README.md"}, "examples/rutile",
       "RVS_KIT_SCRIPT=grafel.script RVS_KIT_TRANSCRIPT=grafel.transcript grafel-2006 rutile.prf", {"rivanoc rutile"},
       {{"rutile.png", "PNG"}}},
      {{"platform/kit/SCRIPTS.md", "README.md"}, "examples/kaleo",
       "RVS_KIT_SCRIPT=kaleo.script RVS_KIT_TRANSCRIPT=kaleo.transcript kaleo", {},
       {{"nacl.ps", "%!PS"}, {"kaleo.transcript", "F m -3 m"}}},
      {{"platform/kit/SCRIPTS.md", "README.md"}, "tools/sablon/examples",
       "RVS_KIT_SCRIPT=sablon.script RVS_KIT_TRANSCRIPT=sablon.transcript sablon", {},
       {{"srtio3_sablon.dat", "Powder diffraction pattern calculation for SrTiO3"}, {"srtio3.powder", "POWDER PATTERN"}},
       "", false},
      {{"platform/kit/SCRIPTS.md", "README.md"}, "tools/sifterc/examples",
       "RVS_KIT_SCRIPT=sifter.script RVS_KIT_TRANSCRIPT=sifter.transcript sifter nio.red", {},
       {{"nio.int", "TITLE NiO"}, {"nio.red", "STATI"}, {"sifter.transcript", "sifterc\" \"nio\" -> 0"}}},
      {{"platform/kit/SCRIPTS.md", "README.md"}, "examples/modana",
       "RVS_KIT_SCRIPT=modanaw.script RVS_KIT_TRANSCRIPT=modanaw.transcript modanaw pnma_k0.smb", {},
       {{"pnma_k0.mdo", "P n m a"}, {"pnma_k0.rv", ""}, {"modanaw.transcript", "\"pnma_k0\" -> 0"}}},
      {{"platform/kit/SCRIPTS.md", "README.md"}, "tools/valorac/examples",
       "RVS_KIT_SCRIPT=valora.script RVS_KIT_TRANSCRIPT=valora.transcript valora rutile.gmx", {},
       {{"rutile.bvs", "3.767"}, {"rutile.gmx", "BVPARM TI+4 O-2"}}},
      {{"platform/kit/SCRIPTS.md", "README.md"}, "examples/rutile",
       "RVS_KIT_SCRIPT=rivbar.script RVS_KIT_TRANSCRIPT=rivbar.transcript rivbar rutile.pcr", {},
       {{"rivbar.transcript", "status 0 4 \"rutile\""}}},
      {{"platform/kit/SCRIPTS.md", "README.md"}, "tools/selvane/examples",
       "RVS_KIT_SCRIPT=selvane.script RVS_KIT_TRANSCRIPT=selvane.transcript selvane pnma.gmx", {},
       {{"pnma.spg", "        62                   P n m a"}, {"selvane.transcript", "Program finished OK!"}}},
      {{"platform/kit/SCRIPTS.md", "README.md"}, "examples/rutile",
       "RVS_KIT_SCRIPT=ondara.script RVS_KIT_TRANSCRIPT=ondara.transcript ondara rutile.inp", {},
       {{"rutile_z0.ps", "%!PS"}, {"rutile.fout", "finished OK"}}},
      {{"platform/kit/SCRIPTS.md", "README.md"}, "tools/gyrane/examples",
       "RVS_KIT_SCRIPT=gyrane.script RVS_KIT_TRANSCRIPT=gyrane.transcript gyrane", {},
       {{"gyrane.transcript", "put 102 1023 136"}, {"gyrane.transcript", "Special Wyckoff Positions for P 42/m n m"}}},
      {{"platform/kit/SCRIPTS.md", "README.md"}, "tools/torvane/examples",
       "RVS_KIT_SCRIPT=torvane.script RVS_KIT_TRANSCRIPT=torvane.transcript torvane", {},
       {{"torvane.transcript", "put 102 1011 1159"}, {"torvane.transcript", "Full information on Magnetic Space Group"}}},
      {{"platform/kit/SCRIPTS.md", "README.md"}, "tools/lumeno/examples",
       "RVS_KIT_SCRIPT=lumeno.script RVS_KIT_TRANSCRIPT=lumeno.transcript lumeno rutile.lmv", {},
       {{"rutile.png", "PNG"}}},
  };
  return c;
}

class Documented_Commands : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("documented_" + std::to_string(::getpid()) + "_" +
                                              std::to_string(GetParam()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs one command line of a page in the folder; the outcome, or a failure when the line
  // does not read as a command. With file_limit_kb, the program runs as from a shell whose
  // "ulimit -f" is that many KB, its standard output to /dev/null.
  Run_Outcome Run_Line(const std::string& line, const fs::path& folder, const Documented_Command& c,
                       int file_limit_kb = 0) {
    std::string text = line;
    if (const std::size_t amp = text.find(" && "); amp != std::string::npos) {
      EXPECT_EQ(text.substr(0, amp), "cd " + c.folder) << line;
      text = text.substr(amp + 4);
    }
    std::vector<std::string> words = Words(text);
    Run_Request request;
    request.working_directory = folder.string();
    request.input = Stdin_Kind::Closed;
    request.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "RVS_KIT_SCRIPT", "RVS_KIT_TRANSCRIPT"};
    const std::string bin = RVS_BIN_DIR;
    request.set = {{"HOME", (root_ / "home").string()},
                {"RIVANO", RVS_BUILD_DIR},
                {"PATH", (c.suite_on_path ? bin + ":" : std::string()) + "/usr/bin:/bin"}};
    std::size_t i = 0;
    for (; i < words.size() && words[i].find('=') != std::string::npos; ++i) {
      const std::size_t eq = words[i].find('=');
      request.set.emplace_back(words[i].substr(0, eq), words[i].substr(eq + 1));
    }
    if (i == words.size()) {
      ADD_FAILURE() << "no program in " << line;
      return {};
    }
    request.argv = {(fs::path(bin) / words[i]).string()};
    request.argv.insert(request.argv.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
    if (file_limit_kb > 0)
      request.argv.insert(request.argv.begin(),
                          {"/bin/sh", "-c", "ulimit -f " + std::to_string(file_limit_kb) + " && exec \"$0\" \"$@\" >/dev/null"});
    request.timeout_seconds = 300;
    return program_test::Run(request);
  }

  // A copy of the command's bundled folder under root_/<under>, and the test's HOME.
  fs::path Copy_Folder(const Documented_Command& c, const std::string& under = "run") {
    const fs::path folder = root_ / under / fs::path(c.folder).filename();
    fs::create_directories(folder.parent_path());
    fs::create_directories(root_ / "home");
    fs::copy(fs::path(RVS_SOURCE_DIR) / c.folder, folder, fs::copy_options::recursive);
    return folder;
  }
  // The files the page says the command writes, with their texts, are in the folder.
  static void Expect_Writes(const Documented_Command& c, const fs::path& folder, const Run_Outcome& r) {
    for (const auto& [file, text] : c.writes) {
      ASSERT_TRUE(fs::exists(folder / file)) << file << " was not written\n" << r.out << r.err;
      if (!text.empty()) EXPECT_NE(Slurp((folder / file).string()).find(text), std::string::npos) << file << " holds no " << text;
    }
  }
  static bool No_Lumeno(const Documented_Command& c) {
    return c.command.find(" lumeno ") != std::string::npos && !fs::exists(fs::path(RVS_BIN_DIR) / "lumeno");
  }

  fs::path root_;
};

TEST_P(Documented_Commands, RunAsThePagesSay) {
  const Documented_Command& c = Commands()[GetParam()];
  {
    SCOPED_TRACE(c.command);
    // The 3D viewer is not in every build (it needs OpenGL).
    if (No_Lumeno(c)) GTEST_SKIP() << "no lumeno in this build";
    for (const std::string& p : c.pages) {
      const std::string page = Slurp((fs::path(RVS_SOURCE_DIR) / p).string());
      EXPECT_NE(page.find(c.command), std::string::npos) << p << " no longer gives the command";
      for (const std::string& b : c.before) EXPECT_NE(page.find(b), std::string::npos) << p << ": " << b;
    }
    const std::string page = Slurp((fs::path(RVS_SOURCE_DIR) / c.pages.front()).string());
    const fs::path folder = Copy_Folder(c);
    // A script the command names is the one the page shows.
    for (const std::string& w : Words(c.command))
      if (w.rfind("RVS_KIT_SCRIPT=", 0) == 0) {
        const std::string script = Slurp((folder / w.substr(15)).string());
        ASSERT_FALSE(script.empty()) << w;
        EXPECT_NE(page.find(script), std::string::npos) << "the page does not show " << w << ":\n" << script;
      }
    for (const std::string& b : c.before) {
      const Run_Outcome r = Run_Line(b, folder, c);
      ASSERT_EQ(r.status, 0) << b << "\n" << r.out << r.err;
    }
    const Run_Outcome r = Run_Line(c.command, folder, c);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    Expect_Writes(c, folder, r);
    if (!c.says.empty()) EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

// Every file below a folder and its bytes (regular files only), to see what a run wrote.
std::vector<std::pair<std::string, std::string>> Folder_Files(const fs::path& folder);

// The program of a command line (the word after the settings of the environment).
std::string Program_Of(const std::string& command) {
  const std::size_t amp = command.find("&&");
  for (const std::string& w : Words(amp == std::string::npos ? command : command.substr(amp + 2)))
    if (w.find('=') == std::string::npos) return w;
  return "";
}

// The file in HOME in which a program keeps the folder it worked in, for its next start,
// and that folder as the file names it (without a separator at its end); "" for a program
// that keeps none.
std::string Remembered_Folder_File(const std::string& program) {
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"rivbar", ".rvs/trv.set"},         {"rivanow", ".rivano_dir"},        {"cardel", ".rvs/cardel.set"},
      {"kaleo", ".rvs/kaleo.set"},        {"grafel-2006", ".rvs/grafel.dir"}, {"ondara", ".ondara_dir"}};
  for (const auto& [p, f] : files)
    if (p == program) return f;
  return "";
}
std::string Remembered_Folder(const fs::path& file) {
  std::istringstream in(Slurp(file.string()));
  std::string folder;
  if (file.extension() != ".set") std::getline(in, folder);   // the folder is the first line
  for (std::string line; std::getline(in, line);)
    if (const std::size_t key = line.find("LastDirectory"); key != std::string::npos && file.extension() == ".set")
      folder = line.substr(line.find('=', key) + 1);
  folder.erase(0, folder.find_first_not_of(' '));
  while (!folder.empty() && (folder.back() == ' ' || folder.back() == '/' || folder.back() == '\r')) folder.pop_back();
  return folder;
}

// The run of the command worked in folder, whatever other folder an earlier run left in HOME:
// the folder the program keeps for its next start is this one; its windows showed the other
// folder only where a chooser opened (choosers may open in the remembered folder, as they do
// for a user); and nothing of the other folder changed (other_before: its files before). An
// empty other: the run's remembered folder only.
void Expect_Works_In(const Documented_Command& c, const fs::path& folder, const fs::path& home, const fs::path& other,
                     const std::vector<std::pair<std::string, std::string>>& other_before) {
  const std::string program = Program_Of(c.command);
  if (const std::string file = Remembered_Folder_File(program); !file.empty()) {
    ASSERT_TRUE(fs::exists(home / file)) << program << " keeps no folder in ~/" << file;
    EXPECT_EQ(Remembered_Folder(home / file), folder.string()) << program << " worked elsewhere, by ~/" << file << ":\n"
                                                               << Slurp((home / file).string());
  }
  if (other.empty()) return;
  for (const std::string& w : Words(c.command)) {
    if (w.rfind("RVS_KIT_TRANSCRIPT=", 0) != 0) continue;
    std::istringstream transcript(Slurp((folder / w.substr(19)).string()));
    for (std::string line; std::getline(transcript, line);)
      if (line.find(other.string() + "/") != std::string::npos || line.find(other.string() + "\"") != std::string::npos)
        EXPECT_EQ(line.rfind("select ", 0), 0u) << program << " showed the other folder " << other << ":\n" << line;
  }
  const auto other_after = Folder_Files(other);
  std::string changed;
  for (const auto& f : other_after)
    if (std::find(other_before.begin(), other_before.end(), f) == other_before.end()) changed += " " + f.first;
  for (const auto& f : other_before)
    if (std::find(other_after.begin(), other_after.end(), f) == other_after.end()) changed += " " + f.first;
  EXPECT_TRUE(changed.empty()) << program << " wrote in the other folder " << other << ":" << changed;
}

// The commands again in the HOME that the same command left behind in another copy of its
// folder (the preferences, settings and remembered folders a user has after a first run):
// the second run does all that the page says too.
TEST_P(Documented_Commands, AgainInTheHomeAnEarlierRunLeft) {
  const Documented_Command& c = Commands()[GetParam()];
  SCOPED_TRACE(c.command);
  if (No_Lumeno(c)) GTEST_SKIP() << "no lumeno in this build";
  fs::path first;
  for (const char* under : {"first", "second"}) {
    SCOPED_TRACE(under);
    const fs::path folder = Copy_Folder(c, under);
    for (const std::string& b : c.before) ASSERT_EQ(Run_Line(b, folder, c).status, 0) << b;
    const auto first_before = first.empty() ? decltype(Folder_Files(folder)){} : Folder_Files(first);
    const Run_Outcome r = Run_Line(c.command, folder, c);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    Expect_Writes(c, folder, r);
    if (!c.says.empty()) EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    // The second run works in its own folder, not in the one the first left in HOME.
    Expect_Works_In(c, folder, root_ / "home", first, first_before);
    if (first.empty()) first = folder;
  }
}

// The program's -h text names the files the command writes: each file it leaves in HOME as
// ~/PATH, and each file of the folder as it is or with the code of the command's first
// argument as CODE, FILE, OUT or INPUT (a digit after the code as n: CODEn.lmv; a numbered
// series by its first two, CODE.so1, CODE.so2, ...). Files the command line or its script
// names, and the run's lock, are the user's own names.
TEST_P(Documented_Commands, UsageNamesTheFilesItWrites) {
  const Documented_Command& c = Commands()[GetParam()];
  SCOPED_TRACE(c.command);
  if (No_Lumeno(c)) GTEST_SKIP() << "no lumeno in this build";
  const fs::path folder = Copy_Folder(c), home = root_ / "home";
  for (const std::string& b : c.before) ASSERT_EQ(Run_Line(b, folder, c).status, 0) << b;
  const auto folder_before = Folder_Files(folder), home_before = Folder_Files(home);
  const Run_Outcome r = Run_Line(c.command, folder, c);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> words = Words(c.command.substr(c.command.find("&&") == std::string::npos ? 0 : c.command.find("&&") + 2));
  std::size_t i = 0;
  while (i < words.size() && words[i].find('=') != std::string::npos) ++i;
  ASSERT_LT(i, words.size());
  Run_Request help;
  help.argv = {(fs::path(RVS_BIN_DIR) / words[i]).string(), "-h"};
  help.working_directory = root_.string();
  const std::string usage = [&] {   // its words, one blank between them
    std::string u;
    for (const std::string& w : Words(program_test::Run(help).out)) u += w + " ";
    return u;
  }();
  std::string own_names = c.command;
  for (const std::string& w : words)
    if (w.rfind("RVS_KIT_SCRIPT=", 0) == 0) own_names += Slurp((folder / w.substr(15)).string());
  auto written = [](const std::vector<std::pair<std::string, std::string>>& before,
                    const std::vector<std::pair<std::string, std::string>>& after) {
    std::vector<std::string> names;
    for (const auto& f : after)
      if (std::find(before.begin(), before.end(), f) == before.end()) names.push_back(f.first);
    return names;
  };
  for (const std::string& f : written(home_before, Folder_Files(home)))
    EXPECT_NE(usage.find("~/" + f), std::string::npos) << words[i] << " -h does not name ~/" << f << ":\n" << usage;
  // The folder's files, for a command whose first argument names its input.
  if (i + 1 >= words.size() || words[i + 1][0] == '-') return;
  const std::string code = fs::path(words[i + 1]).stem().string();
  for (const std::string& f : written(folder_before, Folder_Files(folder))) {
    if (own_names.find(f) != std::string::npos || f == "." + code + ".lock") continue;
    bool named = usage.find(f) != std::string::npos;
    if (f.rfind(code, 0) == 0)
      for (const char* as : {"CODE", "FILE", "OUT", "INPUT"}) {
        std::string rest = f.substr(code.size());
        named = named || usage.find(as + rest) != std::string::npos;
        if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0]))) {
          std::string after = rest;
          after.erase(0, after.find_first_not_of("0123456789"));
          named = named || usage.find(std::string(as) + "n" + after) != std::string::npos;
        }
        // A numbered series (.so1, .so2, ...): the usage names its first file.
        if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.back()))) {
          const std::string first = rest.substr(0, rest.find_last_not_of("0123456789") + 1) + "1";
          named = named || usage.find(std::string(as) + first + ", " + as + rest.substr(0, first.size() - 1) + "2, ...") !=
                               std::string::npos;
        }
      }
    EXPECT_TRUE(named) << words[i] << " -h does not name " << f << ":\n" << usage;
  }
}

// The same commands under a limit on the size of files that every output passes (1 KB, set
// as a user sets it in a shell): no program is ended by the signal or crashes; a console
// program says which file it could not write, and why, and ends with status 1 (the database
// dump writes only its standard output, which the limit does not reach here).
TEST_P(Documented_Commands, FileSizeLimitIsAFailedRun) {
  const Documented_Command& c = Commands()[GetParam()];
  SCOPED_TRACE(c.command);
  if (No_Lumeno(c)) GTEST_SKIP() << "no lumeno in this build";
  const fs::path folder = Copy_Folder(c);
  for (const std::string& b : c.before) ASSERT_EQ(Run_Line(b, folder, c).status, 0) << b;
  const Run_Outcome r = Run_Line(c.command, folder, c, 1);
  EXPECT_FALSE(r.timed_out);
  EXPECT_LE(r.status, 2) << "ended by a signal\n" << r.err;
  const bool windowed = c.command.find("RVS_KIT_SCRIPT=") != std::string::npos;
  if (windowed || c.command.find("magnetic_group_dump") != std::string::npos) return;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  // The file named is the one the user asked for, never the temporary it was written
  // through; and no temporary is left behind.
  for (const char* temp : {".tmp", ".part", "-tmp"}) EXPECT_EQ(r.err.find(temp), std::string::npos) << r.err;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name.find(".tmp") == std::string::npos && name.find(".part") == std::string::npos &&
                name.find("-tmp") == std::string::npos)
        << "left behind: " << e.path();
  }
}

// Every file of a folder and its text, to see that a run left it as it was.
std::vector<std::pair<std::string, std::string>> Folder_Files(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files.emplace_back(fs::relative(e.path(), folder).string(), Slurp(e.path().string()));
  std::sort(files.begin(), files.end());
  return files;
}

// The windowed examples in a HOME that earlier runs elsewhere left behind: every program's
// remembered folder names another copy of the example. A script's file names are the
// folder's the command runs in (its choosers may open in the remembered folder, as they
// do for a user): the run writes what the page says here and leaves the other folder as it
// was.
class Windowed_Commands : public Documented_Commands {};

TEST_P(Windowed_Commands, ScriptNamesAreTheWorkingFoldersWhateverFolderIsRemembered) {
  const Documented_Command& c = Commands()[GetParam()];
  SCOPED_TRACE(c.command);
  if (No_Lumeno(c)) GTEST_SKIP() << "no lumeno in this build";
  const fs::path folder = Copy_Folder(c), elsewhere = Copy_Folder(c, "elsewhere");
  const fs::path home = root_ / "home";
  fs::create_directories(home / ".rvs");
  const std::string other = elsewhere.string();
  std::ofstream(home / ".rivano_dir") << other << "/\nrutile\n";
  std::ofstream(home / ".rvs" / "cardel.set") << "! Last Directory Worked\n  LastDirectory = " << other << "\n";
  std::ofstream(home / ".rvs" / "trv.set") << "! Last Working Directory\n  LastDirectory = " << other << "/\n";
  std::ofstream(home / ".rvs" / "kaleo.set") << "! Last Working Directory \n  LastDirectory = " << other << "\n";
  std::ofstream(home / ".rvs" / "grafel.dir") << other << "\n";
  std::ofstream(home / ".ondara_dir") << other << "\n";
  for (const std::string& b : c.before) ASSERT_EQ(Run_Line(b, folder, c).status, 0) << b;
  const auto untouched = Folder_Files(elsewhere);
  const Run_Outcome r = Run_Line(c.command, folder, c);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  Expect_Writes(c, folder, r);
  Expect_Works_In(c, folder, home, elsewhere, untouched);
}

// Each command a test of its own, named by its page and its program: README_kovane_12.
std::string Command_Name(const ::testing::TestParamInfo<std::size_t>& info) {
  const Documented_Command& c = Commands()[info.param];
  std::string page = fs::path(c.pages.front()).parent_path().filename().string();
  if (page.empty() || page == "kit") page = fs::path(c.pages.front()).stem().string();
  std::string program;
  for (const std::string& w : Words(c.command.substr(c.command.find("&&") == std::string::npos ? 0 : c.command.find("&&") + 2)))
    if (w.find('=') == std::string::npos) {
      program = w;
      break;
    }
  std::string name = page + "_" + program + "_" + std::to_string(info.param);
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Pages, Documented_Commands, ::testing::Range<std::size_t>(0, Commands().size()), Command_Name);

std::vector<std::size_t> Windowed_Command_Indexes() {
  std::vector<std::size_t> w;
  for (std::size_t i = 0; i < Commands().size(); ++i)
    if (Commands()[i].command.find("RVS_KIT_SCRIPT=") != std::string::npos) w.push_back(i);
  return w;
}
INSTANTIATE_TEST_SUITE_P(Pages, Windowed_Commands, ::testing::ValuesIn(Windowed_Command_Indexes()), Command_Name);

}  // namespace
