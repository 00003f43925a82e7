// The console program end to end: the bundled examples read and written back, and rivanoc
// run as a child process (argument vector, no terminal on its standard input) in a scratch
// copy of an example, on good and on bad input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "refine/pcr/tests/pcr_test_support.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

fs::path Examples() { return fs::path(RVS_SOURCE_DIR) / "examples"; }

// Replaces the first occurrence of `from` in a file; the test fails when it is absent.
void Edit(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = Slurp(file);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " not in " << file;
  text.replace(at, from.size(), to);
  Put(file, text);
}

// A flat pattern on the grid of the rutile example, for the runs that stop before the
// observations matter.
std::string Flat_Pattern(double first, double step, double last) {
  std::string text = "  " + std::to_string(first) + "  " + std::to_string(step) + "  " + std::to_string(last) + "\n";
  const int n = static_cast<int>(std::lround((last - first) / step)) + 1;
  for (int i = 0; i < n; ++i) text += (i % 10 == 9 || i == n - 1) ? "  200\n" : "  200";
  return text;
}

// A dimension file with the given limits of points and reflections.
std::string Dimension_File(int points, int reflections) {
  return "MaxPOINT  = " + std::to_string(points) + "      ! Maximum number of data points per pattern\n" +
         "MaxREFLX  = " + std::to_string(reflections) + "     ! Maximum number of reflections\n" +
         "MaxPARAM  = 300       ! Maximum number of refinable parameters\n"
         "MaxOVERL  = 2000      ! Maximum number of overlapping reflections\n";
}

// One scratch folder per test, removed at the end.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    dir_ = fs::temp_directory_path() / ("rivano_e2e_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  // Copies the files of one example into the scratch folder (or a sub-folder of it).
  fs::path Copy_Example(const std::string& example, const std::string& sub = "") {
    const fs::path to = sub.empty() ? dir_ : dir_ / sub;
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(Examples() / example))
      if (e.is_regular_file()) fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
    return to;
  }

  struct Child {
    int status = -1;   // exit status, or 128 + signal
    std::string out;   // standard output and error together
  };
  // Starts rivanoc in `dir` with the given arguments; standard input is /dev/null.
  static pid_t Start(const fs::path& dir, const std::vector<std::string>& args) {
    const std::string out = (dir / "console.txt").string();
    std::vector<std::string> argv = {RIVANOC_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      const int in = open("/dev/null", O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || o < 0) _exit(126);
      dup2(in, 0);
      dup2(o, 1);
      dup2(o, 2);
      execv(cargs[0], cargs.data());
      _exit(127);
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int st = 0;
    if (waitpid(pid, &st, 0) != pid) return -1;
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
    return -1;
  }
  static Child Run(const fs::path& dir, const std::vector<std::string>& args) {
    Child c;
    c.status = Wait(Start(dir, args));
    c.out = Slurp(dir / "console.txt");
    return c;
  }

  fs::path dir_;
};

// ---------------------------------------------------------------------------------------
// The examples are part of the suite: every control file reads without fault, and what the
// writer makes of it reads back to the same text.

class Example_Files : public rivano::testing::Pcr_Dir_Test, public ::testing::WithParamInterface<std::string> {};

TEST_P(Example_Files, ReadAndWrittenBack) {
  const fs::path file = Examples() / GetParam();
  const std::string text = Slurp(file);
  ASSERT_FALSE(text.empty()) << file;
  // The data files the control files name; the reader only checks that they exist.
  for (const char* f : {"rutile.dat", "perovskite.dat", "joint_xray.dat", "joint_neutron.dat"}) Put(f, "");
  rivano::Pcr_Context().Data_Name = file.stem().string();
  rivano::Pcr_Context().Data_Ext = ".dat";
  ASSERT_EQ(Read_Text(text), 0) << rivano::testing::Last_Msg();
  const std::string first = Text();
  ASSERT_EQ(Read_Text(first), 0) << first << rivano::testing::Last_Msg();
  EXPECT_EQ(Text(), first);
}

INSTANTIATE_TEST_SUITE_P(Examples, Example_Files,
                         ::testing::Values("rutile/rutile_sim.pcr", "rutile/rutile.pcr", "perovskite/perovskite_sim.pcr",
                                           "perovskite/perovskite.pcr", "joint/joint_sim.pcr", "joint/joint.pcr"),
                         [](const auto& info) {
                           std::string s = fs::path(info.param).stem().string();
                           for (char& c : s)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return s;
                         });

// ---------------------------------------------------------------------------------------
// Bad input: the message of the fault, a non-zero exit, and the user's control file as it
// was.

class Bad_Input : public Scratch {};

