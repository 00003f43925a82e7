// Cell_Covariances: the direct cell of a phase and its standard deviations from the six
// refined coefficients A..F of the reciprocal quadratic form, 1/d^2 = A h^2 + B k^2 + C l^2
// + D k l + E h l + F h k, and their variance-covariance matrix.
//
// Matrices are 6 x 6, stored column after column, rows and columns in the order A..F.
// Angles are propagated through their cosines, so that an angle refined at or near 90
// degrees keeps its standard deviation.
#pragma once

#include <array>

#include "refine/lsq/normal_equations.h"
#include "refine/profile/cw_profile.h"

namespace rivano {

using Cell_Matrix = std::array<float, 36>;   // element (i, j), 0-based, at [i + 6 j]

// sqrt(max(0, g^T M g) f), reading only the diagonal and the part above it of M.
float Quadratic_Form_Sigma(const Cell_Matrix& matrix, const std::array<float, 6>& gradient, float factor);

// Replaces the six coefficients by a, b, c, alpha, beta, gamma and the diagonal of the
// covariance matrix of the coefficients by the standard deviations of those six values,
// every propagated variance multiplied by factor. Returns false, with the cell and the
// standard deviations 0, for coefficients that describe no lattice.
bool Get_Cell_From_Covariances(Cell_Matrix& covariance, std::array<float, 6>& coefficients, float factor);

// Builds the covariance matrix of the six coefficients from the covariance of the refined
// parameters (RJAC after the solution) and their parameter numbers and multipliers (0: not
// refined), then converts as above with factor 1.
bool Get_Cell_Covariances(const std::array<Refined_Term, 6>& coefficients, const Normal_Equations& solution,
                          Cell_Matrix& covariance, std::array<float, 6>& cell);

// The same for phase `phase` in pattern `pattern` of the control-file model: the six
// coefficients are the slots 6-11 of the phase's per-pattern parameters, with their
// parameter numbers and multipliers.
bool Get_Cell_Covariances(int pattern, Cell_Matrix& covariance, std::array<float, 6>& cell, int phase,
                          const Normal_Equations& solution);

}  // namespace rivano
