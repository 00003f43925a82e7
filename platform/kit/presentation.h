// Presentation graphics of the kit: data sets drawn in the plot frame (IPgArea / IPgUnits /
// IPgScale of graphics.h) as lines or markers with their style, error segments, axes with
// ticks and numbers (linear and logarithmic), the title and axis captions, and legend keys.
//
// A plot is begun with IPgNewPlot (its kind and number of data sets); each data set has a
// style (line style, marker fill, line and marker colours) and a marker. Data are given in
// plot units and clipped to the frame. Axes, captions and keys are drawn in the target's
// current colour, line width and font.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Plot kinds: a line through the points, a marker at each point.
enum : int { Pg_Line = 6, Pg_Markers = 7 };
void IPgNewPlot(int kind, int sets = 1, int points = 0);
int Pg_Plot_Kind();
// Line style: -1 none, 0 solid, 1 dotted, 2 dashed, 3 dot-dash, 4 dot-dot-dash. Marker fill:
// Fill_Solid (4) or Fill_Outline (0). Colours r + 256 g + 65536 b.
void IPgStyle(int set, int line_style, int marker_fill, int line_colour, int marker_colour);
// The marker of a data set (Marker_* of graphics.h, 0 none); its size is the width of a
// character of the target's current font.
void IPgMarker(int set, int marker);
// Draws the pairs of a data set as the plot's kind: a line in the line colour (none for
// line style -1) at the current line width, or markers in the marker colour.
void IPgXYPairs(std::span<const double> x, std::span<const double> y, int set = 1);
// Vertical segments from (x, y1) to (x, y2) at each point, in the current colour.
void IPgErrorBars(std::span<const double> x, std::span<const double> y1,
                  std::span<const double> y2);

// Axes. Options: 'T' tick marks, 'N' numbers (case ignored); the axis line is always drawn.
// The x axis stands at the plot-unit height given to IPgXAxisAt (the frame bottom until
// then), the y axis at the x given to IPgYAxisAt. Numbers are turned by the angle of their
// axis (degrees anticlockwise).
void IPgXAxisAt(double y);
void IPgYAxisAt(double x);
void IPgXScale(std::string_view options);
void IPgYScale(std::string_view options);
void IPgXScaleAngle(double degrees);
void IPgYScaleAngle(double degrees);
// The tick positions of an axis from a to b (either order): steps of 1, 2 or 5 times a
// power of ten, four to ten of them; decades and their 2..9 multiples on a log scale
// (major = true at the decades only).
struct Pg_Tick {
  double value = 0;
  bool major = true;
};
std::vector<Pg_Tick> Pg_Ticks(double a, double b, int scale);
// The number text of a tick (the precision of the step; an exponent beyond 1e6 or below 1e-3).
std::string Pg_Number(double value, double step);

// The title above the frame, the x caption below the numbers of the x axis, justified by
// 'L', 'C' or 'R'; the y caption by a place letter (T top, C centre, B bottom of the axis)
// and an orientation letter (V upright letters one above the other, R turned to read
// downwards, 9 turned to read upwards), left of the numbers of the y axis.
void IPgTitle(std::string_view text, char justify = 'C');
void IPgXLabel(std::string_view text, char justify = 'C');
void IPgYLabel(std::string_view text, std::string_view code = "CR");
// A legend key of a data set at (x, y) in user units: a short line in its line style and
// colour with its marker in the middle, followed by the text in the current colour.
void IPgKeySingle(int set, double x, double y, std::string_view text);

void Presentation_Reset();

}  // namespace kit
