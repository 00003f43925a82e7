// A run with a calculated pattern among its patterns is one calculation of every pattern at
// the values read: it says so on the screen and in both listings, claims no convergence, and
// writes back the control file's refined parameters and cycles as it read them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Refined;
using console_tests::Refined_Parameters;
using console_tests::Slurp;

class Calculation_Run : public console_tests::In_Own_Folder<> {
 protected:
  Calculation_Run() : In_Own_Folder("rivano_calculation_run_") {}
  // The joint example in its own folder with its job line of pattern `pattern` set to `job`.
  fs::path Joint(const std::string& sub, int pattern, const std::string& job) {
    const fs::path to = dir_ / sub;
    fs::create_directories(to);
    const fs::path from = fs::path(RVS_SOURCE_DIR) / "examples" / "joint";
    for (const char* f : {"joint_xray.dat", "joint_neutron.dat"})
      fs::copy_file(from / f, to / f, fs::copy_options::overwrite_existing);
    std::string text = Slurp(from / "joint.pcr");
    const std::string tail = "   5   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: " + std::to_string(pattern);
    const std::size_t at = text.find(tail);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.replace(at - 4, 4, job);
    std::ofstream(to / "joint.pcr", std::ios::binary) << text;
    return to;
  }
  static void Run(const fs::path& d) {
    ASSERT_EQ(console_tests::Wait(console_tests::Start(d, {"joint"})), 0) << Slurp(d / "console.txt");
  }
};

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Every row calculates: pattern 2 calculated beside an observed pattern 1 (it refined
// nothing, said "Convergence reached" at cycle 1 and wrote "0 !Number of refined parameters"
// and 1 cycle, so that the file refined nothing any more), pattern 2 an X-ray calculation,
// and pattern 1 calculated (the cycles end after its pass).
TEST_F(Calculation_Run, SaysItCalculatesAndKeepsWhatTheFileRefines) {
  struct Case {
    const char* name;
    int pattern;
    const char* job;
    bool closing_report;   // the cycle's report is written (the first pattern is observed)
  };
  const Case cases[] = {{"neutron_calculated", 2, "   3", true},
                        {"xray_calculated", 2, "   2", true},
                        {"first_calculated", 1, "   2", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path d = Joint(c.name, c.pattern, c.job);
    Run(d);
    const std::string screen = Slurp(d / "console.txt"), out = Slurp(d / "joint.out"), sum = Slurp(d / "joint.sum");
    const std::string why = " => Pattern " + std::to_string(c.pattern) + " is a calculated pattern (Job " +
                            std::to_string(std::stoi(c.job)) + "): the run calculates every pattern once";
    const std::string kept = " => The 35 refined parameters and the 20 cycles of the control file are kept as read";
    for (const std::string* text : {&screen, &out, &sum}) {
      EXPECT_TRUE(Has(*text, why));
      EXPECT_TRUE(Has(*text, kept));
      EXPECT_FALSE(Has(*text, "Convergence reached"));
      EXPECT_EQ(Has(*text, " => Nothing is refined: the patterns are calculated once"), c.closing_report);
    }
    const std::string written = Slurp(d / "joint.pcr");
    EXPECT_TRUE(Has(written, "\n      35    !Number of refined parameters\n")) << written;
    EXPECT_TRUE(Has(written, "!NCY  Eps  R_at  R_an  R_pr  R_gl\n 20  0.01")) << written;
  }
}

// The control file that the calculation wrote, its pattern observed again, refines as the
// example itself does: every code came back.
TEST_F(Calculation_Run, WrittenFileRefinesAsTheExample) {
  const fs::path example = Joint("example", 2, "   1");
  Run(example);
  const fs::path d = Joint("calculated", 2, "   3");
  Run(d);
  std::string text = Slurp(d / "joint.pcr");
  const std::string job = "   3   5   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 2";
  const std::size_t at = text.find(job);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 4, "   1");
  std::ofstream(d / "joint.pcr", std::ios::binary) << text;
  Run(d);
  const std::vector<Refined> want = Refined_Parameters(Slurp(example / "joint.out"));
  const std::vector<Refined> got = Refined_Parameters(Slurp(d / "joint.out"));
  ASSERT_EQ(want.size(), 35u);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(got[k].value, want[k].value, 0.01 * want[k].sigma) << "parameter " << k + 1;
    EXPECT_NEAR(got[k].sigma, want[k].sigma, 0.01 * want[k].sigma) << "parameter " << k + 1;
  }
}

}  // namespace

