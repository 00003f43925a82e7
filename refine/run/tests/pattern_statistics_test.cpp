#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/lsq/pattern_statistics.h"
#include "refine/run/reliability_report.h"

namespace rivano {
namespace {

// Records written to units 2, 7 and 8 (files of a fresh folder), and the screen lines.
class Pattern_Stats_Test : public units_test::Temp_Dir_Test {
 protected:
  Pattern_Stats_Test() : Temp_Dir_Test("rvs_stats_") {}
  std::map<int, std::vector<std::string>> out;
  Capture_Sink screen;
  void SetUp() override {
    units_test::Temp_Dir_Test::SetUp();
    Open_Units();
    Set_Message_Sink(&screen);
  }
  void TearDown() override {
    Set_Message_Sink(nullptr);
    units_test::Temp_Dir_Test::TearDown();
  }
  void Open_Units() {
    for (int u : {2, 7, 8}) ASSERT_EQ(units::Open(u, "unit" + std::to_string(u) + ".txt"), 0);
  }
  // Closes the units, reads what they got into out, and opens them afresh.
  void Collect() {
    out.clear();
    for (int u : {2, 7, 8}) {
      units::Close(u);
      std::ifstream in("unit" + std::to_string(u) + ".txt");
      for (std::string l; std::getline(in, l);) out[u].push_back(l);
      std::filesystem::remove("unit" + std::to_string(u) + ".txt");
    }
    Open_Units();
  }
  bool Has(int unit, const std::string& line) const {
    const auto it = out.find(unit);
    if (it == out.end()) return false;
    for (const auto& l : it->second)
      if (l == line) return true;
    return false;
  }
  bool Nothing_Written() const {
    for (const auto& [u, lines] : out)
      if (!lines.empty()) return false;
    return true;
  }
};

// Four points, the third without a Bragg contribution; values worked out by hand.
struct Four_Points {
  std::vector<float> x{10, 11, 12, 13}, yo{10, 20, 30, 40}, yb{4, 16, 0, 33}, var{10, 20, 30, 40}, bk{5, 5, 5, 5};
  std::vector<int> refl{1, 2, 0, 3};
  Pattern_Points Points() const {
    Pattern_Points p;
    p.x = x;
    p.yo = yo;
    p.yb = yb;
    p.var = var;
    p.bk = bk;
    p.refl = refl;
    p.No_Bragg_Index = 500;
    p.NCY = 10;
    p.npar = 1;
    return p;
  }
};

void Near(float got, double want, const char* what) {
  EXPECT_NEAR(got, want, 2e-5 * std::fabs(want) + 1e-6) << what;
}

TEST_F(Pattern_Stats_Test, SumsAndFactorsOfBothSets) {
  const Four_Points f;
  const Pattern_Points pts = f.Points();
  Calc_Scor_Factor(1, 1, 0, pts);
  Calc_Pattern_Statistics(1, pts);
  const Pattern_Statistics& s = Pattern_Stats(1);
  EXPECT_EQ(s.A.N, 4);
  EXPECT_EQ(s.B.N, 3);
  Near(s.A.SumYdif, 29, "SumYdif");
  Near(s.A.SumYcal, 73, "SumYcal");
  Near(s.A.Residual, 21.0833333, "Residual");
  Near(s.A.DW, 1.95711833, "DW");
  Near(s.A.Deviance, 57.7646355, "Deviance");
  Near(s.A.C, 0.0641743247, "C");
  Near(s.A.Rp, 29.0, "Rp");
  Near(s.A.Rwp, 45.9165910, "Rwp");
  Near(s.A.cRp, 36.25, "cRp");
  Near(s.A.cRwp, 56.8614706, "cRwp");
  Near(s.A.dof, 3, "dof");
  Near(s.A.Rexp, 17.3205081, "Rexp");
  Near(s.A.Chi2, 7.02777778, "Chi2");
  Near(s.A.Dev_Star, 18.8516153, "Dev*");
  Near(s.A.DW_exp, -0.523137734, "DW-exp");
  Near(s.A.N_sigma, 7.38248992, "N-sigma");
  // set B: the third point taken out of every sum, the Durbin-Watson numerator kept
  Near(s.B.Residual, 0.25, "Residual B");
  Near(s.B.DW, 165.050313, "DW B");
  Near(s.B.Deviance, 0.259067297, "Deviance B");
  Near(s.B.C, 0.0308409914, "C B");
  Near(s.B.Rp, 5.71428571, "Rp B");
  Near(s.B.cRp, 7.27272727, "cRp B");
  Near(s.B.Rwp, 5.97614305, "Rwp B");
  Near(s.B.cRwp, 7.50586625, "cRwp B");
  Near(s.B.dof, 2, "dof B");
  Near(s.B.Rexp, 16.9030851, "Rexp B");
  Near(s.B.Chi2, 0.125, "Chi2 B");
  // no Scor before the last cycle
  Collect();
  EXPECT_TRUE(Nothing_Written());
}

TEST_F(Pattern_Stats_Test, ExcludedRegionsZeroIntensitiesAndDegreesOfFreedom) {
  Four_Points f;
  Pattern_Points pts = f.Points();
  // equal steps: the region 10.9..11.2 holds the index of 11 (int(0.9 + 1.5) = 2 to
  // int(1.2 + 1.5) = 2)
  pts.Equal_Step = true;
  pts.First_X = 10.0f;
  pts.Step = 1.0f;
  pts.Excluded = {{10.9f, 11.2f}};
  Calc_Scor_Factor(2, 1, 0, pts);
  EXPECT_EQ(Pattern_Stats(2).A.N, 3);
  Near(Pattern_Stats(2).A.SumYobs, 80, "SumYobs without point 2");
  // the same region found by a search of the abscissae: the point below each bound starts it
  pts.Equal_Step = false;
  pts.Excluded = {{11.5f, 11.9f}};
  Calc_Scor_Factor(2, 1, 0, pts);
  EXPECT_EQ(Pattern_Stats(2).A.N, 3);
  Near(Pattern_Stats(2).A.SumYobs, 80, "SumYobs by search");

  // an observed 0 adds nothing to the deviance; a calculated 0 nothing to C either
  f.yo = {0, 20, 30, 40};
  f.yb = {-5, 16, 0, 33};
  pts = f.Points();
  pts.npar = 11;
  pts.NPATT = 2;
  Calc_Scor_Factor(3, 1, 0, pts);
  Calc_Pattern_Statistics(3, pts);
  const Pattern_Statistics& s = Pattern_Stats(3);
  EXPECT_TRUE(std::isfinite(s.A.C));
  EXPECT_TRUE(std::isfinite(s.A.Deviance));
  Near(s.A.C, (1.0 / 21 + 1.0 / 5 + 1.0 / 38) / 6, "C without the zero");
  // 11 parameters over 2 patterns: 5 per pattern
  Near(s.A.dof, 1, "dof");
  Near(s.B.dof, 2, "dof B");
  // points of no variance are left out, as the cycles leave them out
  f = Four_Points();
  f.var[1] = 0.0f;
  pts = f.Points();
  Calc_Scor_Factor(4, 1, 0, pts);
  EXPECT_EQ(Pattern_Stats(4).A.N, 3);
  EXPECT_TRUE(std::isfinite(Pattern_Stats(4).A.Residual));
}

TEST_F(Pattern_Stats_Test, ScorOfAlternatingAndOfLongRunsOfResiduals) {
  const int n = 102;
  std::vector<float> x(n), yo(n), yb(n, 100.0f), var(n, 1.0f), bk(n, 0.0f);
  std::vector<int> refl(n, 1);
  for (int i = 0; i < n; ++i) {
    x[i] = static_cast<float>(i);
    yo[i] = 100.0f + (i % 2 ? -1.0f : 1.0f);
  }
  Pattern_Points pts;
  pts.x = x;
  pts.yo = yo;
  pts.yb = yb;
  pts.var = var;
  pts.bk = bk;
  pts.refl = refl;
  pts.NCY = 5;
  Calc_Scor_Factor(5, 5, 0, pts);   // the last cycle
  // each change of sign adds the square of the previous weighted residual; the first point
  // never enters
  EXPECT_NEAR(Pattern_Stats(5).Scor, std::sqrt(100.0 / 102.0), 1e-5);
  Collect();
  EXPECT_TRUE(Has(8, " => Scor: 0.9901"));
  EXPECT_TRUE(Has(7, "   Standard deviations have to be multiplied by: 0.9901"));
  for (int i = 0; i < n; ++i) yo[i] = 101.0f;
  Calc_Scor_Factor(5, 1, 123, pts);   // asked for, whatever the cycle
  EXPECT_GT(Pattern_Stats(5).Scor, 5.0f);
}

TEST_F(Pattern_Stats_Test, ReliabilityReportByFlags) {
  const Four_Points f;
  const Pattern_Points pts = f.Points();
  Calc_Scor_Factor(1, 3, 0, pts);
  Calc_Pattern_Statistics(1, pts);
  Reliability_Report_Context ctx;
  ctx.NCY = 10;
  ctx.npar = 1;
  ctx.Rpa = 1;
  // neither listing nor summary: the screen lines only, no records even with Rpa
  Write_Reliability_Factors(1, false, false, 3, {"L.S."}, ctx);
  Collect();
  EXPECT_TRUE(Nothing_Written());
  ASSERT_EQ(screen.lines.size(), 4u);
  EXPECT_EQ(screen.lines[0], " => R-Factors:   29.0      45.9     Chi2:  7.03     DW-Stat.:  1.9571   Patt#:  1");
  EXPECT_EQ(screen.lines[2], " => Conventional Rietveld R-factors for Pattern:       1");
  Near(Pattern_Stats(1).A.cRexp, 100.0 * std::sqrt(3.0 / 65.2083333), "cRexp");

  Write_Reliability_Factors(1, true, true, 3, {"M.L."}, ctx);
  Collect();
  EXPECT_TRUE(Has(7, " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1"));
  EXPECT_TRUE(Has(7, " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:  1"));
  EXPECT_TRUE(Has(8, "  => Cycle:  3 => MaxCycle: 10"));
  EXPECT_TRUE(Has(8, " => N-P+C:     3"));
  bool ml = false;
  for (const auto& l : out[8]) ml = ml || (l.rfind(" => Rp:", 0) == 0 && l.size() > 17 && l.substr(l.size() - 17) == "  M.L. refinement");
  EXPECT_TRUE(ml);
  ASSERT_EQ(out[2].size(), 6u);
  const char* keys[] = {"RFAR ", "RFAC ", "DEVA ", "RFBR ", "RFBC ", "DEVB "};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[2][i].substr(0, 5), keys[i]);
  EXPECT_EQ(out[2][1].substr(out[2][1].size() - 8), "       3");
  // without Rpa the run-parameters file gets nothing
  ctx.Rpa = 0;
  Write_Reliability_Factors(1, false, true, 3, {"L.S."}, ctx);
  Collect();
  EXPECT_TRUE(out[2].empty());
  EXPECT_FALSE(out[8].empty());
}

TEST(Screen_Values, ModesAndTheLineLimit) {
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  Write_Screen_Values(" ===================>>> CYCLE:", 3, 0.0f, 1);
  Write_Screen_Values("Chi2", 0, 1.5f, 2);
  Write_Screen_Values("n", 7, 2.0f, 3);
  Write_Screen_Values("text only", 7, 2.0f, 0);
  Write_Screen_Values(std::string(200, 'a'), 1, 0.0f, 1);
  Set_Message_Sink(nullptr);
  ASSERT_EQ(sink.lines.size(), 5u);
  EXPECT_EQ(sink.lines[0], "    ===================>>> CYCLE:       3");
  EXPECT_EQ(sink.lines[1], " =>Chi2   1.50000");
  EXPECT_EQ(sink.lines[2], " =>n       7and    2.00000");
  EXPECT_EQ(sink.lines[3], " =>text only");
  EXPECT_EQ(sink.lines[4].size(), 132u);
}

}  // namespace
}  // namespace rivano
