// The detector-image window's contour look, taken from the program's preferences. Kept
// apart from the window's sources: the program's plot state and the window's plot-state
// records share a name.
#include "plot/image_windows/detector_mouse.h"

#include <algorithm>

#include "plot/state/plot_state.h"

namespace grafel {

Contour_Look Detector_Contour_Look() {
  const Preferences& p = Prefs();
  Contour_Look look;
  look.background = p.Contour_Background;
  look.foreground = p.Contour_Foreground;
  look.min_colour = p.Contour_Min_Z_Colour;
  look.max_colour = p.Contour_Max_Z_Colour;
  look.type_graph = p.Contour_Graph_Type;
  // The preferences keep the custom level count as "granularity" and the kit's granularity
  // as "levels" (the names of their dialog's fields).
  look.levels = p.Contour_Granularity;
  look.granularity = p.Contour_Levels;
  look.custom = p.Contour_Custom_Colours;
  look.title_pos = p.Title_Text.position;
  look.x_title_pos = p.Label_X.position;
  look.y_title_pos = p.Label_Y.position;
  look.log_title = State().PlotMode == "graph2dcontour_log";
  return look;
}

void Keep_Contour_Look(const Contour_Look& look) {
  Preferences& p = Prefs();
  p.Contour_Granularity = look.levels;
  p.Contour_Levels = look.granularity;
}

}  // namespace grafel
