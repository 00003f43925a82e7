// Grafel's detector-image window ("Graphics in 2D"): a child window split into the numor
// panel (dialog 165) and the graphics pane, with a cross-section child window and an
// OpenGL zone-surface child window. The window runs its own message loop; the panel's
// buttons and fields, the tool bar and the mouse are handled by the routines below, over
// the state and drawing of plot/images.
#pragma once

#include <array>

#include "platform/kit/kit.h"

namespace grafel {

// ---- windows of the detector-image window (-1 when closed)
extern int Window_2D;       // the child window "Graphics in 2D"
extern int Panel_Window;    // its pane holding dialog 165
extern int Main_Window;     // its graphics pane
extern int Cross_Window;    // cross-section / omega-scan child window
extern int Zone3D_Window;   // OpenGL zone-surface child window
extern bool Plot_Drawn;     // a view has been drawn in the graphics pane

// Plot geometry remembered per plot (the window's Plot_State records): record 1 the contour
// view, 2 the omega-scan plot, 3 the cross-section plot, 4 unused. Each pair is (low, high);
// a reset sets every pair to (0, 1). The type has a name of its own: grafel::Plot_State is
// the main window's plot state (plot/plot_state.h), and two classes of one name would share
// their inline members across the program.
struct Plot_State_Record {
  std::array<float, 2> area_x{0, 1}, area_y{0, 1};       // graphics-area fractions
  std::array<float, 2> units_x{0, 1}, units_y{0, 1};     // graphics units
  std::array<float, 2> pair5{0, 1};
  std::array<float, 2> plot_x{0, 1}, plot_y{0, 1};       // plot-area fractions
  std::array<float, 2> plot_units_x{0, 1}, plot_units_y{0, 1};
  std::array<float, 2> z{0, 1};                          // intensity range
};
void Reset_Plot_State(int id);
Plot_State_Record Get_Plot_State(int id);              // id 1..4; another id gives a reset record
void Set_Plot_State(int id, const Plot_State_Record& s);

// Closes the cross-section window / the zone-surface window (releasing its OpenGL
// selection first) when open, sets the handle to -1 and selects Main_Window for drawing.
void Close_Cross_Window();
void Close_Zone3D_Window();

// ---- the window and its panel (detector_panel.cpp)
// Opens the window, runs its message loop until the window is closed, restores the main
// window (menu command "Grafel 2D").
void Run_2D_Detector_Window();
void Init_Numor_Panel();
void Handle_Numor_Panel(const kit::Win_Message& msg);    // push buttons of dialog 165
void Handle_Panel_Field(const kit::Win_Message& msg);    // field changes of dialog 165
void Show_Frame_State();
void Show_Numor_Info();

// ---- mouse, tool bar, redraw, UB matrix, zone surface (detector_mouse.cpp)
void Handle_Image_Mouse(int kind, const kit::Win_Message& msg);
void Handle_2D_Toolbar_Command(int id);   // tool-bar commands 40181 .. 40190 (others ignored)
void Redraw_2D_Views();
void Edit_UB_Matrix();
void Plot_Zone_Surface();

}  // namespace grafel
