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

TEST(Step_Line, AStepContinuingAShrinkingSequenceGoesToItsEnd) {
  struct Case {
    const char* what;
    std::vector<float> now, last;
    double before, after;  // the sum before and after the last step
    float expected;
  };
  const std::vector<float> last = {-1.0f, 0.7f, 0.0f};
  const Case cases[] = {
      {"half the last, the same way: the rest of the sequence is as long again", {-0.5f, 0.35f, 0.0f}, last, 1000.0, 999.0, 2.0f},
      {"a fifth shorter: four times, the most", {-0.8f, 0.56f, 0.0f}, last, 1000.0, 999.0, Longest_Step},
      {"a third of the last", {-1.0f / 3.0f, 0.7f / 3.0f, 0.0f}, last, 1000.0, 999.0, 1.5f},
      {"all but ended (a tenth)", {-0.1f, 0.07f, 0.0f}, last, 1000.0, 999.0, 1.0f},
      {"as long as the last: no sequence that ends", {-1.0f, 0.7f, 0.0f}, last, 1000.0, 999.0, 1.0f},
      {"turned back", {0.5f, -0.35f, 0.0f}, last, 1000.0, 999.0, 1.0f},
      {"another direction", {-0.5f, 0.0f, 0.4f}, last, 1000.0, 999.0, 1.0f},
      {"the sum fell by a tenth: no flat minimum", {-0.5f, 0.35f, 0.0f}, last, 1000.0, 900.0, 1.0f},
      {"the sum rose", {-0.5f, 0.35f, 0.0f}, last, 1000.0, 1000.5, 1.0f},
      {"no last step", {-0.5f, 0.35f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1000.0, 999.0, 1.0f},
      {"steps of other sizes", {-0.5f, 0.35f}, last, 1000.0, 999.0, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(Length_Along_The_Steps(c.now, c.last, c.before, c.after), c.expected, 1.0e-4f);
  }
}

}  // namespace
}  // namespace rivano
