// Searches of a starting configuration, rivanoc run as a child process: every refusal stops
// the run with exit 1 and leaves the inputs as they were, without solution files; a search
// that keeps fewer configurations than Nsolu lists and writes those it kept, with the costs
// it computed; a Monte Carlo search gives its control file the agreement it found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Slurp;

class Search_Runs : public console_tests::In_Own_Folder<> {
 protected:
  Search_Runs() : In_Own_Folder("rivano_search_") {}
  static int Run(const fs::path& d, const std::string& code) {
    return console_tests::Wait(console_tests::Start(d, {code}));
  }
};

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// An integer right-aligned in the four columns of a control-file field.
std::string fortio_width(int v) {
  const std::string t = std::to_string(v);
  return std::string(4 - std::min<std::size_t>(4, t.size()), ' ') + t;
}

// Ba and S in P 21 21 21 searched by x and y of Ba (parameters 1 and 2), on the intensities
// of a calculation, with the settings of the run kind given.
const char* Head =
    "COMM Ba and S in P 21 21 21: a search of x and y of Ba\n"
    "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
    "   0   0   1   0   0   0   0   0   0   0   0   0   0   2 CRY   0   0   0   0\n"
    "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
    " IPR   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "!NCY  Eps  R_at  R_an  R_pr  R_gl\n"
    "  1  0.10  1.00  1.00  1.00  1.00\n"
    "  2    !Number of refined parameters\n"
    "!-------\n"
    "BaS DLIM 1 1.4\n"
    "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
    "   2   0   0 0.0 0.0 0.0 JBT   4   0   0   0         0.000   0   0   0\n"
    "P 21 21 21\n"
    "Ba     Ba    0.0378 0.7805 0.3050 0.50 1.0 0 0 0\n"
    "  11.0 21.0 0 0 0\n"
    "S      S     0.9556 0.0174 0.7441 0.40 1.0 0 0 0\n"
    "  0 0 0 0 0\n"
    "  1.5 0 0 0 0 0 1\n"
    " 0 0 0 0 0 0\n"
    " 0 0 0 0 0 0 0 0\n"
    " 0 0 0 0 0 0 0\n"
    " 7.10 8.60 5.45 90 90 90\n"
    " 0 0 0 0 0 0\n"
    " 0 0 0 0 0\n"
    " 0 0 0 0 0\n"
    "! Limits for selected parameters (+ steps & BoundCond for SA):\n"
    "   1      LOW1      1.0000      0.1000   1  X_Ba\n"
    "   2      0.0000      1.0000      0.1000   1  Y_Ba\n";

const char* Annealing_Settings =
    "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random\n"
    " 20.00000   0.8500  0.01000     TEMPS        0        0           19\n"
    "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor\n"
    "   NCYCL   NSOLU      0       1  NALGOR\n"
    "! ISwap     Var-Real/Imag\n"
    "       0       0\n";

const char* Monte_Carlo_Settings =
    "! Nconfg   Nsolu  Num_Ref  Nscalef\n"
    "  NCONFG   NSOLU       0       1\n";

struct Search_File {
  int cry = 3, jbt = 0, ipr = 0, temps = 5, ncycl = 10, nsolu = 3, nconfg = 20, nalgor = 0;
  std::string low1 = "0.0000";
};

// An integer right-aligned in the eight columns of a search-settings field.
std::string I8(int v) {
  const std::string t = std::to_string(v);
  return std::string(8 - std::min<std::size_t>(8, t.size()), ' ') + t;
}
std::string Monte_Carlo_Lines(int nconfg, int nsolu) {
  return Replaced(Replaced(Monte_Carlo_Settings, "  NCONFG", I8(nconfg)), "   NSOLU", I8(nsolu));
}

std::string Control_File(const Search_File& f) {
  std::string t = Head;
  t = Replaced(t, " CRY", fortio_width(f.cry));
  t = Replaced(t, " IPR", fortio_width(f.ipr));
  t = Replaced(t, " JBT", fortio_width(f.jbt));
  t = Replaced(t, "    LOW1", std::string(10 - f.low1.size(), ' ') + f.low1);
  if (f.cry == 3) {
    std::string s = Annealing_Settings;
    s = Replaced(s, "    TEMPS", std::string(9 - std::to_string(f.temps).size(), ' ') + std::to_string(f.temps));
    s = Replaced(s, "   NCYCL", I8(f.ncycl));
    s = Replaced(s, "  NALGOR", I8(f.nalgor));
    t += Replaced(s, "   NSOLU", I8(f.nsolu));
  } else {
    t += Monte_Carlo_Lines(f.nconfg, f.nsolu);
  }
  return t;
}

