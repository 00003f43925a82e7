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
// The 3D picture drawn into Plot_Bitmap (or the open hard copy) without showing it.
void Draw_3D_Picture();
void Clear_Plot_Window();
// A new Plot_Bitmap of the main window's size (the old one destroyed).
void New_Plot_Bitmap();

}  // namespace kaleo

namespace kaleo {

// The measured points of the reflection-point file around one node of the layer view, in a
// child window: a map of 10 intensity levels (mode 0) or a surface seen from
// Surface_Elevation and Surface_Azimuth (mode 1). Returns the number of points shown.
int Show_Node_Intensity_Map(const int hkl[3], int mode = 0);

}  // namespace kaleo
