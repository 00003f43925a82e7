// Contour segments of a two-dimensional grid, and resampled boxes and sections of a map.
#pragma once

#include <array>
#include <span>

#include "lib/math/array3.h"
#include "lib/math/math_types.h"

namespace gemlat {

constexpr int Max_Contour_Points = 500000;

// h and c hold the values relative to the level and one coordinate of the five cell points.
float Calc_Zero_Crossing(int p1, int p2, const std::array<float, 5>& h, const std::array<float, 5>& c);

// d(i, j) is d(i - ilb, j - jlb) of the matrix; x and y the grid lines, z the levels.
// Segments (two columns each: x, y, level number) are appended after column npoints of the
// 3-row segment array, never beyond its columns or Max_Contour_Points.
void Calc_Contour_Segments(const Matrix<float>& d, int ilb, int iub, int jlb, int jub, std::span<const float> x,
                           std::span<const float> y, std::span<const float> z, int nc, int& npoints,
                           Matrix<float>& segments);

// box: (n1 + 1) x (n2 + 1) x (n3 + 1) values over the limits xmin, xmax, ymin, ymax, zmin, zmax.
void Extract_Rho_Box(const Array3<float>& rho, const std::array<int, 3>& ngrid, const std::array<float, 6>& limits,
                     Array3<float>& box);
// A section through grid layer `layer` along the axis after the next of `axis` (1-3);
// limits umin, vmin, umax, vmax; npts (nu, nv); section(a - 1, b - 1) is point (a, b).
void Calc_Rho_Section(const Array3<float>& rho, const std::array<int, 3>& ngrid, int axis, int layer,
                      const std::array<float, 4>& limits, const std::array<int, 2>& npts, Matrix<float>& section);

}  // namespace gemlat
