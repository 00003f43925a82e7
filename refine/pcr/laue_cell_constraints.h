// Laue-class cell constraints: the six cell parameters of a phase in a pattern, and their
// codes (slots 6-11 of the phase-pattern parameters), made to obey the phase's Laue class.
#pragma once

#include <array>
#include <span>
#include <string>

#include "lib/math/math_types.h"
#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/space_group_types.h"

namespace rivano {

// The working cell (a, b, c, alpha, beta, gamma), loaded by the cell reader before a call
// and taken back after it, and the 1/d^2 coefficients of the last cell built:
// 1/d^2 = Q11 h^2 + Q22 k^2 + Q33 l^2 + Q12 hk + Q13 hl + Q23 kl.
struct Laue_Working_Cell {
  std::array<float, 6> Cell{};
  gemlat::Mat3f Q{};
};
Laue_Working_Cell& Working_Cell();

// Constrains the working cell and the codes of slots 6-11 of (phase, pattern). With
// maximum_lcode, a multiplier-only code of a (and of alpha for rhombohedral axes) gets a
// new number first and no cell is built; without it the cell is built, Q set from its
// reciprocal metric and, the first time for the phase, kept as the phase's cell. False
// when the cell cannot be built (the error code and messages are then set).
bool Apply_Laue_Cell_Constraints(int phase, int pattern, int* maximum_lcode = nullptr);

// Whether the rotation R (acting on fractional coordinates) keeps the metric of the cell
// (a, b, c, alpha, beta, gamma) to within the rounding of the values a file gives: the cell
// nearest to it that R keeps (the mean of the metrics R's powers make of it) has each length
// within Cell_Length_Tolerance (relative) and each angle within Cell_Angle_Tolerance of the
// cell's, so that gamma 89.99 or 120.01 is kept and 89.98 is not: the library's rule, which
// every reader of operators with a cell applies.
using gemlat::Cell_Angle_Tolerance;
using gemlat::Cell_Length_Tolerance;
inline bool Keeps_Cell_Metric(const gemlat::Mat3i& R, const std::array<float, 6>& cell) {
  return gemlat::Rotation_Keeps_Cell_Metric(R, cell);
}
// The first of ops that does not keep it, or -1: the reader refuses a cell line whose cell
// the operators of its phase do not keep.
int Operator_Off_Cell_Metric(std::span<const gemlat::Sym_Oper_Type> ops, const std::array<float, 6>& cell);

// The name of cell value k (a, b, c, alpha, beta, gamma), and what a Laue class holds it at in
// the cell `held` made to fit it: "equal to a", "equal to alpha", "at 90 degrees" or "at 120
// degrees".
const char* Cell_Value_Name(std::size_t k);
std::string Cell_Value_Held_As(std::size_t k, const std::array<float, 6>& held);

// The direct cell (a, b, c, alpha, beta, gamma) of the 1/d^2 coefficients held in slots
// 6-11 (A h^2 + B k^2 + C l^2 + D kl + E hl + F hk): the inverse of the reciprocal metric.
// False, with the cell unchanged, when the coefficients describe no cell.
bool Cell_From_Reciprocal_Terms(const std::array<float, 6>& terms, std::array<float, 6>& cell);

// The cell line of a phase after its 1/d^2 coefficients moved: every value that the
// coefficients now describe, fixed or refined (in a cell with a non-right angle a refined
// length moves the cross terms' angle too), so that the line read back gives the metric the
// cycles used. A refined value (refined[i]) is always taken; a fixed one that the metric
// gives within the rounding of the single-precision conversion (a few parts in a million of
// a length, 5e-5 degrees of an angle) stays as it stands, so it is not rewritten by that
// rounding.
void Take_Metric_Cell(std::array<float, 6>& line, const std::array<float, 6>& metric, const std::array<bool, 6>& refined);

}  // namespace rivano
