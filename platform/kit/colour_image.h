// Raster images drawn with a colour table: a grid of values (a detector frame, a map) shown
// cell by cell in the colours of the table entries the values fall in. The cells are drawn
// as solid rectangles in the current user units, neighbours of one colour along a row
// joined into one rectangle, so every writer of the kit (raster, vector and hard copy)
// shows the image.
#pragma once

#include <span>

namespace kit {

// Draws nx x ny cells (values x fastest, the first row at y1) over the rectangle
// (x1, y1)-(x2, y2) of the current user units. A value v takes entry
// k = floor((v - vmin) / (vmax - vmin) * n) of the n colours (red + 256 green + 65536 blue),
// clamped to 0..n-1; a NaN cell is not drawn; vmax <= vmin gives every cell entry 0.
// Nothing is drawn for an empty table or fewer values than cells. The number of
// rectangles drawn is returned; the colour and fill style are left as they were.
int IGrImageColourTable(double x1, double y1, double x2, double y2, int nx, int ny, std::span<const float> values,
                        double vmin, double vmax, std::span<const int> table);

}  // namespace kit
