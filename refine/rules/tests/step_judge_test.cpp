// The line that undoes the last step of a run: a rise of a few parts in a million of the
// weighted sum, where Chi2 to five digits reads the same before and after, is said with the
// digits that show it.
#include "refine/rules/step_judge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/pattern_cycle.h"
#include "refine/rules/objective.h"

namespace rivano {
namespace {

// The last step of a run of one parameter on a pattern of 10001 points (Chi2 over all points is
// the sum / 10000): the sum is `before` at the values before the step and `after` at any part of
// it; the step moves the parameter by `shift` of its deviation.
struct Last_Step_Run {
  Last_Step_Run(double before, double after, float shift) : before(before), after(after) {
    patterns[0].Npts_Calc = 10001;
    patterns[0].Npts_Bragg = 10001;
    m.npar = 1;
    m.NPATT = 1;
    m.Patterns = &patterns;
    m.NAMPAR = {"Cell"};
    m.Restore_Values = [this] { shifted = false; };
    m.Apply_Shifts = [this](int, const Normal_Equations&) { shifted = true; };
    out.Objective = before;
    out.Objective_Rounding = 1.0e-7 * before;
    out.Cycles_Run = 8;
    out.Last.Clear(1);
    out.Last.VX = {shift};
    out.Last.A(1, 1) = 1.0f;
    out.Converged_Step = out.Last;
    Pass();
  }
  Last_Step_Run(const Last_Step_Run&) = delete;
  void Pass() { patterns[0].S = shifted ? after : before; }
  // Judges the step (the converged one, or that of the last cycle), keeping the lines said.
  void Judge(bool converged) {
    Capture_Sink sink;
    Message_Sink* was = Set_Message_Sink(&sink);
    Judge_Last_Step(m, out, patterns, [this] { Pass(); }, false, converged);
    Set_Message_Sink(was);
    lines = sink.lines;
  }
  double before, after;
  bool shifted = true;
  std::vector<Cycle_Pattern> patterns = std::vector<Cycle_Pattern>(1);
  Cycle_Model m;
  Cycle_Outcome out;
  std::vector<std::string> lines;
};

TEST(StepJudge, ARiseOfTheLastStepIsSaidWithFiguresThatShowIt) {
  // A pattern of 10001 points and one parameter: Chi2 over all points is the sum / 10000. Every
  // part of the step raises the sum from 25835.22 to 25835.39 (Chi2 2.583522 to 2.583539),
  // beyond its rounding of 0.0026.
  const double before = 25835.22, after = 25835.39;
  static const std::regex rose(
      R"(Chi2 rose from (\S+) to (\S+) over all points \(weighted sum of squares from\s+(\S+)\s+to\s+(\S+)\s*,)");
  for (const bool converged : {true, false}) {
    SCOPED_TRACE(converged ? "the converged step" : "the step of the last cycle");
    Last_Step_Run run(before, after, 1.0f);
    run.Judge(converged);
    EXPECT_FALSE(run.shifted);  // the run ends at the values before the step
    int said = 0;
    for (const std::string& line : run.lines) {
      std::smatch f;
      if (!std::regex_search(line, f, rose)) continue;
      ++said;
      EXPECT_NE(f[1].str(), f[2].str()) << line;
      EXPECT_LT(std::stod(f[1]), std::stod(f[2])) << line;
      EXPECT_LT(std::stod(f[3]), std::stod(f[4])) << line;
      EXPECT_NEAR(std::stod(f[1]), before / 10000.0, 1.0e-5) << line;
    }
    // Undone whole where it met the test of convergence, retried halved otherwise.
    EXPECT_EQ(said, converged ? 1 : run.m.Max_Retries);
  }
}

// The last step of a run whose values give a sum that is no number, or a finite sum whose Chi2
// no single-precision figure holds: the lines that undo it say so, never NaN or Infinity as a
// figure, and the run ends at the values before it.
TEST(StepJudge, ALastStepWhoseSumIsNoFigureIsSaidAsWhatItIs) {
  const double before = 25835.22;
  struct Case {
    const char* what;
    double after;
    const char* said;
  };
  const Case cases[] = {
      {"a sum that is not a number", std::numeric_limits<double>::quiet_NaN(),
       "the sum of squares over all points is not a finite number with the shifts of cycle   8 (Chi2 over all points before them 2.5835)"},
      {"an infinite sum", std::numeric_limits<double>::infinity(),
       "the sum of squares over all points is not a finite number with the shifts of cycle   8"},
      {"a sum beyond single precision", 1.7e46, "Chi2 over all points rose from 2.5835 beyond what a single-precision figure holds"},
  };
  static const std::regex no_figure(R"((NaN|Infinity|\bInf\b))");
  for (const Case& k : cases) {
    for (const bool converged : {true, false}) {
      SCOPED_TRACE(std::string(k.what) + (converged ? ", the converged step" : ", the step of the last cycle"));
      Last_Step_Run run(before, k.after, 1.0f);
      run.Judge(converged);
      EXPECT_FALSE(run.shifted);
      int said = 0;
      for (const std::string& line : run.lines) {
        EXPECT_FALSE(std::regex_search(line, no_figure)) << line;
        if (line.find(k.said) != std::string::npos) ++said;
      }
      EXPECT_EQ(said, converged ? 1 : run.m.Max_Retries);
      if (!converged && !std::isfinite(k.after)) {
        bool shortest = false;
        for (const std::string& line : run.lines)
          shortest |= line.find("no shorter step lowered Chi2 (the sum of squares over all points not a finite number at the shortest)") !=
                      std::string::npos;
        EXPECT_TRUE(shortest);
      }
    }
  }
}

// The last step of a run that moves no value by a tenth of its deviation and raises the sum at
// every length tried stands at the minimum where the shortest retry gave a finite sum; where
// every part of it gives a sum that is no number, nothing is known of the minimum there, and the
// run ends at the values before it without convergence.
TEST(StepJudge, AStillLastStepWhoseSumIsNoNumberClaimsNoMinimum) {
  for (const bool no_number : {false, true}) {
    SCOPED_TRACE(no_number ? "the sum no number along the step" : "the sum rising at every length, beyond a kink");
    const double before = 25835.22;
    Last_Step_Run run(before, no_number ? std::numeric_limits<double>::quiet_NaN() : before * 1.05, 0.05f);
    run.Judge(false);
    EXPECT_FALSE(run.shifted);  // the run ends at the values before the step
    int minimum = 0;
    for (const std::string& line : run.lines) minimum += line.find("stand at the minimum to the rounding of Chi2") != std::string::npos;
    EXPECT_EQ(minimum, no_number ? 0 : 1);
    EXPECT_EQ(run.out.Converged, !no_number);
    // The end of the run names no minimum there, and says why.
    EXPECT_EQ(run.out.Back_To_Best, !no_number);
    EXPECT_EQ(run.out.Not_A_Minimum.find("not finite at every length tried") != std::string::npos, no_number);
  }
}

// A step that raises the sum at every length tried, by little, is kept once over what may be a
// kink of the sum; the next step that does the same with no fall between shows a sum rising
// along the steps: it is undone, and the run goes back before it (before the step kept too,
// where those values are the best it had) and holds the parameter moved most.
TEST(StepJudge, AStepThatRaisesTheSumIsKeptOverAKinkOnlyOnceInARow) {
  struct Case {
    const char* what;
    bool kept_before;  // a rising step was kept, with no fall since
    bool best_before;  // the values before that step are the best of the run
    bool kept;
  };
  const Case cases[] = {
      {"no step kept before, or a fall since", false, false, true},
      {"a step kept before, with no fall since", true, false, false},
      {"a step kept before from the best values", true, true, false},
  };
  const int c = 6;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The sum rises along the step from its very start, by 1e-4 of itself over the whole step:
    // every part of it down to 1/16 raises it beyond its rounding.
    const double before = 1.0e6;
    double t = 1.0;  // the part of the step applied
    std::vector<Cycle_Pattern> patterns(1);
    patterns[0].Npts_Calc = 10001;
    patterns[0].Npts_Bragg = 10001;
    const auto sum = [&] { patterns[0].S = before * (1.0 + 1.0e-4 * t); };
    Cycle_Model m;
    m.npar = 2;
    m.NPATT = 1;
    m.Patterns = &patterns;
    m.NAMPAR = {"Zero", "Cell"};
    m.Restore_Values = [&] { t = 0.0; };
    m.Apply_Shifts = [&](int, const Normal_Equations& ne) { t = ne.VX[1] / 2.0f; };
    Step_Control s;
    s.applied.Clear(2);
    s.applied.VX = {0.5f, 2.0f};
    s.applied.A(1, 1) = 1.0f;
    s.applied.A(2, 2) = 1.0f;
    s.have_applied = true;
    s.objective_before.Value = before;
    s.objective_before.Rounding = 1.0;
    s.hold.assign(2, 0);
    s.kept_over_rise = k.kept_before;
    s.kept_from = c - 2;
    Cycle_Outcome out;
    // The best values, those of cycle c - 2 before the step kept (t = -1 along this step).
    out.Has_Best = k.best_before;
    out.Lowest_Cycle = c - 2;
    out.Lowest.Value = before * (1.0 - 1.0e-5);
    out.Lowest_Solution = s.applied;
    m.Restore_Best_Values = [&] { t = -1.0; };
    sum();
    float chi2 = 0.0f;
    Cycle_Objective objective = Patterns_Objective(patterns);
    std::vector<float> prev_shift(2, 0.0f);
    bool rose = false;
    const auto pass = [&](int) {
      sum();
      return true;
    };
    Capture_Sink sink;
    Message_Sink* was = Set_Message_Sink(&sink);
    const Step_Verdict v =
        Judge_Previous_Step(m, out, s, c, 2, prev_shift, pass, chi2, objective, rose, [] { return false; });
    Set_Message_Sink(was);
    EXPECT_EQ(v, Step_Verdict::Go_On);
    EXPECT_EQ(out.Retries, m.Max_Retries);
    int kept_lines = 0, refused = 0, held = 0;
    for (const std::string& line : sink.lines) {
      kept_lines += line.find("is kept and the cycles go on from it") != std::string::npos;
      refused += line.find("no kink is crossed, and it is not kept") != std::string::npos;
      held += line.find("computed again from those values with Cell held") != std::string::npos;
    }
    if (k.kept) {
      EXPECT_EQ(kept_lines, 1);
      EXPECT_EQ(refused, 0);
      EXPECT_DOUBLE_EQ(t, 1.0 / 16.0);  // the shortest part, the run going on from it
      EXPECT_TRUE(s.kept_over_rise);
      EXPECT_TRUE(out.Held_List.empty());
    } else {
      EXPECT_EQ(kept_lines, 0);
      EXPECT_EQ(refused, 1);
      EXPECT_EQ(held, 1);
      // Back at the values before the step, or before the step kept where those are the best.
      EXPECT_DOUBLE_EQ(t, k.best_before ? -1.0 : 0.0);
      EXPECT_EQ(out.Best_Cycle, k.best_before ? c - 2 : c - 1);
      ASSERT_EQ(out.Held_List.size(), 1u);
      EXPECT_EQ(out.Held_List[0].k, 2);
      EXPECT_FALSE(rose);
      // Gone back to the values of the step kept, that step stands still; gone back before it,
      // no step kept over a rise stands, and the next may cross a kink.
      EXPECT_EQ(s.kept_over_rise, !k.best_before);
    }
  }
}


// A step that moves no value by a tenth of its deviation and raises the sum at every length
// tried (beyond a kink) stands at the minimum where the retries found a finite sum; where
// every part of it gives a sum that is no number, nothing is known of the minimum: the
// parameter of its largest shift is held and the cycles go on.
TEST(StepJudge, AStillStepWhoseSumIsNoNumberClaimsNoMinimum) {
  for (const bool no_number : {false, true}) {
    SCOPED_TRACE(no_number ? "the sum no number along the step" : "the sum rising at every length, beyond a kink");
    const double before = 1.0e6;
    double t = 1.0;  // the part of the step applied
    std::vector<Cycle_Pattern> patterns(1);
    patterns[0].Npts_Calc = 10001;
    patterns[0].Npts_Bragg = 10001;
    const auto sum = [&] {
      patterns[0].S = t == 0.0 ? before : no_number ? std::numeric_limits<double>::quiet_NaN() : before * 1.05;
    };
    Cycle_Model m;
    m.npar = 2;
    m.NPATT = 1;
    m.Patterns = &patterns;
    m.NAMPAR = {"Zero", "Cell"};
    m.Restore_Values = [&] { t = 0.0; };
    m.Apply_Shifts = [&](int, const Normal_Equations& ne) { t = ne.VX[1] / 0.05f; };
    Step_Control s;
    s.applied.Clear(2);
    s.applied.VX = {0.01f, 0.05f};  // 0.05 of a deviation at the most
    s.applied.A(1, 1) = 1.0f;
    s.applied.A(2, 2) = 1.0f;
    s.have_applied = true;
    s.objective_before.Value = before;
    s.objective_before.Rounding = 1.0;
    s.hold.assign(2, 0);
    Cycle_Outcome out;
    sum();
    float chi2 = 0.0f;
    Cycle_Objective objective = Patterns_Objective(patterns);
    std::vector<float> prev_shift(2, 0.0f);
    bool rose = false;
    const auto pass = [&](int) {
      sum();
      return true;
    };
    Capture_Sink sink;
    Message_Sink* was = Set_Message_Sink(&sink);
    Judge_Previous_Step(m, out, s, 6, 2, prev_shift, pass, chi2, objective, rose, [] { return false; });
    Set_Message_Sink(was);
    int minimum = 0, held = 0;
    for (const std::string& line : sink.lines) {
      minimum += line.find("stand at the minimum to the rounding of Chi2") != std::string::npos;
      held += line.find("computed again from those values with Cell held") != std::string::npos;
    }
    EXPECT_DOUBLE_EQ(t, 0.0);  // back at the values before the step
    EXPECT_EQ(minimum, no_number ? 0 : 1);
    EXPECT_EQ(out.Converged, !no_number);
    EXPECT_EQ(held, no_number ? 1 : 0);
    EXPECT_EQ(out.Held_List.size(), no_number ? 1u : 0u);
  }
}

}  // namespace
}  // namespace rivano
