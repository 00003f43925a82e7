// The contour grid of a series of patterns and the 2D contour map drawn from it.
#pragma once

#include <string>
#include <vector>

namespace grafel {

struct Contour_Grid {
  std::vector<double> x, y, z;   // z: x fastest
  std::string caption = "Patterns";
};
const Contour_Grid& Grid();
// The same grid for the one user that changes it in place: the 3D model window's low-pass
// filter (the main window then draws the smoothed grid until it builds it again).
Contour_Grid& Changeable_Grid();
void Calc_Data_X_Range();
// error true (with the reason) when the loaded patterns cannot form a map.
void Build_Contour_Grid(float xmin, float xmax, int first, int last, bool& error, std::string& message, bool log = false);
void plot_graph2dcontour(float xmin, float xmax, int first, int last);
// The first and last pattern of the map last drawn.
int Contour_First();
int Contour_Last();

}  // namespace grafel
