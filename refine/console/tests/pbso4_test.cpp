// Real data: the PbSO4 round-robin patterns (an X-ray pattern, Cu Ka1/Ka2 from 10 to 160
// degrees, and a neutron pattern at 1.909 A, both in GSAS raw format), refined by rivanoc. The
// control files are our own (data/pbso4); the data are read where the shared data of the
// project lie, beside the source tree (../shared/data/pbso4, or the folder RVS_PBSO4_DATA
// names), and the tests are skipped, saying so, where they are not.
//
// Starts whose Gaussian widths cross zero on the way, where a bound of the widths must cost no
// cycles: hundreds of reflections have a negative square of the Gaussian FWHM (640 to 700 of
// them), and the minimum puts most of them in their clamp. Each run converges within the
// cycles it is held to, at a Chi2 no higher than its bound:
// - three starts of the X-ray pattern with U fixed and V and W refined (a Rietveld
//   refinement, a profile matching, and the joint refinement with the neutrons), 25 cycles:
//   the code of commit 79d0687b ran all 25 without converging (Chi2 4.69, 3.50; 4.97 and 5.28)
//   and reached its minimum only with 150 cycles, the Rietveld and the joint runs converging at
//   cycle 34 (global Chi2 4.8299 and 5.2685), the profile matching ending at its best state of
//   cycle 28 (3.6384). Each must converge within 15 cycles at no more than those minima;
// - the X-ray files without monochromator (Cthm 0) and the usual start with widths in X: the
//   code of commit d057f6f6 ran the first its 30 cycles without converging and ended the
//   second at Rwp 13.1 (Chi2 7.05) after 80; 79d0687b ended both at their best state (cycles
//   10 and 73). They must converge, no worse than the code of commit 8eb62970 ended on the
//   same files (the R-factors not corrected for background, as the run gives them): the X-ray
//   refinement at Rwp 10.4 (Chi2 4.41), the usual start at Rwp 12.2 (Chi2 6.10). The usual
//   start brings 3 reflections into the range as its cell refines: the code of commit 592fbdc4
//   found them only at its first claim (cycle 11) and converged at cycle 19; building the lists
//   again once the shifts are within a deviation finds them at cycle 8, and it must converge
//   within 15;
// - the neutron pattern from U V W 0.15, -0.60, 0.30, a pseudo-Voigt whose width is all
//   Gaussian: 161 of its 199 reflections start with no width at all, their peaks missing from
//   the profile. The code of commit 926056f8 kept its steps within the widths' bounds until 56
//   were left so, the B of every atom doubled to stand for the missing peaks, and claimed
//   convergence there (Chi2 78.9, with 100 cycles) or stopped at cycle 30; 79d0687b converged at
//   cycle 21 at Chi2 4.89 (global 4.9991). It must reach that minimum within 25 cycles;
// - two more starts of the X-ray Rietveld refinement, V and W from -0.10 and 0.02 (761 squares
//   below zero at the start, 676 at the minimum) and from -0.02 and 0.003: the code of commit
//   b91804df kept the reflections reaching each point where the first cycle's narrow windows
//   put them (Ias 0), its steps falling short where the clamps stiffen the equations, and ran
//   the first its 25 cycles without converging (150 cycles: converged at cycle 27), the second
//   17. Each must converge within 15 cycles at the minimum of the first start (global 4.8299);
// - the X-ray Rietveld refinement with U refined too, from U V W 0.002, -0.010, 0.004: one
//   reflection at high angle stands at the edge of its clamp, the steps carrying it in and out,
//   and a limit of the step on it kept the claim from the cycles after the minimum. The code of
//   commit 63bd5056 converged at cycle 19 (global Chi2 4.8285, as with 100 cycles), and at 19
//   too with the reflections reaching each point found at every cycle (Ias 1, global Chi2
//   4.8284), the square held at its edge only once the steps had come below two deviations.
//   Each must converge within 15 cycles at no more than 4.8283 and 4.8284, where they do now.
//
// The ordinary refinements of the data, from the structure of the literature and U V W of a
// typical instrument, end as they did (the code of d057f6f6 ends them the same, so they hold no
// mend of the widths' bounds): each converges no worse than 8eb62970 ended on the same files:
// the X-ray Rietveld refinement at Rwp 8.84 (Chi2 3.21), its profile matching at Rwp 7.42
// (Chi2 2.26) and without monochromator 7.41 (2.25), the joint refinement at Rwp 9.01 and
// 4.34, the neutrons alone at Rwp 4.30.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

// How often `part` stands in text.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The last number after `label` on the screen (-1 when none).
double Last_After(const std::string& screen, const std::string& label) {
  const std::size_t at = screen.rfind(label);
  if (at == std::string::npos) return -1.0;
  std::istringstream in(screen.substr(at + label.size()));
  double v = -1.0;
  in >> v;
  return v;
}

struct Pbso4_Case {
  std::string code;
  // The data files: each file of the shared folder under the name the control file reads.
  std::vector<std::pair<std::string, std::string>> data;
  // The bound of each pattern's closing Rwp and Chi2.
  std::vector<Agreement> bound;
  // Where given: the cycles within which it converges, and the global Chi2 it ends at or below
  // (to the part in 1e4 of its five printed digits).
  int cycles = 0;
  double global_chi2 = 0.0;
  // The data files given binned: by the shared file's name, the points summed into one.
  std::map<std::string, int> binned = {};
};

// Every "Conv. not yet reached -> [Max] Shift(P)/(eps*Sigma)= R abs> 1" of a screen gives an R
// beyond 1: the shift it names is one that keeps the test from being met.
void Expect_Every_Max_Shift_Beyond_One(const std::string& screen) {
  static const std::regex max_shift(R"(\[Max\] Shift\(([^)]*)\)/\(eps\*Sigma\)= *(\S+) abs> 1)");
  for (std::sregex_iterator it(screen.begin(), screen.end(), max_shift), end; it != end; ++it)
    EXPECT_GT(std::abs(std::stod((*it)[2])), 1.0) << it->str();
}

