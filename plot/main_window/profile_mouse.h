// The mouse modes that move and scale the chosen profiles: an offset by a dragged arrow
// (MoveMode 3), and scaling Y (4) or X (5) about a reference picked by a first click, the
// factor given by a drag from the reference. Every change is confirmed first.
#pragma once

#include <vector>

#include "platform/kit/kit.h"

namespace grafel {

void MouseMovement_OffsetAlign(int kind, const kit::Win_Message& msg, const std::vector<int>& selection);
void MouseMovement_ScaleX(int kind, const kit::Win_Message& msg, const std::vector<int>& selection);
void MouseMovement_ScaleY(int kind, const kit::Win_Message& msg, const std::vector<int>& selection);
// The equation text of a scaling by f along the axis ("X" or "Y"): "X' = 1.0500X0.0000".
std::string Scaling_Equation(const char* axis, float f);

}  // namespace grafel
