// Placeholder definitions until the window and its panel are built.
#include "plot/imaging/detector_window.h"

namespace grafel {
void Run_2D_Detector_Window() {}
void Init_Numor_Panel() {}
void Handle_Numor_Panel(const kit::Win_Message&) {}
void Handle_Panel_Field(const kit::Win_Message&) {}
void Show_Frame_State() {}
void Show_Numor_Info() {}
}  // namespace grafel
