// Where a refinement ends, what it says of that end, and what a rerun from the control file
// it wrote does from there. Each run is the program run as a child process on data our own
// calculations made.
//
// - A model whose minimum lies where a derivative vanishes: the ferromagnetic moment of MnF2
//   refined against the pattern of its antiferromagnet (ferromagnet/mnf2f_on_af.pcr against
//   mnf2af_sim.pcr). At moment 0 the moment's derivative vanishes and every least-squares step
//   in it overshoots, at a sixteenth of its length too. A run never goes on from, nor ends
//   at, a state far above the best it had: the control file it writes is where a rerun starts
//   from, and a rerun stays there.
// - The warning that the refinement "did not reach a minimum" (or stopped "without reaching a
//   minimum") is said only where a rerun from the written control file lowers Chi2 or moves a
//   value by more than a tenth of its deviation: over chains of runs of profile matchings with
//   widths clamped at high angles (U fixed below 0), from a cell too small, a Rietveld
//   refinement and the moment above.
// - The listing gives the values that the run goes on from after a retried step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Lines;
using console_tests::Chi2_Of_All_Points;
using console_tests::Refined;
using console_tests::Refined_Parameters;
using console_tests::Slurp;
using console_tests::Start;
using console_tests::Wait;
using console_tests::With_Field;

