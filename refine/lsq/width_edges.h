// The edges of the clamped Gaussian widths as bounds on the step of a cycle.
//
// A reflection whose squared Gaussian width HG^2 (the variance sigma^2 of time of flight)
// comes out negative has its width fixed at 1.0e-10, and its count no longer moves with the
// terms of that square (U, V, W, GauSiz; Sig-2, Sig-1, Sig-0, Z1): their derivatives through
// it are zero, rightly so. The clamp is what holds the width at its edge; but the normal
// equations linearise the count in the square, which holds over a short way only: a free
// square taken below 0 goes beyond where the square root the equations linearised holds, and a
// square that a step takes far above the widths the pattern has (a clamped one the step frees,
// a free one the terms carry along a direction few reflections see) comes out with a width no
// step of the cycle foresaw, so that even a sixteenth of the step raises the sum. The cycle
// driver keeps the step within the bounds that Width_Edges_Crossed gives for the squares that
// a step would carry beyond them, as inequalities (Solve_Within_Bounds of refine/rules): the
// step is the least-squares one that no square leaves its bounds, and a bound binds only
// where the step would otherwise cross it; the widths' terms stay free to move every other
// reflection. A free square may fall to a quarter of itself (its width halved) and further
// by the square of a Gaussian width that is a minor part of its reflection's width: where the
// Gaussian is that minor, the square may cross into its clamp (the count hardly changes with
// it there, and the clamp then holds the width at its edge); where the Gaussian is all of the
// width, it may not. No clamped square may come out above four times the largest free square
// of its pattern (a width twice the widest the data have now).
#pragma once

#include <utility>
#include <vector>

namespace rivano {

// The part of a reflection's whole width below which its Gaussian width is a minor part of it.
inline constexpr float Minor_Gaussian = 0.15f;

struct Cycle_Pattern;
struct Normal_Equations;

// The change of one reflection's square as a linear function of the corrections: sum over
// Terms of d(square)/d(VX(k)) VX(k), which the bound keeps at least at Target (the change that
// takes the square to the lowest it may fall to) or, Upper, at most at Target (the change that
// takes it to its cap).
struct Width_Edge {
  std::vector<std::pair<int, float>> Terms;
  float Target = 0.0f;
  bool Upper = false;
  long Key = 0;          // the pattern and the reflection
};

// The reflections of the refined powder patterns whose square the corrections of ne (npar
// parameters, a value moving by R_pr times its multiplier times its correction) would carry
// beyond its bounds, each beyond a part in a thousand of the square: a free square below 0
// and below the lowest it may fall to (a quarter of itself less the square of a minor
// Gaussian, Minor_Gaussian of its reflection's width), and a clamped square above four times
// the largest free square of its pattern.
std::vector<Width_Edge> Width_Edges_Crossed(const std::vector<Cycle_Pattern>& patterns, const Normal_Equations& ne, float R_pr,
                                            int npar);

}  // namespace rivano
