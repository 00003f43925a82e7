// Placeholder definitions until the mouse, tool bar and zone surface are built.
#include "plot/imaging/detector_window.h"

namespace grafel {
void Handle_Image_Mouse(int, const kit::Win_Message&) {}
void Handle_2D_Toolbar_Command(int) {}
void Redraw_2D_Views() {}
void Edit_UB_Matrix() {}
void Plot_Zone_Surface() {}
}  // namespace grafel