TEST_F(Bad_Input, EachFaultStopsWithItsMessage) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    std::vector<std::string> expected;   // lines of the console output, in this order
  };
  const std::vector<Case> cases = {
      {"malformed",
       [](const fs::path& d) {
         Edit(d / "rutile.pcr", "\n   0   7   1   0", "\n   0 7.5   1   0");
       },
       {" =>  Error reading the PCR file:", " =>  FindFMT: integer field found real !",
        " =>  '0 7.5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0'", " =>  ----^",
        " => Please check your input file at line:      3 !", " =>  Program interrupted"}},
      {"missing_data", [](const fs::path& d) { fs::remove(d / "rutile.dat"); },
       {" =>  The data file rutile cannot be opened (extensions tried: .dat .uxd .acq .csv .udf .jcp .xrdml, each as "
        "written, in upper and in lower case)"}},
      {"space_group", [](const fs::path& d) { Edit(d / "rutile.pcr", "\nP 42/m n m", "\nP 42/x n m"); },
       {" =>  Error in the space group symbol of phase  1: 'P 42/x n m'",
        " => Please check your input file at line:     22 !", " =>  Program interrupted"}},
      {"zero_half_widths",
       [](const fs::path& d) {
         Edit(d / "rutile.pcr", "   0.020000  -0.004000   0.006000   0.012000", "   0.000000   0.000000   0.000000   0.000000");
       },
       {" =>  Zero half-width parameters for phase 1 and NO resolution-file provided!",
        " =>  Please provide a resolution file (Res/=0) or give appropriate values for U,V,W,X,Y ..",
        " =>  Program interrupted"}},
      {"too_many_points",
       [](const fs::path& d) { Put(d / "rivano.dim", Dimension_File(5000, 20000)); },
       {" => Program can handle 5000 points,  6001 points were input", " =>  Too many points"}},
      // 6001 points and the 41 reflections of rutile share the point arrays.
      {"points_and_reflections", [](const fs::path& d) { Put(d / "rivano.dim", Dimension_File(6010, 20000)); },
       {" =>  Too many reflections or too many points!"}},
      {"too_many_reflections", [](const fs::path& d) { Put(d / "rivano.dim", Dimension_File(50000, 10)); },
       {" => WARNING: the generation stopped at      10 reflections (MaxREFLT): reflections beyond are not listed",
        " =>  Too many reflections      10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path d = Copy_Example("rutile", c.name);
    if (!fs::exists(d / "rutile.dat")) Put(d / "rutile.dat", Flat_Pattern(10.0, 0.02, 130.0));
    c.spoil(d);
    const std::string before = Slurp(d / "rutile.pcr");
    const Child r = Run(d, {"rutile"});
    EXPECT_NE(r.status, 0) << r.out;
    std::size_t at = 0;
    for (const std::string& line : c.expected) {
      const std::size_t found = r.out.find("\n" + line + "\n", at);
      EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << r.out;
      if (found != std::string::npos) at = found + 1;
    }
    EXPECT_EQ(Slurp(d / "rutile.pcr"), before);
    EXPECT_FALSE(fs::exists(d / "rutile.new"));
  }
}

// ---------------------------------------------------------------------------------------
// The counting noise of a calculated pattern belongs to its control file: the same file
// gives the same pattern, the same file under another code another one.

class Simulated_Noise : public Scratch {};

TEST_F(Simulated_Noise, SeededByTheRunCode) {
  auto sim = [this](const std::string& sub, const std::string& code) {
    const fs::path d = Copy_Example("perovskite", sub);
    if (code != "perovskite_sim") fs::rename(d / "perovskite_sim.pcr", d / (code + ".pcr"));
    const Child r = Run(d, {code});
    EXPECT_EQ(r.status, 0) << r.out;
    return Slurp(d / (code + ".sim"));
  };
  const std::string a = sim("a", "perovskite_sim");
  const std::string b = sim("b", "perovskite_sim");
  const std::string c = sim("c", "perovskite_sim_2");
  ASSERT_GT(a.size(), 1000u);
  EXPECT_EQ(a, b);
  // The folder in the code does not enter the seed.
  Copy_Example("perovskite", "d");
  EXPECT_EQ(Run(dir_, {"d/perovskite_sim"}).status, 0);
  EXPECT_EQ(Slurp(dir_ / "d" / "perovskite_sim.sim"), a);
  // The head line (range and title) is the same; the counts differ.
  const std::size_t head = a.find('\n');
  ASSERT_EQ(c.substr(0, head), a.substr(0, head));
  EXPECT_NE(c.substr(head), a.substr(head));
  // The counts are Poisson draws about the calculated pattern: integers, and not all equal.
  std::istringstream counts(a.substr(head + 1));
  long long k = 0, n = 0, lo = 1LL << 40, hi = -1;
  while (counts >> k) {
    ++n;
    lo = std::min(lo, k);
    hi = std::max(hi, k);
  }
  EXPECT_EQ(n, 3001);
  EXPECT_GE(lo, 0);
  EXPECT_GT(hi, lo);
}

}  // namespace
