// 3D presentation graphics of the kit: a box of plot units x (IPgUnits x range), y (IPgUnits
// y range) and z (IPgUnitsZ), seen at a rotation about the vertical axis and an elevation,
// fitted into the plot frame (rotation 0 looks at the box from its front corner); stacked curves and a shaded surface drawn far parts first,
// three axes with numbers at an angle and their captions.
#pragma once

#include <span>
#include <string_view>

#include "platform/kit/graphics.h"

namespace kit {

void IPgRotate(double degrees);
void IPgElevation(double degrees);
// Projects a point of the box to pixels of the selected target; depth grows away from the
// viewer.
bool Project3D(double x, double y, double z, Point2& p, double* depth = nullptr);
// The back walls of the box in three grey shades (r + 256 g + 65536 b each), its edges, and
// ticks with numbers ('N') on the two horizontal axes and the vertical one ('T' ticks). The
// numbers of a floor axis stand below its near edge however they are turned, every k-th only
// where neighbours would meet; at the corner two axes share, the axis with more numbers leaves
// out its one that would meet the other's; an axis seen end-on has none.
void IPgGreyShades(int shade1, int shade2, int shade3);
void IPg3DAxes(std::string_view options);
// Axis 1 (x), 2 (y) or 3 (z) counts things (patterns): its numbers are whole numbers only.
void IPg3DWholeNumbers(int axis, bool on);
// Number angles of the three axes (degrees).
void IPg3DScaleAngles(double x_angle, double y_angle);
// The captions beyond the numbers IPg3DAxes drew last for the same view, each clear of every
// number and of the captions before it and whole inside the picture (moved along its edge,
// then farther out, where it would meet one); a floor caption reads upwards beside an edge
// that runs steeper than its diagonal, and an axis seen end-on has none.
void IPg3DLabels(std::string_view x_caption, std::string_view y_caption, std::string_view z_caption);
// A curve through the points in the line colour of the data set (IPgStyle).
void IPg3DCurve(int set, std::span<const double> x, std::span<const double> y, std::span<const double> z);
// Surface styles: 5 graduated colour with smooth shading, 17 uniform colour, 33 graduated
// colour, 513 variable (graduated, lattice only where steep), 2065 shaded lattice.
void IPgSurfStyle(int style, int lattice_colour, int min_colour, int max_colour);
// The surface of a grid of nx * ny values (x fastest) over the box's x and y ranges; at most
// 160 cells a side are drawn (the grid is sampled down evenly beyond that).
void IPgSurf3Data(std::span<const double> z, int nx, int ny);

void View3D_Reset();

}  // namespace kit
