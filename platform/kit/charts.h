// Charts of the kit's presentation graphics beyond lines and markers: bar charts, polar
// axes with polar markers, pie charts, a legend area with its entries, the print-options
// dialog, and the kit's text-to-real conversion.
//
// Bars and polar charts use the plot frame of graphics.h (IPgArea); bars stand on the plot
// units of IPgUnits, polar charts on the largest radius of IPgUnitsPolar. Legends are laid
// out in an area given as fractions of the drawing area.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/graphics.h"

namespace kit {

// ---- bar charts
// The bars of data set `set` of `sets`: value i stands in cell i of `points` equal cells
// across the frame, set s in part s of the cell; a bar runs from 0 (or the frame edge
// nearest to it) to its value, filled in colour (r + 256 g + 65536 b) with a black edge.
void IPgBarChart(std::span<const double> values, int set, int sets, int points, int colour);

// ---- polar charts
// The largest radius of the polar chart (0 or less, or not finite: 1). The centre of the
// chart is the centre of the plot frame; the radius scale spans the smaller half side.
void IPgUnitsPolar(double radius_max);
double Polar_Radius_Max();
// Rings at the radius ticks, spokes every 30 degrees; 'N' writes the radius numbers along
// the positive horizontal axis and the angles beyond the outer ring, 'T' ticks on that axis.
void IPgPolarAxes(std::string_view options);
// The pixel of a point at distance r and angle degrees (anticlockwise from the positive
// horizontal axis); false without a target.
bool Polar_Pixel(double r, double degrees, Point2& p);
// Markers (Marker_* codes) of half size from the current font at the points (r, angle).
void IPgPolarMarkers(std::span<const double> r, std::span<const double> degrees, int marker,
                     int colour, bool filled = true);

// ---- pie charts
// The slices of a pie of the values (negative values count as 0): the angles each slice
// begins and ends at, anticlockwise from start degrees.
struct Pie_Slice {
  double from = 0, to = 0;
};
std::vector<Pie_Slice> Pie_Slices(std::span<const double> values, double start_degrees = 90);
// A pie in the plot frame (a circle of the smaller half side about its centre), slice i
// filled in colours[i mod size] with a black edge. A pie whose values sum to 0 draws only
// its outline.
void IPgPieChart(std::span<const double> values, std::span<const int> colours,
                 double start_degrees = 90);

// ---- legends
// The legend area, as fractions of the drawing area (x1, y1 lower left).
void IPgLegendArea(double x1, double y1, double x2, double y2);
// One legend entry per name, from the top of the area down, in the current font and colour:
// Key_Line entries show a line of line_style in the colour and the marker (0 none); Key_Box
// entries a filled box in the colour. Entries that do not fit in the area are left out.
enum : int { Key_Line = 0, Key_Box = 1 };
struct Legend_Entry {
  std::string name;
  int kind = Key_Line;
  int colour = 0;          // r + 256 g + 65536 b
  int line_style = 0;      // -1 none
  int marker = 0;
  int marker_colour = 0;
};
void IPgLegend(std::span<const Legend_Entry> entries);

// ---- print options
// The print-options dialog. On this system the picture is printed to a PostScript file the
// user names: the dialog asks for the name (a save dialog); true when one was given, and
// the printer device then writes its picture to that file instead of handing it to the
// print command (once, for the next hard copy). False when the user cancelled.
bool WPrintOptionsDialog();
// The file the next printer hard copy goes to (blank: the print command); taking it clears it.
std::string Take_Print_File();

// ---- numbers
// The real number of a whole text (blanks around it allowed, Fortran D exponents read as
// E): 0 and the value; Err_Bad_Real and value 0 for a blank text or any other text.
int IStringToReal(std::string_view text, double& value);
int IStringToReal(std::string_view text, float& value);

void Charts_Reset();

}  // namespace kit
