// Unit-cell determination from the spot vectors of Kaleo's 3D point set: the spot and
// inter-spot vectors, their parallel groups, the cells spanned by three of them, reduction
// to Niggli and conventional cells, ranking by R-factor, adoption and indexing.
#pragma once

#include <string>
#include <vector>

#include "tools/kaleo/kaleo_state.h"

namespace kaleo {

// Spots beyond this count are refused (the vectors grow with its square, their grouping
// with the fourth power).
constexpr int Max_Cell_Search_Spots = 2000;

// True when a cell was accepted and adopted as St.Cells[0].
bool Determine_Unit_Cell();

// The R-factor of a basis: mean over the vectors of the summed distances of their indices
// X.v from the nearest integers.
float Index_R_Factor(const Mat3f& x, const std::vector<Vec3f>& vectors);

// The cell search on given group vectors (shortest first): writes its report and adopts
// the best cell; true when one was adopted.
bool Search_Cells(const std::vector<Vec3f>& group_vec);

}  // namespace kaleo
