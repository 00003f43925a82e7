// The searches on a small structure of our own: annealing finds the true configuration
// with a fixed seed and two runs write the same files; the Monte Carlo search keeps its
// best configurations in order; the annealing files and the solution files have their
// layouts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "anneal_test_support.h"
#include "refine/anneal/search_common.h"
#include "refine/anneal/anneal_listings.h"
#include "refine/anneal/anneal_parameters.h"
#include "refine/anneal/solution_files.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/anneal/search_methods.h"

using namespace anneal_test;
using namespace rivano;

namespace {

class Searches : public Search_Test {};

TEST_F(Searches, AnnealingFindsTheTrueConfigurationAndRepeatsItself) {
  Search_Options o;
  ASSERT_EQ(Run(o), -1) << (sink_.boxes.empty() ? "" : sink_.boxes.back());
  EXPECT_LT(Fe_Error(), 0.005);
  // The kept list is in ascending order, its first entry is what the model holds.
  const auto& rf2 = Solution_RF2();
  EXPECT_LE(rf2[0], rf2[1]);
  EXPECT_LE(rf2[1], rf2[2]);
  EXPECT_LT(rf2[0], 1.0f);
  auto& r = Dims().Arrays.Refinable_Parameters;
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(r.SOLUC(p, 1), Pcr_Model_State().Atom_Parameters.V(2, p));
  // The final Bragg R-factor of the phase is that of the best configuration.
  EXPECT_LT(Pcr_Model_State().Phases[0].Pp[0].R_Bragg, 1.0f);
  EXPECT_TRUE(Screen_Has(" **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****"));
  EXPECT_TRUE(Screen_Has("BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:"));
  // Num_Ref 0 stands for all the reflections of the phase and is written as their count.
  const std::string updated = Slurp("sa.new");
  EXPECT_NE(updated.find("     283       1       0"), std::string::npos);

  std::vector<std::string> first;
  for (const char* f : {"sa.anl", "sa.cfg", "sa.so1", "sa.so2", "sa.so3", "sa.new"}) first.push_back(Slurp(f));
  ASSERT_EQ(Run(o), -1);
  int k = 0;
  for (const char* f : {"sa.anl", "sa.cfg", "sa.so1", "sa.so2", "sa.so3", "sa.new"}) EXPECT_EQ(Slurp(f), first[k++]) << f;
}

// The annealing run takes the observed-intensity array with two columns; the listing's
// memory total counts the second one (a Monte Carlo run of the same file keeps one).
TEST_F(Searches, AnnealingTakesTwoColumnsOfObservedIntensities) {
  auto memory = []() -> long long {
    const std::string out = Slurp("sa.out");
    const std::string label = " => Total approximate array memory (dynamic + static): ";
    const std::size_t at = out.find(label);
    return at == std::string::npos ? -1 : std::stoll(out.substr(at + label.size()));
  };
  Search_Options o;
  o.NumTemps = 3;
  o.Cry = 2;
  ASSERT_EQ(Run(o), -1);
  const long long monte_carlo = memory();
  ASSERT_GT(monte_carlo, 0) << Slurp("sa.out");
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.Y.Extent(1), 1);
  o.Cry = 3;
  ASSERT_EQ(Run(o), -1);
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.Y.Extent(1), 2);
  EXPECT_EQ(memory() - monte_carlo, 4LL * Dims().Dimension_Limits.MaxPOINT);
}

// The initial configuration of a random start (NumTemps 0 lists it and keeps it) after the
// seed the listing gives.
struct Random_Start {
  std::string seed_line, state;
};
Random_Start Listed_Start(const std::string& out) {
  Random_Start r;
  const std::size_t seed = out.find(" => Random numbers seeded");
  const std::size_t clock = out.find(" => Seed_Random 0: random numbers seeded from the clock with");
  const std::size_t at = std::min(seed, clock);
  if (at != std::string::npos) r.seed_line = out.substr(at, out.find('\n', at) - at);
  const std::size_t state = out.find(" => Initial configuration state vector: ");
  if (state != std::string::npos) {
    std::istringstream lines(out.substr(state));
    std::string l;
    for (int k = 0; k < 4 && std::getline(lines, l); ++k) r.state = l;   // the line of values
  }
  return r;
}