// Writes the GSAS raw file `from` (a CONST bank of standard data, ten (I2,I6) fields a line) to
// `to` with every k consecutive counts summed into one point at their centre, a step k times as
// long: data stepped more coarsely than their peaks are wide.
void Write_Binned(const fs::path& from, const fs::path& to, int k) {
  std::ifstream in(from);
  std::string title, bank, line;
  std::getline(in, title);
  std::getline(in, bank);
  std::istringstream b(bank);
  std::string word, type;
  int number = 0, points = 0, records = 0;
  double start = 0.0, step = 0.0;
  b >> word >> number >> points >> records >> type >> start >> step;
  ASSERT_EQ(type, "CONST") << bank;
  std::vector<long> counts;
  while (static_cast<int>(counts.size()) < points && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (std::size_t at = 0; at < line.size() && static_cast<int>(counts.size()) < points; at += 8) {
      const std::string field = line.substr(at, 8);
      counts.push_back(field.size() > 2 ? std::atol(field.substr(2).c_str()) : 0L);
    }
  }
  ASSERT_EQ(static_cast<int>(counts.size()), points) << from;
  const int m = points / k;
  std::ofstream out(to);
  char head[96];
  std::snprintf(head, sizeof head, "BANK 1 %d %d CONST %.2f %.2f 0 0 STD", m, (m + 9) / 10, start + (k - 1) * step / 2.0, step * k);
  out << "binned by " << k << ": " << title.substr(0, 60) << "\n" << head << "\n";
  for (int i = 0; i < m; ++i) {
    long sum = 0;
    for (int j = 0; j < k; ++j) sum += counts[static_cast<std::size_t>(i * k + j)];
    char field[16];
    std::snprintf(field, sizeof field, "%8ld", sum);
    out << field << (i % 10 == 9 || i == m - 1 ? "\n" : "");
  }
}

class Pbso4 : public console_tests::In_Own_Folder<> {
 protected:
  Pbso4() : In_Own_Folder("rivano_pbso4_") {}

  // Starts the run of the neutron control file `code` of the test data in folder d (made if
  // need be), on the round-robin neutron pattern.
  pid_t Start_Neutron(const std::string& code, const fs::path& d) {
    fs::create_directories(d);
    fs::create_symlink(Pbso4_Data() / "PBSO4.CWN", d / (code + ".dat"));
    fs::copy_file(fs::path(RVS_TEST_DATA) / "pbso4" / (code + ".pcr"), d / (code + ".pcr"));
    return Start(d, {code});
  }

