// Drawing of the detector-image window's contour view into the target selected for output:
// the window of Image as contour lines, filled contours or custom-coloured bands with their
// key, with title, axis titles and scales. The look comes from the program's contour
// preferences.
#pragma once

#include <array>
#include <string>

namespace grafel {

struct Contour_Look {
  int background = 16777215;    // "Background"
  int foreground = 16777215;    // "Foreground" (the plot area)
  int min_colour = 16711680;    // "Minimum Z"
  int max_colour = 255;         // "Maximum Z"
  int type_graph = 4;           // 1..5
  int levels = 8;               // "# Levels" (custom)
  int granularity = 10;         // "Granularity" (custom)
  std::array<int, 20> custom{};  // custom colours, a blue-to-red ramp by default
  int title_pos = 3, x_title_pos = 3, y_title_pos = 5;   // 1 none; 2 left, 3 centre, 4 right
  double char_width = 0.0133, char_height = 0.04;   // fractions of the area
  bool log_title = false;       // the plot mode shows intensities on a log scale
  Contour_Look();
};

// Draws Image between the limits (units of the image axes) into the selected target, whose
// user units are taken as (0, 0)-(1, 1). Returns false, drawing nothing, when the window of
// the image is empty.
bool Draw_Image_Contour(float xmin, float xmax, float ymin, float ymax, Contour_Look& look);

}  // namespace grafel

namespace grafel {

// The "Cross Section" (View_Mode 0, Line_Profile over the line's x) or "Omega Scan"
// (View_Mode 1, Scan_Profile over the frames) line plot into the selected target. False,
// drawing nothing, when there is no profile to draw.
bool Draw_Section_Plot();

}  // namespace grafel