// Different seeds start apart (small seeds included); each listing gives its seed.
TEST_F(Searches, DifferentSeedsStartApart) {
  Search_Options o;
  o.NumTemps = 0;
  std::vector<std::vector<double>> starts;
  for (int seed : {1, 2, 3, 8, 100, 12345, 987654321}) {
    o.Seed = seed;
    ASSERT_EQ(Run(o), -1);
    const Random_Start r = Listed_Start(Slurp("sa.out"));
    char want[80];
    std::snprintf(want, sizeof want, " => Random numbers seeded with Seed_Random =%11d", seed);
    EXPECT_EQ(r.seed_line, want);
    std::istringstream in(r.state);
    std::vector<double> x(3);
    ASSERT_TRUE(in >> x[0] >> x[1] >> x[2]) << r.state;
    starts.push_back(x);
  }
  for (std::size_t a = 0; a < starts.size(); ++a)
    for (std::size_t b = a + 1; b < starts.size(); ++b)
      for (std::size_t k = 0; k < 3; ++k) EXPECT_GT(std::fabs(starts[a][k] - starts[b][k]), 1e-3) << a << " " << b << " " << k;
}

// Seed_Random 0 takes the clock: two runs differ, and the seed the listing gives, put into
// the control file, repeats the run it was listed by.
TEST_F(Searches, ZeroSeedTakesTheClockAndListsTheSeed) {
  Search_Options o;
  o.Seed = 0;
  o.NumTemps = 3;
  ASSERT_EQ(Run(o), -1);
  const std::string cfg = Slurp("sa.cfg");
  const Random_Start first = Listed_Start(Slurp("sa.out"));
  // The written control file keeps the 0 it was given.
  EXPECT_NE(Slurp("sa.new").find("!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf\n"), std::string::npos);
  ASSERT_EQ(Run(o), -1);
  const Random_Start second = Listed_Start(Slurp("sa.out"));
  EXPECT_NE(first.state, second.state);
  EXPECT_NE(first.seed_line, second.seed_line);
  const std::string head = " => Seed_Random 0: random numbers seeded from the clock with";
  ASSERT_EQ(first.seed_line.rfind(head, 0), 0u) << first.seed_line;
  EXPECT_NE(first.seed_line.find("(give it as Seed_Random to repeat this search)"), std::string::npos);
  o.Seed = std::stoi(first.seed_line.substr(head.size()));
  EXPECT_GT(o.Seed, 0);
  ASSERT_EQ(Run(o), -1);
  EXPECT_EQ(Slurp("sa.cfg"), cfg);
  EXPECT_EQ(Listed_Start(Slurp("sa.out")).state, first.state);
}

// Limits a search could not keep to stop the run before it searches: nothing is written
// back, no annealing file is begun.
TEST_F(Searches, ReversedLimitsStopTheRun) {
  Search_Options o;
  Put("sa.int", Intensity_File(true));
  std::string text = Control_File(o);
  text.replace(text.find(" 1 0.0 1.0 0.1"), 14, " 1 0.8 0.2 0.1");
  Put("sa.pcr", text);
  EXPECT_EQ(Run_Code("sa"), 1);
  EXPECT_NE(Slurp("sa.out").find("Limits line 1 (parameter 1 X_Fe1): the lower limit is above the upper limit"),
            std::string::npos);
  for (const char* f : {"sa.new", "sa.anl", "sa.cfg", "sa.so1"}) EXPECT_FALSE(fs::exists(f)) << f;
}

TEST_F(Searches, AnnealingFileLayouts) {
  Search_Options o;
  o.NumTemps = 2;
  o.NCyclM = 4;
  o.NumThCyc = 1;
  ASSERT_EQ(Run(o), -1);
  const auto anl = Lines_Of("sa.anl");
  ASSERT_EQ(anl.size(), 3u + 2u);
  EXPECT_EQ(anl[0], "! Simulated Anneling Run from Rivano 2000");
  EXPECT_EQ(anl[1], "! Two atoms                     ");
  const std::string n1 = Short_Parameter_Name(1), n2 = Short_Parameter_Name(2), n3 = Short_Parameter_Name(3);
  ASSERT_EQ(n1.size(), 8u);
  EXPECT_NE(n1.find("X_Fe1"), std::string::npos);
  EXPECT_EQ(anl[2], "! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp     " + n1 + "  " + n2 + "  " + n3);
  EXPECT_EQ(anl[3].size(), 4u + 10u * 8u);
  EXPECT_EQ(anl[3].substr(0, 14), "   1   20.0000");
  EXPECT_EQ(anl[4].substr(0, 14), "   2   17.0000");
  const auto cfg = Lines_Of("sa.cfg");
  ASSERT_EQ(cfg.size(), 2u + 2u * 4u);
  EXPECT_EQ(cfg[1], "! NT    Temp   R-optimum  " + n1 + "  " + n2 + "  " + n3);
  for (std::size_t i = 2; i < cfg.size(); ++i) EXPECT_EQ(cfg[i].size(), 4u + 10u * 5u) << cfg[i];
  // The listing carries the temperature's progress line and the parameter blocks.
  const std::string out = Slurp("sa.out");
  EXPECT_NE(out.find(" => NT:   1 Temp: 20.0000 (%Acc):"), std::string::npos);
  EXPECT_NE(out.find("     Num-RF-Evaluations:         12"), std::string::npos);
  EXPECT_NE(out.find(" => Average value of parameters, sigmas and steps:\n   " + n1 + " " + n2 + " " + n3 + "\n"
                     "          1        2        3\n"),
            std::string::npos);
}

