#include "refine/drive/convergence_warnings.h"
#include "refine/rules/step_judge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "refine/pcr/pcr_io.h"
#include "refine/run/tests/stage_test_support.h"

namespace rivano {
namespace {

class Convergence_Warnings_Test : public stage_test::Stage_Test {
 protected:
  Pcr_Model& m = Pcr_Model_State();
  void SetUp() override {
    Stage_Test::SetUp();
    pcr::H().Nph = 1;
    Phase_Record& ph = m.Phases[0];
    gemlat::Set_SpaceGroup("P 42/m n m", ph.Space_Group);
    ph.Nat = 0;
  }
  // An atom with B and occupancy refined (parameter numbers b and o, 0: fixed).
  void Atom(const char* label, float x, float y, float z, float B, int b, float occ, int o) {
    const int a = ++m.Phases[0].Nat;
    m.Atoms[static_cast<std::size_t>(a - 1)].Label = label;
    auto& ap = m.Atom_Parameters;
    ap.V(a, 1) = x;
    ap.V(a, 2) = y;
    ap.V(a, 3) = z;
    ap.V(a, 4) = B;
    ap.N(a, 4) = b;
    ap.V(a, 5) = occ;
    ap.N(a, 5) = o;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

// Ti on 2a (full site 2/16), O on 4f (4/16) in P 42/m n m.
TEST_F(Convergence_Warnings_Test, EachWayOfEndingAwayFromASoundMinimum) {
  Atom("Ti", 0, 0, 0, -0.2f, 1, 0.125f, 0);        // refined B below 0
  Atom("O", 0.3f, 0.3f, 0, 0.5f, 2, 0.2600f, 3);   // refined occupancy above the full site
  Atom("Ti2", 0, 0, 0.5f, -0.4f, 0, -0.1f, 0);     // not refined: no warning
  Cycle_Summary s;
  s.Chi2_Rising = true;
  s.Chi2_Last_Cycle = 12.5f;
  s.Clamped_Widths = 7;
  const std::vector<std::string> lines = Convergence_Warning_Lines(s);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], " => WARNING: Chi2 rose over the last cycles (last cycle Chi2:  12.500    ): the refinement did not "
                      "reach a minimum");
  EXPECT_EQ(lines[1], " => WARNING:     7 reflections with a negative square of the Gaussian FWHM in the last cycle (HG "
                      "fixed to 1.0e-10): check U, V, W");
  EXPECT_EQ(lines[2], " => WARNING: refined isotropic B of atom Ti (phase 1) is negative:  -0.2000");
  EXPECT_EQ(lines[3], " => WARNING: refined occupancy of atom O (phase 1) is  0.26000, outside 0 to  0.25000 (the full site)");
  EXPECT_FALSE(Has(lines, "Ti2"));
}

// The Gaussian widths that the run ends holding at their edge are named by phase and pattern,
// the variance of time of flight as such, before the warning of the clamped widths.
TEST_F(Convergence_Warnings_Test, TheWidthsHeldAtTheirEdgeAreNamed) {
  Cycle_Summary s;
  s.Converged = true;
  s.Clamped_Widths = 680;
  s.Widths_At_Edges = {{1, 1, 0, 1}, {2, 1, 1, 3}};
  const std::vector<std::string> lines = Convergence_Warning_Lines(s);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], " => The edge of the Gaussian widths of phase 1 in pattern  1 binds at the end:     1 reflection is held there "
                      "(the square of the Gaussian FWHM at 0, where HG is fixed to 1.0e-10): its least-squares step would lift it "
                      "out, and the other values are the fit with it there");
  EXPECT_EQ(lines[1].rfind(" => The edge of the Gaussian widths of phase 1 in pattern  2 binds at the end:     3 reflections are "
                           "held there (the variance sigma^2 of the peak at 0, where it is fixed to 1.0e-10): their least-squares step",
                           0),
            0u)
      << lines[1];
  EXPECT_NE(lines[2].find("680 reflections with a negative square"), std::string::npos) << lines[2];
}

