// Background_Derivatives: the derivatives of the background at a point with respect to the
// heights of an interpolated point list and to the coefficients a, b, c, d of a background
// read from a file and transformed. Both are the exact derivatives of the values the cycle
// uses (Compute_Background for the point list, Get_Background_At_Point for the file
// background): the interval of a point is searched for, not stepped from the previous
// point's, and no interval reaches beyond the last point.
#pragma once

#include <span>

#include "refine/profile/background_models.h"
#include "refine/profile/contributing_reflections.h"

namespace rivano {

// d(bk(i))/d(height k) for the point list of m at point i (1-based) of txv: d[k - 1] for
// height k (d holds the list's Nba heights; cleared here). Points before the first position
// and at or beyond the last follow the first or the last height.
void Point_List_Derivatives(const Background_Model& m, std::span<const float> txv, int i,
                            std::span<float> d);

// The derivatives of Get_Background_At_Point(p, txv, bk, i) with respect to a, b, c, d.
struct Transformed_Background_Derivatives {
  float da = 0.0f, db = 0.0f, dc = 0.0f, dd = 0.0f;
};
Transformed_Background_Derivatives Transformed_Background_Derivative(const Point_Background& p,
                                                                     std::span<const float> txv,
                                                                     std::span<const float> bk, int i);

}  // namespace rivano
