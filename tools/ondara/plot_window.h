// The graphics mode of Ondara's main window: the plot menu and tool bars replace the main
// ones, the current section is drawn into an off-screen bitmap shown whole, and the plot
// commands (modes, views, layers, legend, exports) run until the user leaves the mode.
#pragma once

#include <memory>
#include <string>

#include "platform/kit/graphics.h"

namespace ondara {

enum : int {
  kPlot_Menu = 30002, kMain_Bar = 30101, kPlot_Bar1 = 30102,
  kCmd_Back_Colour = 40002, kCmd_Fore_Colour = 40003, kCmd_Show_All = 40004, kCmd_Pointer = 40030,
  kCmd_Atoms = 40032, kCmd_Leave_Plot = 40033, kCmd_Cycle_View = 40034, kCmd_Layer_Up = 40036,
  kCmd_Layer_Down = 40037, kCmd_Print_View = 40040, kCmd_Export_Wmf = 40041, kCmd_Export_Ps = 40042,
  kCmd_Export_Ascii = 40043, kCmd_Reset_View = 40044, kCmd_Levels = 40047, kCmd_Legend = 40049, kCmd_Mode_Contour = 40072, kCmd_Mode_Fill = 40074,
  kCmd_Mode_3D = 40075, kCmd_Mode_Iso = 40076, kPlot_Bar2 = 30103, kCmd_Limits = 40035, kCmd_Plane = 40038,
  kCmd_Add_Layers = 40048,
};

void Register_Plot_Resources();
// Runs the graphics mode on the loaded map; returns when the user leaves it. True when the
// main window was asked to close meanwhile.
bool Run_Plot_Window();
// The name an export is written to: the chosen name with the text after the last "." of
// its file name (not of its folders) replaced by the extension, or the extension appended.
std::string Export_Name(const std::string& chosen, const std::string& extension);
// The number of drawings made since the program started (for tests and the transcript).
int Plot_Draw_Count();
// The picture of the last drawing shown.
std::shared_ptr<const kit::Image> Last_Plot_Picture();

}  // namespace ondara
