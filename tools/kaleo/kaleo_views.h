// Kaleo's drawings: the start screen, the fit of a view to the window, the axes legend, the
// 2D view of one reciprocal-lattice layer and the 3D view of reciprocal space.
#pragma once

namespace kaleo {

constexpr int Main_Window = 0;

void Draw_Start_Screen();
void Set_Plot_Scale();
void Draw_Axes_Legend();
void Plot_Reciprocal_Plane();
void Plot_Reciprocal_Space_3D();
void Clear_Plot_Window();
// A new Plot_Bitmap of the main window's size (the old one destroyed).
void New_Plot_Bitmap();

}  // namespace kaleo
