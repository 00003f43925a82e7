// The sum a step is judged by and the one its rise is said with: the two figures the judgement
// compared, on the windows of the base or on the pass's own where that ran away.
#include "refine/rules/objective.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "refine/rules/cycle_model.h"

namespace rivano {
namespace {

TEST(Objective, TheRiseIsSaidWithTheSumThatDecidedIt) {
  const Cycle_Objective before{1000.0, 0.1, 1000.0, false};
  struct Case {
    const char* what;
    Cycle_Objective now;
    bool rose;
    double compared;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"no base windows: the pass's own sum", {1010.0, 0.1, 0.0, false}, true, 1010.0},
      {"on the base windows, risen", {990.0, 0.1, 1010.0, true}, true, 1010.0},
      {"on the base windows, fallen though its own sum rose", {1010.0, 0.1, 990.0, true}, false, 990.0},
      // The pass's own sum ran away beyond twice the base's: it decides, and it is said,
      // not the lower sum on the old windows.
      {"own sum doubled, the base windows' fallen", {2500.0, 0.1, 995.0, true}, true, 2500.0},
      {"own sum not finite", {inf, inf, 995.0, true}, true, inf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Objective_Rose(c.now, before), c.rose);
    EXPECT_EQ(Compared_Sum(c.now, before), c.compared);
  }
}

}  // namespace
}  // namespace rivano
