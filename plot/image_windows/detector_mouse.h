// The graphics pane of the detector-image window under the mouse: the rubber band (a
// rectangle for a zoom or a 3D zone, a line for a cross section), the read-out of position,
// intensity and hkl in the status bar, and the zone-surface window's own state. The
// entry points are declared in detector_window.h.
#pragma once

#include <array>
#include <string>

#include "platform/kit/graphics.h"

namespace grafel {

// The rubber band: true between a left press inside the plot and the next release; its
// start and end points in graphics units of the graphics pane.
extern bool Dragging;
extern std::array<double, 4> Drag_Points;   // x0, y0, x1, y1
// The last h, k, l shown by the read-out.
extern std::array<float, 3> Last_HKL;

// Zone-surface view: the eye's distance and the turns of the model (degrees about the
// vertical and the horizontal axis) as the window shows them now.
struct Zone_View {
  float distance = 10.0f;
  float turn_vertical = 0.0f, turn_horizontal = 0.0f;
};
extern Zone_View Zone_Surface_View;
// The last frame the zone-surface window was given.
extern kit::Image Zone_Picture;

// The contour view of Image between the limits drawn into the graphics pane with the
// program's contour preferences; plot-state record 1 takes its geometry. False when there
// was nothing to draw.
bool Draw_Contour_View(float xmin, float xmax, float ymin, float ymax);

}  // namespace grafel

#include "plot/images/frame_drawing.h"

namespace grafel {

// The contour look of the detector-image window from the program's contour preferences,
// and the custom fill's level count and granularity written back to them after a drawing.
Contour_Look Detector_Contour_Look();
void Keep_Contour_Look(const Contour_Look& look);

}  // namespace grafel
