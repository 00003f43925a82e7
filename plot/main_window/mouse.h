// The mouse in the 2D graph of the main window: the read-out of the pointer, zoom by a
// dragged rectangle and unzoom.
#pragma once

#include <string>

#include "platform/kit/kit.h"

namespace grafel {

// With the spectral lines on, a held left button draws the ticked lines at the pointer
// instead of the zoom rectangle.
void MouseMovement_Plot2D(int kind, const kit::Win_Message& msg);
// The 2theta (degrees) at which the d-spacing seen at t with lambda1 is seen with lambdak;
// an arc-sine argument beyond 1 gives +-180.
float TwoTheta_Other_Lambda(float t, float lambda1, float lambdak);
// Contour maps: zoom to a dragged x range and pattern range, a click redraws, a right click
// shows all. 3D views: a drag turns the view one degree per pointer message.
void MouseMovement_graph2dcontour(int kind, const kit::Win_Message& msg);
void MouseMovement_graph3d(int kind, const kit::Win_Message& msg);
// Panning (a left drag moves the view by half of each step) and the selection of an
// excluded region by a hatched band.
void MouseMovement_DragPlot(int kind, const kit::Win_Message& msg);
void MouseMovement_SelExclReg(int kind, const kit::Win_Message& msg);
// Adds the region (a, b) to the only profile; false with a message when it is full.
bool Insert_Excluded_Region(double a, double b, std::string& message);
// The pattern range of a dragged temperature range, located in the order of the series
// (rising or falling temperatures).
void Temperature_Pattern_Range(double t1, double t2, int& first, int& last);
// Graphics units of the window to plot units of the last 2D graph, and back.
void Units_To_Plot_Point(double gx, double gy, double& x, double& y);

}  // namespace grafel
