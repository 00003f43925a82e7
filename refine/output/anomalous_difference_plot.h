// The plot-graphics file of the anomalous difference between pattern m and the reference pattern.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Anomalous_Difference_Plot(int m, int reference, int points, int reference_points);

}  // namespace rivano
