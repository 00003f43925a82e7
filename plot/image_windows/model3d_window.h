// Grafel's 3D model window: the patterns of the main window as one OpenGL surface, turned by
// the mouse, the wheel, slider dialogs and the animation timer, lit, scaled, smoothed,
// printed and saved as a .w3d model file of the kit. The model and its view arithmetic are
// plot/images/model3d.h; this is the window around them. Modal: Model3D_Main runs the
// window's own message loop and returns when it is closed.
#pragma once

#include "platform/kit/kit.h"
#include "plot/images/model3d.h"

namespace grafel {

// The main window's command "OpenGL 3D model": the intensity grid of all loaded patterns
// (log intensities when the plot shows a log scale), then the window; on a grid that cannot
// be built, "ERROR: " and the builder's message, and no window.
void Open_Model3D_Window();

// Opens the window on the current contour grid, runs its loop until it is closed and gives
// the main window back its plot mode.
void Model3D_Main();
// Its three stages: the opening steps (false, with the reason shown, when the window cannot
// open), one message of the loop (false when the window is to close) and the closing steps.
bool Model3D_Open();
bool Model3D_Message(int kind, const kit::Win_Message& msg);
void Model3D_Close();
// Builds the model from the grid and the scale factors and hands it to the kit's 3D layer.
void Build_Model3D_Window_Model();
// Renders the model into the window with the current light, observer and render method.
void Redraw_Model3D();

// The window's state, for the window's own routines and the tests.
extern int Model3D_Window;            // the child window, -1 when closed
Model3D_View& Model3D_View_State();
Model3D_Grid& Model3D_Grid_State();
// Registers menu 30002 and dialogs 123, 130, 131 and 132 (once is enough).
void Register_Model3D_Resources();

}  // namespace grafel
