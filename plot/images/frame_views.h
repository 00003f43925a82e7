// The images and curves of the detector-image window: the contour view's image (one frame,
// the sum of all frames, or a cut or projection of the reciprocal-space grid) with its
// title and intensity scale, the window of the image a zoom selects, the custom contour
// levels and their key, the cross-section and omega-scan profiles, and the zone surface.
#pragma once

#include <array>
#include <string>
#include <vector>


namespace grafel {

extern std::string Plot_Title;                // 120 characters
extern std::array<float, 4> Shown_Limits;     // x min, x max, y min, y max
extern std::array<float, 4> Zoom_Limits;      // x1, x2, y1, y2
extern std::array<float, 100> Line_Points;    // 50 (x, y) pairs
extern std::array<float, 50> Line_Profile;
extern std::vector<float> Scan_Profile;

// Linear, logarithmic (values >= 1, else 0) or square root (values > 0, else 0).
void Apply_Intensity_Scale(std::vector<float>& image, int scale);

// Detector space: Image of the current frame, or of all frames with Projection_On. False
// with a message when no record is shown or its frames are not the detector's size.
bool Sum_Frame_Image();
// Reciprocal space: Image, axes and Plot_Limits from the grid by the view. False when the
// grid is empty or the plane asked for is not one of its planes.
bool Build_Reciprocal_Image();
// Plot_Title and Image for the current state; false when there is nothing to draw.
bool Build_Frame_Contour();

// The index window of Image between the limits (detector space: nearest pixels; reciprocal
// space: located in the axis lists), clipped to the image.
struct Index_Window {
  int i1 = 1, i2 = 0, j1 = 1, j2 = 0;
  int nx() const { return i2 - i1 + 1; }
  int ny() const { return j2 - j1 + 1; }
};
Index_Window Image_Index_Window(float xmin, float xmax, float ymin, float ymax);

// The custom fill type's granularity (3..50) and level count (4..20, a multiple of 4),
// written back; the level values zmin + (zmax - zmin) k / n and the key's labels.
void Clamp_Custom_Contour(int& granularity, int& levels);
std::vector<float> Custom_Contour_Levels(float zmin, float zmax, int levels);
std::vector<std::string> Custom_Contour_Key(int levels);

// Line profile (View_Mode 0) or omega scan (View_Mode 1) for R12, R12new and R41.
void Calc_Section_Profile();

bool Point_In_Plot(float x, float y);

// The zone surface of the zoom zone: vertices (x = column, y = row, z = Image) row by row,
// one quadrilateral per cell (1-based vertex numbers).
struct Zone_Surface {
  std::vector<float> x, y, z;
  std::vector<std::array<int, 4>> facets;
  int material_colour = 16711680;
};
// False with "You need to increase the zone to PLOT" when the zone is too small.
bool Build_Zone_Surface(Zone_Surface& s);

}  // namespace grafel
