// Base_Windows: the weighted sum of squares by which the step control of the cycles judges a
// step, free of the jumps of the window edges. A reflection's peak is calculated within its
// window alone; a point that the edge crosses as the peak's position or width moves gains or
// loses the peak's tail there, a jump of its count that no derivative sees and that can exceed
// what a step near the minimum gains; so does a point whose range of reflections changes when
// the reflections reaching each point are found again. Every pass of the cycles therefore finds
// the points each reflection's window reaches (Cw_Reflection::Window); Keep_Base_Windows keeps
// those of the pass the step control keeps as its base (Base_Window) with that pass's ranges
// of reflections; and every later pass forms, beside its own sum S, the sum S_Base_Windows with
// every reflection calculated at the points the base pass calculated it at, no others. From the
// base's values to a step's, that sum moves with the parameters as smoothly as the profile
// within the windows does; the profile, the counts and the normal equations of every pass stay
// those of its own windows.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "refine/lsq/pattern_cycle.h"

namespace rivano {

// What the windows need of a pattern's kind of profile, for point i (0-based) and reflection b
// (0-based, in the pattern's order).
struct Window_Hooks {
  // The abscissae between which the window of b lies, to a few points (first > second: the
  // peak was not computed). Not set for a kind whose peaks are calculated at every point of
  // their range of reflections (time of flight).
  std::function<std::pair<double, double>(int b)> Extent;
  // Whether the profile calculates the peak of b at i when b lies in the point's range (for a
  // kind with an Extent, the points where it holds follow one another).
  std::function<bool(std::size_t i, int b)> Reaches;
  // The count of reflection b alone at i, whatever its window (no derivatives).
  std::function<float(std::size_t i, int b)> Alone;
};

// The hooks of the pattern's kind of profile (its last pass's peaks and records).
Window_Hooks Pattern_Window_Hooks(const Cycle_Pattern& p);

// After the point loop of a pass (p.yc, p.S): finds the points of every reflection's window
// (Window), and sets S_Base_Windows and Has_Base_Windows: with a base kept for the pattern's
// reflections, the weighted sum of squares of the points fitted (observed) with every
// reflection calculated where the base calculated it; otherwise S. The reflections evaluated
// beyond their windows run on a copy of the shape state: the run's state after the pass is as
// the point loop left it.
void Judge_Base_Windows(Cycle_Pattern& p, bool observed, const Window_Hooks& hooks);

// The change of the count of every point of the last pass (0-based) when every reflection is
// calculated where the base calculated it instead of where the pass did; empty without a base
// for the pattern's reflections.
std::vector<float> Base_Window_Changes(const Cycle_Pattern& p, const Window_Hooks& hooks);

// The windows and the ranges of reflections of every pattern's last pass become its base. A
// pattern whose reflections are made anew has none until it is kept again.
void Keep_Base_Windows(std::vector<Cycle_Pattern>& patterns);

// The values went back to those of the base (a step undone): a table of the reflections reaching
// each point that a pass since found again (Ias 0, the peaks outgrew the windows of the table
// kept) was found at values given up, and every pattern takes the base's table back, so that the
// pass at the values tried next is computed as the base was, and finds the table again only where
// its own peaks outgrow it. A pattern whose reflections no longer stand in the base's order (made
// anew, or ordered by position since) keeps its own.
void Restore_Base_Tables(std::vector<Cycle_Pattern>& patterns);

}  // namespace rivano
