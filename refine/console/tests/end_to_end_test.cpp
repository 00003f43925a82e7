// The console program end to end: the bundled examples read and written back, and rivanoc
// run as a child process (argument vector, no terminal on its standard input) in a scratch
// copy of an example, on good and on bad input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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
  // Starts rivanoc (or another program) in `dir` with the given arguments; standard input is
  // /dev/null.
  static pid_t Start(const fs::path& dir, const std::vector<std::string>& args, const std::string& program = RIVANOC_PATH) {
    const std::string out = (dir / "console.txt").string();
    std::vector<std::string> argv = {program};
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
  static Child Run(const fs::path& dir, const std::vector<std::string>& args, const std::string& program = RIVANOC_PATH) {
    Child c;
    c.status = Wait(Start(dir, args, program));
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

// ---------------------------------------------------------------------------------------
// Refinements of the examples.

// The lines of a listing with the date, the time of day and the CPU time masked.
std::string Masked(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.find("Date:") != std::string::npos || line.find("CPU Time") != std::string::npos ||
        (line.size() > 8 && line.compare(line.size() - 8, 8, " minutes") == 0))
      line = "<clock>";
    out += line + "\n";
  }
  return out;
}

// Final values and deviations of the refined parameters, by parameter number, from the list
// at the end of the listing.
struct Refined {
  double value = 0.0, sigma = 0.0;
};
std::vector<Refined> Refined_Parameters(const std::string& listing) {
  // " ->  Parameter number    k : " + name (20 characters) + value + "( +/-" + sigma + " )"
  std::vector<Refined> out;
  std::istringstream in(listing);
  std::string l;
  while (std::getline(in, l)) {
    const std::size_t at = l.find("->  Parameter number");
    const std::size_t colon = at == std::string::npos ? at : l.find(" : ", at);
    if (colon == std::string::npos || l.size() < colon + 23) continue;
    std::size_t k = 0;
    std::istringstream number(l.substr(at + 20, colon - at - 20));
    const std::string rest = l.substr(colon + 23);
    const std::size_t pm = rest.find("( +/-");
    if (pm == std::string::npos) continue;
    std::istringstream value(rest.substr(0, pm)), sigma(rest.substr(pm + 5));
    Refined r;
    if (!(number >> k) || k == 0 || !(value >> r.value) || !(sigma >> r.sigma)) continue;
    if (out.size() < k) out.resize(k);
    out[k - 1] = r;
  }
  return out;
}

// The weighted residuals sum w (yobs - ycalc)^2 of a listing, in the order of its
// reliability blocks (for one pattern: all points, then the points with Bragg
// contributions, once per cycle).
std::vector<double> Residuals(const std::string& listing) {
  std::vector<double> out;
  std::istringstream in(listing);
  std::string l;
  while (std::getline(in, l)) {
    if (l.find("SumYdif") == std::string::npos || !std::getline(in, l)) continue;
    std::istringstream v(l);
    double x[5] = {};
    if (v >> x[0] >> x[1] >> x[2] >> x[3] >> x[4]) out.push_back(x[4]);
  }
  return out;
}

// The first number after `key` on each line of a text that holds it, in order.
std::vector<double> Values_After(const std::string& text, const std::string& key) {
  std::vector<double> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    const std::size_t at = l.find(key);
    if (at == std::string::npos) continue;
    std::istringstream v(l.substr(at + key.size()));
    double x = 0.0;
    if (v >> x) out.push_back(x);
  }
  return out;
}