// Ls2 5 rewrites simann.lmv after every cycle; Ls2 6 writes the .snl heading and one frame
// of orbits per cycle, the labels in the first frame only.
TEST_F(Searches, StructureFrames) {
  Search_Options o;
  o.NumTemps = 1;
  o.NCyclM = 2;
  o.NumThCyc = 0;
  o.Ls2 = "5";
  ASSERT_EQ(Run(o), -1);
  EXPECT_TRUE(fs::exists("simann.lmv"));
  EXPECT_FALSE(fs::exists("sa.snl"));
  fs::remove("simann.lmv");
  o.Ls2 = "6";
  ASSERT_EQ(Run(o), -1);
  EXPECT_FALSE(fs::exists("simann.lmv"));
  const auto snl = Lines_Of("sa.snl");
  ASSERT_EQ(snl.size(), 5u + 2u * 4u);
  EXPECT_EQ(snl[0], "   Rivano Simulated Annealing for: COMM search of a starting configuration");
  EXPECT_EQ(snl[1], "NFRAMES    2");
  EXPECT_EQ(snl[2], "CELL    5.0000000   6.0000000   7.0000000  90.0000000  90.0000000  90.0000000");
  EXPECT_EQ(snl[3], "LATT P");
  EXPECT_EQ(snl[4], "Crystal Structure ");
  EXPECT_EQ(snl[5], "   ");
  EXPECT_EQ(snl[6].substr(0, 42), "    0.00000000    0.00000000    0.00000000");
  EXPECT_EQ(snl[6].substr(42), "          O     O1        ");
  EXPECT_EQ(snl[7].substr(42), "          FE    Fe1       ");
  EXPECT_EQ(snl[9], "   ");
  EXPECT_EQ(snl[10].substr(42), std::string(26, ' '));
}

// A phase the searches cannot score refuses the search: the reason on the screen, the
// model as read, no solution file, and the run stops (the test's stop hook throws).
TEST_F(Searches, UnscoredPhasesRefuseTheSearch) {
  Search_Options o;
  o.NumTemps = 0;
  ASSERT_EQ(Run(o), -1);
  for (int n = 1; n <= 3; ++n) fs::remove("sa.so" + std::to_string(n));
  auto& ap = Pcr_Model_State().Atom_Parameters;
  for (const auto& [jbt, text] : std::vector<std::pair<int, std::string>>{
           {-4, "The searches take phases of job code 0, 4, +-6, +-1, +-5 or +-10 only"},
           {2, "The searches take phases of job code 0, 4, +-6, +-1, +-5 or +-10 only"},
           {15, "The searches take phases of job code 0, 4, +-6, +-1, +-5 or +-10 only"}}) {
    Pcr_Model_State().Phases[0].Jbt = jbt;
    ap.V(2, 1) = 0.1f;
    sink_.lines.clear();
    EXPECT_ANY_THROW(Run_Simulated_Annealing(1, 3)) << jbt;
    EXPECT_EQ(rivano::Search_Refusal(1, true), " Simulated annealing of phase 1 (Jbt " + std::to_string(jbt) + "): " + text +
                                           ": phase refused")
        << jbt;
    EXPECT_FLOAT_EQ(ap.V(2, 1), 0.1f);
    EXPECT_FALSE(fs::exists("sa.so1"));
  }
  Pcr_Model_State().Phases[0].Jbt = 0;
}

