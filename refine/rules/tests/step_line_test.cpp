// The length of a step from the sum its predecessor reached: the minimum along the last step
// of a sum whose curvature there is another than the equations foresaw.
#include "refine/rules/step_line.h"

#include <gtest/gtest.h>

namespace rivano {
namespace {

// The sum along a step of slope g.d from S0, with curvature `bend` times the one the equations
// foresee (g.d): S(t) = S0 - 2 g.d t + bend g.d t^2, whose minimum is at t = 1 / bend.
double Along(double s0, double slope, double bend, double t) { return s0 - 2.0 * slope * t + bend * slope * t * t; }

TEST(Step_Line, TheNextStepGoesToTheMinimumAlongTheLast) {
  struct Case {
    const char* what;
    double bend;     // of the sum along the last step, to the foreseen
    float length;    // of the last step, in multiples of its solution
    float expected;  // length of the next
  };
  const Case cases[] = {
      {"as foreseen", 1.0, 1.0f, 1.0f},
      {"a tenth flatter: too little to lengthen", 0.9, 1.0f, 1.0f},
      {"half as curved", 0.5, 1.0f, 2.0f},
      {"a third as curved, measured on a step made twice as long", 1.0 / 3.0, 2.0f, 3.0f},
      {"flat: at most the longest", 0.0, 1.0f, Longest_Step},
      {"bending down", -0.5, 1.0f, Longest_Step},
      {"more curved: the step control shortens what went too far", 2.0, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Step_Line line = Line_Of_Step(1000.0, 50.0, c.length, 0, true);
    ASSERT_TRUE(line.Has);
    EXPECT_NEAR(Length_From_Last_Step(line, Along(1000.0, 50.0, c.bend, c.length)), c.expected, 1.0e-4f);
  }
}

TEST(Step_Line, NoLineWhereTheStepTellsNothingOrTheShiftsAreRelaxed) {
  // A fall foreseen within a part in a thousand of the sum: its measure is the rounding.
  EXPECT_FALSE(Line_Of_Step(1000.0, 0.5, 1.0f, 0, true).Has);
  // Relaxed shifts move the values by another step than the equations' own.
  EXPECT_FALSE(Line_Of_Step(1000.0, 50.0, 1.0f, 0, false).Has);
  EXPECT_EQ(Length_From_Last_Step(Step_Line{}, 900.0), 1.0f);
  // A step that raised the sum lengthens nothing.
  EXPECT_EQ(Length_From_Last_Step(Line_Of_Step(1000.0, 50.0, 1.0f, 0, true), 1001.0), 1.0f);
}

}  // namespace
}  // namespace rivano
