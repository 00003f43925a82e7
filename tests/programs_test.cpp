// Every program of the build's bin folder as a new user meets it: --help, --version, no
// argument, an unknown option and a missing input file, with standard input closed and with
// an input that stays open but never brings a line. Each must answer at once with the
// status of its kind (0 done, 1 failed run, 2 wrong command line), say what went wrong in
// one line on standard error, and leave nothing in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/os/command_line.h"
#include "tests/run_program.h"

namespace fs = std::filesystem;
using program_test::Lines;
using program_test::Run_Outcome;
using program_test::Run_Request;
using program_test::Stdin_Kind;

namespace {

struct Program {
  std::string usage_name;            // the name its usage and version give
  bool windowed = false;
  int no_argument = 2;               // the status with no argument and no terminal
  std::vector<std::string> missing;  // a command line that names a missing input file
  int missing_status = 1;
  bool optional = false;             // not in every build
  bool named_errors = true;          // its lines on standard error begin "NAME: "
  // Without an argument it reads the code of its run from standard input, whatever that is:
  // an input that ends gives no code (no_argument is then that status), and an open pipe is
  // waited on for its line.
  bool reads_code = false;
};

// The programs of build/bin. A windowed one without a display (nor a script) says so and
// ends with 2 whatever it was to open.
const std::map<std::string, Program>& Programs() {
  static const std::map<std::string, Program> p = [] {
    std::map<std::string, Program> m;
    auto windowed = [&](const std::string& name, bool optional = false) {
      m[name] = Program{name, true, 2, {"no-such-file"}, 2, optional};
    };
    for (const char* w : {"rivanow", "cardel", "grafel-2006", "kaleo", "sablon", "sifter", "modanaw", "valora",
                          "rivbar", "selvane", "ondara", "gyrane", "torvane"})
      windowed(w);
    windowed("lumeno", true);
    // The refinement program's reasons on standard error are its listing's lines (" => ...").
    m["rivanoc"] = {"rivanoc", false, 1, {"no-such-file"}, 1, false, false, true};
    m["fourier"] = {"fourier", false, 2, {"no-such-file"}, 1};
    m["modana"] = {"modana", false, 2, {"no-such-file"}, 1};
    // kovane takes its documented default names, kovane.sat and kovane.kup, without asking.
    m["kovane"] = {"kovane", false, 1, {"no-such-file"}, 1};
    m["Pairan"] = {"Pairan", false, 2, {"no-such-file"}, 1};
    m["pairan"] = m["Pairan"];
    m["Peltra"] = {"Peltra", false, 2, {"no-such-file.cif"}, 1};
    m["peltra"] = m["Peltra"];
    m["corvex"] = {"corvex", false, 2, {"no-such-file"}, 1};
    m["sifterc"] = {"sifterc", false, 2, {"no-such-file"}, 1};
    m["valorac"] = {"valorac", false, 2, {"no-such-file"}, 1};
    // fetchor alone lists its directives.
    m["fetchor"] = {"fetchor", false, 0, {"-fil", "no-such-file"}, 1};
    // The database dump takes no file: a word is a wrong command line.
    m["magnetic_group_dump"] = {"magnetic_group_dump", false, 0, {"no-such-file"}, 2};
    // The irreps dialogue takes no file; with no tables in the suite's folder it stops at once.
    m["pir_irreps"] = {"pir_irreps", false, 1, {"no-such-file"}, 2};
    return m;
  }();
  return p;
}

std::vector<std::string> Programs_In_Bin() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(RVS_BIN_DIR)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".so" || !e.is_regular_file()) continue;   // follows links
    if ((fs::status(e.path()).permissions() & fs::perms::owner_exec) == fs::perms::none) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class Programs_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("programs_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "home");
  }
  void TearDown() override { fs::remove_all(root_); }

  // One run in an empty working folder, with no display, no script and a home of its own;
  // afterwards the folder must still be empty.
  Run_Outcome Run_In_Empty_Folder(const std::string& program, std::vector<std::string> args, Stdin_Kind input) {
    const fs::path work = root_ / "work";
    fs::remove_all(work);
    fs::create_directories(work);
    Run_Request request;
    request.argv = {(fs::path(RVS_BIN_DIR) / program).string()};
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    request.working_directory = work.string();
    request.input = input;
    request.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "RVS_KIT_SCRIPT", "RVS_KIT_TRANSCRIPT", "RIVANO"};
    request.set = {{"HOME", (root_ / "home").string()}};
    request.timeout_seconds = 120;
    const Run_Outcome r = program_test::Run(request);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(work)) left.push_back(e.path().filename().string());
    std::string what = program;
    for (const auto& a : args) what += " " + a;
    EXPECT_TRUE(left.empty()) << what << " left " << left.front() << " in the working folder";
    EXPECT_FALSE(r.timed_out) << what << " waited";
    return r;
  }

  fs::path root_;
};

