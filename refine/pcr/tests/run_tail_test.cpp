// The soft restraints that close a phase block and the run tail: limits, search settings,
// linear restraints and the plot range.
#include <algorithm>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "refine/dims/dims_state.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

using testing::Msg;

// One constant-wavelength pattern; cry and nre on the job line, nli on the output line.
std::string Head(int cry = 0, int nre = 0, int nli = 0) {
  return "COMM tail\n 0 7 1 0 0 0 0 0 0 0 0 0 0 " + std::to_string(nre) + " " + std::to_string(cry) +
         " 0 0 0 0\n 0 0 1 0 1 0 0 0 " + std::to_string(nli) +
         " 1 0 0 0 0 0 0 0\n"
         " 1.54 1.54 0 40 8 0.91 0 0 0 0\n"
         " 1 0.1 1 1 1 1 10 0.02 120\n"
         " 0\n 0 0 0 0 0 0 1.54 0 0\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n";
}
const std::string kPatternBlock =
    " 1.0 0.0 0.0 0 0 0 0\n 0 0 0 0 0 0\n 0.01 0 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 5 6 7 90 90 90\n 0 0 0 0 0 0\n 1 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n";
// A phase of atoms Fe and O with dis distance, ang angle and mom moment restraints.
std::string Phase(int dis, int ang, int mom, int jbt = 0) {
  return "P\n 2 " + std::to_string(dis) + " " + std::to_string(ang) + " 0 0 0 " + std::to_string(jbt) +
         " 0 0 0 0 0 0 0 " + (mom ? "1" : "0") + "\n" + (mom ? " 0 0 0 0 " + std::to_string(mom) + " 0 0\n" : "") +
         "P 1\nFe Fe 0 0 0 0.5 1 0 0 0 0\n 0 0 0 0 0\nO O 0.5 0.5 0.5 0.5 1 0 0 0 0\n 0 0 0 0 0\n" + kPatternBlock;
}

class RunTail : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    Data_Files({"a.dat"});
  }
  static Run_Tail& T() { return Restraints_Tail().Tail; }
  static Refinable_Parameters_Type& Par() { return Dims().Arrays.Refinable_Parameters; }
  std::string Round_Trip(const std::string& text) {
    EXPECT_EQ(Read_Text(text), 0) << Msg(1) << "\n" << Msg(2) << "\n" << Msg(3);
    const std::string first = Text();
    EXPECT_EQ(Read_Text(first), 0) << first << Msg(1) << "\n" << Msg(2);
    EXPECT_EQ(Text(), first);
    return first;
  }
};

TEST_F(RunTail, RestraintSigmaFloors) {
  const std::string first = Round_Trip(Head() + Phase(1, 1, 0) +
                                       "Fe O 0 0 0 0 2.0 0\n"
                                       "Fe O Fe 0 0 0 0 0 0 0 0 90 0\n");
  const Phase_Restraints& r = Restraints_Of(1);
  EXPECT_FLOAT_EQ(r.Distances.at(0).Sigma, 1e-5f);
  EXPECT_FLOAT_EQ(r.Angles.at(0).Sigma, 1e-4f);
  EXPECT_NE(first.find("! Soft distance constraints:\nFe     O        0    0.00000    0.00000    0.00000    2.00000    0.00001\n"),
            std::string::npos)
      << first;
  // A negative count reads no line and writes only the heading.
  const std::string none = Round_Trip(Head() + Phase(-1, 0, 0));
  EXPECT_TRUE(Restraints_Of(1).Distances.empty());
  // (the heading ends the file: its Ls2 0 asks for no plot range after it)
  const std::string heading = "! Soft distance constraints:\n";
  const std::size_t at = none.find(heading);
  ASSERT_NE(at, std::string::npos) << none;
  const std::string after = none.substr(at + heading.size());
  EXPECT_TRUE(after.empty() || after[0] == '!') << none;
}

TEST_F(RunTail, MomentRestraintsKeepTheirSigma) {
  Round_Trip(Head() + Phase(0, 0, 1) + "Fe 4.5 0\n");
  ASSERT_EQ(Restraints_Of(1).Moments.size(), 1u);
  EXPECT_FLOAT_EQ(Restraints_Of(1).Moments[0].Moment, 4.5f);
  EXPECT_EQ(Restraints_Of(1).Moments[0].Sigma, 0.0f);
}