TEST_F(Searches, ParameterBlocksBreakAfterEight) {
  Search_Options o;
  o.NumTemps = 0;
  ASSERT_EQ(Run(o), -1);
  std::vector<int> eight = {1, 2, 3, 1, 2, 3, 1, 2};
  std::vector<float> v(9, 0.5f);
  const auto b8 = Parameter_Blocks(eight, {v});
  ASSERT_EQ(b8.size(), 3u);
  EXPECT_EQ(b8[0].size(), 2u + 9u * 8u);
  EXPECT_EQ(b8[0].substr(0, 11), "   " + Short_Parameter_Name(1));
  EXPECT_EQ(b8[1].substr(0, 20), "          1        2");
  EXPECT_EQ(b8[2].substr(0, 11), "     0.5000");
  eight.push_back(3);
  const auto b9 = Parameter_Blocks(eight, {v, v});
  ASSERT_EQ(b9.size(), 8u);
  EXPECT_EQ(b9[4], "   " + Short_Parameter_Name(3));
  EXPECT_EQ(b9[5], "          3");
  EXPECT_EQ(b9[7], "     0.5000");
}

TEST_F(Searches, SolutionFilesHoldTheKeptConfigurations) {
  Search_Options o;
  o.NumTemps = 4;
  ASSERT_EQ(Run(o), -1);
  const auto so = Lines_Of("sa.so2");
  ASSERT_EQ(so.size(), 13u);
  EXPECT_EQ(so[0], "!");
  char rf[64];
  std::snprintf(rf, sizeof rf, "%8.2f", Solution_RF2()[1]);
  // Over the reflections the search scored.
  EXPECT_EQ(so[1], "!  Data for PHASE number:   1  ==> Current R_Bragg (" + std::to_string(Restraints_Tail().Tail.Num_Ref) +
                       " reflections): " + rf);
  EXPECT_EQ(so[2], "Two atoms" + std::string(155, ' '));
  EXPECT_EQ(so[4], "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More");
  EXPECT_EQ(so[5].substr(0, 40), "   2   0   0 0.0 0.0 1.0   0   0   0   0");
  EXPECT_EQ(so[7], "P -1                     <--Space group symbol");
  EXPECT_EQ(so[8], "!Atom   Typ       X        Y        Z     Biso      Occ     In Fin N_t  /Codes");
  EXPECT_EQ(so[9], "O1     O       0.00000  0.00000  0.00000  0.50000  1.00000   0   0   0");
  EXPECT_EQ(so[12], "                 11.00    21.00    31.00     0.00     0.00");
  auto& r = Dims().Arrays.Refinable_Parameters;
  char fe[96];
  std::snprintf(fe, sizeof fe, "Fe1    FE    %9.5f%9.5f%9.5f  0.30000  1.00000   0   0   0", r.SOLUC(1, 2), r.SOLUC(2, 2),
                r.SOLUC(3, 2));
  EXPECT_EQ(so[11], fe);
  // The atoms are left in configuration 1.
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(Pcr_Model_State().Atom_Parameters.V(2, p), r.SOLUC(p, 1));

  // Nsolu 0 writes no file; more kept configurations than nine write nine files.
  for (int n = 1; n <= 9; ++n) fs::remove("sa.so" + std::to_string(n));
  Restraints_Tail().Tail.Nsolu = 0;
  Write_Solution_Files(1);
  EXPECT_FALSE(fs::exists("sa.so1"));
  // (every slot gets a kept configuration: the run kept only those its Nsolu asked for, and
  // the slots above them hold whatever an earlier search of this process left; an Nsolu of 12
  // keeps as many as there are slots)
  Restraints_Tail().Tail.Nsolu = 12;
  for (std::size_t s = 0; s < Solution_RF2().size(); ++s) Solution_RF2()[s] = 10.0f + static_cast<float>(s);
  Write_Solution_Files(1);
  EXPECT_TRUE(fs::exists("sa.so9"));
  EXPECT_FALSE(fs::exists("sa.so10"));
}

TEST_F(Searches, MonteCarloKeepsItsBestConfigurationsInOrder) {
  Search_Options o;
  o.Cry = 2;
  o.NCyclM = 600;   // Nconfg
  o.Nsolu = 3;
  ASSERT_EQ(Run(o), -1) << (sink_.boxes.empty() ? "" : sink_.boxes.back());
  const auto& rf2 = Solution_RF2();
  EXPECT_LE(rf2[0], rf2[1]);
  EXPECT_LE(rf2[1], rf2[2]);
  EXPECT_LT(rf2[2], 1.0e25f);
  auto& r = Dims().Arrays.Refinable_Parameters;
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(r.SOLUC(p, 1), Pcr_Model_State().Atom_Parameters.V(2, p));
  EXPECT_TRUE(Screen_Has(" **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****"));
  EXPECT_TRUE(Screen_Has(" => RF2-Factor for the best solution (all reflections): "));
  EXPECT_TRUE(fs::exists("sa.so3"));
  EXPECT_FALSE(fs::exists("sa.so4"));
  const std::string out = Slurp("sa.out");
  EXPECT_NE(out.find("     => BEST STARTING CONFIGURATIONS FOR PHASE:  1\n"), std::string::npos);
  EXPECT_NE(out.find(" Sol#: 1 RF2="), std::string::npos);
}

