// The edges of the clamped Gaussian widths as bounds on the step of a cycle.
//
// A reflection whose squared Gaussian width HG^2 (the variance sigma^2 of time of flight)
// comes out negative has its width fixed at 1.0e-10, and its count no longer moves with the
// terms of that square (U, V, W, GauSiz; Sig-2, Sig-1, Sig-0, Z1): their derivatives through
// it are zero, rightly so. The square's edge is 0, where the clamp takes over and holds the
// width. The normal equations linearise the count in the square, which holds over a short way
// only: a free square taken below its edge goes on, in the equations, where its count no longer
// follows, and a square that a step takes far above the widths the pattern has (a clamped one
// the step frees, a free one the terms carry along a direction few reflections see) comes out
// with a width no step of the cycle foresaw, so that even a sixteenth of the step raises the
// sum. The cycle driver keeps the step within the bounds that Width_Edges_Crossed gives for the
// squares that a step would carry beyond them, as inequalities (Solve_Within_Bounds of
// refine/rules): the step is the least-squares one that no square leaves its bounds, and a bound
// binds only where the step would otherwise cross it; the widths' terms stay free to move every
// other reflection.
//
// Two kinds of bound. The limits of one step: a free square may fall to a quarter of itself
// (its width halved) and further by the square of a Gaussian width that is a minor part of its
// reflection's width (where the Gaussian is that minor, the square may cross into its clamp:
// the count hardly changes with it there; where the Gaussian is all of the width, it may not),
// and no clamped square may come out above four times the largest free square of its pattern
// (a width twice the widest the data have now). And the edges the minimum lies on: a square
// that a step lifted out of its clamp and that a short step (Kink_Step in width_edges.cpp)
// carries back into it within a few cycles has the sum rising on either side of its edge; it is
// held at its edge from then on (Width_Edge_Memory), rising to it and no further while the
// steps would lift it out, and let go once a step takes it deeper or it comes free.
//
// A bound costs no cycles where the minimum lies on it. A square held at its edge is a bound of
// the minimum: values settled along it are converged. And where the minimum puts a front of
// squares in their clamp, each cycle's step stops at the limit of the next free square to cross
// and the front crept one reflection at a time: after the second cycle in a row whose step a
// limit stopped while the sum fell, the line of the equations held as far as the limits let it
// go, and the free squares may fall Reach_Growth times as far (Width_Edge_Memory::Reach) from
// the next cycle on, until a step raises the sum. The widest free square of its pattern keeps a
// quarter of itself at any reach, so that the widths' terms act on some point after any step.
#pragma once

#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace rivano {

// The part of a reflection's whole width below which its Gaussian width is a minor part of it.
inline constexpr float Minor_Gaussian = 0.15f;
// How many times farther the free squares may fall after the second and each later cycle in a
// row whose step a limit stopped while the sum fell.
inline constexpr float Reach_Growth = 16.0f;

struct Cycle_Pattern;
struct Normal_Equations;

// The change of one reflection's square as a linear function of the corrections: sum over
// Terms of d(square)/d(VX(k)) VX(k), which the bound keeps at least at Target (the change that
// takes the square to the lowest it may fall to) or, Upper, at most at Target (the change that
// takes it to its cap, or to its edge where it is held there).
struct Width_Edge {
  std::vector<std::pair<int, float>> Terms;
  float Target = 0.0f;
  bool Upper = false;
  long Key = 0;          // the pattern and the reflection
  // The square is held at its edge: the bound is where the clamp takes over, not a limit of how
  // far one step may go.
  bool At_Edge = false;
  // The square before the step.
  float Square = 0.0f;
};

// What the edges of a run carry from cycle to cycle: the reach of the free squares (1 at the
// start; the cycle driver sets it, counting the cycles in a row whose step a limit stopped),
// the squares held at their edge, those that came out of their clamp in the last cycles, and
// the squares of the reflections as the last cycle found them (by key), with the number of
// reflections of each pattern they were found for.
struct Width_Edge_Memory {
  float Reach = 1.0f;
  int Limited = 0;      // the cycles in a row whose step a limit of the reach stopped
  std::set<long> Held;
  // The squares that came out of their clamp in the last cycles, with the cycles since.
  std::map<long, int> Lifted;
  // The squares that crossed their edge, either way, in the last cycles, with the cycles since:
  // a limit of one step that binds on such a square stops a step back across the edge the
  // steps of those cycles went over, where the sum rises on either side of it.
  std::map<long, int> Crossed;
  std::map<long, float> Noted;
  std::map<int, std::size_t> Counts;
};

