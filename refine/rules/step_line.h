// The sum along the last step: how far short of its minimum the step of the equations stopped.
//
// The equations foresee the weighted sum of squares along their solution d as the quadratic
// S(t) = S0 - 2 g.d t + g.d t^2 (g the vector of the equations), whose minimum is at t = 1,
// where it has fallen by g.d. Where the counts bend away from their linear form along d, the sum
// goes another way: the squares of the Gaussian widths of a start whose widths crossed zero
// enter the counts by their square roots, steepest just above the clamp at 0, so that the
// equations foresee the peaks near it to move several times as far as they do, and each step
// takes the widths' terms a part of the way only (the sum falling farther than foreseen), cycle
// after cycle. The sum reached at length t of the step, with S0 and the slope g.d, gives the
// curvature of the sum along d, c = (S(t) - S0 + 2 g.d t) / t^2, and its minimum along d at
// g.d / c; the next step, whose equations bend the same way, is lengthened by as much (at most
// Longest_Step times). A step the sum fell by as foreseen, one whose fall is within a part in
// a thousand of the sum (near the minimum, where the rounding of the sum is what it measures),
// and one that went too far (the step control then shortens it) lengthen nothing.
#pragma once

#include <vector>

namespace rivano {

// How many times as long as the solution of the equations a step may be made.
inline constexpr float Longest_Step = 4.0f;
// The least cosine of two steps in deviations for the second to continue the first.
inline constexpr double Parallel_Steps = 0.95;
// The most part of the sum a step may lower it by for the minimum to count as flat.
inline constexpr double Flat_Fall = 0.02;

// The last step applied: the sum where it began, its slope g.d (the fall the equations foresaw
// at length 1), the multiple of the solution applied and the retries of the run when it was
// (a retry since changes the step).
struct Step_Line {
  bool Has = false;
  double Start = 0.0, Slope = 0.0;
  float Length = 1.0f;
  int Retries = 0;
};

// The line of a step from the sum where it begins and its slope; none (Has false) where its
// slope is within a part in a thousand of the sum or the shifts are relaxed.
Step_Line Line_Of_Step(double start, double slope, float length, int retries, bool unrelaxed);

// The multiple of the next solution to apply, from the sum `now` that the last step reached: the
// minimum of the sum along that step, in multiples of its solution, where that is beyond 1.25
// (at most Longest_Step); 1 otherwise.
float Length_From_Last_Step(const Step_Line& line, double now);

// The multiple of the step `now` (in deviations) that reaches the end of the sequence of steps
// it continues, on a flat minimum: where the last step lowered the sum from `before` to `after`
// by less than Flat_Fall of it, and `now` runs parallel to the step `last` before it (the
// cosine of the two at least Parallel_Steps) at r times its length, r below 1, the steps that
// would follow fall by r each and add up to now / (1 - r). The multiple is 1 where the sum fell
// farther or rose, where the steps are not parallel, where r is under a fifth (the sequence all
// but ended) or at 1 or above; at most Longest_Step.
float Length_Along_The_Steps(const std::vector<float>& now, const std::vector<float>& last, double before, double after);

}  // namespace rivano