// The intensities the search scores: a calculation of the true model (Cry 4).
void Observations(const fs::path& d, const std::string& code) {
  const fs::path c = d / "calculation";
  fs::create_directories(c);
  std::string t = Control_File({});
  t = Replaced(t, "   2   3   0   0   0   0\n", "   0   4   0   0   0   0\n");
  t = Replaced(t, "  11.0 21.0 0 0 0\n", "  0 0 0 0 0\n");
  t = Replaced(t, "  2    !Number", "  0    !Number");
  t = t.substr(0, t.find("! Limits")) +
      "! Parameters for Single X-tal calculations\n"
      "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat\n"
      "  0.7107       0       0   0.00000   0.00000    1\n"
      "   0.10   0.05   0.07\n  -0.08   0.09   0.08\n   0.04  -0.07   0.14\n";
  Write(c / "calc.pcr", t);
  ASSERT_EQ(console_tests::Wait(console_tests::Start(c, {"calc"})), 0) << Slurp(c / "console.txt");
  fs::copy_file(c / "calc.int", d / (code + ".int"), fs::copy_options::overwrite_existing);
}

std::vector<std::string> Solution_Files(const fs::path& d) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(d))
    if (e.path().extension().string().rfind(".so", 0) == 0) v.push_back(e.path().filename().string());
  return v;
}

}  // namespace

// Every reason a search is refused: at reading (its settings, its limits, a profile file it
// cannot read) or at its start (a phase it cannot score, no phase to search). The run exits
// 1, every input file is byte-identical and no solution file is written.
TEST_F(Search_Runs, EveryRefusalStopsAndKeepsTheInputs) {
  struct Case {
    std::string name;
    Search_File file;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"annealing_profile_matching", {.cry = 3, .jbt = 2}, "Simulated annealing of phase 1 (Jbt 2): The searches take"},
      {"monte_carlo_mode_phase", {.cry = 2, .jbt = 6}, ""},
      {"annealing_no_cycle", {.cry = 3, .ncycl = 0}, "NCyclM = 0"},
      {"annealing_no_solution", {.cry = 3, .nsolu = 0}, "Number of best configurations kept (Nsolu):0"},
      {"annealing_negative_solutions", {.cry = 3, .nsolu = -2}, "Number of best configurations kept (Nsolu):-2"},
      {"monte_carlo_no_solution", {.cry = 2, .nsolu = 0}, "Number of best configurations kept (Nsolu):0"},
      {"monte_carlo_eleven_solutions", {.cry = 2, .nsolu = 11}, "Number of best configurations kept (Nsolu):11"},
      {"monte_carlo_negative_draws", {.cry = 2, .nconfg = -3}, "Nconfg = -3: a negative number of random configurations"},
      {"annealing_limits_reversed", {.cry = 3, .low1 = "2.0000"}, ""},
      {"annealing_without_profile_file", {.cry = 3, .ipr = -1}, "Error reading the profile intensity file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path d = dir_ / c.name;
    fs::create_directories(d);
    Observations(d, "s");
    Write(d / "s.pcr", Control_File(c.file));
    const std::string pcr = Slurp(d / "s.pcr"), data = Slurp(d / "s.int");
    EXPECT_EQ(Run(d, "s"), 1) << Slurp(d / "console.txt");
    EXPECT_EQ(Slurp(d / "s.pcr"), pcr);
    EXPECT_EQ(Slurp(d / "s.int"), data);
    EXPECT_TRUE(Solution_Files(d).empty());
    EXPECT_FALSE(fs::exists(d / "s.new"));
    if (!c.said.empty()) EXPECT_NE(Slurp(d / "console.txt").find(c.said), std::string::npos) << Slurp(d / "console.txt");
  }
}

// The bundled search as a Monte Carlo search: its rigid-body phase is refused, and its
// control file, intensities and earlier solutions stay as they were.
TEST_F(Search_Runs, MonteCarloOfTheRigidBodyExampleIsRefused) {
  const fs::path src = fs::path(RVS_SOURCE_DIR) / "examples" / "search";
  std::string pcr = Slurp(src / "baso4.pcr");
  pcr = Replaced(pcr, "   0   9   3   0", "   0   9   2   0");
  pcr = pcr.substr(0, pcr.find("!  T_ini")) + Monte_Carlo_Lines(20, 3);
  Write(dir_ / "baso4.pcr", pcr);
  fs::copy_file(src / "baso4.int", dir_ / "baso4.int");
  Write(dir_ / "baso4.so1", "an earlier solution\n");
  EXPECT_EQ(Run(dir_, "baso4"), 1);
  EXPECT_NE(Slurp(dir_ / "console.txt").find("Monte Carlo search of phase 1 (Jbt 4): Searches are available"),
            std::string::npos)
      << Slurp(dir_ / "console.txt");
  EXPECT_EQ(Slurp(dir_ / "baso4.pcr"), pcr);
  EXPECT_EQ(Slurp(dir_ / "baso4.int"), Slurp(src / "baso4.int"));
  EXPECT_EQ(Slurp(dir_ / "baso4.so1"), "an earlier solution\n");
  EXPECT_EQ(Solution_Files(dir_).size(), 1u);
}