  // Runs every case at once, each in a folder of its own, and holds each to converge within its
  // bounds.
  void Run_And_Hold(const std::vector<Pbso4_Case>& cases) {
    const fs::path shared = Pbso4_Data();
    if (!fs::exists(shared / "PBSO4.XRA") || !fs::exists(shared / "PBSO4.CWN"))
      GTEST_SKIP() << "the PbSO4 round-robin data are not in " << shared
                   << " (PBSO4.XRA, PBSO4.CWN): set RVS_PBSO4_DATA to their folder";
    const fs::path controls = fs::path(RVS_TEST_DATA) / "pbso4";
    std::vector<pid_t> pids;
    for (const Pbso4_Case& c : cases) {
      const fs::path d = dir_ / c.code;
      fs::create_directories(d);
      for (const auto& [from, to] : c.data) {
        const auto bin = c.binned.find(from);
        if (bin == c.binned.end()) fs::create_symlink(shared / from, d / to);
        else Write_Binned(shared / from, d / to, bin->second);
        if (HasFatalFailure()) return;
      }
      fs::copy_file(controls / (c.code + ".pcr"), d / (c.code + ".pcr"));
      pids.push_back(Start(d, {c.code}));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Pbso4_Case& c = cases[i];
      SCOPED_TRACE(c.code);
      const fs::path d = dir_ / c.code;
      ASSERT_EQ(Wait(pids[i]), 0) << Slurp(d / "console.txt");
      const std::string console = Slurp(d / "console.txt");
      EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
      EXPECT_EQ(console.find("=> WARNING: no convergence"), std::string::npos) << console;
      // One closing report, that of the values written: where the final pass undid the
      // converged step, the report of the values gone back to stands in place of the
      // convergence's, on the screen and in the listing.
      const std::string listing = Slurp(d / (c.code + ".out"));
      for (const std::string* text : {&console, &listing}) {
        EXPECT_EQ(Count(*text, "Convergence reached at this CYCLE"), 1) << (text == &console ? "screen" : "listing");
        const std::size_t undone = text->find("which met the test of convergence: they are undone");
        if (undone != std::string::npos) EXPECT_GT(text->find("Convergence reached at this CYCLE"), undone);
      }
      Expect_Every_Max_Shift_Beyond_One(console);
      // Every rise of Chi2 said (of a step of the cycles or the last one) reads as a rise, however
      // small: its two figures have the digits that show it.
      static const std::regex rose(R"(Chi2 rose from (\S+) to (\S+) over all points)");
      for (std::sregex_iterator it(console.begin(), console.end(), rose), end; it != end; ++it)
        EXPECT_LT(std::stod((*it)[1]), std::stod((*it)[2])) << it->str();
      if (c.cycles > 0) {
        const double at = Last_After(console, "Convergence reached at this CYCLE !!!!: CYCLE No.");
        EXPECT_GE(at, 1.0);
        EXPECT_LE(at, c.cycles);
      }
      if (c.global_chi2 > 0.0) {
        const double chi2 = Last_After(console, "=> Global user-weighted Chi2 (Bragg contrib.):");
        EXPECT_GT(chi2, 0.0);
        EXPECT_LE(chi2, c.global_chi2 * (1.0 + 1.0e-4));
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
};

TEST_F(Pbso4, StartsWhoseWidthsCrossZeroConvergeInTheCyclesTheyNeed) {
  const std::pair<std::string, std::string> xray{"PBSO4.XRA", "PBSO4.XRA"}, neutrons{"PBSO4.CWN", "PBSO4.CWN"};
  Run_And_Hold({
      {"pbso4_widths_xray", {{"PBSO4.XRA", "pbso4_widths_xray.dat"}}, {{10.6, 4.63}}, 15, 4.8299},
      {"pbso4_widths_pm", {{"PBSO4.XRA", "pbso4_widths_pm.dat"}}, {{9.23, 3.49}}, 15, 3.6384},
      {"pbso4_widths_joint", {xray, neutrons}, {{10.9, 4.91}, {4.48, 5.29}}, 15, 5.2685},
      {"pbso4_widths_joint_shallow", {xray, neutrons}, {{10.9, 4.91}, {4.48, 5.29}}, 15, 5.2684},
      {"pbso4_widths_joint_deep", {xray, neutrons}, {{10.9, 4.91}, {4.48, 5.29}}, 16, 5.2685},
      {"pbso4_xray_nomono", {{"PBSO4.XRA", "pbso4_xray_nomono.dat"}}, {{10.4, 4.41}}, 15},
      {"pbso4_usual", {{"PBSO4.XRA", "pbso4_usual.dat"}}, {{12.2, 6.10}}, 15},
      {"pbso4_widths_neutron", {{"PBSO4.CWN", "pbso4_widths_neutron.dat"}}, {{4.30, 4.90}}, 25, 4.9991},
      {"pbso4_widths_deep", {{"PBSO4.XRA", "pbso4_widths_deep.dat"}}, {{10.6, 4.63}}, 15, 4.8299},
      {"pbso4_widths_shallow", {{"PBSO4.XRA", "pbso4_widths_shallow.dat"}}, {{10.6, 4.63}}, 15, 4.8299},
      {"pbso4_widths_u", {{"PBSO4.XRA", "pbso4_widths_u.dat"}}, {{10.6, 4.63}}, 15, 4.8283},
      {"pbso4_widths_u_ias", {{"PBSO4.XRA", "pbso4_widths_u_ias.dat"}}, {{10.6, 4.63}}, 15, 4.8284},
  });
  if (HasFatalFailure() || IsSkipped()) return;
  // The joint starts end with a converged step that the final pass undoes (the path of the
  // closing report given once, above).
  for (const char* code : {"pbso4_widths_joint_shallow", "pbso4_widths_joint_deep"})
    EXPECT_NE(Slurp(dir_ / code / "console.txt").find("which met the test of convergence: they are undone"), std::string::npos)
        << code;
  // A last step undone at a claim raised the sum by a few parts in a million, where Chi2 to five
  // digits reads the same before and after: the message shows the weighted sums that decided
  // it, far enough apart to read the rise, and the two Chi2 with the digits that show it.
  static const std::regex undone(
      R"(Chi2 rose from\s+\S+\s+to\s+\S+\s+over all points \(weighted sum of squares from\s+(\S+)\s+to\s+(\S+)\s*, rounding)"
      R"([^)]*\) with the shifts of cycle\s+\d+, which met the test of convergence: they are undone)");
  for (const char* code : {"pbso4_widths_xray", "pbso4_widths_deep", "pbso4_widths_shallow"}) {
    SCOPED_TRACE(code);
    const std::string console = Slurp(dir_ / code / "console.txt");
    for (std::sregex_iterator it(console.begin(), console.end(), undone), end; it != end; ++it)
      EXPECT_LT(std::stod((*it)[1]), std::stod((*it)[2])) << it->str();
    if (console.find("which met the test of convergence: they are undone") != std::string::npos)
      EXPECT_TRUE(std::regex_search(console, undone)) << console;
  }
}

// From the joint start with the X-ray V and W at -0.02 and 0.003 the steps creep along one
// direction on a flat minimum: the lengthened step is said with the length it is taken to, a
// sentence that ends.
TEST_F(Pbso4, ALengthenedStepOnAFlatMinimumIsSaidWhole) {
  const fs::path shared = Pbso4_Data();
  if (!fs::exists(shared / "PBSO4.XRA") || !fs::exists(shared / "PBSO4.CWN"))
    GTEST_SKIP() << "the PbSO4 round-robin data are not in " << shared << ": set RVS_PBSO4_DATA to their folder";
  const std::string code = "pbso4_widths_joint_shallow";
  for (const char* f : {"PBSO4.XRA", "PBSO4.CWN"}) fs::create_symlink(shared / f, dir_ / f);
  fs::copy_file(fs::path(RVS_TEST_DATA) / "pbso4" / (code + ".pcr"), dir_ / (code + ".pcr"));
  ASSERT_EQ(Wait(Start(dir_, {code})), 0) << Slurp(dir_ / "console.txt");
  const std::string console = Slurp(dir_ / "console.txt");
  const std::string said = ": the last two steps ran one way, the second the shorter, on a flat minimum: this step is applied ";
  const std::size_t at = console.find(said);
  ASSERT_NE(at, std::string::npos) << console;
  const std::string line = console.substr(at + said.size(), console.find('\n', at) - at - said.size());
  EXPECT_EQ(line.substr(4), " times its length, the length it and the steps that would follow it add up to") << line;
}

// The neutron start from U V W 0.10, -0.50, 0.30 loses the width of about 140 reflections at
// high angle for good (U goes below 0, every term refined; no moderate rise of W gives them one
// back): the code of commit 23b79265 claimed convergence at cycle 20 at Chi2 214, where the
// rerun of its written file claims again at once, and where U set to 0 takes the same file to
// the data's minimum (Chi2 4.89) in 7 cycles. The run claims no convergence and says why.
TEST_F(Pbso4, AStartThatLeavesPeaksWithoutWidthClaimsNoConvergence) {
  const fs::path shared = Pbso4_Data();
  if (!fs::exists(shared / "PBSO4.CWN"))
    GTEST_SKIP() << "the PbSO4 round-robin data are not in " << shared << " (PBSO4.CWN): set RVS_PBSO4_DATA to their folder";
  const std::string code = "pbso4_widths_neutron_deep";
  ASSERT_EQ(Wait(Start_Neutron(code, dir_)), 0) << Slurp(dir_ / "console.txt");
  const std::string console = Slurp(dir_ / "console.txt");
  EXPECT_EQ(console.find("Convergence reached"), std::string::npos) << console;
  EXPECT_NE(console.find("reflection(s) have no width (the square of their Gaussian FWHM below 0, nothing else widening them,"
                         " every term of it refined), their peaks missing from the fit: these values stand at no minimum"),
            std::string::npos)
      << console;
  for (const std::string& text : {console, Slurp(dir_ / (code + ".sum"))})
    EXPECT_NE(text.find("=> WARNING: the refinement stopped after cycle  30 without reaching a minimum: "), std::string::npos) << text;
}

// Two more neutron starts that leave reflections without width at a claim: from U V W 0.08,
// -0.65, 0.30 the reflection list generated again at the values of cycle 20 is another, and from
// 0.15, -0.75, 0.40 the reflections reaching each point found again at cycle 12 (Ias 0) are
// others. Either changes the problem, and the cycles go on with it, as they do where every
// reflection has a width. The code of commit 8f6f364a refused those claims for the peaks without
// width before it looked: the values stood where they were to the last cycle, and the first run
// ended at the list of its final pass, global Chi2 8108 (the cycles had stood at 1374); the second
// at 572.8. The run goes on with what it built (global Chi2 477.6 and 166.5), claiming nothing.
TEST_F(Pbso4, AClaimRefusedForPeaksWithoutWidthStillBuildsWhatChangedAgain) {
  const fs::path shared = Pbso4_Data();
  if (!fs::exists(shared / "PBSO4.CWN"))
    GTEST_SKIP() << "the PbSO4 round-robin data are not in " << shared << " (PBSO4.CWN): set RVS_PBSO4_DATA to their folder";
  struct Case {
    std::string code, built_again;
    double global_chi2;  // the bound of the closing global Chi2
  };
  const std::vector<Case> cases = {
      {"pbso4_widths_neutron_list", "the reflection list generated again at these values is another", 600.0},
      {"pbso4_widths_neutron_swing", "the reflections reaching each point found again at these values", 300.0},
  };
  std::vector<pid_t> pids;
  for (const Case& c : cases) {
    const fs::path d = dir_ / c.code;
    pids.push_back(Start_Neutron(c.code, d));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.code);
    const fs::path d = dir_ / c.code;
    ASSERT_EQ(Wait(pids[i]), 0) << Slurp(d / "console.txt");
    const std::string console = Slurp(d / "console.txt");
    EXPECT_NE(console.find(c.built_again), std::string::npos) << console;
    EXPECT_EQ(console.find("Convergence reached"), std::string::npos) << console;
    const double chi2 = Last_After(console, "=> Global user-weighted Chi2 (Bragg contrib.):");
    EXPECT_GT(chi2, 0.0);
    EXPECT_LE(chi2, c.global_chi2) << console;
  }
}

// Two neutron starts whose cycles go on from a lift of W. From U V W 0.12, -0.55, 0.32 a step
// of W fails at every length at cycle 16 and W is held; the lift at the next claim raises it:
// the hold, made where peaks were missing, is released there, where the code of commit 592fbdc4
// kept it and ended at global Chi2 62.7 with W held. The second file stands at V^2 = 4UW (the
// Gaussian width reaches zero near 123 degrees, 15 reflections narrower than the step of 0.05,
// no square below zero), where the same code claimed convergence at cycle 1 at 70.3: the claim
// names those reflections and W is raised. Both converge at the data's minimum.
TEST_F(Pbso4, NeutronStartsGoOnFromTheLiftOfTheirWidths) {
  Run_And_Hold({
      {"pbso4_widths_neutron_held", {{"PBSO4.CWN", "pbso4_widths_neutron_held.dat"}}, {{4.30, 4.90}}, 26, 4.9991},
      {"pbso4_widths_neutron_edge", {{"PBSO4.CWN", "pbso4_widths_neutron_edge.dat"}}, {{4.30, 4.90}}, 10, 4.9991},
  });
  if (HasFatalFailure() || IsSkipped()) return;
  const std::string edge = Slurp(dir_ / "pbso4_widths_neutron_edge" / "console.txt");
  EXPECT_NE(edge.find("=> Cycle   1: the shifts met the test of convergence, but 15 reflection(s) are narrower than one step of"
                      " their pattern (15 at 2theta 120.529 to 126.160 in pattern 1;"),
            std::string::npos)
      << edge;
  EXPECT_NE(edge.find("W-Cagl_ph1_pat1 raised until every reflection is wider than a step"), std::string::npos) << edge;
}

// Data stepped more coarsely than their peaks are wide: the X-ray pattern binned by 8 (steps of
// 0.2 degrees, where its peaks are some 0.17 wide at low angle), alone and with the neutrons,
// and the neutron pattern binned by 16 (0.8 degrees, its narrowest peaks some 0.3 wide), each
// from the ordinary start with its scale times the points binned. Their peaks are narrower than
// a step but their Gaussian squares are nowhere near zero: a narrow-peak guard that took every
// such peak for a square at its edge refused each claim, lifted W once, and ran every file to
// its last cycle at the same values. Each claims at its minimum, saying nothing of narrow peaks.
TEST_F(Pbso4, CoarselySteppedDataClaimTheirMinimum) {
  Run_And_Hold({
      {"pbso4_xray_coarse", {{"PBSO4.XRA", "pbso4_xray_coarse.dat"}}, {{6.45, 14.1}}, 14, 14.434, {{"PBSO4.XRA", 8}}},
      {"pbso4_neutron_coarse", {{"PBSO4.CWN", "pbso4_neutron_coarse.dat"}}, {{3.30, 7.60}}, 10, 7.5552, {{"PBSO4.CWN", 16}}},
      {"pbso4_joint_coarse", {{"PBSO4.XRA", "PBSO4_COARSE.XRA"}, {"PBSO4.CWN", "PBSO4.CWN"}}, {{6.80, 15.4}, {4.40, 5.05}}, 10, 10.423,
       {{"PBSO4.XRA", 8}}},
  });
  if (HasFatalFailure() || IsSkipped()) return;
  for (const char* code : {"pbso4_xray_coarse", "pbso4_neutron_coarse", "pbso4_joint_coarse"}) {
    const std::string console = Slurp(dir_ / code / "console.txt");
    EXPECT_EQ(console.find("narrower than one step"), std::string::npos) << code << "\n" << console;
  }
}

// The joint start from X-ray V W -0.03, 0.004 and neutron U V W 0.12, -0.55, 0.32 claims
// convergence at cycle 19 with a last step (within Eps times the deviations) that moves windows
// of its peaks across points: on the reflections reaching each point that the cycle kept the
// step lowers the sum, on those a rerun of the values written finds it raises it. The code of
// commit 592fbdc4 kept that step: the claim said global Chi2 5.2680, and the rerun of its
// written file started (and claimed again) at 5.2684. The values written are the claim's.
TEST_F(Pbso4, AJointClaimsRerunStartsAtTheClaimedChi2) {
  const fs::path shared = Pbso4_Data();
  if (!fs::exists(shared / "PBSO4.XRA") || !fs::exists(shared / "PBSO4.CWN"))
    GTEST_SKIP() << "the PbSO4 round-robin data are not in " << shared
                 << " (PBSO4.XRA, PBSO4.CWN): set RVS_PBSO4_DATA to their folder";
  const std::string code = "pbso4_widths_joint_rerun";
  const std::string label = "=> Global user-weighted Chi2 (Bragg contrib.):";
  std::string claim;
  for (const char* run : {"run", "rerun"}) {
    SCOPED_TRACE(run);
    const fs::path d = dir_ / run;
    fs::create_directories(d);
    for (const char* f : {"PBSO4.XRA", "PBSO4.CWN"}) fs::create_symlink(shared / f, d / f);
    if (claim.empty()) fs::copy_file(fs::path(RVS_TEST_DATA) / "pbso4" / (code + ".pcr"), d / (code + ".pcr"));
    else fs::copy_file(dir_ / "run" / (code + ".pcr"), d / (code + ".pcr"));
    ASSERT_EQ(Wait(Start(d, {code})), 0) << Slurp(d / "console.txt");
    const std::string console = Slurp(d / "console.txt");
    ASSERT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
    if (claim.empty()) {
      claim = console;
      continue;
    }
    // The first cycle of the rerun computes the values written, before any shift.
    const std::size_t first = console.find(label);
    ASSERT_NE(first, std::string::npos) << console;
    const double at_claim = Last_After(claim, label);
    const double rerun_starts = std::stod(console.substr(first + label.size()));
    EXPECT_GT(at_claim, 0.0);
    EXPECT_NEAR(rerun_starts, at_claim, 1.5e-4) << claim << console;
  }
}

// The neutron start with the cell 1.5 % short builds its list again ahead of a claim at cycles 34
// and 45, and the zero then creeps by shifts that fall by some 0.87 a cycle, each within a tenth
// of its deviation. Claimed at the first such shift (cycle 51), the rerun of the written file
// moved the zero by 0.18 of its deviation. Whatever the run ends with, a claim's rerun moves no
// value by more than a tenth of its deviation.
TEST_F(Pbso4, AClaimAfterAListBuiltAgainHoldsOnItsRerun) {
  const fs::path shared = Pbso4_Data();
  if (!fs::exists(shared / "PBSO4.CWN"))
    GTEST_SKIP() << "the PbSO4 round-robin data are not in " << shared << " (PBSO4.CWN): set RVS_PBSO4_DATA to their folder";
  const std::string code = "pbso4_neutron_short";
  std::vector<console_tests::Refined> claimed;
  for (const char* run : {"run", "rerun"}) {
    SCOPED_TRACE(run);
    const fs::path d = dir_ / run;
    fs::create_directories(d);
    fs::create_symlink(shared / "PBSO4.CWN", d / (code + ".dat"));
    if (claimed.empty()) fs::copy_file(fs::path(RVS_TEST_DATA) / "pbso4" / (code + ".pcr"), d / (code + ".pcr"));
    else fs::copy_file(dir_ / "run" / (code + ".pcr"), d / (code + ".pcr"));
    ASSERT_EQ(Wait(Start(d, {code})), 0) << Slurp(d / "console.txt");
    const std::string console = Slurp(d / "console.txt");
    const std::vector<console_tests::Refined> values = console_tests::Refined_Parameters(Slurp(d / (code + ".out")));
    ASSERT_FALSE(values.empty()) << console;
    if (claimed.empty())
      EXPECT_NE(console.find("the reflection list generated again at these values is another"), std::string::npos) << console;
    if (console.find("Convergence reached at this CYCLE") == std::string::npos) return;
    if (claimed.empty()) {
      EXPECT_LE(Last_After(console, "=> Global user-weighted Chi2 (Bragg contrib.):"), 329.89 * (1.0 + 1.0e-4)) << console;
      claimed = values;
      continue;
    }
    ASSERT_EQ(values.size(), claimed.size());
    EXPECT_LE(console_tests::Largest_Move(claimed, values), 0.1) << console;
  }
}

// Two joint starts claimed convergence at global Chi2 5.2708 with two reflections of the X-ray
// pattern clamped just below the edge of their Gaussian squares, where the rerun of the file
// written moved V by 0.83 and 0.90 of its deviation down to 5.2684: the probe of those squares
// took them to no more than their edge (from the values before the cycle's shifts, counted once
// more), where they stayed clamped and the equations saw nothing, and the step it then found
// lowered the sum only at half its length. Each claim's rerun now moves no refined value by
// more than a tenth of its deviation. With 11 cycles, the same probe at the last cycle lowers the
// sum with no cycle left to go on: the run stops there and claims nothing.
TEST_F(Pbso4, ClaimsWithClampedSquaresAtTheEdgeHoldOnTheirRerun) {
  const fs::path shared = Pbso4_Data();
  if (!fs::exists(shared / "PBSO4.XRA") || !fs::exists(shared / "PBSO4.CWN"))
    GTEST_SKIP() << "the PbSO4 round-robin data are not in " << shared
                 << " (PBSO4.XRA, PBSO4.CWN): set RVS_PBSO4_DATA to their folder";
  const std::vector<std::string> codes = {"pbso4_widths_joint_lift", "pbso4_widths_joint_lift_deep", "pbso4_widths_joint_lift_last"};
  const std::string label = "=> Global user-weighted Chi2 (Bragg contrib.):";
  const auto start = [&](const std::string& code, const char* run, const fs::path& pcr) {
    const fs::path d = dir_ / code / run;
    fs::create_directories(d);
    for (const char* f : {"PBSO4.XRA", "PBSO4.CWN"}) fs::create_symlink(shared / f, d / f);
    fs::copy_file(pcr, d / (code + ".pcr"));
    return Start(d, {code});
  };
  std::vector<pid_t> pids;
  for (const std::string& code : codes) pids.push_back(start(code, "run", fs::path(RVS_TEST_DATA) / "pbso4" / (code + ".pcr")));
  for (std::size_t i = 0; i < codes.size(); ++i) {
    SCOPED_TRACE(codes[i]);
    const fs::path d = dir_ / codes[i] / "run";
    ASSERT_EQ(Wait(pids[i]), 0) << Slurp(d / "console.txt");
    const std::string console = Slurp(d / "console.txt");
    EXPECT_NE(console.find("reflection(s) whose square of the Gaussian FWHM lies just below 0, taken above it, lower Chi2"),
              std::string::npos) << console;
    if (codes[i] == "pbso4_widths_joint_lift_last") {
      EXPECT_EQ(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
      EXPECT_NE(console.find("=> WARNING: the refinement stopped after cycle  11 without reaching a minimum: reflections whose square"
                             " of the Gaussian FWHM lay just below 0, taken above it at the last cycle, lowered Chi2, and no cycle was"
                             " left to refine from there"),
                std::string::npos)
          << console;
      pids[i] = 0;
      continue;
    }
    ASSERT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
    EXPECT_LE(Last_After(console, label), 5.2685 * (1.0 + 1.0e-4)) << console;
    pids[i] = start(codes[i], "rerun", d / (codes[i] + ".pcr"));
  }
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (pids[i] == 0) continue;
    SCOPED_TRACE(codes[i]);
    const fs::path d = dir_ / codes[i];
    ASSERT_EQ(Wait(pids[i]), 0) << Slurp(d / "rerun" / "console.txt");
    const std::vector<console_tests::Refined> claimed = console_tests::Refined_Parameters(Slurp(d / "run" / (codes[i] + ".out")));
    const std::vector<console_tests::Refined> again = console_tests::Refined_Parameters(Slurp(d / "rerun" / (codes[i] + ".out")));
    ASSERT_FALSE(claimed.empty());
    ASSERT_EQ(again.size(), claimed.size());
    EXPECT_LE(console_tests::Largest_Move(claimed, again), 0.1) << Slurp(d / "rerun" / "console.txt");
  }
}

// From the joint start with the X-ray U -0.002 and Y 0.07 fixed, X settles near 0 and the claim at
// cycle 9 probes the X-ray reflections clamped just below the edge of their Gaussian squares: the step
// tried from the lifted values drives X below 0, its safeguard fixes X and halves its
// multiplier, and the step is undone. The code of commit 93344415 said that warning on the
// screen and in the listing between the report of the claimed cycle and the convergence, of a
// value and a multiplier the run never kept.
TEST_F(Pbso4, AProbeUndoneLeavesNoWarningBehind) {
  const fs::path shared = Pbso4_Data();
  if (!fs::exists(shared / "PBSO4.XRA") || !fs::exists(shared / "PBSO4.CWN"))
    GTEST_SKIP() << "the PbSO4 round-robin data are not in " << shared
                 << " (PBSO4.XRA, PBSO4.CWN): set RVS_PBSO4_DATA to their folder";
  const std::string code = "pbso4_widths_joint_lorentz";
  for (const char* f : {"PBSO4.XRA", "PBSO4.CWN"}) fs::create_symlink(shared / f, dir_ / f);
  fs::copy_file(fs::path(RVS_TEST_DATA) / "pbso4" / (code + ".pcr"), dir_ / (code + ".pcr"));
  ASSERT_EQ(Wait(Start(dir_, {code})), 0) << Slurp(dir_ / "console.txt");
  const std::string console = Slurp(dir_ / "console.txt"), listing = Slurp(dir_ / (code + ".out"));
  const std::string warning = "WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2";
  // The cycles' own shifts drive X below 0 on the way, and that warning is said.
  ASSERT_NE(console.find(warning), std::string::npos) << console;
  const std::size_t claim = console.find("Convergence reached at this CYCLE");
  ASSERT_NE(claim, std::string::npos) << console;
  const std::size_t report = console.rfind("Writing results for cycle", claim);
  ASSERT_NE(report, std::string::npos);
  EXPECT_EQ(console.substr(report, claim - report).find(warning), std::string::npos) << console.substr(report, claim - report);
  // In the listing: between the report of the claimed cycle and that of the convergence.
  const std::size_t converged = listing.find("Convergence reached at this CYCLE");
  ASSERT_NE(converged, std::string::npos);
  const std::size_t last = listing.rfind("=> CYCLE No.:", converged), cycle = listing.rfind("=> CYCLE No.:", last - 1);
  ASSERT_NE(cycle, std::string::npos);
  EXPECT_EQ(listing.substr(cycle, last - cycle).find(warning), std::string::npos) << listing.substr(cycle, last - cycle);
}

// A lengthened step says how many times its length it is applied: at the longest a step may be
// made the sum along the last did not turn up within that length, and the step does not reach its
// minimum there (the neutron start from U V W 0.15, -0.60, 0.30 lengthens a step 4 times at cycle
// 9); below it, the step goes to the minimum.
TEST_F(Pbso4, ALengthenedStepSaysWhetherItReachesTheMinimumAlongTheLast) {
  const fs::path shared = Pbso4_Data();
  if (!fs::exists(shared / "PBSO4.CWN"))
    GTEST_SKIP() << "the PbSO4 round-robin data are not in " << shared << " (PBSO4.CWN): set RVS_PBSO4_DATA to their folder";
  const std::string code = "pbso4_widths_neutron";
  ASSERT_EQ(Wait(Start_Neutron(code, dir_)), 0) << Slurp(dir_ / "console.txt");
  const std::string console = Slurp(dir_ / "console.txt");
  const std::string opening = ": the sum fell farther with the last step than the equations foresaw: this step is applied";
  int at_longest = 0;
  std::istringstream in(console);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find(opening);
    if (at == std::string::npos) continue;
    const std::string rest = line.substr(at + opening.size());
    if (rest.rfind(" 4.00 times its length, the most a step is lengthened (the sum along the last did not turn up within"
                   " that length)",
                   0) == 0)
      ++at_longest;
    else if (rest.find(" times its length, to the minimum of the sum along the last") == std::string::npos ||
             rest.find("4.00") != std::string::npos)
      ADD_FAILURE() << line;
  }
  EXPECT_GE(at_longest, 1) << console;
}

// Two neutron starts far from the minimum (U V W 0.08, -0.55, 0.25 and 0.12, -0.55, 0.25) whose
// steps raise the sum where the peaks outgrow the windows of the reflections reaching each point
// kept from cycle 1 (Ias 0), so that the table is found again at the values of a step that is then
// undone. The code of commit 93344415 kept that table for the shorter retries and the cycles after
// them: from the first start the retries of cycle 11 were computed on the table found at the whole
// step (the weighted sum 1.6E+08 at half the step, 9.8E+06 on the table of the values before it),
// none lowered the sum, a quarter of the step now does, and the shortest was kept as one "which
// raises the weighted sum of squares by-0.49E-02 of itself", a fall of one sum standing for the
// rise of another; the run ended at global Chi2 416.8, where the code of commit b91804df, which
// kept the table, ended at 191.8. The second ended at 103.9. The retries of an undone step start from the table of the values before it, and the
// rise of a shortest step is the rise of the sum that found it: neither ends worse than the
// bounds below (191.8 and 5.231 are where they end now), and no step is kept for a rise below 0.
TEST_F(Pbso4, ARetryIsJudgedOnTheTableOfTheValuesItStartsFrom) {
  const fs::path shared = Pbso4_Data();
  if (!fs::exists(shared / "PBSO4.CWN"))
    GTEST_SKIP() << "the PbSO4 round-robin data are not in " << shared << " (PBSO4.CWN): set RVS_PBSO4_DATA to their folder";
  struct Case {
    std::string code;
    double global_chi2;  // the bound of the closing global Chi2
  };
  const std::vector<Case> cases = {{"pbso4_widths_neutron_undone", 192.0}, {"pbso4_widths_neutron_kept", 6.0}};
  std::vector<pid_t> pids;
  for (const Case& c : cases) {
    const fs::path d = dir_ / c.code;
    pids.push_back(Start_Neutron(c.code, d));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.code);
    const fs::path d = dir_ / c.code;
    ASSERT_EQ(Wait(pids[i]), 0) << Slurp(d / "console.txt");
    const std::string console = Slurp(d / "console.txt");
    EXPECT_EQ(console.find("which raises the weighted sum of squares by-"), std::string::npos) << console;
    const double chi2 = Last_After(console, "=> Global user-weighted Chi2 (Bragg contrib.):");
    EXPECT_GT(chi2, 0.0);
    EXPECT_LE(chi2, c.global_chi2) << console;
  }
}

