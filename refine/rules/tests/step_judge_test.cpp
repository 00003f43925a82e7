// The line that undoes the last step of a run: a rise of a few parts in a million of the
// weighted sum, where Chi2 to five digits reads the same before and after, is said with the
// digits that show it.
#include "refine/rules/step_judge.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/pattern_cycle.h"

namespace rivano {
namespace {

TEST(StepJudge, ARiseOfTheLastStepIsSaidWithFiguresThatShowIt) {
  // A pattern of 10001 points and one parameter: Chi2 over all points is the sum / 10000. Every
  // part of the step raises the sum from 25835.22 to 25835.39 (Chi2 2.583522 to 2.583539),
  // beyond its rounding of 0.0026.
  const double before = 25835.22, after = 25835.39;
  static const std::regex rose(
      R"(Chi2 rose from (\S+) to (\S+) over all points \(weighted sum of squares from\s+(\S+)\s+to\s+(\S+)\s*,)");
  for (const bool converged : {true, false}) {
    SCOPED_TRACE(converged ? "the converged step" : "the step of the last cycle");
    std::vector<Cycle_Pattern> patterns(1);
    patterns[0].Npts_Calc = 10001;
    bool shifted = true;
    const auto pass = [&] { patterns[0].S = shifted ? after : before; };
    Cycle_Model m;
    m.npar = 1;
    m.NPATT = 1;
    m.Restore_Values = [&] { shifted = false; };
    m.Apply_Shifts = [&](int, const Normal_Equations&) { shifted = true; };
    Cycle_Outcome out;
    out.Objective = before;
    out.Objective_Rounding = 1.0e-7 * before;
    out.Cycles_Run = 8;
    out.Last.Clear(1);
    out.Last.VX = {1.0f};
    out.Last.A(1, 1) = 1.0f;
    out.Converged_Step = out.Last;
    pass();
    Capture_Sink sink;
    Message_Sink* was = Set_Message_Sink(&sink);
    Judge_Last_Step(m, out, patterns, pass, false, converged);
    Set_Message_Sink(was);
    EXPECT_FALSE(shifted);   // the run ends at the values before the step
    int said = 0;
    for (const std::string& line : sink.lines) {
      std::smatch f;
      if (!std::regex_search(line, f, rose)) continue;
      ++said;
      EXPECT_NE(f[1].str(), f[2].str()) << line;
      EXPECT_LT(std::stod(f[1]), std::stod(f[2])) << line;
      EXPECT_LT(std::stod(f[3]), std::stod(f[4])) << line;
      EXPECT_NEAR(std::stod(f[1]), before / 10000.0, 1.0e-5) << line;
    }
    // Undone whole where it met the test of convergence, retried halved otherwise.
    EXPECT_EQ(said, converged ? 1 : m.Max_Retries);
  }
}

}  // namespace
}  // namespace rivano