// No temperature (NumTemps 0) keeps the initial configuration alone, and a limit on a
// parameter no atom carries moves nothing, so nothing better is met: one configuration of
// the three asked for is listed and written, with the cost the search computed for it.
TEST_F(Search_Runs, FewerConfigurationsThanAskedAreListedAsFound) {
  struct Case {
    std::string name;
    Search_File file;
    bool unused_parameters;
  };
  for (const Case& c : std::vector<Case>{{"no_temperature", {.cry = 3, .temps = 0}, false},
                                          {"parameters_no_atom_carries", {.cry = 3}, true}}) {
    SCOPED_TRACE(c.name);
    const fs::path d = dir_ / c.name;
    fs::create_directories(d);
    Observations(d, "s");
    std::string t = Control_File(c.file);
    if (c.unused_parameters) t = Replaced(t, "  11.0 21.0 0 0 0\n", "  0 0 0 0 0\n");
    Write(d / "s.pcr", t);
    ASSERT_EQ(Run(d, "s"), 0) << Slurp(d / "console.txt");
    const std::string screen = Slurp(d / "console.txt");
    // A cost no evaluation gave would print as stars: ": ********".
    EXPECT_EQ(screen.find(": ********"), std::string::npos) << screen;
    EXPECT_EQ(Slurp(d / "s.out").find(": ********"), std::string::npos);
    EXPECT_NE(screen.find(" => The search kept 1 configuration of the 3 asked for (Nsolu): solution file s.so1"),
              std::string::npos)
        << screen;
    EXPECT_EQ(Solution_Files(d), std::vector<std::string>{"s.so1"});
    const std::string so1 = Slurp(d / "s.so1");
    EXPECT_EQ(so1.find("****"), std::string::npos) << so1;
    // The cost listed for it is the one its file carries.
    const std::smatch m = [&] {
      std::smatch r;
      std::regex_search(screen, r, std::regex("Sol#: 1 <R-factor\\(F2\\)>: +([0-9.]+)"));
      return r;
    }();
    ASSERT_EQ(m.size(), 2u) << screen;
    char cost[16];
    std::snprintf(cost, sizeof cost, "%8.2f", std::stod(m[1].str()));
    EXPECT_TRUE(std::regex_search(so1, std::regex("Current R_Bragg \\([0-9]+ reflections\\): " + std::string(cost))))
        << so1;
  }
}

// A Monte Carlo search of atoms: the control file it writes carries the agreement of the
// configuration it keeps, the RF2 of its final pass over every reflection.
TEST_F(Search_Runs, MonteCarloWritesTheAgreementItFound) {
  Observations(dir_, "s");
  Write(dir_ / "s.pcr", Control_File({.cry = 2}));
  ASSERT_EQ(Run(dir_, "s"), 0) << Slurp(dir_ / "console.txt");
  std::smatch best, written;
  const std::string screen = Slurp(dir_ / "console.txt"), pcr = Slurp(dir_ / "s.pcr");
  ASSERT_TRUE(std::regex_search(screen, best, std::regex("best solution \\(all reflections\\): +([0-9.]+)"))) << screen;
  ASSERT_TRUE(std::regex_search(pcr, written, std::regex("Current R_Bragg for Pattern# +1: +([0-9.]+)"))) << pcr;
  EXPECT_NEAR(std::stod(written[1].str()), std::stod(best[1].str()), 0.006);
  EXPECT_GT(std::stod(written[1].str()), 0.5);
}

// The control file a simulated annealing writes runs the same search again, whatever its step
// algorithm: where the steps start from the given ones (NAlgor 1) the file keeps those, and
// the rerun ends where the run did, with the same written file.
TEST_F(Search_Runs, WrittenAnnealingFileRunsTheSameSearch) {
  Observations(dir_, "s");
  for (const int nalgor : {0, 1, 2}) {
    SCOPED_TRACE("NAlgor " + std::to_string(nalgor));
    Write(dir_ / "s.pcr", Control_File({.temps = 12, .ncycl = 12, .nalgor = nalgor}));
    ASSERT_EQ(Run(dir_, "s"), 0) << Slurp(dir_ / "console.txt");
    const std::string first = Slurp(dir_ / "s.pcr"), first_screen = Slurp(dir_ / "console.txt");
    ASSERT_EQ(Run(dir_, "s"), 0) << Slurp(dir_ / "console.txt");
    const std::string again = Slurp(dir_ / "s.pcr");
    EXPECT_EQ(again, first);
    const auto temperatures = [](const std::string& screen) {
      std::size_t n = 0;
      for (std::size_t at = 0; (at = screen.find(" => NT:", at)) != std::string::npos; ++at) ++n;
      return n;
    };
    EXPECT_EQ(temperatures(Slurp(dir_ / "console.txt")), temperatures(first_screen));
    if (nalgor == 1) {
      EXPECT_NE(first.find("   1      0.0000      1.0000      0.1000   1"), std::string::npos) << first;
      EXPECT_NE(first.find("   2      0.0000      1.0000      0.1000   1"), std::string::npos) << first;
    }
  }
}

