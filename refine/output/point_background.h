// The background of a point as the end of a run sees it: the stored background of the
// pattern, or, for a pattern whose background is read from a file and transformed
// (Back(x) = a BackRead[(1 + c) x + d] + b), the value interpolated in the stored table at
// the transformed abscissa.
#pragma once

#include <vector>

#include "refine/profile/contributing_reflections.h"

namespace rivano {

// What the transformation of pattern n's background is (a, b, c, d are its background
// coefficients 1-4; the channel is found from the data's first x and step).
Point_Background Pattern_Point_Background(int n);

// The background at point i of pattern n (0 outside the pattern's points).
float Get_Point_Background(int& i, int& n);
// Get_Point_Background(i, n) for i = 1 .. count, the pattern's transformation looked up once.
std::vector<float> Get_Point_Backgrounds(int n, int count);

}  // namespace rivano
