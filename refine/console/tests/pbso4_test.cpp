// Real data: the PbSO4 round-robin patterns (an X-ray pattern, Cu Ka1/Ka2 from 10 to 160
// degrees, and a neutron pattern at 1.909 A, both in GSAS raw format), refined by rivanoc from a
// usual start: the Pnma structure of the literature, a background of five terms (four for the
// neutrons), U V W of a typical instrument. The control files are our own
// (data/pbso4); the data are read where the shared data of the project lie, beside the source
// tree (../shared/data/pbso4, or the folder RVS_PBSO4_DATA names), and the test is skipped,
// saying so, where they are not.
//
// Each run must end converged and fit no worse than the code of commit 8eb62970 ended on the
// same files, measured once with it (the R-factors not corrected for background, as the run
// gives them): the X-ray Rietveld refinement ran its 30 cycles without converging, at Rwp 8.84
// (Chi2 3.21); the profile matching of the X-ray pattern its 30 cycles without converging, at
// Rwp 7.42 (Chi2 2.26); the joint refinement converged in 20 cycles at Rwp 9.01 and 4.34; the
// neutrons alone converged in 6 cycles at Rwp 4.30.
//
// From starts whose Gaussian widths cross zero on the way (no monochromator, or a start whose
// widths are nearly all in X), the square of the Gaussian FWHM of hundreds of reflections went
// below zero with 8eb62970 (its note at the end named 640 to 680 of them): each run must end no worse than 8eb62970 did, and either converge or end at its
// best state, said so (the end it claims is no worse than the start of another run from it).
// 8eb62970 ran the X-ray Rietveld refinement without monochromator its 30 cycles without
// converging, at Rwp 10.4 (Chi2 4.41); its profile matching likewise, at Rwp 7.41 (Chi2 2.25);
// the usual start with widths in X ran 80 cycles without converging, at Rwp 12.2 (Chi2 6.10).
// The seven runs take about three seconds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Slurp;
using console_tests::Start;
using console_tests::Wait;

fs::path Pbso4_Data() {
  const char* given = std::getenv("RVS_PBSO4_DATA");
  return given != nullptr && *given != '\0' ? fs::path(given) : fs::path(RVS_PBSO4_DATA);
}

// The closing agreement of each pattern, from the last "R-Factors:" line of the pattern on the
// screen: Rwp and Chi2 by pattern number.
struct Agreement {
  double rwp = -1.0, chi2 = -1.0;
};
std::vector<Agreement> Closing_Agreement(const std::string& screen, int patterns) {
  std::vector<Agreement> out(static_cast<std::size_t>(patterns));
  static const std::regex line(R"(=> R-Factors:\s+(\S+)\s+(\S+)\s+Chi2:\s+(\S+)\s+DW-Stat\.:\s+\S+\s+Patt#:\s+(\d+))");
  for (std::sregex_iterator it(screen.begin(), screen.end(), line), end; it != end; ++it) {
    const int q = std::stoi((*it)[4]);
    if (q < 1 || q > patterns) continue;
    out[static_cast<std::size_t>(q - 1)] = {std::stod((*it)[2]), std::stod((*it)[3])};
  }
  return out;
}

struct Pbso4_Case {
  std::string code;
  // The data files: each file of the shared folder under the name the control file reads.
  std::vector<std::pair<std::string, std::string>> data;
  // The bound of each pattern: what commit 8eb62970 ended at on the same file.
  std::vector<Agreement> bound;
  // Whether the run must converge; otherwise it may end at its best state, saying so.
  bool converges = true;
};

class Pbso4 : public console_tests::In_Own_Folder<> {
 protected:
  Pbso4() : In_Own_Folder("rivano_pbso4_") {}
};

TEST_F(Pbso4, RefinementsOfTheRoundRobinDataConvergeNoWorseThanBefore) {
  const fs::path shared = Pbso4_Data();
  if (!fs::exists(shared / "PBSO4.XRA") || !fs::exists(shared / "PBSO4.CWN"))
    GTEST_SKIP() << "the PbSO4 round-robin data are not in " << shared
                 << " (PBSO4.XRA, PBSO4.CWN): set RVS_PBSO4_DATA to their folder";
  const fs::path controls = fs::path(RVS_TEST_DATA) / "pbso4";
  const std::vector<Pbso4_Case> cases = {
      {"pbso4_xray", {{"PBSO4.XRA", "pbso4_xray.dat"}}, {{8.84, 3.21}}},
      {"pbso4_pm", {{"PBSO4.XRA", "pbso4_pm.dat"}}, {{7.42, 2.26}}},
      {"pbso4_neutron", {{"PBSO4.CWN", "pbso4_neutron.dat"}}, {{4.30, 4.90}}},
      {"pbso4_joint", {{"PBSO4.XRA", "PBSO4.XRA"}, {"PBSO4.CWN", "PBSO4.CWN"}}, {{9.01, 3.33}, {4.34, 4.98}}},
      {"pbso4_xray_nomono", {{"PBSO4.XRA", "pbso4_xray_nomono.dat"}}, {{10.4, 4.41}}, false},
      {"pbso4_pm_nomono", {{"PBSO4.XRA", "pbso4_pm_nomono.dat"}}, {{7.41, 2.25}}},
      {"pbso4_usual", {{"PBSO4.XRA", "pbso4_usual.dat"}}, {{12.2, 6.10}}, false},
  };
  std::vector<pid_t> pids;
  for (const Pbso4_Case& c : cases) {
    const fs::path d = dir_ / c.code;
    fs::create_directories(d);
    for (const auto& [from, to] : c.data) fs::create_symlink(shared / from, d / to);
    fs::copy_file(controls / (c.code + ".pcr"), d / (c.code + ".pcr"));
    pids.push_back(Start(d, {c.code}));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Pbso4_Case& c = cases[i];
    SCOPED_TRACE(c.code);
    const fs::path d = dir_ / c.code;
    ASSERT_EQ(Wait(pids[i]), 0) << Slurp(d / "console.txt");
    const std::string console = Slurp(d / "console.txt");
    if (c.converges) {
      EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
      EXPECT_EQ(console.find("=> WARNING: no convergence"), std::string::npos) << console;
    } else {
      EXPECT_TRUE(console.find("Convergence reached at this CYCLE") != std::string::npos ||
                  console.find("the run ends at its best state") != std::string::npos ||
                  console.find(", the best it had (Chi2 over all points") != std::string::npos)
          << console;
      // Not the end of a step that raised the sum at every length tried.
      EXPECT_EQ(console.find("=> WARNING: no shorter step lowered Chi2"), std::string::npos) << console;
    }
    const std::vector<Agreement> got = Closing_Agreement(console, static_cast<int>(c.bound.size()));
    for (std::size_t q = 0; q < c.bound.size(); ++q) {
      SCOPED_TRACE("pattern " + std::to_string(q + 1));
      ASSERT_GT(got[q].rwp, 0.0) << console;
      EXPECT_LE(got[q].rwp, c.bound[q].rwp);
      EXPECT_LE(got[q].chi2, c.bound[q].chi2);
    }
  }
}

}  // namespace
