// Base_Windows: the weighted sum of squares by which the step control of the cycles judges a
// step, free of the jumps of the window edges. A reflection's peak is calculated within its
// window alone; a point that the edge crosses as the peak's position or width moves gains or
// loses the peak's tail there, a jump of its count that no derivative sees and that can exceed
// what a step near the minimum gains. Every pass with derivatives therefore records the points
// at which it calculated each reflection (Cw_Reflection::Window); Keep_Base_Windows makes those
// of the pass the step control keeps as its base the reflections' Base_Window; and every later
// pass forms, beside its own sum S, the sum S_Base_Windows with every reflection calculated at
// the points it reached in the base pass, no others. From the base's values to a step's that
// sum moves with the parameters as smoothly as the profile within the windows does; the
// profile, the counts and the normal equations of every pass stay those of its own windows.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "refine/lsq/pattern_cycle.h"

namespace rivano {

// What the sums need of a pattern's kind of profile, for point i (0-based) and reflection b
// (0-based, in the pattern's order).
struct Window_Hooks {
  // Whether the pass's profile calculated the peak of b at i, b lying in the point's range.
  std::function<bool(std::size_t i, int b)> Reaches;
  // The count of reflection b alone at i, whatever its window (no derivatives).
  std::function<float(std::size_t i, int b)> Alone;
};

// After the point loop of a pass (p.yc, p.S): records in every reflection's Window the points
// the pass calculated it at (record), and sets S_Base_Windows and Has_Base_Windows: with some
// reflection's Base_Window known, the weighted sum of squares of the points fitted (observed)
// with each reflection at the points of its base window (a reflection without one at those of
// this pass); otherwise S. The reflections evaluated beyond their windows run on a copy of the
// shape state: the run's state after the pass is as the point loop left it.
void Judge_Base_Windows(Cycle_Pattern& p, bool record, bool observed, const Window_Hooks& hooks);

// The points each reflection of every pattern reached in its last recording pass become its
// base window. A pattern whose reflections were made anew since has none known until its next
// recording pass.
void Keep_Base_Windows(std::vector<Cycle_Pattern>& patterns);

}  // namespace rivano
