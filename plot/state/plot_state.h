// The plotting program's plot state (plot mode, mouse mode, calculation sub-mode, display
// switches, recent files), its mode setters, and the plotting preferences with their
// built-in defaults.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "plot/ops/profile_list.h"
#include "plot/ops/xspace.h"

namespace grafel {

constexpr int RGB(int r, int g, int b) { return r + 256 * g + 65536 * b; }

struct Plot_State {
  std::string PlotMode = "none";   // trimmed; compared as the 20-character text
  int MoveMode = 0;
  int CalcMode = 0;
  bool MixedXvariable = false;
  std::vector<bool> ProfileVisible = std::vector<bool>(Max_Profiles + 1, true);
  std::vector<bool> ProfileHasYcalc = std::vector<bool>(Max_Profiles + 1, false);
  bool ShowYcalc = true, ShowYdiff = true, ShowReflections = true, ShowBackground = false;
  bool ViewTargetAtCentre = false;
  // The last 2D graph or contour map was drawn with logarithmic intensities (set by their
  // commands, for the run): the OpenGL 3D model follows it.
  bool Graph_Log_Scale = false;
  std::array<std::string, 5> RecentFiles = {"-", "-", "-", "-", "-"};
};
Plot_State& State();

// ---- preferences
struct Text_Style {
  int colour = 0, position = 1, font = 1, style = 1, size = 10;
};
struct Curve_Style {
  int colour = 0, line_style = 0, pitch = 1, marker_type = 2, marker_size = 5;
};
struct Profile_Style {
  int Line_Colour = 0, Line_Style = 0, Line_Pitch = 1, Marker_Colour = 0, Marker_Type = 2, Marker_Size = 5;
  bool Match_Colour = true;
};
struct Preferences {
  // Pref_Main
  int Width = 800, Height = 500;
  // Pref_Env
  bool Always_Save_Context = false, Use_Internal_Editor = true;
  // Pref_Profile
  std::array<Profile_Style, 12> Profile{};
  // Pref_Graph2D
  std::string Title_Single = " ", Title_Multi = "Plot multi file";
  int Graph2D_Background = 0, Graph2D_Foreground = 0;
  Text_Style Title_Text, Label_X, Label_Y, Legend, Scale_X, Scale_Y;
  // Pref_PRF
  Curve_Style Ycalc, Ydif;
  int Reflections_Colour = 0, Reflections_Pitch = 1;
  bool Live_Reflections = false;
  int Excluded_Colour = 0;
  bool Show_Excluded = true, Excluded_At_Sides_Ignored = false, Excluded_Match_Foreground = true,
       Hide_Negative = true;
  // Pref_Contour2D
  std::string Contour_Title = "Plot 2D contour multi file";
  int Contour_Background = 0, Contour_Foreground = 0, Contour_Min_Z_Colour = 0, Contour_Max_Z_Colour = 0;
  int Contour_Graph_Type = 1, Contour_Granularity = 20, Contour_Levels = 30;
  std::array<int, 20> Contour_Custom_Colours{};
  // Pref_Graph3D, Pref_Surf3D
  std::string Graph3D_Title = "Plot 3D multi file";
  int Graph3D_Background = 0;
  std::string Surf3D_Title = "Plot 3D surface multi file";
  int Surf3D_Graph_Type = 1, Surf3D_Background = 0, Surf3D_Lattice_Colour = 0, Surf3D_Min_Z_Colour = 0,
      Surf3D_Max_Z_Colour = 0;
  // Pref_QuickView
  int QuickView_Background = 0, QuickView_Foreground = 0, QuickView_Excluded_Colour = 0;
  bool QuickView_Show_Excluded = true;
};
Preferences& Prefs();
// Every plotting preference to its built-in default (not Pref_Main).
void Set_Default_Preferences();
// The style slot of profile k: ((k - 1) mod 12) + 1, as an index 0..11.
inline const Profile_Style& Style_Of_Profile(int k) { return Prefs().Profile[static_cast<std::size_t>((k - 1) % 12)]; }

// ---- modes
void Set_PlotMode_None();
void Set_PlotMode_Single(bool keep = false);
void Set_PlotMode_Multi(bool log = false);
void Set_PlotMode_Graph2dContour();
void Set_PlotMode_Graph2dContour_Log();
void Set_PlotMode_Graph3d();
void Set_PlotMode_Graph3dSurf();
void Set_PlotMode_Calculation(int sub);
void Clear_All_Profiles();
void Reset_Calculation_Data();
void Update_Recent_Files_Menu();
bool Mode_Is(const char* mode);                 // PlotMode == mode
bool Mode_Starts(const char* prefix);           // PlotMode begins with prefix

}  // namespace grafel
