// The plot-graphics file (.ggf) of the anomalous difference between a resonant pattern n and
// the reference pattern m, both brought to a common scale and to 2 sin(theta)/lambda, and
// the interpolation of a tabulated curve onto an equal-step grid.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Anomalous_Difference_Plot(int n, int m, int points_n, int points_m);

// The lines of that file with the date line given; none when the two patterns give no
// common range (with a listing line saying why).
std::vector<std::string> Anomalous_Difference_Lines(int n, int m, int points_n, int points_m, const std::string& date);

// Y(1..N) becomes the curve (X, Y) of nt points (X increasing) at x_j = start + (j - 1) step;
// a grid point outside every interval gets 0. Y holds room for max(nt, N) values.
void Interpolate_To_Grid(int nt, std::span<const float> x, std::span<float> y, float start, float step, int n);

// One curve of a plot-graphics file.
struct Ggf_Curve {
  int block = 1;
  std::string file, title, size, colour;
  int style = 0;
  std::vector<float> x, y;
};
std::vector<std::string> Ggf_File_Lines(const std::string& date, const std::string& title, const std::string& x_legend,
                                        float xmin, float xmax, float ymin, float ymax, const std::vector<Ggf_Curve>& curves);

}  // namespace rivano
