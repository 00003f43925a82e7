// The console program end to end: the bundled examples read and written back, and rivanoc
// run as a child process (argument vector, no terminal on its standard input) in a scratch
// copy of an example, on good and on bad input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "refine/pcr/editor_model.h"
#include "refine/pcr/new_file_defaults.h"
#include "platform/fortio/fortio.h"
#include "refine/pcr/tests/pcr_test_support.h"
#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Counting_Level;
using console_tests::Refined;
using console_tests::Refined_Parameters;
using console_tests::Slurp;
using console_tests::Values_After;
using console_tests::Start;
using console_tests::Wait;
using console_tests::Without_Clock;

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
  for (const char* f : {"rutile.dat", "perovskite.dat", "joint_xray.dat", "joint_neutron.dat", "magnetic_neutron.dat",
                        "magnetic_cu.dat", "magnetic_170.dat", "magnetic_180.dat"})
    Put(f, "");
  rivano::Pcr_Context().Data_Name = file.stem().string();
  rivano::Pcr_Context().Data_Ext = ".dat";
  ASSERT_EQ(Read_Text(text), 0) << rivano::testing::Last_Msg();
  const std::string first = Text();
  ASSERT_EQ(Read_Text(first), 0) << first << rivano::testing::Last_Msg();
  EXPECT_EQ(Text(), first);
}

INSTANTIATE_TEST_SUITE_P(Examples, Example_Files,
                         ::testing::Values("rutile/rutile_sim.pcr", "rutile/rutile.pcr", "perovskite/perovskite_sim.pcr",
                                           "perovskite/perovskite.pcr", "joint/joint_sim.pcr", "joint/joint.pcr",
                                           "magnetic/magnetic_sim.pcr", "magnetic/magnetic.pcr"),
                         [](const auto& info) {
                           std::string s = fs::path(info.param).stem().string();
                           for (char& c : s)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return s;
                         });

// Runs with standard output and standard error in files of their own.
struct Split_Child {
  int status = -1;
  std::string out, err;
};
// file_limit (bytes, 0 for none): the largest file the run may write (RLIMIT_FSIZE, as
// "ulimit -f" in a shell sets it), with the file-size signal at its default, as a user's
// shell leaves it: the program itself must keep the signal from ending the run.
// logs: the folder of the two files (dir when empty).
Split_Child Run_Split(const fs::path& dir, const std::vector<std::string>& args, rlim_t file_limit = 0,
                      const fs::path& logs = {}) {
  std::vector<std::string> argv = {RIVANOC_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (auto& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  const fs::path at = logs.empty() ? dir : logs;
  const std::string out = (at / "stdout.txt").string(), err = (at / "stderr.txt").string();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    if (file_limit > 0) {
      signal(SIGXFSZ, SIG_DFL);
      const rlimit l{file_limit, file_limit};
      if (setrlimit(RLIMIT_FSIZE, &l) != 0) _exit(126);
    }
    execv(cargs[0], cargs.data());
    _exit(127);
  }
  Split_Child c;
  int st = 0;
  if (waitpid(pid, &st, 0) == pid) c.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  c.out = Slurp(out);
  c.err = Slurp(err);
  return c;
}

// ---------------------------------------------------------------------------------------
// Bad input: the message of the fault, a non-zero exit, and the user's control file as it
// was.

class Bad_Input : public Scratch {};

TEST_F(Bad_Input, EachFaultStopsWithItsMessage) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    std::vector<std::string> expected;   // lines of the console output, in this order
    std::string reason = {};             // of the stop, when not the last of them
  };
  const std::vector<Case> cases = {
      {"malformed",
       [](const fs::path& d) {
         Edit(d / "rutile.pcr", "\n   0   7   1   0", "\n   0 7.5   1   0");
       },
       {" =>  Error reading the PCR file: rutile.pcr", " =>  FindFMT: integer field found real !",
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
        " =>  Too many reflections      10"},
       "Too many reflections"},
      // Data files that never end: a line without end, and lines without end as a format
      // that passes over lines looking for its heading reads them (Ins 9); each stops at
      // once, naming the file and the limit.
      {"endless_line",
       [](const fs::path& d) {
         fs::remove(d / "rutile.dat");
         fs::create_symlink("/dev/zero", d / "rutile.dat");
       },
       {" =>  Error reading file 'rutile.dat' on unit 4: a line is longer than 1048576 characters"}},
      {"endless_lines",
       [](const fs::path& d) {
         fs::remove(d / "rutile.dat");
         fs::create_symlink("/dev/urandom", d / "rutile.dat");
         Put(d / "rivano.dim", Dimension_File(1000, 20000));
         Edit(d / "rutile.pcr", "\n   0   0   1   0   1   0   0   0   0   1   0", "\n   0   0   1   0   1   0   0   0   0   1   9");
       },
       {" =>  The data file rutile.dat holds more than 164000 lines: more than a pattern of at most 1000 points (the "
        "dimension file's limit) takes; the reading stops"}},
      // A model that runs off to numbers no float holds: the run stops at the first such
      // cycle instead of writing the model.
      {"non_finite_chi2", [](const fs::path& d) { Edit(d / "rutile.pcr", "   0.011250    0.00000", " 0.3E+38    0.00000"); },
       {" => The refinement stops at cycle 1: its Chi2 is not a finite number"}},
      // An empty O site: nothing depends on its refined coordinate and B, and the matrix of
      // the first cycle is singular.
      {"singular_matrix", [](const fs::path& d) { Edit(d / "rutile.pcr", "  0.80000   0.25000", "  0.80000   0.00000"); },
       {" ==> Singular matrix!!, problem with X_O_ph1 no.:          12",
        " => The refinement stops at cycle   1: Singular matrix!!, problem with X_O_ph1 (parameter no.  12): no point of the "
        "patterns depends on it; fix it or refine it later"}},
      // Shape1 coded under Npr 7, which has no use for it: the listing's names leave it blank,
      // the stop names it by its column.
      {"singular_unnamed",
       [](const fs::path& d) {
         Edit(d / "rutile.pcr", "    61.00000     0.000", "    61.00000   151.000");
         Edit(d / "rutile.pcr", "  14    !Number", "  15    !Number");
       },
       {" ==> Singular matrix!!, problem with Shape1 of phase 1 in pattern 1 (Npr 7) no.:          15",
        " => The refinement stops at cycle   1: Singular matrix!!, problem with Shape1 of phase 1 in pattern 1 (Npr 7) (parameter "
        "no.  15): no point of the patterns depends on it: the profile function of the phase has no use for this value; give "
        "it the code 0"}},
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
    // Every stop gives its reason (the last line above, without its arrow) on standard error
    // too, and among the last lines of the listing and the summary.
    const Split_Child split = Run_Split(d, {"rutile"});
    EXPECT_EQ(split.status, 1) << split.out;
    std::string reason = c.reason.empty() ? c.expected.back() : c.reason;
    reason.erase(0, reason.find_first_not_of(" =>"));
    EXPECT_NE(split.err.find(reason), std::string::npos) << reason << "\n" << split.err;
    for (const char* ext : {".out", ".sum"}) {
      std::vector<std::string> lines;
      for (const std::string& l : console_tests::Lines(Slurp(d / (std::string("rutile") + ext))))
        if (l.find_first_not_of(' ') != std::string::npos) lines.push_back(l);
      std::string last;
      for (std::size_t k = lines.size() > 3 ? lines.size() - 3 : 0; k < lines.size(); ++k) last += lines[k] + "\n";
      EXPECT_NE(last.find(reason), std::string::npos) << ext << ": " << reason << "\n" << last;
    }
  }
}

// ---------------------------------------------------------------------------------------
// A reader that stops the run names the file and the line it refuses on standard error and
// among the last lines of the summary, as on the screen: one damaged file per reader of a
// run (the control file, each format of powder data, the integrated intensities, the
// resolution file, the background file, a phase's reflection file, the data sets of a Laue
// pattern).

class Reader_Stops : public Scratch {};

// The rutile example reading its data file in the format of Ins ins, as name.
void Use_Data_Format(const fs::path& d, int ins, const std::string& name, const std::string& text) {
  fs::remove(d / "rutile.dat");
  Put(d / name, text);
  Edit(d / "rutile.pcr", "\n   0   0   1   0   1   0   0   0   0   1   0", "\n   0   0   1   0   1   0   0   0   0   1" +
                                                                                       fortio::Format("(I4)", ins));
}