// Peaks narrower than a step that kept a claim from standing are named at the end, once: by a
// line of their own under another verdict (a swing here), by the verdict where it is the closing
// reason of a run stopped short of its minimum.
TEST_F(Convergence_Warnings_Test, PeaksNarrowerThanAStepAreNamedOnce) {
  const std::string narrow = "15 reflection(s) are narrower than one step of their pattern (15 at 2theta 120.529 to 126.160 in pattern 1;"
                             " the square of their Gaussian FWHM at its edge, every term of it refined)";
  Cycle_Summary s;
  s.Swinging = {{"V-Cagl_ph1_pat1", 0.35f}};
  s.Narrow_Widths = narrow;
  std::vector<std::string> lines = Convergence_Warning_Lines(s);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), " => WARNING: " + narrow + " in the last cycle: check U, V, W"), 1) << lines.size();
  s.Swinging.clear();
  s.Cycles_Done = 30;
  s.Unsettled = narrow + " at the values it ends with, their peaks missing from the fit: start U, V, W nearer the widths of the data";
  lines = Convergence_Warning_Lines(s);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("without reaching a minimum: " + narrow), std::string::npos) << lines[0];
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("narrower") != std::string::npos; }), 1);
}

// A run that went back to its best values says so: a warning naming the parameter whose step
// fails when that step moves it by more than a tenth of its deviation, a note that the
// refinement stands at its minimum when no step of a tenth is left.
TEST_F(Convergence_Warnings_Test, AnEndAtTheBestValuesSaysWhereAndWhy) {
  Cycle_Summary s;
  s.Back_To_Best = true;
  s.Best_Cycle = 38;
  s.Chi2_Final = 48.66f;
  s.Chi2_All_Points = 48.66f;
  s.Best_Parameter = "Rz_Mn_ph1";
  s.Best_Step = 1.81f;
  std::vector<std::string> lines = Convergence_Warning_Lines(s);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(" => WARNING: no shorter step lowered Chi2: the run ends at the values of cycle  38, the best it had "
                           "(Chi2 over all points  48.660    ); the least-squares step from them moves Rz_Mn_ph1 by     1.81 times its deviation",
                           0),
            0u)
      << lines[0];
  s.Best_Step = 0.04f;
  lines = Convergence_Warning_Lines(s);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("WARNING"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("moves no value by more than 0.04 times its deviation: the refinement stands at its minimum"),
            std::string::npos)
      << lines[0];
  // The others went on with parameters held: no convergence, each held one named with the
  // cycle it was held from and why.
  s.Best_Step = 1.81f;
  s.Held = true;
  s.Refined = 14;
  s.Held_List = {{"Rz_Mn_ph1", 6, 5, 1.81f, 0.0625f, 4.52}, {"Cell_a_ph1", 8, 7, 12.3f, 0.0625f, 0.75}};
  lines = Convergence_Warning_Lines(s);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind(" => WARNING: no convergence:  2 of the 14 refined parameters are held", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], " =>    Rz_Mn_ph1: held from cycle   6 (the step of cycle   5 moved it by     1.81 times its deviation; 1/16 "
                      "of that step raised the weighted sum of squares by  4.5200    )");
  EXPECT_NE(lines[2].find("Cell_a_ph1: held from cycle   8"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].rfind(" => Check the parameters held", 0), 0u) << lines[3];
  for (const std::string& l : lines) EXPECT_EQ(l.find("onvergence reached"), std::string::npos) << l;
  EXPECT_NE(lines[0].find("; the others settled with them held (Chi2 over all points"), std::string::npos) << lines[0];
  // The cycles ran out before the others settled (a hold made at the last cycle): the warning
  // says so, with the largest shift of the last solution, and not that they settled.
  s.Held_List.resize(1);
  s.Held_Unsettled = "the shift of Zero_pat1 was      3.31 times eps times its deviation";
  lines = Convergence_Warning_Lines(s);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].find("settled with"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" refined parameters is held, at its value before a step that raised Chi2 at every length tried; the cycles ran"
                          " out before the others settled (the shift of Zero_pat1 was      3.31 times eps times its deviation)"
                          " (Chi2 over all points"),
            std::string::npos)
      << lines[0];
  s.Held_Unsettled.clear();
  // A step that took the profile where it overflows raised the sum by no number: the line says so.
  for (const double rise : {0.93452e57, std::numeric_limits<double>::infinity(), std::nan("")}) {
    s.Held_List = {{"Rz_Mn_ph1", 6, 5, 1.81f, 0.0625f, rise}};
    lines = Convergence_Warning_Lines(s);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], " =>    Rz_Mn_ph1: held from cycle   6 (the step of cycle   5 moved it by     1.81 times its deviation; 1/16 "
                        "of that step made the weighted sum of squares not finite: the profile overflowed)");
  }
  // A run whose last values fitted worse than those of an earlier cycle ends at those.
  Cycle_Summary e;
  e.Ended_At_Lowest = true;
  e.Lowest_Cycle = 12;
  e.Chi2_Final = 3.25f;
  e.Chi2_All_Points = 3.25f;
  lines = Convergence_Warning_Lines(e);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], " => The run ends at the values of cycle  12, the best it had (Chi2 over all points  3.2500    ): the cycles after it did not "
                      "better them");
}

