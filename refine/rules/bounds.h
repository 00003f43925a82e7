// The one rule of the cycles for a value that reaches a bound: held there, out of the normal
// equations, while the step of a cycle would take it across, and named. It holds the refined
// values that a safeguard keeps within a range (Values_At_Bounds of refine/lsq/value_bounds.h).
// The squares of the Gaussian widths are no refined values but values the widths' terms
// derive: the step is kept within their bounds (Width_Edges_Crossed of
// refine/lsq/width_edges.h) as inequalities, each binding only where the step would cross it,
// so that the terms stay free to move the other reflections.
#pragma once

#include <functional>
#include <vector>

#include "refine/rules/cycle_model.h"

namespace rivano {

// Solves the symmetric positive definite system m x = b for each b of rhs, in place (Cholesky,
// with a ridge of rounding size added where the matrix is not quite definite, when `ridged`).
// False where it is singular.
bool Solve_Definite(const std::vector<std::vector<double>>& m, std::vector<std::vector<double>>& rhs,
                    bool ridged = true);

// Holds the parameters flagged in `hold` (1) in the symmetrised equations ne: their rows and
// columns keep the diagonal alone and their right-hand sides are 0, so that their shifts are 0
// and the others are solved as with those fixed. True when one is held.
bool Hold_Parameters(Normal_Equations& ne, const std::vector<char>& hold);

// The values standing at a bound (of `bounds`) on which no point depends there, their column of
// the symmetrised equations ne empty (a width term at 0 whose derivative vanishes with it): each
// is held there (its row and column set aside, its diagonal 1 and its right-hand side 0, and
// flagged in `hold`), as a value whose step would take it across is, rather than leaving the
// matrix singular; one already flagged (held by the step control) has its diagonal set so too.
// The values held here come back.
std::vector<Value_At_Bound> Hold_Empty_At_Bounds(Normal_Equations& ne, const std::vector<Value_At_Bound>& bounds,
                                                 std::vector<char>& hold);

// Solves the equations of a cycle again, from `unsolved` (the parameters of `hold` held in
// them already), as long as the solution `ne` carries a value standing at a bound (of
// `bounds`) across it: each such parameter is held, until the solution leaves every one where
// the equations see it. The step is kept within the bounds of the widths' squares that it
// would cross (edges_crossed, gathered until the step kept crosses no other): of the steps
// within them, the one the equations find least (the widths' terms solved for under one
// inequality per square, the others as the equations ask with the terms there). held receives
// the parameters held at their bounds, edges_held the number of squares whose bound the step
// stops at; ne keeps the inverse matrix of the last solution, with the step kept, and cond its
// condition value; free_step, where given, receives the free step of those equations (the
// step kept where no bound of a width binds), and edges_bound the bounds of the squares that
// the step stops at (those of squares held at their edge, Width_Edge::At_Edge, are the
// problem's own; the others are limits of how far one step may go). False when a solution
// failed (a vanishing pivot).
bool Solve_Within_Bounds(Normal_Equations& ne, const Normal_Equations& unsolved, std::vector<char> hold,
                         const std::vector<Value_At_Bound>& bounds,
                         const std::function<std::vector<Width_Edge>(const Normal_Equations&)>& edges_crossed,
                         std::vector<Value_At_Bound>& held, int& edges_held, float& cond,
                         std::vector<float>* free_step = nullptr, std::vector<Width_Edge>* edges_bound = nullptr);

// The parameters held at their bounds in cycle c, said on the screen and in the listing when
// they differ from those of the cycle before.
void Say_Held_At_Bounds(const Cycle_Model& m, int c, const std::vector<Value_At_Bound>& now,
                        const std::vector<Value_At_Bound>& before);

}  // namespace rivano