TEST_F(RunTail, PlotRangeAndLinearRestraints) {
  // Without the heading: pattern 1 between Thmin and Thmax.
  Round_Trip(Head() + Phase(0, 0, 0));
  EXPECT_EQ(T().Plot_Pattern, 1);
  EXPECT_FLOAT_EQ(T().Plot_Range[0][0], 10.0f);
  EXPECT_FLOAT_EQ(T().Plot_Range[0][1], 120.0f);
  // A heading followed by a line that does not read leaves the defaults.
  ASSERT_EQ(Read_Text(Head() + Phase(0, 0, 0) + "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n x y 1\n"), 0);
  EXPECT_FLOAT_EQ(T().Plot_Range[0][1], 120.0f);
  ASSERT_EQ(Read_Text(Head() + Phase(0, 0, 0) + "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n 20 80 1\n"), 0);
  EXPECT_FLOAT_EQ(T().Plot_Range[0][0], 20.0f);
  EXPECT_FLOAT_EQ(T().Plot_Range[0][1], 80.0f);
  // Linear restraints: read, written with the current value, read back.
  const std::string first = Round_Trip(Head(0, 0, 1) + Phase(0, 0, 0) + " sum 2 1.0 0.01\n 1.0 3 -1.0 4\n");
  ASSERT_EQ(T().Linear.size(), 1u);
  EXPECT_EQ(T().Linear[0].Parameters, (std::vector<int>{3, 4}));
  EXPECT_NE(first.find("!  Set of  1 linear restraints:\n"), std::string::npos) << first;
  // A coefficient line that does not read.
  EXPECT_EQ(Read_Text(Head(0, 0, 1) + Phase(0, 0, 0) + " sum 2 1.0 0.01\n 1.0 x\n"), 100);
  EXPECT_EQ(testing::Last_Msg(), " Error reading the  1 linear restraints#");
}

TEST_F(RunTail, CellLimitsGoBackToTheDirectCell) {
  // Parameter 2 is a, b and c of a cubic phase; parameter 3 is its scale. The set-up keeps
  // the direct-cell limits of a while VLIM1 and VLIM2 hold its reciprocal-metric limits.
  const std::string text = Head(0, 2) +
                           "P\n 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nP m -3 m\n"
                           " 1.0 0.0 0.0 0 0 0 0\n 31 0 0 0 0 0\n 0.01 0 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
                           " 5 5 5 90 90 90\n 21 21 21 0 0 0\n 1 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n"
                           " 2 0.02 0.06 0 0 a\n 3 0.5 2.0 0 0 scale\n";
  ASSERT_EQ(Read_Text(text), 0) << Msg(1) << "\n" << Msg(2);
  // Nothing given by the set-up: the limits stay as read.
  std::string out = Text();
  EXPECT_NE(out.find("   2      0.0200      0.0600"), std::string::npos) << out;
  Cell_Limits& cl = Pcr_Model_State().Cell_Limit_Table[0];
  cl.Limit[0] = {4.9f, 5.1f};
  cl.Given[0] = true;
  cl.Limit[3] = {80.0f, 100.0f};   // alpha: not refined, no limits line takes it
  cl.Given[3] = true;
  out = Text();
  EXPECT_FLOAT_EQ(Par().VLIM1(2), 4.9f);
  EXPECT_FLOAT_EQ(Par().VLIM2(2), 5.1f);
  EXPECT_FLOAT_EQ(Par().VLIM1(3), 0.5f);
  EXPECT_NE(out.find("   2      4.9000      5.1000      0.0000   0  a\n   3      0.5000      2.0000"), std::string::npos)
      << out;
}

}  // namespace
}  // namespace rivano