// One verdict closes a run, whatever else its state holds: no two of its lines contradict each
// other (a run held, swinging, converged or back at its best is not also said to have Chi2
// rising, nor to have stopped short of a minimum, and the reverse).
TEST_F(Convergence_Warnings_Test, OneVerdictClosesARun) {
  // The families of closing lines, by the words that tell them.
  const std::vector<std::pair<Run_End_Verdict, std::string>> families = {
      {Run_End_Verdict::Held, "no convergence:"},
      {Run_End_Verdict::Swing, "around a point over the last"},
      {Run_End_Verdict::Back_To_Best, "no shorter step lowered Chi2"},
      {Run_End_Verdict::Level_Unsettled, "Chi2 stopped decreasing"},
      {Run_End_Verdict::Unsettled, "without reaching a minimum"},
      {Run_End_Verdict::Chi2_Rising, "Chi2 rose over the last cycles"},
  };
  // Every state a run's end can be in at once: each flag of a verdict set, alone and with
  // those of the verdicts after it.
  auto state = [](int flags) {
    Cycle_Summary s;
    s.Chi2_All_Points = s.Chi2_Final = s.Chi2_Last_Cycle = 4.5f;
    s.Refined = 14;
    if (flags & 1) s.Held_List = {{"Scale_ph1_pat1", 6, 5, 1.81f, 0.0625f, 4.52}};
    if (flags & 2) {
      s.Swinging = {{"V-Cagl_ph1_pat1", 0.35f}};
      s.Swing_Cycles = 6;
      s.Best_State_Cycle = 12;
    }
    if (flags & 4) s.Converged = true;
    if (flags & 8) {
      s.Back_To_Best = true;
      s.Best_Cycle = 9;
      s.Best_Parameter = "Zero_pat1";
      s.Best_Step = 1.5f;
    }
    if (flags & 16) s.Level_Unsettled = " => WARNING: Chi2 stopped decreasing at cycle  12 before the shifts settled";
    if (flags & 32) s.Unsettled = "the shift of W-Cagl_ph1_pat1 was 1.53 times eps times its deviation";
    if (flags & 64) s.Chi2_Rising = true;
    if (flags & 128) {
      s.Ended_At_Lowest = true;
      s.Lowest_Cycle = 11;
    }
    return s;
  };
  for (int flags = 0; flags < 256; ++flags) {
    SCOPED_TRACE(flags);
    const Cycle_Summary s = state(flags);
    const Run_End_Verdict v = Closing_Verdict(s);
    // The verdict is that of the first flag set, in the order of the enumeration.
    const Run_End_Verdict expected = (flags & 1)    ? Run_End_Verdict::Held
                                     : (flags & 2)  ? Run_End_Verdict::Swing
                                     : (flags & 4)  ? Run_End_Verdict::Converged
                                     : (flags & 8)  ? Run_End_Verdict::Back_To_Best
                                     : (flags & 16) ? Run_End_Verdict::Level_Unsettled
                                     : (flags & 32) ? Run_End_Verdict::Unsettled
                                     : (flags & 64) ? Run_End_Verdict::Chi2_Rising
                                                    : Run_End_Verdict::Ended;
    EXPECT_EQ(v, expected);
    const std::vector<std::string> lines = Closing_Lines(s);
    for (const auto& [family, words] : families) EXPECT_EQ(Has(lines, words), family == v) << words;
    // A run that did not settle says nothing that claims it did, and one whose end is a
    // minimum (converged, or back where no step is left) warns of no missed minimum.
    if (v == Run_End_Verdict::Held || v == Run_End_Verdict::Unsettled || v == Run_End_Verdict::Chi2_Rising) {
      EXPECT_FALSE(Has(lines, "stands at its minimum") || Has(lines, "onvergence reached"));
    }
    if (v == Run_End_Verdict::Converged) {
      EXPECT_FALSE(Has(lines, "WARNING")) << (lines.empty() ? "" : lines[0]);
    }
    // The end at the values of the best cycle is told once at most, and only beside a verdict
    // that leaves it true.
    int best = 0;
    for (const std::string& l : lines) best += l.find("The run ends at the values of cycle") != std::string::npos;
    EXPECT_LE(best, 1);
  }
}

