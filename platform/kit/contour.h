// Contour maps of the kit's presentation graphics: a regular grid of z values over
// ascending x and y values, drawn in the plot frame (IPgArea, IPgUnits) as contour lines
// (marching squares) or filled bands (granulated: each grid cell in the colour of its band;
// smooth: the colour follows z inside the cells), and a labelled colour key.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/kit/graphics.h"

namespace kit {

enum : int { Pg_Contour = 8 };
// Style flags of a contour plot: 16 fine, 2064 gross (lines) / smooth (fills), 8 custom
// colours by data set.
enum : int { Contour_Custom = 8, Contour_Fine = 16, Contour_Gross = 2064 };
void IPgContourStyle(int sets, int flags);
// The colour of data set i of the contour plot (set 1 the lowest level, set 2 the highest
// of the line and fill styles; set i the i-th band of IPgConFill2).
void IPgContourColour(int set, int colour);
void IPgUnitsZ(double z1, double z2);
// The z units last given (0 to 1 before any).
void Z_Units(double& z1, double& z2);
void IPgContourLevels(int levels);

struct Contour_Segment {
  double x1, y1, x2, y2;
  int level;   // 0-based
};
// The crossings of the level with the grid (plot units), by marching squares: z holds
// nx * ny values, x fastest; a saddle is split by the mean of its four corners.
std::vector<Contour_Segment> Contour_Lines(std::span<const double> x, std::span<const double> y,
                                           std::span<const double> z, std::span<const double> levels);
// Draws contour lines at the levels zmin + (zmax - zmin) k / (n + 1), k = 1..n (every
// other one in the gross style), coloured from set 1 to set 2 along z.
void IPgContour(std::span<const double> x, std::span<const double> y, std::span<const double> z);
// Fills the grid in bands of the same levels, coloured from set 1 to set 2.
void IPgConFill(std::span<const double> x, std::span<const double> y, std::span<const double> z);
// Fills the grid in the bands below the given levels: band i (z up to levels[i]) in the
// colour of set i + 1; z above the last level takes the last colour.
void IPgConFill2(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                 std::span<const double> levels);
// A key of the custom colours beside the frame: one box per band with its label, in the
// current colour and font.
void IPgConKey(std::span<const std::string> labels);

}  // namespace kit