namespace rivano {
namespace {

// A search or single-crystal run (Cry 2, 3 or 4): no pattern block, phases in the
// integrated-intensity layout; but for Cry 4, which takes no limits, limits on parameters
// 3, 7 and 5.
std::string Search(int cry, const std::string& settings) {
  const bool limits = cry != 4;
  return "COMM search\n 0 7 1 0 0 0 0 0 0 0 0 0 0 " + std::string(limits ? "3 " : "0 ") + std::to_string(cry) +
         " 0 0 0 0\n 0 0 1 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"
         " 1 0.1 1 1 1 1 10 0.02 120\n"
         " 0\n"
         "P\n 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nP 1\n"
         " 1 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
         " 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
         " 5 6 7 90 90 90\n 0 0 0 0 0 0\n"
         " 0 0 0 0 0\n 0 0 0 0 0\n" +
         (limits ? " 3 0.0 1.0 0.5 0 x\n 7 0.0 2.0 -0.0001 1 PhiIn7\n 5 -1.0 1.0 0.1 0 z\n" : "") + settings;
}

TEST_F(RunTail, SearchSettings) {
  // Monte Carlo: the refined-parameter count is the largest limited parameter.
  Round_Trip(Search(2, " 100 5 200 1\n"));
  EXPECT_EQ(Pcr_Model_State().Head.Refined_Parameter_Count, 7);
  EXPECT_EQ(T().Nconfg, 100);
  EXPECT_EQ(T().Nscalef, 1);
  // Simulated annealing: a negative Accept is held positive with its flag and written back
  // negative; a negative step is held positive with VX 1 and written as at least -0.001.
  const std::string sa = Search(3, " 10.0 0.9 -0.5 20 3 1 12345\n 10 5 200 1 0\n 0 0\n");
  ASSERT_EQ(Read_Text(sa), 0) << Msg(1);
  EXPECT_EQ(Pcr_Model_State().Head.Refined_Parameter_Count, 7);
  EXPECT_FLOAT_EQ(T().Accept, 0.5f);
  EXPECT_TRUE(T().Accept_Negative);
  EXPECT_EQ(T().Seed_Random[7], 12345);
  EXPECT_FLOAT_EQ(Par().DVX(2), 0.0001f);
  EXPECT_FLOAT_EQ(Par().VX(2), 1.0f);
  const std::string first = Round_Trip(sa);
  EXPECT_NE(first.find("! Limits for selected parameters (+ steps & BoundCond for SA):\n"
                       "   3      0.0000      1.0000      0.5000   0  x\n"
                       "   7      0.0000      2.0000     -0.0010   1  PhiIn7\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find(" 10.00000   0.9000 -0.50000       20        3        1        12345\n"), std::string::npos)
      << first;
  // Single-crystal calculation with a UB matrix.
  const std::string sx = Round_Trip(Search(4, " 1.2 1 2 0.5 0.4 1\n 0.1 0 0\n 0 0.2 0\n 0 0 0.3\n"));
  EXPECT_TRUE(T().UB_Given);
  EXPECT_FLOAT_EQ(T().UB[2][2], 0.3f);
  EXPECT_FLOAT_EQ(T().Lambda, 1.2f);
  EXPECT_NE(sx.find("! UB_matrix\n"), std::string::npos) << sx;
}

// A run refuses limits it could not keep to, temperatures that count no cycle and counts of
// configurations out of their range, naming the line; with no temperature the cycles do not
// matter.
TEST_F(RunTail, SearchLimitsAndCyclesARunCannotUse) {
  const std::string reversed = " 3 0.0 1.0 0.5 0 x\n 7 0.8 0.2 0.1 1 X_Mn1\n 5 -1.0 1.0 0.1 0 z\n";
  const std::string settings = " 10.0 0.9 0.5 20 3 1 12345\n 10 5 200 1 0\n 0 0\n";
  const std::string given = " 3 0.0 1.0 0.5 0 x\n 7 0.0 2.0 -0.0001 1 PhiIn7\n 5 -1.0 1.0 0.1 0 z\n";
  auto with_limits = [&](std::string text, const std::string& limits) {
    return text.replace(text.find(given), given.size(), limits);
  };
  const std::string base = Search(3, settings);
  const std::size_t limits_line = std::count(base.begin(), base.begin() + base.find(" 3 0.0 1.0"), '\n') + 1;
  const std::size_t ncyclm_line = std::count(base.begin(), base.begin() + base.find(" 10 5 200"), '\n') + 1;
  struct Case {
    std::string text, message;
    std::size_t line;
  };
  const Case cases[] = {
      {with_limits(base, reversed), " Limits line 2 (parameter 7 X_Mn1): the lower limit is above the upper limit",
       limits_line + 1},
      {Search(3, " 10.0 0.9 0.5 20 3 1 12345\n 0 5 200 1 0\n 0 0\n"), " NCyclM = 0: a temperature of no Monte Carlo cycle",
       ncyclm_line},
      {Search(3, " 10.0 0.9 0.5 20 10 1 12345\n 10 5 200 1 0\n 0 0\n"),
       " NumThCyc = 10 is not below NCyclM = 10: no cycle of a temperature would be counted in its averages", ncyclm_line},
      {Search(3, " 10.0 0.9 0.5 20 -1 1 12345\n 10 5 200 1 0\n 0 0\n"),
       " NumThCyc = -1: a negative number of thermalisation cycles", ncyclm_line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_EQ(Read_Text(c.text), 100);
    EXPECT_EQ(Msg(1), c.message);
    char line[16];
    std::snprintf(line, sizeof line, "line: %6zu !", c.line);
    EXPECT_NE(Msg(3).find(line), std::string::npos) << Msg(3);
  }
  EXPECT_EQ(Msg(2), " Give NCyclM of 1 or more and NumThCyc from 0 to NCyclM - 1 (NumTemps 20)");
  // The best configurations kept (Nsolu) fill 1 to 10 slots, whatever the search; a Monte
  // Carlo search draws no negative number of configurations (Nconfg).
  struct Count_Case {
    int cry;
    std::string settings, line_start, message, hint;
  };
  const Count_Case counts[] = {
      {3, " 10.0 0.9 0.5 20 3 1 12345\n 10 0 200 1 0\n 0 0\n", " 10 0 200",
       " Number of best configurations kept (Nsolu):0", " Allowed range: 1 to 10"},
      {3, " 10.0 0.9 0.5 0 0 1 12345\n 10 -2 200 1 0\n 0 0\n", " 10 -2 200",
       " Number of best configurations kept (Nsolu):-2", " Allowed range: 1 to 10"},
      {3, " 10.0 0.9 0.5 20 3 1 12345\n 10 11 200 1 0\n 0 0\n", " 10 11 200",
       " Number of best configurations kept (Nsolu):11", " Allowed range: 1 to 10"},
      {2, " 100 0 200 1\n", " 100 0 200", " Number of best configurations kept (Nsolu):0", " Allowed range: 1 to 10"},
      {2, " 100 11 200 1\n", " 100 11 200", " Number of best configurations kept (Nsolu):11",
       " Allowed range: 1 to 10"},
      {2, " -5 3 200 1\n", " -5 3 200", " Nconfg = -5: a negative number of random configurations",
       " Give Nconfg of 0 or more (0 draws none: the phases keep the values of the file)"},
  };
  for (const Count_Case& c : counts) {
    SCOPED_TRACE(c.message);
    const std::string text = Search(c.cry, c.settings);
    const std::size_t line = std::count(text.begin(), text.begin() + text.find(c.line_start), '\n') + 1;
    ASSERT_EQ(Read_Text(text), 100);
    EXPECT_EQ(Msg(1), c.message);
    EXPECT_EQ(Msg(2), c.hint);
    char at[16];
    std::snprintf(at, sizeof at, "line: %6zu !", line);
    EXPECT_NE(Msg(3).find(at), std::string::npos) << Msg(3);
  }
  // The ends of the range are read, and a Monte Carlo search of no configuration.
  EXPECT_EQ(Read_Text(Search(3, " 10.0 0.9 0.5 20 3 1 12345\n 10 1 200 1 0\n 0 0\n")), 0) << Msg(1);
  EXPECT_EQ(Read_Text(Search(3, " 10.0 0.9 0.5 20 3 1 12345\n 10 10 200 1 0\n 0 0\n")), 0) << Msg(1);
  EXPECT_EQ(Read_Text(Search(2, " 0 10 200 1\n")), 0) << Msg(1);
  // No temperature (the initial configuration alone), equal limits: read.
  EXPECT_EQ(Read_Text(Search(3, " 10.0 0.9 0.5 0 0 1 12345\n 0 5 200 1 0\n 0 0\n")), 0) << Msg(1);
  EXPECT_EQ(Read_Text(with_limits(base, " 3 0.5 0.5 0.1 0 x\n 7 0.0 2.0 0.1 1 y\n 5 -1.0 1.0 0.1 0 z\n")), 0) << Msg(1);
}

}  // namespace
}  // namespace rivano