// The words of a swing: free intensities are named as a kink of the sum only in a profile
// matching, and two values of Chi2 compared are written with the digits that tell them apart.
TEST_F(Convergence_Warnings_Test, SwingLinesSayWhatTheRunHad) {
  Cycle_Summary s;
  s.Chi2_All_Points = s.Chi2_Final = s.Chi2_Last_Cycle = 4.5f;
  s.Swinging = {{"V-Cagl_ph1_pat1", 0.35f}};
  s.Swing_Cycles = 6;
  s.Best_State_Cycle = 12;
  for (const bool pm : {false, true}) {
    s.Profile_Matching = pm;
    const std::vector<std::string> lines = Closing_Lines(s);
    EXPECT_EQ(Has(lines, "free intensities formed anew"), pm);
    EXPECT_TRUE(Has(lines, "no width is clamped: a kink of the sum"));
  }
  // 42.399 against 42.399 in five digits.
  const auto [a, b] = Compared_Chi2_Texts(42.39874f, 42.39876f);
  EXPECT_EQ(a, " 42.3987");
  EXPECT_EQ(b, " 42.3988");
  EXPECT_EQ(Compared_Chi2_Texts(1.5f, 2.25f), (std::pair<std::string, std::string>{" 1.5000", " 2.2500"}));
  EXPECT_EQ(Compared_Chi2_Texts(83.507f, std::numeric_limits<float>::quiet_NaN()),
            (std::pair<std::string, std::string>{" 83.507", " not a finite number"}));
}

TEST_F(Convergence_Warnings_Test, ASoundEndHasNone) {
  Atom("Ti", 0, 0, 0, 0.4f, 1, 0.125f, 2);   // a full site, refined
  Atom("O", 0.3f, 0.3f, 0, 0.5f, 3, 0.0f, 4);  // an empty one
  EXPECT_TRUE(Convergence_Warning_Lines(Cycle_Summary{}).empty());
}

}  // namespace
}  // namespace rivano
