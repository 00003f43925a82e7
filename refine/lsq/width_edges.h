// The edges of the clamped Gaussian widths as constraints on the step of a cycle.
//
// A reflection whose squared Gaussian width HG^2 (the variance sigma^2 of time of flight)
// comes out negative has its width fixed at 1.0e-10, and its count no longer moves with the
// terms of that square (U, V, W, GauSiz; Sig-2, Sig-1, Sig-0, Z1): their derivatives through
// it are zero, rightly so. But the normal equations then see nothing of what a step of those
// terms does to it once the square turns positive again, and where few reflections are free
// the widths' terms have a direction in which nothing the equations know moves: the solution
// takes them far along it, and the reflections it frees come back with widths no step of the
// cycle foresaw, so that even a sixteenth of the step raises the sum. Likewise a step that
// takes a free square below 0 goes beyond where the square root the equations linearised
// holds. The cycle driver solves such a cycle again with the squares the step would carry
// across held at their edge (Width_Edges_Crossed gives the constraints), as it holds a value
// at its bound: a free square at a quarter of itself (its width halved), a clamped one that
// the step would make far wider than any free reflection at that width. The step then moves
// the widths' terms only as far as the equations see.
#pragma once

#include <utility>
#include <vector>

namespace rivano {

struct Cycle_Pattern;
struct Normal_Equations;

// The change of one reflection's square as a linear function of the corrections: sum over
// Terms of d(square)/d(VX(k)) VX(k), which the constraint sets to Target (the change that
// takes the square to its edge).
struct Width_Edge {
  std::vector<std::pair<int, float>> Terms;
  float Target = 0.0f;
  float Excess = 0.0f;   // how far beyond 0 the step carried the square
  long Key = 0;          // the pattern and the reflection
};

// The reflections of the refined powder patterns whose square the corrections of ne (npar
// parameters, a value moving by R_pr times its multiplier times its correction) would carry
// across its edge: a free square below 0 (held at a quarter of itself), a clamped one above
// four times the largest free square of its pattern (held there), each beyond a part in a
// thousand of the square.
std::vector<Width_Edge> Width_Edges_Crossed(const std::vector<Cycle_Pattern>& patterns, const Normal_Equations& ne, float R_pr,
                                            int npar);

}  // namespace rivano
