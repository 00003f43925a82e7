// The detector-image window's resources (the numor panel, dialog 165; the reading progress,
// dialog 166; the tool bar 30107) and the helpers of its panel and redraws.
#pragma once

#include <array>
#include <vector>

#include "platform/kit/kit.h"

namespace grafel {

enum : int { Dialog_Numor_Panel = 165, Dialog_Numor_Progress = 166, Toolbar_2D = 30107 };

// Registers dialogs 165 and 166 and tool bar 30107 (once).
void Register_Detector_Resources();
// Every control the window's code addresses, for the resource check.
std::vector<kit::Control_Use> Detector_Control_Uses();

// The plot engine's plot-area fractions (x left, x right, y bottom, y top) and graphics-unit
// limits (x min, x max, y min, y max) as they were when the window opened.
extern std::array<float, 8> Saved_Main_Plot;

// The start screen of the graphics pane.
void Draw_2D_Start_Screen();
// The tool bar's check marks from the tool state.
void Show_Tool_Marks();

// The 18 numor display fields enabled or disabled.
void Set_Numor_Fields(bool on);

}  // namespace grafel
