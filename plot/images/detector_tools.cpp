/*
 * Turns tool-bar commands into the window's view, child-window, scale and selection state, and a
 * mouse drag into zoom limits. A command changes the shared variables, refreshes the check marks
 * from them and hands back in Tool_Result what is left to the caller, such as a redraw.
 */
#include "plot/images/detector_tools.h"

#include <algorithm>
#include <cmath>

#include "plot/images/detector_state.h"
#include "plot/images/frame_views.h"

namespace grafel {

int Subwindow_Kind = 0;
int Select_Mode = 0;
std::map<int, bool> Tool_Checked;

namespace {

// Derives the marks from the state, so it has to run after the state changes. The ids do not
// follow the scale numbers: 40185 marks scale 1, 40184 scale 2.
void Marks() {
  Tool_Checked[40189] = View_Mode == 0;
  Tool_Checked[40190] = View_Mode == 1;
  Tool_Checked[40181] = Subwindow_Kind == 1;
  Tool_Checked[40182] = Subwindow_Kind == 2;
  Tool_Checked[40183] = Intensity_Scale == 0;
  Tool_Checked[40185] = Intensity_Scale == 1;
  Tool_Checked[40184] = Intensity_Scale == 2;
  Tool_Checked[40186] = Select_Mode == 0;
  Tool_Checked[40187] = Select_Mode == 1;
}

}  // namespace

void Reset_Tool_States() {
  View_Mode = 0;
  Subwindow_Kind = 0;
  Intensity_Scale = 0;
  Select_Mode = 0;
  Marks();
}

Tool_Result Handle_2D_Toolbar(int id) {
  Tool_Result r;
  switch (id) {
    case 40181:
      // In the omega scan the command is ignored: state and marks stay as they are.
      if (View_Mode == 1) return r;
      if (Subwindow_Kind != 1) {
        Subwindow_Kind = 1;
        Select_Mode = 1;
      } else {
        Subwindow_Kind = 0;
        Select_Mode = 0;
        r.close_cross = true;
      }
      break;
    case 40182:
      if (View_Mode == 1) return r;
      if (Subwindow_Kind != 2) {
        Subwindow_Kind = 2;
      } else {
        Subwindow_Kind = 0;
        r.close_zone = true;
      }
      Select_Mode = 0;
      break;
    case 40183:
    case 40184:
    case 40185:
      Intensity_Scale = id == 40183 ? 0 : id == 40185 ? 1 : 2;
      r.redraw = true;
      break;
    case 40189:
      View_Mode = 0;
      Subwindow_Kind = 0;
      Select_Mode = 0;
      if (const auto* rec = Current_Record()) Current_Frame = Strongest_Pixel_Frame(*rec);
      r.redraw = true;
      break;
    case 40190:
      View_Mode = 1;
      Subwindow_Kind = 0;
      Select_Mode = 0;
      Current_Frame = 1;
      r.frame_fields_enabled = false;
      r.redraw = true;
      break;
    default:
      return r;
  }
  Marks();
  return r;
}

void Zoom_From_Drag(float x0, float y0, float x, float y) {
  // The negated comparison makes a NaN distance count as no drag too.
  if (!(std::fabs(x - x0) > 0.02f)) {
    Zoom_Limits = Shown_Limits;
    return;
  }
  float ylow = 1.0f, yhigh = static_cast<float>(Detector_NY);
  if (Reciprocal_Mode && !Y_Values.empty()) {
    ylow = Y_Values.front();
    yhigh = Y_Values.back();
  }
  // The corners are ordered before clipping: a drag from x = 100 back to 40 within 1..128 gives
  // 40..100.
  Zoom_Limits = {std::max(Shown_Limits[0], std::min(x, x0)), std::min(Shown_Limits[1], std::max(x, x0)),
                 std::max(ylow, std::min(y, y0)), std::min(yhigh, std::max(y, y0))};
}

}  // namespace grafel
