// The mouse in the 2D graph of the main window: the read-out of the pointer, zoom by a
// dragged rectangle and unzoom.
#pragma once

#include "platform/kit/kit.h"

namespace grafel {

void MouseMovement_Plot2D(int kind, const kit::Win_Message& msg);
// Graphics units of the window to plot units of the last 2D graph, and back.
void Units_To_Plot_Point(double gx, double gy, double& x, double& y);

}  // namespace grafel