// The true model of each example, by parameter number of its refinement (see the codes of
// examples/<name>/<name>.pcr).
const std::vector<double>& True_Values(const std::string& example) {
  static const std::vector<double> structure = {0.0065, 0.9935, 0.0030, 0.0015, 0.0032, 0.0002, 0.35,
                                                0.5711, 0.0086, 0.60,   0.2897, 0.0373, 0.7108, 0.62};
  static const std::vector<double> rutile = {0.015, 150.0, -40.0, 60.0, 0.0, 0.0125, 0.012, -0.008, 0.0045,
                                             4.5937, 2.9587, 0.3048, 0.42, 0.55};
  static const std::vector<double> perovskite = [] {
    std::vector<double> v = {-0.010, 320.0, -30.0, 40.0, 0.0, 2.8, 0.15, -0.30, 0.28, 5.4423, 7.6401, 5.3796};
    v.insert(v.end(), structure.begin(), structure.end());
    return v;
  }();
  static const std::vector<double> joint = [] {
    std::vector<double> v = {0.010, 180.0, -25.0, 30.0, 0.0, 0.00125, 0.010, -0.006, 0.004, 5.4423, 7.6401, 5.3796};
    v.insert(v.end(), structure.begin(), structure.end());
    const std::vector<double> neutron = {-0.010, 320.0, -30.0, 40.0, 0.0, 2.8, 0.15, -0.30, 0.28};
    v.insert(v.end(), neutron.begin(), neutron.end());
    return v;
  }();
  if (example == "rutile") return rutile;
  if (example == "perovskite") return perovskite;
  return joint;
}

class Refinement : public Scratch {};

// Each example converges from its perturbed start to the true model within four standard
// deviations of every refined parameter.
TEST_F(Refinement, ExamplesComeBackToTheTrueModel) {
  for (const std::string example : {"rutile", "perovskite", "joint"}) {
    SCOPED_TRACE(example);
    const fs::path d = Copy_Example(example, example);
    const std::string start = Slurp(d / (example + ".pcr"));
    const Child r = Run(d, {example});
    ASSERT_EQ(r.status, 0) << r.out;
    // The outputs of the run, and the refined model written over the control file.
    const std::vector<std::string> outputs =
        example == "joint" ? std::vector<std::string>{".out", ".sum", "_1.prf", "_2.prf"}
                           : std::vector<std::string>{".out", ".sum", ".prf"};
    for (const std::string& ext : outputs) {
      const fs::path f = d / (example + ext);
      EXPECT_TRUE(fs::exists(f) && fs::file_size(f) > 1000u) << ext;
    }
    EXPECT_FALSE(fs::exists(d / (example + ".new")));
    EXPECT_NE(Slurp(d / (example + ".pcr")), start);
    // The summary's final Bragg R-factor of each pattern is the one of the last cycle, and the
    // expected Rp of the analysis is drawn from the observed points.
    const std::size_t patterns = example == "joint" ? 2 : 1;
    const std::string summary = Slurp(d / (example + ".sum"));
    const std::vector<double> bragg = Values_After(summary, "=> Bragg R-factor:");
    const std::vector<double> cycles = Values_After(r.out, "=>    Bragg R-factor:");
    ASSERT_EQ(bragg.size(), patterns);
    ASSERT_GE(cycles.size(), patterns);
    for (std::size_t n = 0; n < patterns; ++n) {
      EXPECT_GT(bragg[n], 0.0) << "pattern " << n + 1;
      EXPECT_NEAR(bragg[n], cycles[cycles.size() - patterns + n], 0.2) << "pattern " << n + 1;
    }
    const std::vector<double> expected = Values_After(summary, "Expected Rp (background uncorrected):");
    ASSERT_EQ(expected.size(), patterns);
    for (double e : expected) EXPECT_GT(e, 0.0);
    const std::vector<Refined> got = Refined_Parameters(Slurp(d / (example + ".out")));
    const std::vector<double>& want = True_Values(example);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
      EXPECT_GT(got[k].sigma, 0.0) << "parameter " << k + 1;
      EXPECT_LE(std::abs(got[k].value - want[k]), 4.0 * got[k].sigma)
          << "parameter " << k + 1 << ": " << got[k].value << " +/- " << got[k].sigma << ", true " << want[k];
    }
  }
}

