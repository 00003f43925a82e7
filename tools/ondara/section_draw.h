// Drawing of the map sections: the section of the current view taken from Rho_Ext (one layer
// or the sum of layers), its contour levels, the contour lines or filled bands with the
// colour, line type and width of each level, the axes and the legend, and the section as
// an ASCII file.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/kit/graphics.h"
#include "tools/ondara/section_sampling.h"
#include "tools/ondara/settings_file.h"

namespace ondara {

inline constexpr int kMax_Levels = 20;

struct View_State {
  int Plot_Mode = 1;   // 1 contour 2D, 2 fill contour 2D, 3 contour 3D, 4 isosurface
  int View_Axis = 1;   // 1 normal to z, 2 normal to x, 3 normal to y
  int Layer_X = 1, Layer_Y = 1, Layer_Z = 1;
  bool Add_Layers = false;
  int Nlayer_Ranges = 1;
  std::array<std::array<float, 2>, 2> Layer_Range{};
  bool Sum_All = true, Sum_Positive = false, Sum_Negative = false;
  int Nlevels = 20;
  float View_Rotation = -90, View_Tilt = 22.5f;   // the 3D contour view, degrees
  bool Levels_In_Sigma = false, User_Level_Limits = false;
  float Rho_Level_Min = 0, Rho_Level_Max = 0, Sigma_Level_Min = 0, Sigma_Level_Max = 0;
  bool Show_Legend = false;
  // The sum of layers of the Adding Layers dialog (From and To after normalisation)
  float Add_From = 0, Add_To = 0;
  // The plane through three points: its frame, window and depth, the points as typed
  bool Plane_Mode = false;
  Plane_State Plane;
  V3 Plane_Normal{};
  std::array<std::string, 3> Plane_Point_Text{};
  float Plane_Radius = 5.0f;
  // Atoms (and peaks) drawn on the 2D sections
  bool Show_Atoms = false, Show_Peaks = false;
  // Working state of the last drawing
  std::array<float, 6> Section_Box{};   // H_Min, V_Min, D_Min, H_Max, V_Max, D_Max
  std::array<float, 3> Section_Step{};
  int N1 = 0, N2 = 0;                   // extents of Section (horizontal fastest)
  std::vector<double> Section;
  std::vector<double> Levels;
  std::vector<std::string> Level_Label;
  double Level_Low = 0, Level_High = 0;
  // An oblique section: Cartesian box and steps, corners A B C D, which edge is straight
  std::array<float, 6> Cart_Box{};      // XC_Min, XC_Step, XC_Max, YC_Min, YC_Step, YC_Max
  std::array<float, 8> Section_Corners{};
  int Corner_Case = 0;
  bool Oblique = false;
  // Plot units of the section nodes (N1 across, N2 up) and the plot window
  std::vector<double> Xs, Ys;
  std::array<double, 4> Units{};        // x1, y1, x2, y2
  kit::Plot_Map Frame;   // pixels and plot units of the last 2D section drawn
  bool Frame_Set = false;
};
View_State& View();

// The palette colour of level j (1-based) from the settings' level styles (197 + j - 1
// unless a colour is set); the line type (1 solid, 2 dots, 3 dashes, 4 dot/dash, 0 solid)
// and width (1..5) come from there too.
int Level_Palette_Colour(int level);
// The number of layers along the depth axis of the current view (n + 1).
int Depth_Layers();
int& Current_Layer();
void Next_Layer();
void Previous_Layer();
void Cycle_View_Axis();

// Section_Box, Section_Step and Section of an axis section of the current view.
void Fill_Axis_Section();
// The section of the current view, whatever its kind: the plane through three points
// (50 x 50), an oblique layer resampled on a Cartesian grid, or an axis section; the node
// positions and plot units with it.
void Fill_Section();
// The status-bar text of the section drawn.
std::string Section_Status_Text();
// The atoms and peaks near the section: plot position, label and colour (16 on the
// section, 192 above it, 128 below).
struct Overlay_Atom {
  double x = 0, y = 0;
  std::string label;
  int colour = 16;
};
std::vector<Overlay_Atom> Atoms_Near_Section();
// Forgets the atoms of the cell built for the overlay (a new map, a closed plot window).
void Release_Cell_Atoms();
// Levels and their labels from the map or the user's limits. A note is left in note when
// the limits had to be mended (sigma of the map zero, both limits equal).
void Compute_Levels(std::string& note);
// Draws the current view (modes 1, 2 and 3) into the bitmap target: section, levels, contour
// lines or bands, axes, titles and legend. False for a mode it does not draw or no map.
bool Draw_Map_Section(int bitmap, std::string& note);
// The current single layer as text: title, CELL line and one line per point. Replaces the
// file whole; false with the message on failure.
std::string Ascii_Section_Text();
// The read-out of the pointer at pixel (x, y) of the last 2D section drawn: "X: .. Y: ..
// Z: .. Density: .." with the fractional coordinates and the bilinear density; false
// when the pointer is outside the section.
bool Pointer_Readout(int x, int y, std::string& text);
bool Write_Ascii_Section(const std::string& path, std::string& message);

}  // namespace ondara
