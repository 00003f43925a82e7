// The overlay of the calculation mode over the graph: the fit range, background points and
// fit peaks of the profile fitting, the detected peaks, the background points and the
// generated reflections.
#pragma once

namespace grafel {

// The overlay of sub-mode 1 within the axis limits, and the overlay of the current sub-mode
// within the view window (drawn on the window, not into the picture).
void Draw_Fitting_Overlay(float xmin, float xmax, float ymin, float ymax);
void Draw_Calculation_Overlay();

}  // namespace grafel