TEST_F(Programs_Test, EveryProgramOfTheBuildIsInTheTable) {
  const std::vector<std::string> found = Programs_In_Bin();
  std::set<std::string> seen(found.begin(), found.end());
  for (const std::string& name : found) EXPECT_TRUE(Programs().count(name)) << name << " is not in the table";
  for (const auto& [name, p] : Programs())
    if (!p.optional) EXPECT_TRUE(seen.count(name)) << name << " is not in " << RVS_BIN_DIR;
  std::string list;
  for (const std::string& name : found) list += " " + name;
  std::printf("programs:%s\n", list.c_str());
}

TEST_F(Programs_Test, CommandLineTable) {
  const std::vector<std::string> found = Programs_In_Bin();
  for (const std::string& name : found) {
    const auto it = Programs().find(name);
    if (it == Programs().end()) continue;   // the test above says so
    const Program& p = it->second;
    SCOPED_TRACE(name);
    for (Stdin_Kind input : {Stdin_Kind::Closed, Stdin_Kind::Open_Pipe}) {
      SCOPED_TRACE(input == Stdin_Kind::Closed ? "standard input closed" : "standard input an open pipe");
      for (const char* help : {"-h", "--help"}) {
        const Run_Outcome r = Run_In_Empty_Folder(name, {help}, input);
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(Lower(r.out).rfind(Lower("Usage: " + p.usage_name), 0), 0u) << r.out;
        EXPECT_NE(r.out.find("--version"), std::string::npos);
        EXPECT_NE(r.out.find("Exit status"), std::string::npos);
        // Every program ends a wrong command line with 2 (below): its text says so.
        std::string words;
        for (const std::string& w : Lines(r.out)) words += " " + w;
        for (std::size_t b; (b = words.find("  ")) != std::string::npos;) words.erase(b, 1);
        EXPECT_NE(words.find("2 for a wrong command line"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
      }
      {
        const Run_Outcome r = Run_In_Empty_Folder(name, {"--version"}, input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, osys::Version_Line(p.usage_name) + "\n");
        EXPECT_EQ(r.err, "");
      }
      {
        const Run_Outcome r = Run_In_Empty_Folder(name, {"--no-such-option"}, input);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, p.usage_name + ": unknown option --no-such-option (" + p.usage_name +
                             " --help gives the usage)\n");
      }
      if (p.reads_code) {
        // The code is the line of standard input: a closed input gives none, and the program
        // says so and fails; a code read from a pipe is the code of the run.
        if (input == Stdin_Kind::Closed) {
          const Run_Outcome r = Run_In_Empty_Folder(name, {}, input);
          EXPECT_EQ(r.status, p.no_argument) << r.out << r.err;
          EXPECT_NE(r.err.find("No input file has been provided!"), std::string::npos) << r.err;
          EXPECT_TRUE(r.out.empty() || r.out.back() == '\n') << r.out;
        }
      } else {
        const Run_Outcome r = Run_In_Empty_Folder(name, {}, input);
        EXPECT_EQ(r.status, p.no_argument) << r.out << r.err;
        if (p.no_argument != 0) {
          const auto err = Lines(r.err);
          ASSERT_EQ(err.size(), 1u) << r.err;
          EXPECT_EQ(Lower(err[0]).rfind(Lower(p.usage_name) + ": ", 0), 0u) << r.err;
        }
        EXPECT_EQ(r.out.find("Press <"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("press <"), std::string::npos) << r.out;
        // Nor a question: a prompt leaves its line open for the answer, and what follows an
        // unanswered one runs on in the same line.
        EXPECT_TRUE(r.out.empty() || r.out.back() == '\n') << r.out;
        EXPECT_EQ(r.out.find(":  => "), std::string::npos) << r.out;
      }
      {
        const Run_Outcome r = Run_In_Empty_Folder(name, p.missing, input);
        EXPECT_EQ(r.status, p.missing_status) << r.out << r.err;
        const auto err = Lines(r.err);
        ASSERT_EQ(err.size(), 1u) << r.err;
        if (p.named_errors) {
          EXPECT_EQ(Lower(err[0]).rfind(Lower(p.usage_name) + ": ", 0), 0u) << r.err;
        }
        if (!p.windowed && p.missing_status == 1) {
          EXPECT_NE(err[0].find("no-such-file"), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.out.find("Press <"), std::string::npos) << r.out;
      }
    }
  }
}

}  // namespace