// The bundled search scored by the chi-square of its intensities (a negative Accept), with
// unit weights (Iwg 0): the cost is written as what it is, "Chi2" where it was "R_Bragg", in
// a field that holds it, on the listings, in the control file written, in the solution files
// and in the .anl and .cfg tables, whose columns stay apart. Its values ran to 250000, written
// as asterisks or run into the temperature before them.
TEST_F(Search_Runs, ChiSquareCostIsWrittenAsItIsInAFieldThatHoldsIt) {
  const fs::path src = fs::path(RVS_SOURCE_DIR) / "examples" / "search";
  std::string pcr = Slurp(src / "baso4.pcr");
  pcr = Replaced(pcr, " 20.00000   0.8500  0.01000       40 ", " 20.00000   0.8500 -0.01000        4 ");
  Write(dir_ / "baso4.pcr", pcr);
  fs::copy_file(src / "baso4.int", dir_ / "baso4.int");
  ASSERT_EQ(Run(dir_, "baso4"), 0) << Slurp(dir_ / "console.txt");
  const std::string screen = Slurp(dir_ / "console.txt"), written = Slurp(dir_ / "baso4.pcr");
  // A number that overflows its field: asterisks after a colon or a number (the banners of
  // the listings are lines of asterisks of their own).
  const std::regex stars("[:0-9] *\\*\\*\\*\\*");
  for (const char* f : {"console.txt", "baso4.out", "baso4.sum", "baso4.pcr", "baso4.so1", "baso4.anl", "baso4.cfg"})
    EXPECT_FALSE(std::regex_search(Slurp(dir_ / f), stars)) << f;
  EXPECT_EQ(written.find("Current R_Bragg"), std::string::npos);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      written, m, std::regex("!  Data for PHASE number:   1  ==> Current Chi2 \\(all reflections\\) for Pattern#  1: +([0-9.]+)\n")))
      << written;
  EXPECT_GT(std::stod(m[1].str()), 1000.0);   // wider than the eight columns of an R-factor
  // The cost of the first configuration kept, as the listing gives it and its file carries it.
  std::smatch best, kept;
  ASSERT_TRUE(std::regex_search(screen, best, std::regex("Sol#: 1 <Chi-squared>: +([0-9.]+)"))) << screen;
  const std::string so1 = Slurp(dir_ / "baso4.so1");
  // The solution file gives it over the 60 reflections the search scores.
  ASSERT_TRUE(std::regex_search(so1, kept, std::regex("==> Current Chi2 \\(60 reflections\\): +([0-9.]+)\n"))) << so1;
  EXPECT_NEAR(std::stod(kept[1].str()), std::stod(best[1].str()), 0.006);
  // Every line of the tables is its numbers, blank apart: NT, T, the cost ... and the
  // parameters of the headings.
  for (const char* f : {"baso4.anl", "baso4.cfg"}) {
    std::istringstream in(Slurp(dir_ / f));
    int rows = 0;
    std::size_t columns = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string x; words >> x;) w.push_back(x);
      if (line[0] == '!') {
        if (w.size() > 3 && w[1] == "NT") columns = w.size() - 1;
        continue;
      }
      ++rows;
      EXPECT_EQ(w.size(), columns) << f << ": " << line;
      for (const std::string& x : w) EXPECT_NO_THROW((void)std::stod(x)) << f << ": " << line;
    }
    EXPECT_GT(rows, 3) << f;
  }
  // The headings name the cost as what it is.
  const std::string anl = Slurp(dir_ / "baso4.anl"), cfg = Slurp(dir_ / "baso4.cfg");
  EXPECT_NE(anl.find("! NT    Temp      <Chi2>   %Accpt     <Step>     Cp   "), std::string::npos) << anl;
  EXPECT_EQ(anl.find("R-Factor"), std::string::npos) << anl;
  EXPECT_NE(cfg.find("! NT    Temp Chi2-optimum  ThRGB_SO  PhRGB_SO"), std::string::npos) << cfg;
  EXPECT_EQ(cfg.find("R-optimum"), std::string::npos) << cfg;
}