TEST_F(Reader_Stops, TheFileAndTheLineReachStandardErrorAndTheSummary) {
  struct Case {
    const char* name;
    const char* example;
    const char* code;
    std::function<void(const fs::path&)> spoil;
    std::string file;   // the file named
    int line;           // and the line
  };
  // A pattern file of the fuzz seeds (our own) in the format of Ins ins, one value made no number.
  const auto data = [](int ins, const std::string& name, const std::string& seed, const std::string& from,
                       const std::string& to) {
    return [=](const fs::path& d) {
      Use_Data_Format(d, ins, name, Slurp(fs::path(RVS_SOURCE_DIR) / "fuzz" / "corpus" / seed));
      Edit(d / name, from, to);
    };
  };
  const std::vector<Case> cases = {
      {"control file, a line missing", "rutile", "rutile",
       [](const fs::path& d) { Edit(d / "rutile.pcr", "159.764   0   7   0", "159.764   0   8   0"); }, "rutile.pcr", 41},
      // a profile function that has no entry, on the pattern line and on the phase line
      {"control file, Npr 14 of the pattern", "rutile", "rutile",
       [](const fs::path& d) { Edit(d / "rutile.pcr", "\n   0   7   1   0", "\n   0  14   1   0"); }, "rutile.pcr", 3},
      {"control file, Npr 14 of the phase", "rutile", "rutile",
       [](const fs::path& d) { Edit(d / "rutile.pcr", "159.764   0   7   0", "159.764   0  14   0"); }, "rutile.pcr", 20},
      {"control file, a field refused", "rutile", "rutile",
       [](const fs::path& d) { Edit(d / "rutile.pcr", "\n   0   7   1   0", "\n   0 7.5   1   0"); }, "rutile.pcr", 3},
      {"Ins 0", "rutile", "rutile",
       [](const fs::path& d) { Edit(d / "rutile.dat", "\n       219       265", "\n       2x9       265"); }, "rutile.dat", 3},
      {"Ins 1", "rutile", "rutile", data(1, "rutile.dat", "pattern_two_axis_counts/one_pair_more.dat", " 1  113.", " 1  11x."),
       "rutile.dat", 3},
      {"Ins 2", "rutile", "rutile", data(2, "rutile.dat", "pattern_old_r7b/channels.dat", " 99.999    11", " 99.999    x1"),
       "rutile.dat", 7},
      {"Ins 3", "rutile", "rutile", data(3, "rutile.dat", "pattern_run_file/one_pair_fewer.dat", " 1    103.", " 1    1x3."),
       "rutile.dat", 6},
      {"Ins 4", "rutile", "rutile", data(4, "rutile.dat", "pattern_blocked_sigmas/blocks.dat",
                                               "\n     100     100     100     100     100     100     100     100     100",
                                               "\n     1x0     100     100     100     100     100     100     100     100"),
       "rutile.dat", 7},
      // a value of a line of counts, which was named at the line of deviations after it
      {"Ins 4, a line of counts", "rutile", "rutile",
       data(4, "rutile.dat", "pattern_blocked_sigmas/blocks.dat", "     111     112", "     1x1     112"), "rutile.dat", 6},
      {"Ins -4", "rutile", "rutile", data(-4, "rutile.dat", "pattern_raw_segments/oct85.dat", "    0   10000", "    x   10000"),
       "rutile.dat", 5},
      {"Ins 5", "rutile", "rutile", data(5, "rutile.dat", "pattern_two_axis_sigmas/deviation_more.dat", " 13.00", " 1x.00"),
       "rutile.dat", 7},
      {"Ins 6", "rutile", "rutile", data(6, "rutile.dat", "pattern_summed_monitors/h64.dat", " 108 ", " 1x8 "), "rutile.dat", 6},
      {"Ins 7", "rutile", "rutile", data(7, "rutile.dat", "pattern_triplets/r6.dat", " 207.0 ", " 2x7.0 "), "rutile.dat", 3},
      {"Ins 8", "rutile", "rutile", data(8, "rutile.dat", "pattern_dmc_hrpt/dmc.dat", " 1300 ", " 1x00 "), "rutile.dat", 5},
      {"Ins 9", "rutile", "rutile", data(9, "rutile.uxd", "pattern_uxd_data/comma.uxd", "4;5", "4;5"), "rutile.uxd", 5},
      {"Ins 10", "rutile", "rutile", data(10, "rutile.dat", "pattern_xy_sigma/back_and_forth.dat", "10.4 6", "10.4 6x"),
       "rutile.dat", 8},
      // the example's own counts as x, y and sigma, a value of line 3000 in hexadecimal
      {"Ins 10, line 3000", "rutile", "rutile",
       [](const fs::path& d) {
         std::istringstream in(Slurp(d / "rutile.dat"));
         std::string head, text = "XYDATA\nTITLE rutile as x, y and sigma\n";
         std::getline(in, head);
         double y = 0.0;
         for (int i = 0, line = 3; in >> y; ++i, ++line)
           text += fortio::Format("(F10.3,A,F8.3)", 10.0f + 0.02f * static_cast<float>(i),
                                  line == 3000 ? "     0x300 " : fortio::Format("(F10.1,A)", static_cast<float>(y), " "),
                                  static_cast<float>(std::sqrt(y))) + "\n";
         Use_Data_Format(d, 10, "rutile.dat", text);
       },
       "rutile.dat", 3000},
      {"Ins 11", "rutile", "rutile", data(11, "rutile.dat", "pattern_variable_time/one_pair_more.dat", " 106.", " 1x6."),
       "rutile.dat", 7},
      {"Ins 12", "rutile", "rutile", data(12, "rutile.dat", "pattern_gsas_data/std.gsa", " 20.", " 2x."), "rutile.dat", 3},
      {"Ins 13, XRDML", "rutile", "rutile",
       data(13, "rutile.xrdml", "pattern_xrdml_data/attribute_entity.xrdml", " 7 ", " 7x "), "rutile.xrdml", 8},
      {"Ins 13, UDF", "rutile", "rutile", data(13, "rutile.udf", "pattern_udf_data/more_records.udf", " 10,", " 1x,"),
       "rutile.udf", 6},
      {"Ins 13, CSV", "rutile", "rutile", data(13, "rutile.csv", "pattern_csv_data/bad_line.csv", "10.04,x", "10.04,x"),
       "rutile.csv", 9},
      {"Ins 13, JCP", "rutile", "rutile", data(13, "rutile.jcp", "pattern_jcp_data/count_after_data.jcp", " 8.000", " 8.0x0"),
       "rutile.jcp", 7},
      {"Ins 14", "rutile", "rutile", data(14, "rutile.dat", "pattern_multibank_tof/banks.dat", "1010 7", "1010 7x"),
       "rutile.dat", 7},
      {"integrated intensities", "sxtal", "catio3_sx",
       [](const fs::path& d) { Edit(d / "catio3_sx.int", "\n  0.8400  0  0\n", "\n  0.8400  0  x\n"); }, "catio3_sx.int", 3},
      // a data line, whose refusal named its columns and token on the screen and in the
      // listing only; a value whose square no real holds, which stopped the run at cycle 1
      {"integrated intensities, a data line", "sxtal", "catio3_sx",
       [](const fs::path& d) { Edit(d / "catio3_sx.int", "    118.25", "      1,25"); }, "catio3_sx.int", 4},
      {"integrated intensities, 1.0e38", "sxtal", "catio3_sx",
       [](const fs::path& d) { Edit(d / "catio3_sx.int", "    118.25", "    1.0e38"); }, "catio3_sx.int", 4},
      {"resolution file", "rutile", "rutile",
       [](const fs::path& d) {
         Put(d / "inst.irf", "Instrument\n0.01 -0.02 0.03 0.0 0x 0.0\n");
         Edit(d / "rutile.pcr", "\n   0   7   1   0   0   0   0   0   0   0   0   0",
              "\n   0   7   1   0   0   0   0   0   0   0   0   1");
         Edit(d / "rutile.pcr", "\n!Ipr Ppl", "\ninst.irf\n!Ipr Ppl");
       },
       "inst.irf", 2},
      {"resolution file, ending before its resolution line", "rutile", "rutile",
       [](const fs::path& d) {
         Put(d / "inst.irf", "Instrument\nWAVE 1.5406 1.5444 0.5\n! U V W X Y Z\n");
         Edit(d / "rutile.pcr", "\n   0   7   1   0   0   0   0   0   0   0   0   0",
              "\n   0   7   1   0   0   0   0   0   0   0   0   1");
         Edit(d / "rutile.pcr", "\n!Ipr Ppl", "\ninst.irf\n!Ipr Ppl");
       },
       "inst.irf", 3},
      {"background file", "magnetic", "magnetic",
       [](const fs::path& d) { Edit(d / "magnetic_180.bac", "\n     171     171", "\n     17x     171"); }, "magnetic_180.bac", 2},
      {"reflection file", "rutile", "rutile",
       [](const fs::path& d) {
         Edit(d / "rutile.pcr", "   2   0   0 0.0 0.0 1.0   0   0   0", "   2   0   0 0.0 0.0 1.0   0   2   0");
         Put(d / "rutile1.hkl", "title\n" + std::string(1100000, 'x') + "\n");
       },
       "rutile1.hkl", 2},
      {"Laue data sets", "rutile", "sx_laue",
       [](const fs::path& d) {
         for (const char* f : {"sx_laue.pcr", "laue_set1.int", "laue_set2.int"})
           fs::copy_file(fs::path(RVS_SOURCE_DIR) / "refine" / "sxtal" / "tests" / "data" / f, d / f);
         Edit(d / "laue_set1.int", "\n  -1   2   3", "\n40000   2   3");
       },
       "laue_set1.int", 3},
      // a line that does not read ended its data set, the reflections after it lost
      {"Laue data sets, a line that does not read", "rutile", "sx_laue",
       [](const fs::path& d) {
         for (const char* f : {"sx_laue.pcr", "laue_set1.int", "laue_set2.int"})
           fs::copy_file(fs::path(RVS_SOURCE_DIR) / "refine" / "sxtal" / "tests" / "data" / f, d / f);
         Edit(d / "laue_set2.int", "  0.65  30.0", "  0.6.5  30.0");
       },
       "laue_set2.int", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string sub = c.name;
    for (char& ch : sub)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    const fs::path d = Copy_Example(c.example, sub);
    c.spoil(d);
    const Split_Child r = Run_Split(d, {c.code});
    EXPECT_EQ(r.status, 1) << r.out;
    // The file and, on the same line or the one after, its line.
    const std::regex line_of("[Ll]ine[: ]+" + std::to_string(c.line) + "([^0-9]|$)");
    const auto names = [&](const std::string& text) {
      const std::vector<std::string> lines = console_tests::Lines(text);
      for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].find(c.file) != std::string::npos)
          for (std::size_t j = k; j < lines.size() && j < k + 5; ++j)
            if (std::regex_search(lines[j], line_of)) return true;
      return false;
    };
    EXPECT_TRUE(names(r.err)) << "standard error:\n" << r.err << "\nscreen:\n" << r.out;
    std::string tail;
    const std::vector<std::string> sum = console_tests::Lines(Slurp(d / (std::string(c.code) + ".sum")));
    for (std::size_t k = sum.size() > 8 ? sum.size() - 8 : 0; k < sum.size(); ++k) tail += sum[k] + "\n";
    EXPECT_TRUE(names(tail)) << "end of the summary:\n" << tail;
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


// The true model of each example, by parameter number of its refinement (see the codes of
// examples/<name>/<name>.pcr); the first background coefficient as the counting weights
// reach it (Counting_Level).
const std::vector<double>& True_Values(const std::string& example) {
  static const std::vector<double> structure = {0.0065, 0.9935, 0.0030, 0.0015, 0.0032, 0.0002, 0.35,
                                                0.5711, 0.0086, 0.60,   0.2897, 0.0373, 0.7108, 0.62};
  static const std::vector<double> rutile = {0.015, Counting_Level(150.0), -40.0, 60.0, 0.0, 0.0125, 0.012, -0.008, 0.0045,
                                             4.5937, 2.9587, 0.3048, 0.42, 0.55};
  static const std::vector<double> perovskite = [] {
    std::vector<double> v = {-0.010, Counting_Level(320.0), -30.0, 40.0, 0.0, 2.8, 0.15, -0.30, 0.28, 5.4423, 7.6401, 5.3796};
    v.insert(v.end(), structure.begin(), structure.end());
    return v;
  }();
  static const std::vector<double> joint = [] {
    std::vector<double> v = {0.010, Counting_Level(180.0), -25.0, 30.0, 0.0, 0.00125, 0.010, -0.006, 0.004, 5.4423, 7.6401, 5.3796};
    v.insert(v.end(), structure.begin(), structure.end());
    const std::vector<double> neutron = {-0.010, Counting_Level(320.0), -30.0, 40.0, 0.0, 2.8, 0.15, -0.30, 0.28};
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

// ---------------------------------------------------------------------------------------
// A new control file: the model of a new file, given a phase (cell, group, two atoms), is
// saved as the editor saves it, and rivanoc runs it (job 2, a calculation).

class New_File : public Scratch {};

TEST_F(New_File, ANewModelWithAPhaseRuns) {
  const std::string old = osys::Current_Directory();
  osys::Change_Directory(dir_.string());
  rivano::Enter_Editor_Model_Build();
  rivano::Init_Pcr_Defaults();
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  m.Head.Title = "COMM rutile in a new control file";
  // One pattern, as the editor's new file has it: the reset keeps the pattern count of the
  // model read before (an example of several patterns, in this process).
  m.Head.Single_Pattern_Layout = true;
  m.Head.NPATT = 1;
  rivano::Phase_Record& ph = m.Phases[0];
  ph.Phase_Name = "TiO2 rutile";
  ph.Space_Group_Symbol = "P 42/m n m";
  ph.Nat = 2;
  ph.Constrained_Cell[0] = {4.5937f, 4.5937f, 2.9587f, 90.0f, 90.0f, 90.0f};
  const std::array<float, 5> values[2] = {{0.0f, 0.0f, 0.0f, 0.42f, 0.125f}, {0.3048f, 0.3048f, 0.0f, 0.55f, 0.25f}};
  const char* labels[2] = {"Ti", "O"};
  for (int j = 0; j < 2; ++j) {
    m.Atoms[static_cast<std::size_t>(j)].Label = labels[j];
    m.Atoms[static_cast<std::size_t>(j)].Type = labels[j];
    for (int s = 1; s <= 5; ++s) m.Atom_Parameters.V(j + 1, s) = values[j][static_cast<std::size_t>(s - 1)];
  }
  m.Head.Files[0].Data_Name = "new";
  m.Head.Files[0].Data_Ext.clear();
  rivano::Pcr_Context() = rivano::Pcr_Run_Context{};
  rivano::Pcr_Context().Code = "new";
  rivano::Write_Control_File();
  const int code = gemlat::FindFMT_Error_Code;
  rivano::Leave_Editor_Model_Build();
  osys::Change_Directory(old);
  ASSERT_EQ(code, 0);
  const Child r = Run(dir_, {"new"});
  EXPECT_EQ(r.status, 0) << r.out;
  // The calculated pattern of the 1-150 degrees range.
  EXPECT_TRUE(fs::exists(dir_ / "new.prf")) << r.out;
  EXPECT_NE(Slurp(dir_ / "new.out").find("P 42/m n m"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// The control file as a user changes it: values out of range, results kept, nothing
// changed or dropped without a word, the command line.

// Sets item `item` (from 0; items are separated by blanks) of line `line` (from 1) of a
// file, keeping the rest of the line as it stands.
void Set_Item(const fs::path& file, int line, int item, const std::string& value) {
  std::istringstream in(Slurp(file));
  std::string text, l;
  for (int n = 1; std::getline(in, l); ++n) {
    if (n == line) {
      std::size_t at = 0;
      for (int k = 0;; ++k) {
        at = l.find_first_not_of(" \t", at);
        ASSERT_NE(at, std::string::npos) << file << ":" << line << " has no item " << item;
        const std::size_t end = std::min(l.find_first_of(" \t", at), l.size());
        if (k == item) {
          l.replace(at, end - at, value);
          break;
        }
        at = end;
      }
    }
    text += l + "\n";
  }
  Put(file, text);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The line after the first comment line that begins with `comment` (the writer lays the
// file out anew: its line numbers are not those of the file read).
std::string Line_After(const std::string& text, const std::string& comment) {
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l))
    if (l.rfind(comment, 0) == 0) return std::getline(in, l) ? l : std::string();
  return std::string();
}

class User_Runs : public Scratch {};

// An integer flag beyond the values it can take stops the reading with the field, the value,
// the allowed range and the line; the extremes of a 32-bit integer included, which used to
// reach std::abs or an addition out of range (each case was one field of an example).
TEST_F(User_Runs, FlagsOutOfRangeAreRefusedWhereRead) {
  struct Case {
    const char* example;
    int line, item;
    const char* field;
  };
  const std::vector<Case> cases = {
      {"rutile", 3, 0, "Job"},          {"rutile", 3, 14, "Cry"},         {"rutile", 5, 6, "Ls2"},
      {"rutile", 5, 9, "Prf"},          {"rutile", 5, 14, "Fou"},         {"rutile", 20, 6, "Jbt"},
      {"rutile", 20, 7, "Irf"},         {"rutile", 24, 9, "N_t of atom Ti"}, {"rutile", 33, 7, "Size-Model"},
      {"joint", 5, 4, "Cry"},           {"joint", 8, 0, "Job"},           {"joint", 17, 6, "Prf"},
      {"joint", 17, 4, "Ls2"},          {"joint", 17, 9, "Fou"},          {"joint", 46, 3, "Jbt"},
      {"joint", 48, 1, "of the contribution to pattern 2,"},             {"joint", 54, 0, "Irf"},
  };
  int k = 0;
  for (const Case& c : cases)
    for (const std::string value : {"-2147483648", "2147483647"}) {
      SCOPED_TRACE(std::string(c.example) + " " + c.field + " = " + value);
      const fs::path d = Copy_Example(c.example, "case" + std::to_string(++k));
      Set_Item(d / (std::string(c.example) + ".pcr"), c.line, c.item, value);
      const std::string before = Slurp(d / (std::string(c.example) + ".pcr"));
      const Child r = Run(d, {c.example});
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_TRUE(Has(r.out, std::string(" The flag ") + c.field + " = " + value + " is out of range\n")) << r.out;
      EXPECT_TRUE(Has(r.out, "Allowed range: ")) << r.out;
      EXPECT_TRUE(Has(r.out, " => Please check your input file at line: " +
                                 fortio::Format("(I6)", c.line) + " !")) << r.out;
      EXPECT_EQ(Slurp(d / (std::string(c.example) + ".pcr")), before);
      // The listing and the summary the run leaves end with the error.
      for (const char* ext : {".out", ".sum"})
        EXPECT_TRUE(Has(Slurp(d / (std::string(c.example) + ext)), std::string(" The flag ") + c.field + " = " + value))
            << ext;
    }
}

// Mat 2 prints the diagonal of the normal matrix at every cycle: parameter number, ":" and
// the value, eight to a line (the ":" was a temporary gone before the write).
TEST_F(User_Runs, NormalMatrixDiagonalListing) {
  const fs::path d = Copy_Example("rutile");
  Set_Item(d / "rutile.pcr", 5, 3, "2");
  const Child r = Run(d, {"rutile"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string out = Slurp(d / "rutile.out");
  const std::size_t at = out.find(" => Diagonal of LSQ matrix before inversion at cycle:    1");
  ASSERT_NE(at, std::string::npos);
  std::istringstream rows(out.substr(at));
  std::string head, blank, row;
  std::getline(rows, head);
  std::getline(rows, blank);
  std::getline(rows, row);
  EXPECT_EQ(row.substr(0, 4), "  1:") << row;
  EXPECT_TRUE(Has(row, "  8:")) << row;
  EXPECT_EQ(std::count(row.begin(), row.end(), ':'), 8) << row;
}

// A failed rerun costs nothing: the outputs of the complete run before it are kept as
// backups, its profile file stays in place (a run that stops writes none), the new listing
// and summary end with the error, and the error goes to standard error too. A second failure
// keeps the same files; the next complete run replaces the profile file, its backups still
// those of the complete run before it. So for a data file that cannot be opened and for a
// control file that does not read.
TEST_F(User_Runs, FailedRerunKeepsTheCompleteRun) {
  struct Case {
    const char* name;
    const char* error;
  };
  for (const Case c : {Case{"data", "The data file rutile cannot be opened"}, Case{"control", "Error reading the PCR file"}}) {
    SCOPED_TRACE(c.name);
    const fs::path d = Copy_Example("rutile", c.name);
    ASSERT_EQ(Run(d, {"rutile"}).status, 0);
    const std::string out = Slurp(d / "rutile.out"), sum = Slurp(d / "rutile.sum"), prf = Slurp(d / "rutile.prf");
    const std::string pcr = Slurp(d / "rutile.pcr");
    ASSERT_TRUE(Has(out, " => Run finished at: "));
    if (std::string_view(c.name) == "data")
      fs::rename(d / "rutile.dat", d / "moved.dat");
    else
      Set_Item(d / "rutile.pcr", 5, 2, "X");
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(attempt);
      const Split_Child r = Run_Split(d, {"rutile"});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(Slurp(d / "rutile.out.bak"), out);
      EXPECT_EQ(Slurp(d / "rutile.sum.bak"), sum);
      EXPECT_EQ(Slurp(d / "rutile.prf.bak"), prf);
      EXPECT_EQ(Slurp(d / "rutile.prf"), prf);
      EXPECT_TRUE(Has(Slurp(d / "rutile.out"), c.error));
      EXPECT_TRUE(Has(Slurp(d / "rutile.sum"), c.error));
      EXPECT_TRUE(Has(r.err, c.error)) << r.err;
      EXPECT_TRUE(Has(r.out, c.error)) << r.out;
    }
    // Back to a complete run: the failed one is no backup; the complete one before it stays.
    if (std::string_view(c.name) == "data")
      fs::rename(d / "moved.dat", d / "rutile.dat");
    else
      Put(d / "rutile.pcr", pcr);
    ASSERT_EQ(Run(d, {"rutile"}).status, 0);
    EXPECT_EQ(Slurp(d / "rutile.out.bak"), out);
    EXPECT_EQ(Slurp(d / "rutile.prf.bak"), prf);
    EXPECT_TRUE(Has(Slurp(d / "rutile.out"), " => Run finished at: "));
    EXPECT_NE(Slurp(d / "rutile.prf"), prf);
  }
}

// The profile files kept of the last complete run stay its own: a complete run that writes
// none leaves only the backup (the old CODE.prf stood beside the new listing as if this run
// had written it), a CODE.prf that links to a file elsewhere keeps its old content in the
// backup (the backup was a second name of the link, and the run wrote through it), and the
// files of another control file of the folder (rutile_2.pcr, rutile_b.pcr) are left alone
// (their backups went, or rutile_2.prf was taken for a pattern file of rutile).
TEST_F(User_Runs, KeptProfileFilesStayTheLastCompleteRuns) {
  for (const char* name : {"no profile file", "linked elsewhere", "another control file"}) {
    SCOPED_TRACE(name);
    const std::string c = name;
    const fs::path d = Copy_Example("rutile", c == "no profile file" ? "none" : c == "linked elsewhere" ? "link" : "other");
    std::map<std::string, std::string> others;
    if (c == "another control file")
      for (const char* f : {"rutile_2.pcr", "rutile_2.prf", "rutile_2.prf.bak", "rutile_b.pcr", "rutile_b.prf.bak"}) {
        others[f] = std::string("the file ") + f + " of another control file\n";
        Put(d / f, others[f]);
      }
    ASSERT_EQ(Run(d, {"rutile"}).status, 0);
    std::string prf = Slurp(d / "rutile.prf");
    if (c == "no profile file") {
      Edit(d / "rutile.pcr", "   0   0   1   0   1   0   0   0   0   1   0", "   0   0   1   0   1   0   0   0   0   0   0");
    } else if (c == "linked elsewhere") {
      fs::create_directories(d / "keep");
      prf += "the first run\n";
      Put(d / "keep" / "results.prf", prf);
      fs::remove(d / "rutile.prf");
      fs::create_symlink("keep/results.prf", d / "rutile.prf");
    }
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(run);
      ASSERT_EQ(Run(d, {"rutile"}).status, 0);
      if (c == "no profile file") {
        EXPECT_FALSE(fs::exists(d / "rutile.prf"));
        if (run == 1) {
          EXPECT_EQ(Slurp(d / "rutile.prf.bak"), prf);
        }
      } else if (c == "linked elsewhere") {
        EXPECT_TRUE(fs::is_symlink(d / "rutile.prf"));
        EXPECT_EQ(Slurp(d / "rutile.prf.bak"), prf);
        EXPECT_NE(Slurp(d / "keep" / "results.prf"), prf);
        prf = Slurp(d / "keep" / "results.prf");
      } else {
        EXPECT_FALSE(fs::equivalent(d / "rutile.prf", d / "rutile.prf.bak"));
        for (const auto& [f, text] : others) EXPECT_EQ(Slurp(d / f), text) << f;
        EXPECT_FALSE(fs::equivalent(d / "rutile_2.prf", d / "rutile_2.prf.bak"));
      }
    }
  }
}

// The control file written back records the Bragg R-factor of the final reflection lists
// (it was saved before they set it: always 0.00), the same value as the summary.
TEST_F(User_Runs, SavedControlFileHasTheFinalBraggR) {
  const fs::path d = Copy_Example("rutile");
  ASSERT_EQ(Run(d, {"rutile"}).status, 0);
  const std::string pcr = Slurp(d / "rutile.pcr"), sum = Slurp(d / "rutile.sum");
  const std::string key = "Current R_Bragg for Pattern#  1:";
  const std::size_t at = pcr.find(key);
  ASSERT_NE(at, std::string::npos);
  const double saved = std::stod(pcr.substr(at + key.size(), 9));
  const std::size_t s = sum.find(" => Bragg R-factor:");
  ASSERT_NE(s, std::string::npos);
  const double summary = std::stod(sum.substr(s + 19, 11));
  EXPECT_GT(saved, 0.5);
  EXPECT_NEAR(saved, summary, 0.006);
}

// A read-only control file is the user's protection: the model goes to the .new file, the
// run says so, and the control file stays as it was.
// A control file that links to a file elsewhere: the run writes the refined model into the
// file it names, and the link stays (the link was replaced by a plain file, and the file kept
// elsewhere stayed as it was).
TEST_F(User_Runs, LinkedControlFileIsWrittenWhereItLinks) {
  const fs::path d = Copy_Example("rutile");
  fs::create_directories(d / "store");
  fs::rename(d / "rutile.pcr", d / "store" / "rutile.pcr");
  fs::create_symlink("store/rutile.pcr", d / "rutile.pcr");
  const std::string before = Slurp(d / "store" / "rutile.pcr");
  const Child r = Run(d, {"rutile"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(fs::is_symlink(d / "rutile.pcr"));
  const std::string written = Slurp(d / "store" / "rutile.pcr");
  EXPECT_TRUE(Has(written, "Current R_Bragg")) << written;
  EXPECT_NE(written, before);
  EXPECT_EQ(Run(d, {"rutile"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(d / "rutile.pcr"));
}

TEST_F(User_Runs, ReadOnlyControlFileIsKept) {
  const fs::path d = Copy_Example("rutile");
  const std::string before = Slurp(d / "rutile.pcr");
  fs::permissions(d / "rutile.pcr", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const Child r = Run(d, {"rutile"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, " => The control file rutile.pcr is read-only: it is kept unchanged and the refined model is written to rutile.new"))
      << r.out;
  EXPECT_TRUE(Has(Slurp(d / "rutile.out"), "is read-only"));
  EXPECT_EQ(Slurp(d / "rutile.pcr"), before);
  const std::string written = Slurp(d / "rutile.new");
  EXPECT_TRUE(Has(written, "Current R_Bragg")) << written;
  EXPECT_NE(written, before);
  fs::permissions(d / "rutile.pcr", fs::perms::owner_write, std::filesystem::perm_options::add);
}

// What a run killed while it rewrote the control file left beside it goes at the next start
// of that code; another code's temporaries stay.
TEST_F(User_Runs, StaleTemporariesOfTheCodeAreRemoved) {
  const fs::path d = Copy_Example("rutile");
  Put(d / ".rutile.pcr.tmpAb12Cd", "half a control file");
  Put(d / ".rutile.new.tmpXy34Zw", "half a new file");
  Put(d / ".other.pcr.tmpAb12Cd", "another code's");
  const Child r = Run(d, {"rutile"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(fs::exists(d / ".rutile.pcr.tmpAb12Cd"));
  EXPECT_FALSE(fs::exists(d / ".rutile.new.tmpXy34Zw"));
  EXPECT_TRUE(fs::exists(d / ".other.pcr.tmpAb12Cd"));
  // The run names each file it removed, on the screen and in the listing.
  for (const char* f : {".rutile.new.tmpXy34Zw", ".rutile.pcr.tmpAb12Cd"}) {
    const std::string said =
        " => Removed " + std::string(f) + ", a temporary file that an interrupted run of rutile left beside its control file\n";
    EXPECT_TRUE(Has(r.out, said)) << r.out;
    EXPECT_TRUE(Has(Slurp(d / "rutile.out"), said));
  }
  EXPECT_FALSE(Has(Run(d, {"rutile"}).out, "temporary file"));
  // A code in another folder: the file is named with the folder the code gives.
  const fs::path sub = Copy_Example("rutile", "run");
  Put(sub / ".rutile.pcr.tmpQq11Rr", "half a control file");
  const Child there = Run(dir_, {"run/rutile"});
  EXPECT_TRUE(Has(there.out, " => Removed run/.rutile.pcr.tmpQq11Rr, a temporary file")) << there.out;
  EXPECT_FALSE(fs::exists(sub / ".rutile.pcr.tmpQq11Rr"));
}

// A control file that never ends (a device, a stream) stops at its first line with the
// limit, at once, without reading it into memory.
TEST_F(User_Runs, EndlessControlFileStops) {
  fs::create_symlink("/dev/zero", dir_ / "zero.pcr");
  const auto start = std::chrono::steady_clock::now();
  const Child r = Run(dir_, {"zero"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(Has(r.out, "Error reading file 'zero.pcr' on unit 1: a line is longer than 1048576 characters")) << r.out;
}

// A full disk (here a limit on the size of the files the run writes): the run fails with the
// file named, the complete run before it stays as its backups, the control file as it was,
// and the truncated listing does not pass for a complete one at the next run.
TEST_F(User_Runs, FailedWriteIsAnErrorOfTheRun) {
  const fs::path d = Copy_Example("rutile");
  ASSERT_EQ(Run(d, {"rutile"}).status, 0);
  const std::string out = Slurp(d / "rutile.out"), sum = Slurp(d / "rutile.sum"), prf = Slurp(d / "rutile.prf");
  const std::string pcr = Slurp(d / "rutile.pcr");
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const Split_Child r = Run_Split(d, {"rutile"}, 40 * 1024);
    EXPECT_EQ(r.status, 1) << r.out;
    for (const std::string& text : {r.out, r.err}) {
      EXPECT_TRUE(Has(text, "Error writing to file 'rutile.")) << text;
      EXPECT_TRUE(Has(text, "File too large")) << text;
      EXPECT_TRUE(Has(text, " => The outputs of this run are incomplete: a file could not be written")) << text;
    }
    EXPECT_FALSE(Has(Slurp(d / "rutile.out"), " => Run finished at: "));
    EXPECT_EQ(Slurp(d / "rutile.out.bak"), out);
    EXPECT_EQ(Slurp(d / "rutile.sum.bak"), sum);
    EXPECT_EQ(Slurp(d / "rutile.prf.bak"), prf);
    EXPECT_EQ(Slurp(d / "rutile.pcr"), pcr);
    EXPECT_FALSE(fs::exists(d / "rutile.new"));
  }
  // With room again the run completes; its backups are still those of the complete run.
  ASSERT_EQ(Run(d, {"rutile"}).status, 0);
  EXPECT_EQ(Slurp(d / "rutile.out.bak"), out);
}

// The refined control file is put in place last, after every other output is whole. Here
// the listing is the largest file (no profile file) and it meets a file-size limit only as
// the run closes it, after the refined control file has been prepared: the control file
// stays as it was, nothing is left beside it, and the run says so; with room it is replaced.
TEST_F(User_Runs, ControlFileWaitsForTheListingAndSummary) {
  const fs::path d = Copy_Example("rutile");
  Set_Item(d / "rutile.pcr", 5, 9, "0");   // Prf 0: no profile file
  const std::string pcr = Slurp(d / "rutile.pcr");
  const Split_Child r = Run_Split(d, {"rutile"}, 30 * 1024);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Has(r.err, "Error writing to file 'rutile.out' on unit 7: File too large")) << r.err;
  EXPECT_TRUE(Has(r.err, " => The control file is not written: an output of the run could not be written")) << r.err;
  EXPECT_EQ(Slurp(d / "rutile.pcr"), pcr);
  EXPECT_FALSE(fs::exists(d / "rutile.new"));
  for (const auto& e : fs::directory_iterator(d)) EXPECT_FALSE(Has(e.path().filename().string(), ".tmp")) << e.path();
  ASSERT_EQ(Run(d, {"rutile"}).status, 0);
  EXPECT_NE(Slurp(d / "rutile.pcr"), pcr);
}

// A file-size limit as a user sets it in a shell ("ulimit -f"), with nothing else done about
// the signal it raises: the run is not killed, it ends with the file named and status 1.
TEST_F(User_Runs, ShellFileSizeLimitEndsTheRunWithTheFileNamed) {
  const fs::path d = Copy_Example("rutile");
  const std::string pcr = Slurp(d / "rutile.pcr");
  const std::string line = "ulimit -f 40 && exec \"$0\" rutile >console.txt 2>errors.txt";
  const Child r = Run(d, {"-c", line, RIVANOC_PATH}, "/bin/sh");
  EXPECT_EQ(r.status, 1);
  const std::string err = Slurp(d / "errors.txt");
  EXPECT_TRUE(Has(err, "Error writing to file 'rutile.prf' on unit 17: File too large")) << err;
  EXPECT_TRUE(Has(err, " => The outputs of this run are incomplete: a file could not be written")) << err;
  EXPECT_EQ(Slurp(d / "rutile.pcr"), pcr);
}

// A real full disk: a small filesystem of its own (tmpfs, in a mount namespace of a child)
// filled up to leave from nothing to enough room, 8 KB at a time, so that every output of
// the run (profile file, refined control file, listing, summary) is in turn the one that
// cannot be written. Every failed run names the file, keeps the control file (the same
// file, untouched), the backups of the complete run before and leaves no temporary file;
// the first run with room completes. Skipped where this machine cannot mount one.
TEST_F(User_Runs, FullFilesystemAtEveryPointOfTheRun) {
  const fs::path report = dir_ / "report.txt", mnt = dir_ / "small";
  fs::create_directories(mnt);
  const pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1024k") != 0)
      _exit(77);
    std::ofstream out(report);
    std::error_code ec;
    for (const char* f : {"rutile.pcr", "rutile.dat"}) fs::copy_file(Examples() / "rutile" / f, mnt / f, ec);
    // Two complete runs: the outputs of the first are the backups that must stay.
    for (int run = 0; run < 2; ++run)
      if (Run_Split(mnt, {"rutile"}, 0, dir_).status != 0) _exit(3);
    std::vector<std::string> complete;
    for (const char* f : {"rutile.out.bak", "rutile.sum.bak", "rutile.prf.bak"}) complete.push_back(Slurp(mnt / f));
    const std::string pcr = Slurp(mnt / "rutile.pcr");
    struct stat pcr_stat {};
    stat((mnt / "rutile.pcr").c_str(), &pcr_stat);
    for (int free_kb = 0; free_kb <= 400; free_kb += 8) {
      for (const char* f : {"rutile.out", "rutile.sum", "rutile.prf", "rutile1.lmv", "filler"}) fs::remove(mnt / f, ec);
      struct statvfs v {};
      statvfs(mnt.c_str(), &v);
      const long long avail = static_cast<long long>(v.f_bavail) * static_cast<long long>(v.f_frsize);
      {
        std::ofstream filler(mnt / "filler", std::ios::binary);
        const std::string block(4096, '\0');
        for (long long left = avail - free_kb * 1024LL; left > 0; left -= 4096)
          filler.write(block.data(), static_cast<std::streamsize>(std::min<long long>(left, 4096)));
      }
      const Split_Child r = Run_Split(mnt, {"rutile"}, 0, dir_);
      struct stat now {};
      stat((mnt / "rutile.pcr").c_str(), &now);
      bool temporaries = false;
      for (const auto& e : fs::directory_iterator(mnt)) temporaries = temporaries || Has(e.path().filename().string(), ".tmp");
      const bool backups = Slurp(mnt / "rutile.out.bak") == complete[0] && Slurp(mnt / "rutile.sum.bak") == complete[1] &&
                           Slurp(mnt / "rutile.prf.bak") == complete[2];
      std::string named = "-";
      if (const std::size_t at = r.err.find("Error writing"); at != std::string::npos) {
        const std::size_t q = r.err.find('\'', at), e = q == std::string::npos ? q : r.err.find('\'', q + 1);
        if (e != std::string::npos) named = r.err.substr(q + 1, e - q - 1);
      }
      const bool kept = now.st_ino == pcr_stat.st_ino && Slurp(mnt / "rutile.pcr") == pcr;
      out << free_kb << ' ' << r.status << ' ' << kept << ' ' << temporaries << ' ' << backups << ' '
          << fs::exists(mnt / "rutile.new") << ' ' << named << '\n';
      if (r.status == 0) break;
    }
    out.close();
    _exit(0);
  }
  int st = 0;
  ASSERT_EQ(waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st));
  if (WEXITSTATUS(st) == 77) GTEST_SKIP() << "no filesystem of its own can be mounted here";
  ASSERT_EQ(WEXITSTATUS(st), 0);
  std::istringstream in(Slurp(report));
  std::set<std::string> failed_files;
  int runs = 0, last_status = -1;
  for (std::string l; std::getline(in, l); ++runs) {
    SCOPED_TRACE(l);
    std::istringstream f(l);
    int free_kb = 0, status = 0, kept = 0, temporaries = 0, backups = 0, new_file = 0;
    std::string named;
    f >> free_kb >> status >> kept >> temporaries >> backups >> new_file >> named;
    last_status = status;
    EXPECT_FALSE(temporaries);
    if (status == 0) continue;
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(kept) << "the control file was replaced by a run that failed";
    EXPECT_TRUE(backups);
    EXPECT_FALSE(new_file);
    EXPECT_NE(named, "-") << "no file named";
    failed_files.insert(named);
  }
  EXPECT_EQ(last_status, 0) << "no run had room enough";
  for (const char* f : {"rutile.prf", "rutile.out", "rutile.sum"}) EXPECT_TRUE(failed_files.count(f)) << f << " never failed";
  std::printf("%d runs on a full filesystem; files that failed:", runs);
  for (const std::string& f : failed_files) std::printf(" %s", f.c_str());
  std::printf("\n");
}

// One run of a code at a time in a folder: while another holds the code's lock, a run says
// so and stops before it touches a file; runs started together never mix their listings.
TEST_F(User_Runs, SecondRunOfACodeStops) {
  const fs::path d = Copy_Example("rutile");
  {
    const int held = open((d / ".rutile.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const std::string pcr = Slurp(d / "rutile.pcr");
    const Child r = Run(d, {"rutile"});
    close(held);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(Has(r.out, " => Another run of rutile is running in this folder")) << r.out;
    EXPECT_FALSE(fs::exists(d / "rutile.out"));
    EXPECT_FALSE(fs::exists(d / "rutile.sum"));
    EXPECT_EQ(Slurp(d / "rutile.pcr"), pcr);
  }
  ASSERT_EQ(Run(d, {"rutile"}).status, 0);
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE(trial);
    fs::create_directories(d / "a");
    fs::create_directories(d / "b");
    const pid_t a = Start(d, {"rutile"}, RIVANOC_PATH, d / "a" / "console.txt");
    const pid_t b = Start(d, {"rutile"}, RIVANOC_PATH, d / "b" / "console.txt");
    const int sa = Wait(a), sb = Wait(b);
    int completed = 0;
    for (const auto& [status, log] : {std::pair{sa, d / "a" / "console.txt"}, std::pair{sb, d / "b" / "console.txt"}}) {
      if (status == 0) ++completed;
      else EXPECT_TRUE(Has(Slurp(log), " => Another run of rutile is running in this folder")) << Slurp(log);
    }
    EXPECT_GE(completed, 1);
    const std::string listing = Slurp(d / "rutile.out");
    std::size_t starts = 0;
    for (std::size_t at = listing.find(" => PCR file code:"); at != std::string::npos; at = listing.find(" => PCR file code:", at + 1))
      ++starts;
    EXPECT_EQ(starts, 1u);
    EXPECT_TRUE(Has(listing, " => Run finished at: "));
  }
}

// Every value the program changes is named on the screen and in the listing with the value
// used; a cycle count too wide for its field is no longer written as asterisks.
// A value the run keeps is written again with the digits the file gave, where its field of
// the writer shows fewer (Cthm 0.799812 was written 0.7998 in its F7.4, and the next run used
// another value, with no closing line naming it); a value the run refines or computes keeps
// its field's decimals, and the written file reads back to the same values again.
TEST_F(User_Runs, KeptValuesKeepTheDigitsTheFileGave) {
  const fs::path d = Copy_Example("rutile");
  Edit(d / "rutile.pcr", " 1.540560 1.544390  0.50000   70.000 15.0000  0.7998",
       " 1.5405601 1.544390  0.50000   70.000 15.0000  0.799812");
  Edit(d / "rutile.pcr", "0.70000   0.12500", "0.70000   0.1234567");
  Edit(d / "rutile.pcr", "  0.00000  0.00000  0.05000  0.01000", "  0.00000  0.00000  0.0512345  0.01000");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const Child r = Run(d, {"rutile"});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string pcr = Slurp(d / "rutile.pcr");
    EXPECT_TRUE(Has(Line_After(pcr, "! Lambda1"), " 1.5405601 1.544390  0.50000   70.000 15.0000 0.799812  0.0000")) << pcr;
    EXPECT_TRUE(Has(Line_After(pcr, "!  Pref1"), "  0.00000  0.00000 0.0512345  0.01000")) << pcr;
    // Ti: its refined Biso in the five decimals of its field, its occupancy as given.
    std::istringstream ti(pcr.substr(pcr.find("\nTi ") + 1));
    std::string label, type, x, y, z, biso, occ;
    ti >> label >> type >> x >> y >> z >> biso >> occ;
    EXPECT_EQ(occ, "0.1234567");
    EXPECT_EQ(biso.size(), 7u) << biso;
    EXPECT_NE(biso, "0.70000");
    EXPECT_FALSE(Has(r.out, "Cthm")) << r.out;
    EXPECT_FALSE(Has(r.out, "Occ")) << r.out;
  }
}

TEST_F(User_Runs, ChangedValuesAreNamed) {
  struct Case {
    const char* name;
    int item;
    const char* value;
    const char* message;
    const char* written;   // the NCY line of the rewritten control file begins so
  };
  const std::vector<Case> cases = {
      {"ncy_large", 0, "99999999", " => WARNING: NCY = 99999999 is above 999: 999 cycles at most are run (NCY = 999)", "999  0.01"},
      {"ncy_negative", 0, "-5", " => WARNING: NCY = -5 is below 1: one cycle is run (NCY = 1)", "  1  0.01"},
      {"eps_small", 1, "0.0001", " => WARNING: Eps =   0.1000E-03 is below 0.001: the cycles use Eps = 0.01", " 20  0.01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path d = Copy_Example("rutile", c.name);
    Set_Item(d / "rutile.pcr", 9, c.item, c.value);
    const Child r = Run(d, {"rutile"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, std::string(c.message) + "\n")) << r.out;
    EXPECT_TRUE(Has(Slurp(d / "rutile.out"), c.message));
    const std::string l = Line_After(Slurp(d / "rutile.pcr"), "!NCY");
    EXPECT_EQ(l.substr(0, 9), c.written) << l;
    EXPECT_FALSE(Has(l, "*")) << l;
  }
}

// A value too wide for its usual field in the control file written back is written in a
// wider one, led by a blank, and the run's control file reads back to it: no asterisks, no
// .new file.
TEST_F(User_Runs, ValueTooWideForItsFieldIsWrittenWider) {
  const fs::path d = Copy_Example("rutile");
  Set_Item(d / "rutile.pcr", 9, 10, "1.0E12");   // Sent0, written F8.3
  const Child r = Run(d, {"rutile"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(Has(r.out, "cannot be written")) << r.out;
  const std::string l = Line_After(Slurp(d / "rutile.pcr"), "!NCY");
  EXPECT_TRUE(Has(l, " 999999995904.000")) << l;   // the float nearest 1.0E12
  EXPECT_FALSE(Has(l, "*")) << l;
  EXPECT_FALSE(fs::exists(d / "rutile.new"));
}

// A calculation of a large cell (about 150,000 reflections): the compact profile file holds
// the reflection count of a phase in 5 columns, read back by columns, so it is not written
// (no file of asterisks) and the listing names the count; the column layout (Prf 3), read
// back in free format, widens the field.
TEST_F(User_Runs, ProfileFileOfALargeReflectionCount) {
  const fs::path d = Copy_Example("rutile");
  const fs::path pcr = d / "rutile_sim.pcr";
  Set_Item(pcr, 7, 4, "3.0");                                   // Wdt
  for (int k = 6; k <= 8; ++k) Set_Item(pcr, 9, k, k == 6 ? "10.0" : k == 7 ? "0.05" : "130.0");
  for (int k = 0; k <= 3; ++k) Set_Item(pcr, 33, k, k == 2 ? "0.00001" : "0.0");   // sharp peaks
  for (int k = 0; k <= 2; ++k) Set_Item(pcr, 36, k, "58.0");
  Put(d / "rivano.dim",
      "MaxPOINT  = 400000  ! points and reflections\nMaxREFLX  = 400000  ! reflections\n"
      "MaxPARAM  = 100     ! parameters\nMaxOVERL  = 400000  ! overlaps\n");
  Child r = Run(d, {"rutile_sim"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string out = Slurp(d / "rutile_sim.out");
  const std::string head = " => The profile file of pattern 1 is not written: phase 1 has ";
  const std::size_t at = out.find(head);
  ASSERT_NE(at, std::string::npos);
  const long count = std::stol(out.substr(at + head.size(), 8));
  EXPECT_GT(count, 99999);
  EXPECT_TRUE(Has(r.out, head + std::to_string(count) + " reflections")) << r.out;
  EXPECT_FALSE(fs::exists(d / "rutile_sim.prf"));

  Set_Item(pcr, 5, 9, "3");
  r = Run(d, {"rutile_sim"});
  ASSERT_EQ(r.status, 0) << r.out;
  std::istringstream prf(Slurp(d / "rutile_sim.prf"));
  std::string title, line2, counts;
  std::getline(prf, title);
  std::getline(prf, line2);
  std::getline(prf, counts);
  std::istringstream values(counts);
  long n = 0, nvk = -1, nex = -1;
  EXPECT_TRUE(values >> n >> nvk >> nex) << counts;
  EXPECT_EQ(n, count);
  EXPECT_EQ(nvk, 0);
  EXPECT_EQ(nex, 0);
  EXPECT_FALSE(Has(counts, "*")) << counts;
}

// The guide's recipe for adding a refined parameter (CONTROL-FILE.md): Asy1 of the rutile
// example coded 151.00 and the count raised to 15. The run reaches the minimum of the example
// by its thirteenth cycle (a cycle on the reflection list generated again at the values of the
// first test of convergence met) and says so, without undoing steps over rises of the rounding
// of the sum of squares and without a warning.
TEST_F(User_Runs, AddedRefinedParameterConvergesAsTheGuideSays) {
  const fs::path d = Copy_Example("rutile");
  Set_Item(d / "rutile.pcr", 40, 2, "151.00");
  Set_Item(d / "rutile.pcr", 11, 0, "15");
  const Child r = Run(d, {"rutile"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string said = " =>  Convergence reached at this CYCLE !!!!: CYCLE No.";
  const std::size_t at = r.out.find(said);
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_LE(std::stoi(r.out.substr(at + said.size(), 6)), 13) << r.out;
  EXPECT_FALSE(Has(r.out, "WARNING")) << r.out;
  std::size_t retries = 0;
  for (std::size_t k = r.out.find("they are undone"); k != std::string::npos; k = r.out.find("they are undone", k + 1)) ++retries;
  EXPECT_LE(retries, 2u) << r.out;
}

// A code beyond the count line refines nothing: the run says so, once on the screen and
// once in the listing, and the value stays.
TEST_F(User_Runs, CodeBeyondTheCountIsNamed) {
  const fs::path d = Copy_Example("rutile");
  Set_Item(d / "rutile.pcr", 40, 2, "151.00");   // Asy1, with the count at 14
  const Child r = Run(d, {"rutile"});
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string warning =
      " => WARNING: 1 refinement code(s) number parameters beyond the count of refined parameters (14), up to 15: "
      "those items stay fixed";
  auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t k = text.find(what); k != std::string::npos; k = text.find(what, k + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(r.out, warning), 1u) << r.out;
  EXPECT_EQ(count(r.out, "(raise the count line"), 1u) << r.out;
  EXPECT_EQ(count(Slurp(d / "rutile.out"), warning), 1u);
  // Asy1 is written back unchanged.
  const std::string l = Line_After(Slurp(d / "rutile.pcr"), "!  Pref1");
  EXPECT_TRUE(Has(l, "0.05000")) << l;
}

// Data of the X, Y, sigma format (Ins 10) have a point of their own at each x: the profile
// file is written in the column layout, which carries each x, and the control file keeps
// Prf 1. Without the XYDATA heading the first 6 lines are a heading: when they hold numbers
// like the data lines, the run says how many points went to the heading.
TEST_F(User_Runs, XyDataGetAProfileFileAndAWarnedHeading) {
  for (const bool heading : {true, false}) {
    SCOPED_TRACE(heading ? "XYDATA heading" : "no heading");
    const fs::path d = Copy_Example("rutile", heading ? "with" : "without");
    // The rutile pattern as X, Y, sigma, from the free-format file.
    std::istringstream dat(Slurp(d / "rutile.dat"));
    double first = 0, step = 0, last = 0;
    std::string rest;
    dat >> first >> step >> last;
    std::getline(dat, rest);
    std::string xy = heading ? "XYDATA\nrutile as x y sigma\n\n\n\n\n" : "";
    long count = 0;
    for (int i = 0; dat >> count; ++i)
      xy += fortio::Format("(F10.4,F10.1,F10.3)", first + step * i, static_cast<double>(count), std::sqrt(std::max(count, 1L))) + "\n";
    Put(d / "rutile.dat", xy);
    Set_Item(d / "rutile.pcr", 5, 10, "10");
    const Child r = Run(d, {"rutile"});
    EXPECT_EQ(r.status, 0) << r.out;
    const char* warning = " => WARNING: no XYDATA heading: 6 of the first 6 lines hold numbers like the data lines and were taken as heading, not as points";
    EXPECT_EQ(Has(r.out, warning), !heading) << r.out;
    const std::string prf = Slurp(d / "rutile.prf");
    ASSERT_FALSE(prf.empty());
    EXPECT_TRUE(Has(prf, " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n")) << prf.substr(0, 400);
    // The first point line carries its own x.
    const std::size_t head = prf.find(" 2Theta\t");
    const std::string point = prf.substr(prf.find('\n', head) + 1, 12);
    EXPECT_NEAR(std::stod(point), heading ? first : first + 6 * step, 1e-4) << point;
    const std::string l = Line_After(Slurp(d / "rutile.pcr"), "!Ipr");
    std::istringstream flags(l);
    std::vector<int> f((std::istream_iterator<int>(flags)), std::istream_iterator<int>());
    ASSERT_GE(f.size(), 11u) << l;
    EXPECT_EQ(f[9], 1) << l;
    EXPECT_EQ(f[10], 10) << l;
  }
}

// An excluded region of a pattern with tabulated abscissae (X, Y, sigma data) takes the points
// k with x(k) <= bound < x(k + 1) for each bound (1 below the first point, the last at or above
// it): a bound on a point takes that point. 27.20-27.42 excludes 27.20 ... 27.42, where the
// search that gave the point below a bound on a point took 27.18 ... 27.40 and lost 27.18, on
// the flank of the 1 1 0 peak. Cases: both bounds on points, both between points, the lower
// bound on the first point, the upper on the last, the lower below the first. The counts are
// 100 but for markers (10^4 times a power of two) on the points within two steps of each bound,
// so that the sum of the observed counts over the points left in (SumYobs of the reliability
// block) tells which points the region took; with it the number of points left (N-P+C).
TEST_F(User_Runs, ExcludedRegionBoundsOnPointsTakeThosePoints) {
  struct Case {
    const char* what;
    const char* lo;
    const char* hi;
    bool rules_differ;   // the other search would take other points
  } cases[] = {{"bounds on points", "27.20", "27.42", true},
               {"bounds between points", "27.21", "27.41", false},
               {"lower bound on the first point", "20.00", "20.30", false},
               {"upper bound on the last point", "39.70", "40.00", true},
               {"lower bound below the first point", "19.50", "20.10", false}};
  const int n = 1001;   // 20 to 40 degrees, step 0.02
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = std::strtof(fortio::Format("(F8.2)", 20.0 + 0.02 * i).c_str(), nullptr);
  // The point of a bound by the rule of the peak windows and regions, and by the other one.
  auto at_or_below = [&](float v) {
    int k = 1;
    while (k < n && x[static_cast<std::size_t>(k)] <= v) ++k;
    return k;
  };
  auto below = [&](float v) {
    if (v <= x[0]) return 1;
    int k = 1;
    while (k < n && x[static_cast<std::size_t>(k)] < v) ++k;
    return k;
  };
  const std::string model = Slurp(Examples() / "rutile" / "rutile.pcr");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path d = dir_ / (std::string(c.lo) + "_" + c.hi);
    fs::create_directories(d);
    const float lo = std::strtof(c.lo, nullptr), hi = std::strtof(c.hi, nullptr);
    std::vector<double> y(static_cast<std::size_t>(n), 100.0);
    double marker = 1.0e4;
    for (int i = 0; i < n; ++i) {
      const float xi = x[static_cast<std::size_t>(i)];
      if (std::abs(xi - lo) < 0.045f || std::abs(xi - hi) < 0.045f) {
        y[static_cast<std::size_t>(i)] = marker;
        marker *= 2.0;
      }
    }
    std::string xy = "XYDATA\nrutile markers as x y sigma\n\n\n\n\n";
    for (int i = 0; i < n; ++i)
      xy += fortio::Format("(F8.2,F14.1,F12.3)", static_cast<double>(x[static_cast<std::size_t>(i)]), y[static_cast<std::size_t>(i)],
                           std::sqrt(y[static_cast<std::size_t>(i)])) + "\n";
    Put(d / "rutile.dat", xy);
    // The example's model with nothing refined, Ins 10 and one excluded region.
    std::istringstream in(model);
    std::string text, l;
    for (int k = 1; std::getline(in, l); ++k) {
      if (k == 3) l = "   0   7   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0";
      if (k == 5) l = "   0   0   1   0   0   0   0   0   0   1  10   0   0   0   0   0   0";
      if (k == 9) l = "  1  0.01  1.00  1.00  1.00  1.00    20.0000   0.020000    40.0000   0.000   0.000";
      if (k == 11) {
        text += "! Excluded regions (LowT  HighT) for Pattern#  1\n";
        text += std::string("  ") + c.lo + "  " + c.hi + "\n";
        l = "   0    !Number of refined parameters";
      }
      text += l + "\n";
    }
    for (const char* code : {"11.0", "21.00", "31.00", "41.00", "51.00", "131.00", "121.00", "141.00", "61.00000",
                             "71.000", "81.000", "91.000", "101.00000", "111.00000"})
      for (std::size_t at = text.find(code); at != std::string::npos; at = text.find(code, at + 1))
        if ((at == 0 || text[at - 1] == ' ') && (at + std::strlen(code) == text.size() || text[at + std::strlen(code)] == ' ' ||
                                                 text[at + std::strlen(code)] == '\n'))
          text.replace(at, std::strlen(code), std::string(std::strlen(code) - 4, ' ') + "0.00");
    Put(d / "rutile.pcr", text);
    const Child r = Run(d, {"rutile"});
    ASSERT_EQ(r.status, 0) << r.out;
    const int first = at_or_below(lo), last = at_or_below(hi);
    double sum = 0.0;
    for (int i = 1; i <= n; ++i)
      if (i < first || i > last) sum += y[static_cast<std::size_t>(i - 1)];
    if (c.rules_differ) {
      double other = 0.0;
      for (int i = 1; i <= n; ++i)
        if (i < below(lo) || i > below(hi)) other += y[static_cast<std::size_t>(i - 1)];
      ASSERT_GT(std::abs(other - sum), 0.01 * sum);
    }
    const std::string listing = Slurp(d / "rutile.out");
    const std::size_t block = listing.rfind("RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS");
    ASSERT_NE(block, std::string::npos) << listing;
    const std::size_t npc = listing.find("=> N-P+C:", block), sums = listing.find("SumYobs", block);
    ASSERT_NE(npc, std::string::npos);
    ASSERT_NE(sums, std::string::npos);
    EXPECT_EQ(std::stoi(listing.substr(npc + 9, 12)), n - (last - first + 1)) << listing.substr(npc, 40);
    std::istringstream row(listing.substr(listing.find('\n', sums) + 1));
    double ydif = 0.0, yobs = 0.0;
    ASSERT_TRUE(row >> ydif >> yobs);
    EXPECT_NEAR(yobs, sum, 6.0e-4 * sum) << "points " << first << " to " << last << " excluded";
  }
}

// The counts of an example's free-format pattern (after its heading line) as the STD data
// block of one GSAS bank, ten (I2,I6) pairs a record: the last record padded to its ten
// pairs as GSAS writes it, or written twice.
struct Gsas_Bank {
  std::string text;
  std::size_t points = 0, records = 0;
};
Gsas_Bank Gsas_Bank_Of(const fs::path& dat, const std::string& heading, const std::string& coefficients,
                       bool padded, bool last_twice) {
  std::istringstream in(Slurp(dat));
  std::string head;
  std::getline(in, head);
  std::vector<long> counts;
  for (long c = 0; in >> c;) counts.push_back(c);
  Gsas_Bank b;
  b.points = counts.size();
  b.records = (counts.size() + 9) / 10;
  b.text = heading + fortio::Format("(A,I0,A,I0,A)", "BANK 1 ", static_cast<int>(b.points), " ",
                                    static_cast<int>(b.records), " CONST " + coefficients + " 0 0 STD") + "\n";
  const std::size_t fields = padded ? b.records * 10 : counts.size();
  std::string record;
  for (std::size_t i = 0; i < fields; ++i) {
    record += i < counts.size() ? fortio::Format("(I2,I6)", 1, static_cast<int>(counts[i])) : fortio::Format("(I2,I6)", 0, 0);
    if (i % 10 == 9 || i + 1 == fields) {
      b.text += record + "\n";
      if (i + 1 < fields) record.clear();
    }
  }
  if (last_twice) b.text += record + "\n";   // the last record again
  return b;
}

// The summaries of a run from the free-format file and of one from the GSAS bank: the
// same, line for line, but for the line that names the format and the CPU time.
void Expect_Same_Summary(const fs::path& free, const fs::path& gsas) {
  std::string sa = Without_Clock(free), sb = Without_Clock(gsas);
  const std::string fa = " => Data supplied in free format for pattern:  1", fb = " => Data read from GSAS file for pattern:  1";
  ASSERT_TRUE(Has(sa, fa)) << sa;
  ASSERT_TRUE(Has(sb, fb)) << sb;
  sb.replace(sb.find(fb), fb.size(), fa);
  const auto without_cpu = [](const std::string& t) {
    std::istringstream in(t);
    std::string out;
    for (std::string l; std::getline(in, l);)
      if (!Has(l, "CPU Time")) out += l + "\n";
    return out;
  };
  EXPECT_EQ(without_cpu(sa), without_cpu(sb));
}

// The rutile pattern as a GSAS bank of 6001 points in 601 records of ten, its last record
// padded to its ten values as GSAS writes it: the run reads NCHAN counts and refines to the
// same numbers, line for line, as from the free-format file.
TEST_F(User_Runs, GsasBankWithAPaddedLastRecordRefinesAsItsCounts) {
  const fs::path free = Copy_Example("rutile", "free");
  const fs::path gsas = Copy_Example("rutile", "gsas");
  const Gsas_Bank bank = Gsas_Bank_Of(free / "rutile.dat", "rutile TiO2 as a GSAS bank\nInstrument parameter file: none\n",
                                      "1000.00 2.00", true, false);
  ASSERT_EQ(bank.points, 6001u);
  Put(gsas / "rutile.dat", bank.text);
  Set_Item(gsas / "rutile.pcr", 5, 10, "12");
  const Child a = Run(free, {"rutile"}), b = Run(gsas, {"rutile"});
  ASSERT_EQ(a.status, 0) << a.out;
  ASSERT_EQ(b.status, 0) << b.out;
  Expect_Same_Summary(free / "rutile.sum", gsas / "rutile.sum");
}

// The perovskite neutron pattern as a GSAS bank of 3001 points whose file repeats its last
// record once after them (as a distributed neutron file does: the run stopped, refusing
// the bank): the run reads NCHAN counts, refines to the same numbers as from the
// free-format file, and names the line it did not read in the listing and on the screen.
TEST_F(User_Runs, GsasBankWithItsLastRecordRepeatedRefinesAsItsCountsAndNamesTheLine) {
  const fs::path free = Copy_Example("perovskite", "free");
  const fs::path gsas = Copy_Example("perovskite", "gsas");
  const Gsas_Bank bank = Gsas_Bank_Of(free / "perovskite.dat", "perovskite CaTiO3 as a GSAS bank\n", "500.00 5.00", false, true);
  ASSERT_EQ(bank.points, 3001u);
  Put(gsas / "perovskite.dat", bank.text);
  Set_Item(gsas / "perovskite.pcr", 5, 10, "12");
  const Child a = Run(free, {"perovskite"}), b = Run(gsas, {"perovskite"});
  ASSERT_EQ(a.status, 0) << a.out;
  ASSERT_EQ(b.status, 0) << b.out;
  const std::string warning = " => WARNING: the GSAS-file perovskite.dat holds 1 line after the 3001 points (NCHAN) of its "
                              "data block, not read: line " + std::to_string(2 + bank.records + 1) + "\n";
  EXPECT_TRUE(Has(b.out, warning)) << b.out;
  EXPECT_TRUE(Has(Slurp(gsas / "perovskite.out"), warning));
  Expect_Same_Summary(free / "perovskite.sum", gsas / "perovskite.sum");
}

// Nat above the atom lines given: the message says how many atoms were expected and where
// the atom lines ended (it was "FindFMT: separator missing !" on the Scale line).
TEST_F(User_Runs, NatAboveTheAtomLinesIsNamed) {
  const fs::path d = Copy_Example("rutile");
  Set_Item(d / "rutile.pcr", 20, 0, "3");
  const Child r = Run(d, {"rutile"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.out, " Nat = 3 atoms were expected for phase 1, but the atom lines ended after 2 atom(s)\n")) << r.out;
  EXPECT_TRUE(Has(r.out, " The line where atom 3 was expected: '0.011250")) << r.out;
  EXPECT_TRUE(Has(r.out, " => Please check your input file at line:     30 !")) << r.out;
  EXPECT_FALSE(Has(r.out, "separator missing")) << r.out;
}

// Messages that name the cause: the system's reason of a file that cannot be opened, the
// line of a data file that does not read as its Ins flag says, and the fatal message on
// standard error as well as in the listing and the summary.
TEST_F(User_Runs, MessagesNameTheCause) {
  {
    SCOPED_TRACE("listing that cannot be written");
    const fs::path d = Copy_Example("rutile", "listing");
    fs::create_directory(d / "rutile.out");
    const Split_Child r = Run_Split(d, {"rutile"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.out, " => Error opening file: rutile.out Unit: 7 (Is a directory)")) << r.out;
    EXPECT_TRUE(Has(r.err, " => Error opening file: rutile.out Unit: 7 (Is a directory)")) << r.err;
  }
  {
    SCOPED_TRACE("bad point of X, Y, sigma data");
    const fs::path d = Copy_Example("rutile", "xy");
    Put(d / "rutile.dat", "XYDATA\n\n\n\n\n\n10.0 100 10\n10.02 120 11\n10.04 nan 12\n10.06 130 11\n");
    Set_Item(d / "rutile.pcr", 5, 10, "10");
    const Split_Child r = Run_Split(d, {"rutile"});
    EXPECT_EQ(r.status, 1);
    const char* where = " => The data file rutile.dat cannot be read as the Ins flag says: the reading stopped at line 9: 'nan' is no finite number";
    EXPECT_TRUE(Has(r.out, where)) << r.out;
    EXPECT_TRUE(Has(r.err, where)) << r.err;
    EXPECT_TRUE(Has(r.err, "Error on Intensity file, check your instr parameter!")) << r.err;
    EXPECT_TRUE(Has(Slurp(d / "rutile.out"), where));
    EXPECT_TRUE(Has(Slurp(d / "rutile.sum"), "Error on Intensity file, check your instr parameter!"));
  }
  {
    SCOPED_TRACE("count of the free format that is no number");
    const fs::path d = Copy_Example("rutile", "free");
    std::string text = Slurp(d / "rutile.dat");
    // The 19th count: the third of the third line of counts (eight a line).
    std::size_t at = 0;
    for (int l = 0; l < 3; ++l) at = text.find('\n', at) + 1;
    for (int k = 0; k < 2; ++k) at = text.find_first_not_of(' ', text.find_first_of(' ', text.find_first_not_of(' ', at)));
    text.replace(at, text.find_first_of(" \n", at) - at, "inf");
    Put(d / "rutile.dat", text);
    const Split_Child r = Run_Split(d, {"rutile"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, " => The data file rutile.dat cannot be read as the Ins flag says: the reading stopped at line 4: 'inf' is no finite number\n"))
        << r.err;
  }
}

// The summary's atom table gives each atom's site multiplicity, and each Bragg R-factor is
// named by the model it belongs to (the cycle's start, or the final model).
TEST_F(User_Runs, SummaryMultiplicitiesAndNamedRFactors) {
  const fs::path d = Copy_Example("rutile");
  ASSERT_EQ(Run(d, {"rutile"}).status, 0);
  const std::string sum = Slurp(d / "rutile.sum"), out = Slurp(d / "rutile.out");
  auto mult = [&sum](const std::string& label) {
    const std::size_t at = sum.find("\n " + label + " ");
    EXPECT_NE(at, std::string::npos) << label;
    if (at == std::string::npos) return -1;
    const std::string line = sum.substr(at + 1, sum.find('\n', at + 1) - at - 1);
    return std::stoi(line.substr(line.size() - 4));
  };
  EXPECT_EQ(mult("Ti    "), 2);   // 2a of P 42/m n m
  EXPECT_EQ(mult("O     "), 4);   // 4f
  EXPECT_TRUE(Has(out, " => ---------> Pattern#  1\n => (R-factors of the model this cycle started from, before its shifts)\n"));
  EXPECT_TRUE(Has(sum, "BRAGG R-Factors and weight fractions for Pattern #  1\n     (final model: the values the run ends at)\n"));
}

// The command line: help and version exit 0 without touching a file; an unknown option is
// no file code.
TEST_F(User_Runs, HelpAndVersion) {
  for (const std::string option : {"-h", "--help"}) {
    const Split_Child r = Run_Split(dir_, {option});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: rivanoc CODE [DATA[.EXT]] [LOG | lprompt]\n", 0), 0u) << r.out;
    for (const char* part : {"CODE.out", "CODE.sum", "CODE.prf", "CODE.new", "RIVANO ", "RIVANO_THREADS", "--version"})
      EXPECT_TRUE(Has(r.out, part)) << part;
  }
  const Split_Child v = Run_Split(dir_, {"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "rivanoc (Rivano Suite) version 6.00\n");
  const Split_Child x = Run_Split(dir_, {"-x"});
  EXPECT_EQ(x.status, 2);
  EXPECT_EQ(x.err, "rivanoc: unknown option -x (rivanoc --help gives the usage)\n");
  for (const auto& e : fs::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "stdout.txt" || name == "stderr.txt") << name;
  }
  // The README lists the same command line.
  const std::string readme = Slurp(fs::path(RVS_SOURCE_DIR) / "README.md");
  EXPECT_TRUE(Has(readme, "    rivanoc CODE [DATA[.EXT]] [LOG | lprompt]\n    rivanoc -h | --help | --version\n"));
}

// The cycles on several threads: a triclinic refinement (P -1, twelve atoms, 20,001 points,
// 2,849 reflections, 65 parameters; its pattern made by the program's own calculation with
// counting noise from triclinic_sim.pcr) writes the same files, byte for byte apart from the
// clock, at 1, 2 and 7 threads.
class Threads : public Scratch {};


TEST_F(Threads, TriclinicRunIsTheSameAtOneTwoAndSevenThreads) {
  const fs::path fixture = fs::path(RVS_SOURCE_DIR) / "refine" / "console" / "tests" / "data" / "triclinic";
  std::vector<fs::path> dirs;
  for (const char* threads : {"1", "2", "7"}) {
    const fs::path d = dir_ / (std::string("threads_") + threads);
    fs::create_directories(d);
    for (const char* f : {"triclinic.pcr", "triclinic.dat"}) fs::copy_file(fixture / f, d / f);
    // Two cycles are enough to carry shifts from one cycle into the next.
    Edit(d / "triclinic.pcr", "\n  3  0.01", "\n  2  0.01");
    ::setenv("RIVANO_THREADS", threads, 1);
    const Child r = Run(d, {"triclinic"});
    ::unsetenv("RIVANO_THREADS");
    ASSERT_EQ(r.status, 0) << threads << " threads\n" << r.out;
    dirs.push_back(d);
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dirs[0])) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const char* f : {"triclinic.out", "triclinic.sum", "triclinic.prf", "console.txt"})
    EXPECT_TRUE(std::find(names.begin(), names.end(), f) != names.end()) << f;
  EXPECT_NE(Slurp(dirs[0] / "triclinic.out").find("CYCLE No.:    2"), std::string::npos);
  for (std::size_t k = 1; k < dirs.size(); ++k) {
    std::vector<std::string> other;
    for (const auto& e : fs::directory_iterator(dirs[k])) other.push_back(e.path().filename().string());
    std::sort(other.begin(), other.end());
    EXPECT_EQ(names, other);
    for (const std::string& f : names)
      EXPECT_TRUE(Without_Clock(dirs[0] / f) == Without_Clock(dirs[k] / f)) << f << " differs at " << dirs[k];
  }
}

// A large calculated pattern: a random P 1 model of 1,200 atoms (made by
// scripts/make-large-model 1200 --seed 7, with its dimension file raising the atom,
// reflection and point limits) gives the same files at 1 and 7 threads.
TEST_F(Threads, LargeModelCalculationIsTheSameAtOneAndSevenThreads) {
  const fs::path fixture = fs::path(RVS_SOURCE_DIR) / "refine" / "console" / "tests" / "data" / "large1200";
  std::vector<fs::path> dirs;
  for (const char* threads : {"1", "7"}) {
    const fs::path d = dir_ / (std::string("large_") + threads);
    fs::create_directories(d);
    for (const char* f : {"large1200.pcr", "rivano.dim"}) fs::copy_file(fixture / f, d / f);
    ::setenv("RIVANO_THREADS", threads, 1);
    const Child r = Run(d, {"large1200"});
    ::unsetenv("RIVANO_THREADS");
    ASSERT_EQ(r.status, 0) << threads << " threads\n" << r.out;
    dirs.push_back(d);
  }
  const std::string out = Slurp(dirs[0] / "large1200.out");
  EXPECT_TRUE(Has(out, " => Number of atoms:  1200")) << out.substr(0, 4000);
  const std::string head = " => The number of reflections generated is:";
  const std::size_t at = out.find(head);
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(std::stol(out.substr(at + head.size(), 8)), 10000);
  for (const char* f : {"large1200.out", "large1200.sum", "large1200.prf", "large1200.sim"}) {
    ASSERT_TRUE(fs::exists(dirs[0] / f)) << f;
    EXPECT_TRUE(Without_Clock(dirs[0] / f) == Without_Clock(dirs[1] / f)) << f << " differs at 7 threads";
  }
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
