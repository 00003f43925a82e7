// Kaleo's program-wide state: the file names and settings, the last kit message, the two
// views and their viewing parameters, the crystal and data read from the input file, the
// point sets of the views, the electron-diffraction planes, the dynamic cell and the colour
// tables. Every routine of the program reaches the one instance through St.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/math/math_types.h"
#include "lib/reflections/reflections.h"
#include "lib/symmetry/space_group_types.h"

namespace kaleo {

using gemlat::Mat3f;
using gemlat::Vec3f;
using gemlat::Vec3i;

constexpr int Max_ED_Planes = 40;

// One electron-diffraction plane: the two shortest spot vectors of its net.
struct ED_Plane_Type {
  float U1_Module = 0, U2_Module = 0;
  float Angle_U1_U2 = 0;   // degrees
  float Ref_Angle = 0;     // degrees: the turn about x that places the plane in space
  Vec3i U1_Hkl{}, U2_Hkl{};
  char Cent_Type = 'P';
  bool Visible = false;
  int Node_U1 = 0, Node_U2 = 0;   // rows (1-based) of Space_Points holding 1*u1 and 1*u2
};

// Origin and the three axes a*, b*, c* of a cell frame.
struct Cell_Frame {
  std::array<Vec3f, 4> v{};
};

struct Message_Record {
  int Win = 0, Value1 = 0, Value2 = 0;
  float X = 0, Y = 0;   // plot units
  int Gx = 0, Gy = 0;   // pixels
};

struct Circle_Entry {
  int Colour = 0;
  float D_Spacing = -1.0f;
};

// A measured reflection point of a REFFIL file.
struct Ref_Point {
  float x = 0, y = 0, z = 0, spare[3] = {0, 0, 0}, Intensity = 0;
};

struct Kaleo_State {
  // files and settings
  std::string Os_Tag = "UNIX";
  char Dir_Sep = '/';
  std::string Suite_Dir, Settings_Path, Last_Dir, Start_Dir, Arg_Dir;
  std::string Arg_File;   // the file named on the command line (with its folder), opened at start
  std::string Input_File, Plot_Stem, Edit_File;
  int Exit_Requested = 0;

  // messages and windows
  int Msg_Type = 0;
  Message_Record Msg;
  int Child_Window = -1;
  int Plot_Bitmap = 0;

  // views
  bool View_2D = false, View_3D = false;
  int View_Dir = 0;
  std::array<int, 4> Layer{}, Layer_Min{}, Layer_Max{};
  Vec3f Plane_U1{}, Plane_U2{};
  Vec3i User_U1{}, User_U2{}, Zone_Axis{};
  float Plot_Scale = 1.0f;
  std::array<float, 4> View_Limits{};
  float Spot_Size = 0;
  int Intensity_Kind = 0;
  bool Show_Observed = false, Show_Absences = false, Res_Circles_On = false, Cell_Plot_Flag = false;
  Vec3i Picked_Hkl{}, Hover_Hkl{};
  float Surface_Azimuth = 0, Surface_Elevation = 22.5f;
  float Zoom_Factor = 1.0f;
  std::array<float, 2> Centre_Shift{};
  bool Mode_Rotate_XY = false, Mode_Rotate_Z = false, Mode_Translate = false, Mode_Zoom = false;
  std::array<bool, 3> Show_Cell{}, Move_Cell{};
  int Cell_Ranges[2][3][3];   // [lo/hi][axis][cell]
  bool Button_Held = false;
  int Press_Gx = 0, Press_Gy = 0;
  float Press_X = 0, Press_Y = 0;
  bool Cells_Dialog_Open = false, Angles_Dialog_Open = false;
  std::array<float, 18> Spot_Radii{};
  std::string Plot_Title;

  // crystal and data
  bool Read_Error = false;
  std::string Title, Laue_Symbol, Radiation;
  int N_Cells = 0;
  std::array<gemlat::Cell_Type, 3> Cells{};
  gemlat::Space_Group_Type Space_Group;
  gemlat::Atom_List_Type Atoms;
  gemlat::Reflection_List_Type Obs_Reflections, Plot_Reflections;
  std::vector<Vec3f> Plot_Points;                 // one row per entry of Plot_Reflections
  std::vector<std::array<float, 5>> Space_Points; // x, y, z, intensity, d-spacing
  std::vector<Vec3i> Space_Hkl;
  std::vector<char> Point_In_Limits;
  int N_Space_Points = 0;
  // Rows of the three point arrays above; kept apart from the observed list's count, which
  // the views never change.
  int N_Space_Rows = 0;
  float D_Min = 1.0f, D_Max = 50.0f, Wavelength = 0, Det_Sample_Dist = 0;
  std::array<float, 6> Limits_XYZ{};
  int Diff_Geometry = -1;
  bool ED_Present = false, HKL_Present = false;
  int N_ED_Planes = 0;
  std::array<ED_Plane_Type, Max_ED_Planes> ED_Planes{};
  std::array<std::string, Max_ED_Planes> ED_Plane_Label{};
  std::array<Vec3i, Max_ED_Planes> ED_Zone_Axes{};
  float Camera_Constant = 1.0f, Angular_Tolerance = 3.0f, Recip_Length_Tolerance = 0.002f;
  int Max_Unindexed = 0;
  std::string Hkl_File, Ref_File, Eld_File, Ang_File;
  std::vector<Ref_Point> Ref_Points;
  int N_Ref_Points = 0;                           // points of the REFFIL file
  std::vector<std::array<float, 10>> Angle_Sets;
  int N_Angle_Sets = 0;                           // lines of the ANGFIL file
  Mat3f Orient_A{}, Orient_B{}, View_Rotation{};
  std::array<Cell_Frame, 3> Lattice_Axes{}, Free_Axes{};

  // dynamic cell
  float Dyn_A = 5, Dyn_B = 5, Dyn_C = 5, Dyn_Alpha = 90, Dyn_Beta = 90, Dyn_Gamma = 90;
  std::array<float, 6> Dyn_Base{5, 5, 5, 90, 90, 90};
  std::array<float, 6> Dyn_Divisor{100, 100, 100, 100, 100, 100};
  std::string Dyn_System = "Triclinic";

  // colours (red + 256 green + 65536 blue)
  std::array<int, 3> Base_Colours{};
  std::array<int, 20> Level_Colours{};
  int Cell_Axis_Colours[3][3];   // [axis][cell]
  std::array<Circle_Entry, 10> Circle_List{};
  int N_Circles = 0;

  Kaleo_State();
};

extern Kaleo_State St;

// Packs red, green and blue (0..255 each).
constexpr int Rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// The state of a program with no file loaded.
void Reset_Kaleo_State();

// Text the program writes to its console window (standard output, and the kit's console
// window when the program has one); tests read it back.
void Console_Line(const std::string& line);
const std::vector<std::string>& Console_Lines();
void Clear_Console();
// Whether console lines are also written to standard output (on by default).
void Set_Console_Echo(bool on);

// Nearest integer, halves away from zero.
int Nint(float x);

}  // namespace kaleo