// Notes the squares of this cycle's pass (once a cycle, before its solution), step being the
// largest shift of the step since the last pass in deviations: a square that came out of its
// clamp is noted so for a few cycles, and one of those that the step, short, took back into it
// is held at its edge from now on; a held square that came free, or that the step took deeper
// into its clamp, is let go. A pattern whose number of reflections changed starts afresh.
void Note_Width_Squares(const std::vector<Cycle_Pattern>& patterns, Width_Edge_Memory& memory, float step);

// The reflections of the refined powder patterns whose square the corrections of ne (npar
// parameters, a value moving by R_pr times its multiplier times its correction) would carry
// beyond its bounds, each beyond a part in a thousand of the square: a free square below 0
// and below the lowest it may fall to (the reach times its way to a quarter of itself less the
// square of a minor Gaussian, Minor_Gaussian of its reflection's width; a quarter of itself for
// the widest), a clamped square above four times the largest free square of its pattern, and a
// square held at its edge above it. Without a memory the reach is 1 and none is held.
std::vector<Width_Edge> Width_Edges_Crossed(const std::vector<Cycle_Pattern>& patterns, const Normal_Equations& ne, float R_pr,
                                            int npar, const Width_Edge_Memory* memory = nullptr);

// The corrections (npar of them, in the units of the solution's VX) that lift every reflection of
// the refined powder patterns left with no width at all (its square clamped, nothing else
// widening it: its peak is missing from the profile, and no derivative brings it back) out of
// its clamp: the constant term of each square (W, Sig-0) raised so that the lowest such square
// comes out at a quarter of the widest square of its pattern, all the others rising by as
// much. Only refined terms move; empty when no reflection has lost its width, none of their
// constant terms is refined, or a rise would exceed the widest square of its pattern (the peaks
// would all widen beyond the widths the pattern has). With narrow, the reflections narrower than
// the step of their pattern's points (their square at its edge, Narrower_Than_A_Step) are lifted
// so as well.
std::vector<float> Widthless_Lift(const std::vector<Cycle_Pattern>& patterns, float R_pr, int npar, bool narrow = false);

// The reflections of the refined powder patterns with no width at all (their square clamped,
// nothing else widening them) whose clamp no fixed value makes: every term that takes part in
// their squares (a value not 0 with a factor not 0) is refined. The equations see none of their
// peaks, and values settled so stand at no minimum of the data: a rise of those terms brings
// the peaks back. (A user who fixes a term below 0 asks for the clamp.)
int Widthless_Of_Refined_Terms(const std::vector<Cycle_Pattern>& patterns);

// The reflections of the refined powder patterns clamped just beyond the edge of their Gaussian
// square (below 0 by no more than a quarter of the square of a minor Gaussian, Minor_Gaussian of
// their width), a term of it refined, each as the change of its square (Terms, in the units of
// the corrections) that takes it just above its edge, out of its clamp whatever the rounding
// of its terms (Target: by the margin a square held at its edge keeps below it). A square
// in its clamp gives its reflection no derivative: no step of the equations sees whether lifting
// the reflections at the edge of the zone of clamped squares lowers the sum, and values can
// settle where it would (Edge_Probe of refine/rules/claims.h tries it).
std::vector<Width_Edge> Shallow_Clamps(const std::vector<Cycle_Pattern>& patterns, float R_pr, int npar);

// The reflections of a refined powder pattern whose whole width (FWHM) is below the step of the
// pattern's points where they lie, their Gaussian square not below 0 (not clamped) but at its
// edge (its terms cancelling near a zero of the sum) and every term of it refined: a peak that
// falls between two points, or on one alone, gives its widths' terms no derivative that could
// widen it, and values settled so stand at the edge of the squares (V^2 = 4UW), at no minimum of
// the data. By pattern: how many, and the positions of the first and the last (in the units of
// the pattern's points).
struct Narrow_Peaks {
  int Pattern = 0, Uni = 0, Reflections = 0;
  double From = 0.0, To = 0.0;
};
std::vector<Narrow_Peaks> Narrower_Than_A_Step(const std::vector<Cycle_Pattern>& patterns);

// Those reflections told for a claim that does not stand, or for the end of a run: how many,
// and where in each pattern. Empty where there are none.
std::string Narrow_Peaks_Text(const std::vector<Cycle_Pattern>& patterns);

// The reflections whose square the last solution held at its edge (the bounds it stopped at,
// `bound`, of squares held there), by pattern and phase.
struct Widths_At_Edge {
  int Pattern = 0, Phase = 0, Uni = 0;
  int Reflections = 0;
};
std::vector<Widths_At_Edge> Widths_Held_At_Edges(const std::vector<Cycle_Pattern>& patterns, const std::vector<Width_Edge>& bound);

}  // namespace rivano