fs::path Data() { return fs::path(RVS_TEST_DATA); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The end of one run, as its files give it.
struct Run_End {
  std::string console, listing, summary;
  std::vector<Refined> values;
  // Chi2 over every non-excluded point (the same points and parameters in every run of a
  // chain), with the digits of the N-sigma of the goodness of fit: N-sigma = (Chi2 - 1)
  // sqrt(dof / 2), dof the N-P+C of the block.
  double chi2 = -1.0;
  // The summary says that the refinement did not reach its minimum.
  bool warned = false;
};

Run_End Read_End(const fs::path& dir, const std::string& code) {
  Run_End e;
  e.console = Slurp(dir / "console.txt");
  e.listing = Slurp(dir / (code + ".out"));
  e.summary = Slurp(dir / (code + ".sum"));
  e.values = Refined_Parameters(e.listing);
  e.chi2 = Chi2_Of_All_Points(e.summary);
  e.warned = Has(e.summary, "did not reach a minimum") || Has(e.summary, "without reaching a minimum");
  return e;
}

double Largest_Move(const Run_End& a, const Run_End& b) { return console_tests::Largest_Move(a.values, b.values); }

// The first number after `key` at or after `from` in a text (-1 when there is none).
double Number_After(const std::string& text, const std::string& key, std::size_t from = 0) {
  const std::size_t at = text.find(key, from);
  if (at == std::string::npos) return -1.0;
  std::istringstream in(text.substr(at + key.size(), 40));
  double x = -1.0;
  in >> x;
  return x;
}

class Run_Ends : public console_tests::In_Own_Folder<> {
 protected:
  Run_Ends() : In_Own_Folder("rivano_run_end_") {}
  // The pattern of the calculation `sim` (a control file of the data folder `sub`, run under
  // the code noise_1) as the data of `code` in the folder of the test, with the control file
  // `code` of that folder beside it (Pcr 1: the run writes its control file back).
  void Prepare(const std::string& sub, const std::string& sim, const std::string& code) {
    fs::copy_file(Data() / sub / (sim + ".pcr"), dir_ / "noise_1.pcr");
    ASSERT_EQ(Wait(Start(dir_, {"noise_1"})), 0) << Slurp(dir_ / "console.txt");
    fs::copy_file(dir_ / "noise_1.sim", dir_ / (code + ".dat"));
    std::string text = Slurp(Data() / sub / (code + ".pcr"));
    text = With_Field(text, "!Ipr Ppl Ioc Mat Pcr", 4, "1");
    std::ofstream(dir_ / (code + ".pcr"), std::ios::binary) << text;
  }
  // A run of `code` from its control file as the last run left it, with NCY set to ncy (0:
  // as it stands).
  Run_End Run(const std::string& code, int ncy = 0) {
    if (ncy > 0) {
      const fs::path pcr = dir_ / (code + ".pcr");
      const std::string text = With_Field(Slurp(pcr), "!NCY", 0, std::to_string(ncy));
      std::ofstream(pcr, std::ios::binary) << text;
    }
    EXPECT_EQ(Wait(Start(dir_, {code})), 0) << Slurp(dir_ / "console.txt");
    return Read_End(dir_, code);
  }
};

// The moment's step overshoots at every length the step control tries. The run goes back to
// the values before that step and goes on with the moment held there until the other values
// settle, says so (no convergence) on the screen, in the listing and in the summary, naming
// the moment, and writes those values: the rerun from its control file starts at the Chi2 the
// first run ended with, and stays there.
TEST_F(Run_Ends, AStepThatNoShorterStepMendsEndsTheRunAtItsBestValues) {
  ASSERT_NO_FATAL_FAILURE(Prepare("ferromagnet", "mnf2af_sim", "mnf2f_on_af"));
  const Run_End first = Run("mnf2f_on_af");
  const Run_End second = Run("mnf2f_on_af");
  for (const Run_End* e : {&first, &second}) {
    for (const std::string* text : {&e->console, &e->listing})
      EXPECT_TRUE(Has(*text, "no shorter step lowered Chi2")) << *text;
    // No convergence: the moment is held, and named with the cycle it was held from.
    for (const std::string* text : {&e->console, &e->summary, &e->listing}) {
      EXPECT_TRUE(Has(*text, " => WARNING: no convergence:")) << *text;
      EXPECT_TRUE(Has(*text, " =>    Rz_Mn_ph1: held from cycle")) << *text;
    }
    EXPECT_FALSE(Has(e->console, "Convergence reached"));
    ASSERT_EQ(e->values.size(), 9u);
  }
  // The Chi2 of the first cycle of the rerun, over every point, is the one the first run
  // ended with (the values written are those the summary gives).
  const double ended = Number_After(first.summary, "Chi2:", first.summary.rfind("RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS"));
  const double restarted = Number_After(second.console, "Chi2:", second.console.find(">>> CYCLE:   1"));
  ASSERT_GT(ended, 0.0);
  EXPECT_NEAR(restarted, ended, 0.01 * ended) << second.console;
  EXPECT_LE(Largest_Move(first, second), 0.1);
  EXPECT_NEAR(second.chi2, first.chi2, 1.0e-4 * first.chi2);
}

// Chains of runs, each from the control file the one before wrote: a run warns that it did
// not reach a minimum exactly when the next run lowers Chi2 over every point by more than
// 1e-4 of itself or moves a value by more than a tenth of its deviation. The profile matching
// with U fixed at -0.30 clamps the Gaussian width of some 250 reflections: it runs 5 cycles
// from its start (not yet at its minimum: its steps, lengthened where the clamps stiffen the
// equations, bring it there within 25), 25 again (where it converges), then twice one
// cycle from its minimum, where the intensities read back are formed anew.
TEST_F(Run_Ends, SaysItDidNotReachAMinimumOnlyWhereARerunMovesOn) {
  struct Chain {
    std::string name, sub, sim, code;
    std::vector<int> ncy;   // of each run (0: as the file says)
  };
  const std::vector<Chain> chains = {
      {"clamped widths", "profile_matching", "triclinic_pm_sim", "triclinic_pm_clamped", {5, 25, 1, 1}},
      {"cell too small", "profile_matching", "y2o3_pm_sim", "y2o3_pm_cell997", {0, 0}},
      {"Rietveld", "perturbed", "corundum_xray_sim", "corundum_xray", {0, 0}},
      {"moment at a vanishing derivative", "ferromagnet", "mnf2af_sim", "mnf2f_on_af", {0, 0}},
  };
  int warnings = 0;
  for (const Chain& c : chains) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_NO_FATAL_FAILURE(Prepare(c.sub, c.sim, c.code));
    std::vector<Run_End> ends;
    for (const int n : c.ncy) ends.push_back(Run(c.code, n));
    for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
      SCOPED_TRACE("run " + std::to_string(i + 1) + " and its rerun");
      const Run_End &run = ends[i], &rerun = ends[i + 1];
      ASSERT_GT(run.chi2, 0.0) << run.summary;
      ASSERT_GT(rerun.chi2, 0.0) << rerun.summary;
      const double move = Largest_Move(run, rerun);
      const bool lowered = rerun.chi2 < run.chi2 * (1.0 - 1.0e-4);
      EXPECT_EQ(run.warned, lowered || move > 0.1)
          << "largest move " << move << " deviations, Chi2 " << run.chi2 << " then " << rerun.chi2 << "\n" << run.summary;
      warnings += run.warned;
    }
  }
  // The first run of the clamped widths stops before its minimum, and says so.
  EXPECT_GE(warnings, 1);
}

