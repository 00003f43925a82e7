/*
 * Holds the handles of the detector-image window and its children, with four plot records stored
 * at index id - 1. Writing to an id outside 1 to 4 does nothing. Both close functions set their
 * handle to -1 even when no window was open, so a repeated call closes nothing twice.
 */
#include "plot/image_windows/detector_window.h"

#include "platform/kit/gl/gl_target.h"
#include "platform/kit/graphics.h"

namespace grafel {

int Window_2D = -1;
int Panel_Window = -1;
int Main_Window = -1;
int Cross_Window = -1;
int Zone3D_Window = -1;
bool Plot_Drawn = false;

namespace {
std::array<Plot_State_Record, 4> plot_states;
}

void Reset_Plot_State(int id) {
  if (id >= 1 && id <= 4) plot_states[id - 1] = Plot_State_Record{};
}
Plot_State_Record Get_Plot_State(int id) { return id >= 1 && id <= 4 ? plot_states[id - 1] : Plot_State_Record{}; }
void Set_Plot_State(int id, const Plot_State_Record& s) {
  if (id >= 1 && id <= 4) plot_states[id - 1] = s;
}

void Close_Cross_Window() {
  if (Cross_Window > 0) kit::WindowCloseChild(Cross_Window);
  Cross_Window = -1;
  if (Main_Window > 0) kit::IGrSelect(kit::Target_Window, Main_Window);
}
void Close_Zone3D_Window() {
  if (Zone3D_Window > 0) {
    kit::WglSelect(kit::Wgl_Release);
    kit::WindowCloseChild(Zone3D_Window);
  }
  Zone3D_Window = -1;
  if (Main_Window > 0) kit::IGrSelect(kit::Target_Window, Main_Window);
}

}  // namespace grafel