// A neutron start (U V W 0.10, -0.65, 0.30) from where, at cycle 15, a step raises the sum at
// every length down to 1/16 by a few parts in 1e5, rising steadily from its start (the rise at
// 1/16 of it a third of that at 1/8): no kink of the sum is crossed. The code of commit db93f553
// kept the shortest part of such a step at every cycle from 15 to 30, walking uphill to global
// Chi2 1133. A step kept so is followed by no other kept so with no fall between: the second is
// undone with the one kept before it, the run goes back to the values before both and holds the
// parameter the first moved most, and ends saying which it holds (global Chi2 537.8).
TEST_F(Pbso4, AStepRaisingTheSumIsKeptOnceNotCycleAfterCycle) {
  const fs::path shared = Pbso4_Data();
  if (!fs::exists(shared / "PBSO4.CWN"))
    GTEST_SKIP() << "the PbSO4 round-robin data are not in " << shared << " (PBSO4.CWN): set RVS_PBSO4_DATA to their folder";
  const std::string code = "pbso4_widths_neutron_uphill";
  ASSERT_EQ(Wait(Start_Neutron(code, dir_)), 0) << Slurp(dir_ / "console.txt");
  const std::string console = Slurp(dir_ / "console.txt");
  // The cycles that kept a rising step, and those whose step lowered the sum (judged by none).
  static const std::regex kept(R"(=> Cycle +(\d+): no shorter step lowered Chi2 .* is kept and the cycles go on from it)");
  static const std::regex refused(
      R"(=> Cycle +(\d+): the step of cycle +\d+ raised Chi2 at every length tried, .*no kink is crossed, and it is not kept)");
  std::vector<int> kept_at;
  for (std::sregex_iterator it(console.begin(), console.end(), kept), end; it != end; ++it) kept_at.push_back(std::stoi((*it)[1]));
  ASSERT_FALSE(kept_at.empty()) << console;
  for (std::size_t i = 1; i < kept_at.size(); ++i) EXPECT_GT(kept_at[i], kept_at[i - 1] + 1) << console;
  std::smatch r;
  ASSERT_TRUE(std::regex_search(console, r, refused)) << console;
  EXPECT_EQ(std::stoi(r[1]), kept_at.front() + 1);
  EXPECT_NE(console.find("are undone with the step kept before them: the run goes back to the values of cycle  14"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("computed again from those values with Cell_C_ph1_pat1 held"), std::string::npos) << console;
  EXPECT_NE(console.find("=> WARNING: no convergence:  1 of the 29 refined parameters is held"), std::string::npos) << console;
  // The cycles run out with the others still moving (the last shift of a B 2.07 times eps times
  // its deviation): the warning says so, not that they settled.
  EXPECT_NE(console.find("; the cycles ran out before the others settled (the shift of "), std::string::npos) << console;
  EXPECT_EQ(console.find("the others settled with it held"), std::string::npos) << console;
  const double chi2 = Last_After(console, "=> Global user-weighted Chi2 (Bragg contrib.):");
  EXPECT_GT(chi2, 0.0);
  EXPECT_LE(chi2, 600.0) << console;
}

// A neutron start far from the minimum (U V W 0.15, -0.65, 0.25): the B of S runs to 443, where S
// adds nothing to the pattern, and the steps from there take it to some -60000, where its
// Debye-Waller factor exp(-B s^2) overflows at every reflection beyond s^2 = 0.0115: the sum is
// not a finite number, and each such step is undone at every length tried. At cycle 18 the
// reflection list generated again at the values such a step reached is another. The code of
// commit 67fc26a2 went on from those values on the new list with no judgement of the step, and
// stopped at cycle 19 on a Chi2 that is not a finite number. That step is judged as any step
// that raises the sum, against the values before it on the new list, and the run ends on no
// figure that is not a finite number: where it stops (a step of the B of S later takes it where
// no point depends on it), it says why, and the control file stays as it was given.
TEST_F(Pbso4, AStepWhoseSumIsNoNumberOnAListBuiltAgainIsJudged) {
  const fs::path shared = Pbso4_Data();
  if (!fs::exists(shared / "PBSO4.CWN"))
    GTEST_SKIP() << "the PbSO4 round-robin data are not in " << shared << " (PBSO4.CWN): set RVS_PBSO4_DATA to their folder";
  const std::string code = "pbso4_widths_neutron_far";
  const fs::path given = fs::path(RVS_TEST_DATA) / "pbso4" / (code + ".pcr");
  const int status = Wait(Start_Neutron(code, dir_));
  const std::string console = Slurp(dir_ / "console.txt");
  static const std::regex judged(
      R"(=> Cycle +(\d+): on the reflection list generated again, the values the shifts of cycle +(\d+) reached give a sum that)"
      R"( is not a finite number, and the values before them Chi2 over all points (\S+): those shifts are judged against that)"
      R"( as any step is)");
  std::smatch j;
  ASSERT_TRUE(std::regex_search(console, j, judged)) << console;
  EXPECT_EQ(std::stoi(j[2]), std::stoi(j[1]) - 1);
  EXPECT_TRUE(std::isfinite(std::stod(j[3]))) << j.str();
  // The step is then judged as one that raised the sum, from that figure, and a sum that is no
  // number is said as such, never printed as a figure.
  const std::string cycle = j[1].str();
  const std::string rose = "=> Cycle" + std::string(cycle.size() < 4 ? 4 - cycle.size() : 0, ' ') + cycle +
                           ": the sum of squares over all points is not a finite number with the shifts of cycle" +
                           std::string(j[2].length() < 4 ? 4 - j[2].length() : 0, ' ') + j[2].str() + " (Chi2 over all points before them " + j[3].str() + ")";
  EXPECT_NE(console.find(rose, static_cast<std::size_t>(j.position(0))), std::string::npos) << console;
  static const std::regex no_number_figure(R"((NaN|Infinity))");
  EXPECT_FALSE(std::regex_search(console, no_number_figure)) << console;
  static const std::regex stopped_on_nan(R"(The refinement stops at cycle +\d+: .*not a finite number)");
  EXPECT_FALSE(std::regex_search(console, stopped_on_nan)) << console;
  const std::string label = "=> Global user-weighted Chi2 (Bragg contrib.):";
  int figures = 0;
  for (std::size_t at = console.find(label); at != std::string::npos; at = console.find(label, at + label.size())) {
    const std::string figure = console.substr(at + label.size(), console.find('\n', at) - at - label.size());
    EXPECT_TRUE(std::isfinite(std::strtod(figure.c_str(), nullptr))) << figure;
    ++figures;
  }
  EXPECT_GE(figures, 19);
  if (status != 0) {
    EXPECT_NE(console.find("=> The refinement stops at cycle"), std::string::npos) << console;
    EXPECT_EQ(Slurp(dir_ / (code + ".pcr")), Slurp(given));
  }
}

// Where the shifts applied are within eps times their deviations and the step the equations want,
// which the limits of the widths' step cut short, is not, the line that says the test is not met
// names the largest shift of that step (the shift applied, 0.73, was given "abs> 1").
TEST_F(Pbso4, AShiftThatKeepsTheTestFromBeingMetIsTheOneNamed) {
  const fs::path shared = Pbso4_Data();
  if (!fs::exists(shared / "PBSO4.CWN"))
    GTEST_SKIP() << "the PbSO4 round-robin data are not in " << shared << " (PBSO4.CWN): set RVS_PBSO4_DATA to their folder";
  const std::string code = "pbso4_widths_neutron_cut";
  ASSERT_EQ(Wait(Start_Neutron(code, dir_)), 0) << Slurp(dir_ / "console.txt");
  const std::string console = Slurp(dir_ / "console.txt");
  EXPECT_NE(console.find(" abs> 1 in the step the width limits cut short"), std::string::npos) << console;
  Expect_Every_Max_Shift_Beyond_One(console);
}

TEST_F(Pbso4, RefinementsOfTheRoundRobinDataEndAsTheyDid) {
  Run_And_Hold({
      {"pbso4_xray", {{"PBSO4.XRA", "pbso4_xray.dat"}}, {{8.84, 3.21}}},
      {"pbso4_pm", {{"PBSO4.XRA", "pbso4_pm.dat"}}, {{7.42, 2.26}}},
      {"pbso4_pm_nomono", {{"PBSO4.XRA", "pbso4_pm_nomono.dat"}}, {{7.41, 2.25}}},
      {"pbso4_neutron", {{"PBSO4.CWN", "pbso4_neutron.dat"}}, {{4.30, 4.90}}},
      {"pbso4_joint", {{"PBSO4.XRA", "PBSO4.XRA"}, {"PBSO4.CWN", "PBSO4.CWN"}}, {{9.01, 3.33}, {4.34, 4.98}}},
  });
}

}  // namespace