// A search that keeps no configuration of a phase (no slot to keep one in) gives the phase
// back as it was before the search: the model holds no configuration the listing does not
// show, neither the last one drawn nor an empty slot.
TEST_F(Searches, ASearchThatKeepsNothingLeavesThePhaseAsItWas) {
  auto& ap = Pcr_Model_State().Atom_Parameters;
  Run_Tail& t = Restraints_Tail().Tail;
  for (const int cry : {2, 3}) {
    SCOPED_TRACE(cry);
    Search_Options o;
    o.Cry = cry;
    o.NCyclM = cry == 2 ? 50 : 4;
    o.NumTemps = 2;
    ASSERT_EQ(Run(o), -1) << (sink_.boxes.empty() ? "" : sink_.boxes.back());
    const float start[3] = {0.1f, 0.4f, 0.45f};
    for (int k = 1; k <= 3; ++k) ap.V(2, k) = start[k - 1];
    t.Nsolu = 0;
    units::Open(7, "nothing.out");
    if (cry == 2) Run_Montecarlo_Search(1);
    else Run_Simulated_Annealing(1, 3);
    units::Close(7);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(ap.V(2, k), start[k - 1]) << k;
    EXPECT_EQ(Slurp("nothing.out").find("Sol#:"), std::string::npos);
  }
}

// With Iwg 3 the chi-square of a search weighs the groups by the control file's WGHT line:
// its initial coefficients give the variance of Iwg 2, others another cost.
TEST_F(Searches, ChiSquareOfASearchTakesTheWghtLine) {
  auto initial_cost = [&](int iwg, const std::string& wght) {
    Search_Options o;
    o.Accept = "-0.001";
    o.InitConf = 1;
    o.NumTemps = 0;
    o.Iwg = iwg;
    o.Wght = wght;
    EXPECT_EQ(Run(o), -1) << (sink_.boxes.empty() ? "" : sink_.boxes.back());
    for (const auto& l : sink_.lines)
      if (l.find(" => Initial configuration cost:") != std::string::npos) return std::stod(l.substr(l.find(':') + 1));
    ADD_FAILURE() << "no initial cost";
    return 0.0;
  };
  const double iwg2 = initial_cost(2, "");
  const double initial = initial_cost(3, "WGHT   0.2000   0.0000   0.0000   0.0000   0.0000   0.333333333  fixed");
  const double other = initial_cost(3, "WGHT   5.0000   0.0000   0.0000 100.0000   0.0000   0.0000  fixed");
  EXPECT_GT(iwg2, 1.0);
  EXPECT_NEAR(initial, iwg2, 0.011);
  // a variance far larger: a far smaller chi-square
  EXPECT_LT(other, 0.5 * iwg2);
}

// The grid search reads no settings (they keep their reset value 0): no trial, no title,
// the headings without configurations, no file, the phase as it was.
TEST_F(Searches, GridSearchDrawsNothing) {
  Search_Options o;
  o.Cry = 2;
  o.NCyclM = 1;
  ASSERT_EQ(Run(o), -1) << (sink_.boxes.empty() ? "" : sink_.boxes.back());
  for (int n = 1; n <= 3; ++n) fs::remove("sa.so" + std::to_string(n));
  Pcr_Model_State().Head.Cry = -2;
  Run_Tail& t = Restraints_Tail().Tail;
  t.Nconfg = t.Nsolu = t.Num_Ref = t.Nscalef = 0;
  auto& ap = Pcr_Model_State().Atom_Parameters;
  ap.V(2, 1) = 0.1f;
  sink_.lines.clear();
  units::Open(7, "grid.out");
  Run_Montecarlo_Search(1);
  units::Close(7);
  EXPECT_FALSE(Screen_Has("GRID SEARCH FOR STARTING CONFIGURATION"));
  EXPECT_FALSE(Screen_Has("Sol#:"));
  EXPECT_TRUE(Screen_Has("BEST STARTING CONFIGURATIONS FOR PHASE:"));
  EXPECT_FLOAT_EQ(ap.V(2, 1), 0.1f);
  EXPECT_FALSE(fs::exists("sa.so1"));
  EXPECT_NE(Slurp("grid.out").find("     => BEST STARTING CONFIGURATIONS FOR PHASE:  1\n\n -> Configuration parameters (   283 reflections):\n\n"),
            std::string::npos);
}

}  // namespace