namespace {

class Run_Warnings : public console_tests::In_Own_Folder<> {
 protected:
  Run_Warnings() : In_Own_Folder("rivano_run_warnings_") {}
};

// Rutile with the scale and both occupancies refined: only the scale times the squares of the
// occupancies is fixed by the data, and the normal matrix is singular along that combination to
// its rounding. The run says so once, naming the three, and gives no correlation or deviation of
// the three as a result (the correlations of +-1 changed sign from a run to its rerun, and the
// deviations doubled). The rerun from the file written ends at the same values and says the same.
TEST_F(Run_Warnings, ExactNullDirectionIsWarnedOf) {
  const fs::path d = dir_ / "rutile";
  fs::create_directories(d);
  const fs::path from = fs::path(RVS_SOURCE_DIR) / "examples" / "rutile";
  fs::copy_file(from / "rutile.dat", d / "rutile.dat", fs::copy_options::overwrite_existing);
  std::string text = Slurp(from / "rutile.pcr");
  for (const auto& [old_text, new_text] : std::vector<std::pair<std::string, std::string>>{
           {"                 0.00     0.00     0.00   131.00      0.00", "                 0.00     0.00     0.00   131.00    151.00"},
           {"               121.00   121.00     0.00   141.00      0.00", "               121.00   121.00     0.00   141.00    161.00"},
           {"  14    !Number of refined parameters", "  16    !Number of refined parameters"}}) {
    const std::size_t at = text.find(old_text);
    ASSERT_NE(at, std::string::npos) << old_text;
    text.replace(at, old_text.size(), new_text);
  }
  std::ofstream(d / "rutile.pcr", std::ios::binary) << text;
  const std::string found = ": the normal matrix is singular along a combination of Scale_ph1_pat1, Occ_Ti_ph1 and Occ_O_ph1 (the "
                            "data fix only the combination): none of them is given a deviation or a correlation";
  const std::string warning = " => WARNING: the normal matrix is singular along a combination of Scale_ph1_pat1, Occ_Ti_ph1 and "
                              "Occ_O_ph1: the data fix only the combination, and their deviations are written as 0 (they are "
                              "not determined), with no correlation";
  std::vector<std::vector<console_tests::Refined>> values;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the run" : "its rerun");
    ASSERT_EQ(console_tests::Wait(console_tests::Start(d, {"rutile"})), 0) << Slurp(d / "console.txt");
    const std::string screen = Slurp(d / "console.txt"), listing = Slurp(d / "rutile.out"), summary = Slurp(d / "rutile.sum");
    std::size_t said = 0;
    for (std::size_t at = screen.find(found); at != std::string::npos; at = screen.find(found, at + 1)) ++said;
    EXPECT_EQ(said, 1u) << screen;
    for (const std::string* t : {&screen, &listing, &summary}) {
      EXPECT_TRUE(Has(*t, warning)) << *t;
      EXPECT_FALSE(Has(*t, "the correlation of")) << *t;
    }
    for (const char* name : {"Scale_ph1_pat1      ", "Occ_Ti_ph1          ", "Occ_O_ph1           "})
      EXPECT_NE(listing.find(std::string(name)), std::string::npos);
    std::size_t marks = 0;
    for (std::size_t at = listing.find("( +/-    not determined )"); at != std::string::npos;
         at = listing.find("( +/-    not determined )", at + 1))
      ++marks;
    EXPECT_EQ(marks, 3u) << listing;
    EXPECT_TRUE(Has(summary, "(  0)    4")) << summary;
    values.push_back(console_tests::Refined_Parameters(listing));
    // The values of the three, which the listing gives without a deviation.
    for (const char* name : {"Scale_ph1_pat1", "Occ_Ti_ph1", "Occ_O_ph1"}) {
      const std::size_t at = listing.rfind(std::string(" : ") + name);
      ASSERT_NE(at, std::string::npos) << name;
      values.back().push_back({std::stod(listing.substr(at + 23, 18)), 0.0});
    }
  }
  // The others stay within a tenth of their deviations; the three may move along the combination
  // (the step along it is the matrix's rounding), which stays: the scale times the square of each
  // occupancy.
  ASSERT_EQ(values[0].size(), values[1].size());
  const std::size_t n = values[0].size();
  for (std::size_t k = 0; k + 3 < n; ++k)
    if (values[0][k].sigma > 0.0) EXPECT_NEAR(values[1][k].value, values[0][k].value, 0.1 * values[0][k].sigma) << "value " << k;
  for (const std::size_t occ : {n - 2, n - 1}) {
    const double a = values[0][n - 3].value * values[0][occ].value * values[0][occ].value;
    const double b = values[1][n - 3].value * values[1][occ].value * values[1][occ].value;
    EXPECT_NEAR(b, a, 1.0e-4 * a) << "scale times occupancy " << occ;
  }
}

}  // namespace
