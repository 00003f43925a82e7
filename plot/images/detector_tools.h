// The tool bar of the detector-image window and the zoom of its mouse: the view, child
// window, intensity scale and selection mode the tools set, with their check marks.
#pragma once

#include <map>

namespace grafel {

extern int Subwindow_Kind;   // 0 none, 1 cross section, 2 3D zone
extern int Select_Mode;      // 0 rectangle, 1 line
extern std::map<int, bool> Tool_Checked;   // check marks of 40181 .. 40190

// The defaults after a read: contour plot, linear scale, rectangle selection.
void Reset_Tool_States();

struct Tool_Result {
  bool redraw = false;
  bool close_cross = false, close_zone = false;   // the child window to close, if open
  bool frame_fields_enabled = true;               // 2022, 2016, 2018, 2020, 2024, 1586
};
// Tool-bar command 40181 .. 40190.
Tool_Result Handle_2D_Toolbar(int id);

// Zoom_Limits from a drag (X0, Y0) to (X, Y) in plot units: a drag of 0.02 or less in x
// keeps Shown_Limits; otherwise the rectangle within Shown_Limits in x and the view's data
// range in y.
void Zoom_From_Drag(float x0, float y0, float x, float y);

}  // namespace grafel