// A retried step: the report of the cycle whose shifts are retried lists the whole step, and
// the listing then gives the values that the run goes on from. In the rutile example started
// from the scale 0.007 (0.0125 is true) the shifts of some cycles are halved (W among them):
// the value listed as kept is W at the start of the next cycle (its value there less its
// shift), and the whole step is what the report of the retried cycle gave.
TEST_F(Run_Ends, TheListingGivesTheValuesThatARetryKeeps) {
  fs::copy_file(fs::path(RVS_SOURCE_DIR) / "examples" / "rutile" / "rutile.dat", dir_ / "rutile.dat");
  std::string pcr = Slurp(fs::path(RVS_SOURCE_DIR) / "examples" / "rutile" / "rutile.pcr");
  const std::size_t scale = pcr.find("   0.011250    0.00000");
  ASSERT_NE(scale, std::string::npos);
  pcr.replace(scale, 22, "   0.007000    0.00000");
  std::ofstream(dir_ / "rutile.pcr") << pcr;
  ASSERT_EQ(Wait(Start(dir_, {"rutile"})), 0) << Slurp(dir_ / "console.txt");
  const std::vector<std::string> out = Lines(Slurp(dir_ / "rutile.out"));
  const std::regex kept_head(R"( => The values kept: those of cycle +(\d+) with its shifts times 0\.500000 .*)");
  // The W of the halfwidth block of the report of cycle `cycle`: value and shift.
  auto w_of = [&out](int cycle, double& value, double& shift) {
    const std::string head = " => CYCLE No.: " + std::string(4 - std::to_string(cycle).size(), ' ') + std::to_string(cycle);
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] != head) continue;
      for (std::size_t j = i + 1; j + 3 < out.size() && out[j].rfind(" => CYCLE No.:", 0) != 0; ++j)
        if (out[j] == " => Halfwidth parameters: ") {
          std::istringstream w(out[j + 3]);
          return static_cast<bool>(w >> value >> shift);
        }
    }
    return false;
  };
  int tables = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::smatch m;
    if (!std::regex_match(out[i], m, kept_head)) continue;
    ++tables;
    const int cycle = std::stoi(m[1]);
    double whole = 0.0, kept = 0.0, before = 0.0;
    bool found = false;
    for (std::size_t j = i + 2; j < out.size() && !out[j].empty(); ++j) {
      std::istringstream row(out[j]);
      int k = 0;
      std::string name;
      if (row >> k >> name && name.rfind("W-Cagl", 0) == 0) found = static_cast<bool>(row >> before >> whole >> kept);
    }
    ASSERT_TRUE(found) << out[i];
    double value = 0.0, shift = 0.0;
    ASSERT_TRUE(w_of(cycle, value, shift));
    EXPECT_NEAR(whole, value, 1e-6);
    EXPECT_NEAR(before, value - shift, 1e-6);
    ASSERT_TRUE(w_of(cycle + 1, value, shift));
    EXPECT_NEAR(kept, value - shift, 1e-6);
    EXPECT_NE(kept, whole);
  }
  EXPECT_GE(tables, 1);
}

}  // namespace
