// Single-crystal calculations (Cry 4) and the single-crystal files around them, rivanoc run as
// a child process: the extinction of a calculation against the same model refined from the
// calculated file (Cry 1) and against the Becker-Coppens formulas themselves, the reflections
// the calculated file leaves out, the word on a Becker-Coppens model that has no terms to
// work with, and the merging in the data-reduction file (Friedel mates, a run of two phases).
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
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

using console_tests::Lines;
using console_tests::Slurp;

class Sxtal_Calculation : public console_tests::In_Own_Folder<> {
 protected:
  Sxtal_Calculation() : In_Own_Folder("rivano_sxcalc_") {}
  static int Run(const fs::path& d, const std::string& code) {
    return console_tests::Wait(console_tests::Start(d, {code}));
  }
};

void Write(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

constexpr double Lambda = 0.7107, A = 7.10, B = 8.60, C = 5.45, Scale = 1.5;

// Ba and S in P 21 21 21, X-rays: a calculation (Cry 4) with the given extinction line and
// orientation matrix, or the same model against observations (Cry 1, no calculation block).
std::string Control_File(int cry, const std::string& extinction, bool ub) {
  std::string t = "COMM Ba and S in P 21 21 21: single-crystal X-ray intensities with extinction\n"
                  "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
                  "   0   0   1   0   0   0   0   0   0   0   0   0   0   0   " +
                  std::to_string(cry) +
                  "   0   0   0   0\n"
                  "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
                  "   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
                  "!NCY  Eps  R_at  R_an  R_pr  R_gl\n"
                  "  1  0.10  1.00  1.00  1.00  1.00\n"
                  "  0    !Number of refined parameters\n"
                  "!-------\n"
                  "BaS DLIM 1 1.4\n"
                  "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
                  "   2   0   0 0.0 0.0 0.0   0   4   0   0   0         0.000   0   0   0\n"
                  "P 21 21 21\n"
                  "Ba     Ba    0.0378 0.7805 0.3050 0.50 1.0 0 0 0\n"
                  "  0 0 0 0 0\n"
                  "S      S     0.9556 0.0174 0.7441 0.40 1.0 0 0 0\n"
                  "  0 0 0 0 0\n"
                  "  1.5 0 0 0 0 0 1\n"
                  " 0 0 0 0 0 0\n " +
                  extinction +
                  "\n"
                  " 0 0 0 0 0 0 0\n"
                  " 7.10 8.60 5.45 90 90 90\n"
                  " 0 0 0 0 0 0\n"
                  " 0 0 0 0 0\n"
                  " 0 0 0 0 0\n";
  if (cry == 4) {
    t += "! Parameters for Single X-tal calculations\n"
         "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n";
    t += ub ? "  0.7107       0       0   0.00000   0.00000    1\n"
              "   0.10   0.05   0.07\n"
              "  -0.08   0.09   0.08\n"
              "   0.04  -0.07   0.14\n"
            : "  0.7107       0       0   0.00000   0.00000    0\n";
  }
  return t;
}

// The final listing of the observations: y and sin(theta)/lambda of each h k l.
struct Row {
  double F2cal = 0, y = 0, s = 0;
};
std::map<std::array<int, 3>, Row> Listed(const std::string& listing) {
  std::map<std::array<int, 3>, Row> rows;
  const std::vector<std::string> lines = Lines(listing);
  std::size_t i = 0;
  while (i < lines.size() && lines[i] != " => F2cal= scale*Corr*F2") ++i;
  for (i += 2; i < lines.size() && !lines[i].empty(); ++i) {
    std::istringstream in(lines[i]);
    std::array<int, 3> h{};
    int ivk = 0, cod = 0;
    double obs = 0, mag = 0, ds = 0;
    Row r;
    if (in >> h[0] >> h[1] >> h[2] >> ivk >> cod >> obs >> r.F2cal >> mag >> ds >> r.y >> r.s) rows[h] = r;
  }
  return rows;
}

// y of the Becker-Coppens models as written out for a constant-wavelength reflection:
// Q = 2000 lambda^3 / (V^2 sin 2theta), A and B of cos 2theta, t = lambda / sin 2theta.
double Becker_Coppens_Y(int model, double F, double s, double g, double r) {
  const double tth = 2.0 * std::asin(Lambda * s), c2 = std::cos(tth), V = A * B * C;
  const double Q = 2000.0 * Lambda * Lambda * Lambda / (V * V * std::sin(tth));
  const double a = 1.5 * g / (Lambda / std::sin(tth));
  double Ac, Bc, phi;
  if (model == 2) {
    Ac = 0.58 + 0.48 * c2 + 0.24 * c2 * c2;
    Bc = 0.02 - 0.025 * c2;
    phi = 1.0 / std::sqrt(1.0 + a * a / (2.0 * r * r));
  } else {
    Ac = 0.025 + 0.285 * c2;
    Bc = c2 > 0 ? 0.15 - 0.2 * (0.75 - c2) * (0.75 - c2) : -0.45 * c2;
    phi = 1.0 / (1.0 + a / (1.5 * r));
  }
  const double x = a * phi * Q * F / 1.5;
  return std::sqrt(1.0 / (1.0 + 2.0 * x + Ac * x * x / (1.0 + Bc * x)));
}

// Every extinction model: the calculation gives each reflection the y that a refinement of
// the same model gives on the calculated file (whose header computes the Becker-Coppens
// terms by its extinction switch), and the Becker-Coppens y is the formulas' own.
TEST_F(Sxtal_Calculation, ExtinctionOfACalculationIsThatOfTheSameModelOnItsFile) {
  struct Case {
    int model;
    std::string line;
    int header_switch;   // of the calculated file read back
  };
  const std::vector<Case> cases = {{1, "50.0 0 0 0 0 0 0 1", 0},
                                   {2, "0.05 0.5 0 0 0 0 0 2", 1},
                                   {3, "0.05 0.5 0 0 0 0 0 3", 2},
                                   {4, "1.0 1.0 1.0 0.2 0.1 0.3 0 4", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Ext-Model " + std::to_string(c.model));
    const fs::path d = dir_ / ("m" + std::to_string(c.model));
    fs::create_directories(d);
    Write(d / "calc.pcr", Control_File(4, c.line, true));
    ASSERT_EQ(Run(d, "calc"), 0) << Slurp(d / "console.txt");
    const auto calc = Listed(Slurp(d / "calc.out"));
    ASSERT_GT(calc.size(), 50u);
    // The calculated intensities as observations, the header with the extinction switch.
    std::vector<std::string> lines = Lines(Slurp(d / "calc.int"));
    ASSERT_GT(lines.size(), 8u);
    lines[3] += "    " + std::to_string(c.header_switch);
    std::string data;
    for (const std::string& l : lines) data += l + "\n";
    Write(d / "obs.int", data);
    Write(d / "obs.pcr", Control_File(1, c.line, true));
    ASSERT_EQ(Run(d, "obs"), 0) << Slurp(d / "console.txt");
    const auto obs = Listed(Slurp(d / "obs.out"));
    ASSERT_GT(obs.size(), 50u);
    double worst = 0, worst_part = 0, least_y = 1;
    for (const auto& [h, o] : obs) {
      const auto it = calc.find(h);
      ASSERT_NE(it, calc.end()) << h[0] << " " << h[1] << " " << h[2];
      worst = std::max(worst, std::fabs(it->second.y - o.y));
      least_y = std::min(least_y, o.y);
      if (c.model == 2 || c.model == 3) {
        const double F = it->second.F2cal / (Scale * it->second.y);
        worst_part = std::max(worst_part, std::fabs(Becker_Coppens_Y(c.model, F, it->second.s, 0.05, 0.5) - it->second.y));
      }
    }
    EXPECT_LT(worst, 2e-5);
    EXPECT_LT(worst_part, 2e-4);
    EXPECT_LT(least_y, 0.9);   // the models correct something
  }
}

// The calculated file keeps the reflections with 0 < q < 1: the run says how many it leaves
// out; without an orientation matrix (every q 1) none is left, the run says so, exits 1 and
// leaves the file that was there.
TEST_F(Sxtal_Calculation, CalculatedFileSaysWhatItLeavesOut) {
  {
    const fs::path d = dir_ / "ub";
    fs::create_directories(d);
    Write(d / "calc.pcr", Control_File(4, "0 0 0 0 0 0 0 0", true));
    ASSERT_EQ(Run(d, "calc"), 0) << Slurp(d / "console.txt");
    const std::size_t listed = Listed(Slurp(d / "calc.out")).size();
    const std::size_t rows = Lines(Slurp(d / "calc.int")).size() - 8;
    ASSERT_LT(rows, listed);
    const std::string said = " => " + std::to_string(listed - rows) + " reflections of phase 1 of " +
                             std::to_string(listed) + " are not written to calc.int: ";
    EXPECT_NE(Slurp(d / "console.txt").find(said), std::string::npos) << Slurp(d / "console.txt");
    EXPECT_NE(Slurp(d / "calc.out").find(said), std::string::npos);
  }
  {
    const fs::path d = dir_ / "no_ub";
    fs::create_directories(d);
    Write(d / "calc.pcr", Control_File(4, "0 0 0 0 0 0 0 0", false));
    Write(d / "calc.int", "kept\n");
    EXPECT_EQ(Run(d, "calc"), 1);
    const std::string said = " => No reflection of phase 1 could be written to calc.int: without an orientation matrix";
    EXPECT_NE(Slurp(d / "console.txt").find(said), std::string::npos) << Slurp(d / "console.txt");
    EXPECT_NE(Slurp(d / "calc.out").find(said), std::string::npos);
    EXPECT_EQ(Slurp(d / "calc.int"), "kept\n");
  }
}

// A calculation of a neutron job (Job 1): the run names the job the file gave, and its R-factors
// compare each calculated value with itself, so every one is 0.
TEST_F(Sxtal_Calculation, CalculationOfANeutronJobSaysItsJobAndZeroFactors) {
  std::string text = Control_File(4, "0 0 0 0 0 0 0 0", true);
  const std::string job = "   0   0   1   0   0   0   0   0   0   0   0   0   0   0   4   0   0   0   0\n";
  const std::size_t at = text.find(job);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 4, "   1");
  Write(dir_ / "calc.pcr", text);
  ASSERT_EQ(Run(dir_, "calc"), 0) << Slurp(dir_ / "console.txt");
  const std::string out = Slurp(dir_ / "calc.out");
  EXPECT_NE(out.find(" => Pattern 1 is calculated (Job 1 in a single-crystal calculation, Cry 4): the run calculates"),
            std::string::npos) << out;
  EXPECT_EQ(out.find("(Job 3)"), std::string::npos);
  for (const char* f : {" =>    RF2 -factor :   0.00", " =>    RF  -factor :   0.00", " =>    Chi2(Intens):   0.00"})
    EXPECT_NE(out.find(f), std::string::npos) << f;
  EXPECT_NE(Slurp(dir_ / "calc.pcr").find(job.substr(4)), std::string::npos);   // written back with Job 1
}

fs::path Example() { return fs::path(RVS_SOURCE_DIR) / "examples" / "sxtal"; }

// The example's control file with its lines changed by the given pairs (pattern, text).
void Copy_Example(const fs::path& d, const std::vector<std::pair<std::string, std::string>>& pcr_edits,
                  const std::string& int_header_line = {}, const std::string& added_reflection = {}) {
  fs::create_directories(d);
  std::string pcr = Slurp(Example() / "catio3_sx.pcr");
  for (const auto& [from, to] : pcr_edits) pcr = std::regex_replace(pcr, std::regex(from), to);
  Write(d / "catio3_sx.pcr", pcr);
  std::vector<std::string> lines = Lines(Slurp(Example() / "catio3_sx.int"));
  if (!int_header_line.empty()) lines[2] = int_header_line;
  std::string data;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    data += lines[i] + "\n";
    if (!added_reflection.empty() && lines[i].rfind("   1   2   3", 0) == 0) data += added_reflection + "\n";
  }
  Write(d / "catio3_sx.int", data);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A Becker-Coppens model on a file whose c1 is 0 everywhere and whose extinction switch is 0
// corrects nothing, and the run says so once; with the switch it has its terms and is silent.
TEST_F(Sxtal_Calculation, BeckerCoppensWithoutTermsIsSaidOnce) {
  const std::string word = "extinction (Ext-Model 2) corrects nothing: catio3_sx.int gives no kinematic factor";
  const std::vector<std::pair<std::string, std::string>> model2 = {
      {"\n   1.2500 0.0 0.0 0.0 0.0 0.0 0.0 1\n 141.00", "\n   0.05 0.5 0.0 0.0 0.0 0.0 0.0 2\n   0.00"},
      {"\n 14    !Number", "\n 13    !Number"}};
  const fs::path without = dir_ / "without";
  Copy_Example(without, model2);
  ASSERT_EQ(Run(without, "catio3_sx"), 0) << Slurp(without / "console.txt");
  EXPECT_EQ(Count(Slurp(without / "console.txt"), word), 1u) << Slurp(without / "console.txt");
  EXPECT_EQ(Count(Slurp(without / "catio3_sx.out"), word), 1u);
  const fs::path with = dir_ / "with";
  Copy_Example(with, model2, "  0.8400  0  0  0.0  0.0  0  1");
  ASSERT_EQ(Run(with, "catio3_sx"), 0) << Slurp(with / "console.txt");
  EXPECT_EQ(Count(Slurp(with / "console.txt"), "corrects nothing"), 0u);
  EXPECT_EQ(Count(Slurp(with / "catio3_sx.out"), "corrects nothing"), 0u);
}

// The group line of a reflection in the data-reduction file: NEqv of the group it heads.
int Group_Size(const std::string& mrg, const std::string& hkl) {
  for (const std::string& l : Lines(mrg))
    if (l.rfind("   =>" + hkl, 0) == 0) return std::stoi(l.substr(17, 6));
  return 0;
}

// Merging in P 21 21 21 (no operation relates h k l to -h -k -l): X-ray data (Job 0) keep
// Friedel mates apart, neutron data (Job 1) merge them.
TEST_F(Sxtal_Calculation, FriedelMatesMergeOnlyWhenTheyMay) {
  for (const int job : {0, 1}) {
    SCOPED_TRACE("Job " + std::to_string(job));
    const fs::path d = dir_ / ("job" + std::to_string(job));
    Copy_Example(d,
                 {{"\n   1   0   1   0   0   0", "\n   " + std::to_string(job) + "   0   1   0   0   0"},
                  {"\n   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n",
                   "\n   0   0   1   0   1   0   0   0   0   1   0   0   0   0   5   0   0\n"},
                  {"\nP n m a\n", "\nP 21 21 21\n"}},
                 {}, "  -1  -2  -3     86.45      3.06   1  0.0000  0.0000  0.0000");
    ASSERT_EQ(Run(d, "catio3_sx"), 0) << Slurp(d / "console.txt");
    const std::string mrg = Slurp(d / "catio3_sx.mrg");
    ASSERT_FALSE(mrg.empty());
    const int g1 = Group_Size(mrg, "   1   2   3"), g2 = Group_Size(mrg, "  -1  -2  -3");
    if (job == 0) {
      EXPECT_EQ(g1, 1);
      EXPECT_EQ(g2, 1);
    } else {
      EXPECT_EQ(g1 + g2, 2);   // one group of two, headed by the first of them in sorted order
      EXPECT_EQ(g1 * g2, 0);
    }
  }
}

// A run of two phases on the same intensities: the data-reduction file merges the
// reflections of the Fourier file by phase 1's group and cell (it took those of the last
// phase). Beside the orthorhombic CaTiO3 in P n m a, phase 2 is P 1 in a cell of beta 95
// degrees; 1 2 3 and its mirror -1 2 3 (added to the file) are one reflection in P n m a,
// and two of different sin(theta)/lambda in phase 2's cell.
TEST_F(Sxtal_Calculation, TwoPhaseMergeTakesPhaseOnesGroupAndCell) {
  const fs::path d = dir_ / "two";
  Copy_Example(d,
               {{"\n   1   0   1   0   0   0", "\n   1   0   2   0   0   0"},
                {"\n   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n",
                 "\n   0   0   1   0   1   0   0   0   0   1   0   0   0   0   5   0   0\n"}},
               {}, "  -1   2   3     86.45      3.06   1  0.0000  0.0000  0.0000");
  // Phase 2: phase 1's block, nothing refined, in P 1 and the monoclinic cell.
  std::string pcr = Slurp(d / "catio3_sx.pcr");
  const std::size_t at = pcr.find("!-------\n");
  ASSERT_NE(at, std::string::npos);
  std::string second = pcr.substr(at + 9);
  second = std::regex_replace(second, std::regex("\\b[0-9]+\\.00\\b"), "0.00");
  second = std::regex_replace(second, std::regex("^CaTiO3\\n"), "CaTiO3 in P 1\n");
  second = std::regex_replace(second, std::regex("\nP n m a\n"), "\nP 1\n");
  second = std::regex_replace(second, std::regex(" 5.4423 7.6401 5.3796 90 90 90"), " 5.4423 7.6401 5.3796 90 95 90");
  ASSERT_NE(second.find("\nP 1\n"), std::string::npos);
  ASSERT_NE(second.find(" 90 95 90"), std::string::npos);
  if (!pcr.empty() && pcr.back() != '\n') pcr += "\n";
  Write(d / "catio3_sx.pcr", pcr + second);
  ASSERT_EQ(Run(d, "catio3_sx"), 0) << Slurp(d / "console.txt");
  const std::string mrg = Slurp(d / "catio3_sx.mrg");
  ASSERT_FALSE(mrg.empty());
  EXPECT_NE(mrg.find(" =>  Hermann-Mauguin Symbol: P n m a\n"), std::string::npos);
  // Each phase wrote the pair: phase 1's is one group of two, phase 2's (at other
  // sin(theta)/lambda in its own cell, as the file holds them) two groups of one.
  int pairs = 0, singles = 0;
  for (const std::string& l : Lines(mrg))
    if (l.rfind("   =>   1   2   3", 0) == 0 || l.rfind("   =>  -1   2   3", 0) == 0) {
      const int n = std::stoi(l.substr(17, 6));
      if (n == 2) ++pairs;
      if (n == 1) ++singles;
    }
  EXPECT_EQ(pairs, 1) << mrg;
  EXPECT_EQ(singles, 2) << mrg;
}

}  // namespace
