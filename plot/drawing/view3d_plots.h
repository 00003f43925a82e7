// The stacked 3D view of the loaded patterns and the 3D surface of the contour grid.
#pragma once

namespace grafel {

struct View_Angles {
  double rotation = 0, elevation = 22;
};
View_Angles& Angles();
void plot_graph3d(int n, float xmin, float xmax, float zmin, float zmax, double rotation, double elevation);
void plot_graph3dsurf(double rotation, double elevation);
// Surface style code of a preferences graph type.
int Surface_Style_Code(int graph_type);

}  // namespace grafel