// Two runs of one example write the same listing, summary and profile file, apart from the
// clock; the second run from the control file the first one rewrote starts converged.
TEST_F(Refinement, RunsRepeatAndARerunStartsConverged) {
  for (const std::string example : {"rutile", "joint"}) {
    SCOPED_TRACE(example);
    const int patterns = example == "joint" ? 2 : 1;
    const fs::path a = Copy_Example(example, example + "_a"), b = Copy_Example(example, example + "_b");
    ASSERT_EQ(Run(a, {example}).status, 0);
    ASSERT_EQ(Run(b, {example}).status, 0);
    std::vector<std::string> outputs = {".out", ".sum"};
    for (int n = 1; n <= patterns; ++n) outputs.push_back(patterns == 1 ? ".prf" : "_" + std::to_string(n) + ".prf");
    for (const std::string& ext : outputs) {
      SCOPED_TRACE(ext);
      const std::string x = Slurp(a / (example + ext)), y = Slurp(b / (example + ext));
      ASSERT_FALSE(x.empty());
      EXPECT_EQ(Masked(x), Masked(y));
    }
    EXPECT_EQ(Slurp(a / (example + ".pcr")), Slurp(b / (example + ".pcr")));
    // The second run, from the rewritten control file: from its first cycle to its last the
    // chi-square (the residuals of all patterns over the same points) changes by less than
    // 0.1 %. Each cycle lists, per pattern, all points and then the points with Bragg
    // contributions.
    ASSERT_EQ(Run(a, {example}).status, 0);
    const std::vector<double> r = Residuals(Slurp(a / (example + ".out")));
    const std::size_t per_cycle = 2 * static_cast<std::size_t>(patterns);
    ASSERT_GE(r.size(), 2 * per_cycle);
    double first = 0.0, last = 0.0;
    for (std::size_t n = 0; n < per_cycle; n += 2) {
      first += r[n];
      last += r[r.size() - per_cycle + n];
    }
    EXPECT_LT(std::abs(last - first), 1.0e-3 * first) << first << " -> " << last;
  }
}

// A run killed at any moment, the rewriting of the control file included, leaves either the
// old control file or the whole new one.
TEST_F(Refinement, KilledRunLeavesAWholeControlFile) {
  const fs::path ref = Copy_Example("rutile", "ref");
  const std::string old_text = Slurp(ref / "rutile.pcr");
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(Run(ref, {"rutile"}).status, 0);
  const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const std::string new_text = Slurp(ref / "rutile.pcr");
  ASSERT_NE(new_text, old_text);
  int old_seen = 0, new_seen = 0;
  auto check = [&](const fs::path& d, const std::string& when) {
    const std::string now = Slurp(d / "rutile.pcr");
    if (now == old_text) ++old_seen;
    else if (now == new_text) ++new_seen;
    else ADD_FAILURE() << "control file damaged by a kill " << when << ":\n" << now;
  };
  // Kills after increasing delays over the whole run, closer together towards its end, and
  // a last one well after it (a loaded machine may run slower than the reference did).
  const int kills = 24;
  for (int i = 0; i <= kills; ++i) {
    const double f = i == kills ? 3.0 : 1.3 * (1.0 - (1.0 - i / double(kills)) * (1.0 - i / double(kills)));
    const fs::path d = Copy_Example("rutile", "k" + std::to_string(i));
    const pid_t pid = Start(d, {"rutile"});
    std::this_thread::sleep_for(std::chrono::duration<double>(whole * f));
    kill(pid, SIGKILL);
    Wait(pid);
    check(d, "after " + std::to_string(whole * f) + " s");
  }
  // Kills at the moment the new text is being written beside the control file.
  for (int i = 0; i < 4; ++i) {
    const fs::path d = Copy_Example("rutile", "w" + std::to_string(i));
    const pid_t pid = Start(d, {"rutile"});
    bool seen = false;
    for (int spin = 0; !seen && spin < 2000000; ++spin) {
      for (const auto& e : fs::directory_iterator(d))
        if (e.path().filename().string().rfind(".rutile.pcr.tmp", 0) == 0) seen = true;
      int st = 0;
      if (!seen && waitpid(pid, &st, WNOHANG) == pid) break;
    }
    kill(pid, SIGKILL);
    Wait(pid);
    check(d, "while the new text was written");
  }
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// Ten patterns of one example under ten codes (ten independent noises), each refined: the
// normalised errors (refined - true)/sigma of all refined parameters have a root mean square
// near 1, so the reported deviations are honest.
TEST_F(Refinement, DeviationsAreHonestOverTenNoises) {
  const std::string example = "perovskite";
  const std::vector<double>& want = True_Values(example);
  std::vector<pid_t> sims, fits;
  std::vector<fs::path> dirs;
  for (int k = 0; k < 10; ++k) {
    const fs::path d = Copy_Example(example, "s" + std::to_string(k));
    const std::string code = "noise_" + std::to_string(k);
    fs::rename(d / (example + "_sim.pcr"), d / (code + ".pcr"));
    dirs.push_back(d);
    sims.push_back(Start(d, {code}));
  }
  for (int k = 0; k < 10; ++k) {
    ASSERT_EQ(Wait(sims[k]), 0) << Slurp(dirs[k] / "console.txt");
    fs::copy_file(dirs[k] / ("noise_" + std::to_string(k) + ".sim"), dirs[k] / (example + ".dat"),
                  fs::copy_options::overwrite_existing);
    fits.push_back(Start(dirs[k], {example}));
  }
  double sum = 0.0;
  int n = 0;
  for (int k = 0; k < 10; ++k) {
    ASSERT_EQ(Wait(fits[k]), 0) << Slurp(dirs[k] / "console.txt");
    const std::vector<Refined> got = Refined_Parameters(Slurp(dirs[k] / (example + ".out")));
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t j = 0; j < want.size(); ++j) {
      ASSERT_GT(got[j].sigma, 0.0);
      const double z = (got[j].value - want[j]) / got[j].sigma;
      sum += z * z;
      ++n;
    }
  }
  const double rms = std::sqrt(sum / n);
  EXPECT_GT(rms, 0.7);
  EXPECT_LT(rms, 1.4);
}

// make run: the rutile example refined in a scratch copy under the build folder, its final
// reliability factors printed, nothing written into examples/.
class Make_Run : public Scratch {};

TEST_F(Make_Run, PrintsTheFinalReliabilityFactors) {
  const fs::path build = fs::path(RIVANOC_PATH).parent_path().parent_path();
  const fs::path example = Examples() / "rutile";
  auto contents = [&example] {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::directory_iterator(example)) files.emplace_back(e.path().filename().string(), Slurp(e.path()));
    std::sort(files.begin(), files.end());
    return files;
  };
  const auto before = contents();
  const Child r = Run(dir_, {(fs::path(RVS_SOURCE_DIR) / "scripts" / "run-example").string(), build.string()}, "/bin/bash");
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* text : {"RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS", "Rwp:", "Chi2:"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  EXPECT_TRUE(fs::exists(build / "run-example" / "rutile.sum"));
  EXPECT_TRUE(contents() == before);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The exchange files of a refinement: with Rpa -1 the perovskite run writes its structure
// CIF, the powder CIF block, the VESTA file that imports the CIF and the 3D-viewer file of
// its phase; two runs write the same bytes.

class Exchange_Files : public Scratch {};

TEST_F(Exchange_Files, CifSetVestaAndViewerFiles) {
  std::vector<std::string> texts;
  for (const char* sub : {"a", "b"}) {
    const fs::path d = Copy_Example("perovskite", sub);
    Edit(d / "perovskite.pcr", "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   1",
         "   0   0   1   0   0   0   0   0   0   1   0  -1   0   0   0   0   1");
    const Child r = Run(d, {"perovskite"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string all;
    for (const char* f : {"perovskite.cif", "perovskite_prof.cif", "perovskite.vesta", "perovskite1.lmv"}) {
      ASSERT_TRUE(fs::exists(d / f)) << f;
      all += Slurp(d / f);
    }
    texts.push_back(all);
    const std::string cif = Slurp(d / "perovskite.cif");
    EXPECT_NE(cif.find("\ndata_CaTiO3 \n"), std::string::npos);
    EXPECT_NE(cif.find("\n_symmetry_space_group_name_H-M       'P n m a'\n"), std::string::npos);
    EXPECT_NE(cif.find("\n Ca  0.0"), std::string::npos);
    EXPECT_NE(cif.find(" Uani Ca    \n"), std::string::npos);
    const std::string prof = Slurp(d / "perovskite_prof.cif");
    EXPECT_NE(prof.find("\n_pd_proc_number_of_points   3001\n"), std::string::npos);
    EXPECT_NE(Slurp(d / "perovskite.vesta").find("\nIMPORT_STRUCTURE\nperovskite.cif\n"), std::string::npos);
    EXPECT_NE(Slurp(d / "perovskite1.lmv").find("\nSPACEG P n m a"), std::string::npos);
  }
  EXPECT_EQ(texts[0], texts[1]);
}
