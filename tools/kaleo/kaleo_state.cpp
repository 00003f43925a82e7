/*
 * Holds the one program-wide state object and puts it back to the condition of a program with no
 * file loaded. It also keeps an in-memory log of console text, optionally echoed to standard
 * output, and supplies the rounding used by the drawing code. The log and the echo switch live
 * apart from the state, so a reset leaves both as they were.
 */
#include "tools/kaleo/kaleo_state.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace kaleo {

Kaleo_State St;

// Cell_Ranges and Cell_Axis_Colours are the plain arrays without initialisers in the struct, so
// they are filled here. Reset_Kaleo_State does not touch the -3..3 ranges; they carry over from
// one input file to the next.
Kaleo_State::Kaleo_State() {
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) {
      Cell_Ranges[0][k][c] = -3;
      Cell_Ranges[1][k][c] = 3;
      Cell_Axis_Colours[k][c] = 0;
    }
}

namespace {
Mat3f Identity() {
  Mat3f m{};
  for (int i = 0; i < 3; ++i) m[i][i] = 1;
  return m;
}
// The local static is built on first use, so a line can be logged even while other globals are
// still being constructed.
std::vector<std::string>& Console() {
  static std::vector<std::string> lines;
  return lines;
}
}  // namespace

void Reset_Kaleo_State() {
  Kaleo_State& s = St;
  // 1
  s.Title.clear();
  s.Laue_Symbol.clear();
  s.Radiation.clear();
  s.Atoms = gemlat::Atom_List_Type{};
  gemlat::Reset_Reflection_List(s.Plot_Reflections);
  gemlat::Reset_Reflection_List(s.Obs_Reflections);
  // Only the count is cleared and the old Cells entries stay in place, so readers must go by
  // N_Cells.
  s.N_Cells = 0;
  // 2
  s.Lattice_Axes = {};
  s.Free_Axes = {};
  s.Diff_Geometry = -1;
  s.Wavelength = 0;
  s.Det_Sample_Dist = 0;
  // 3
  s.D_Min = 1.0f;
  s.D_Max = 50.0f;
  s.Zoom_Factor = 1.0f;
  // 4: the allocatable arrays, with the reader's point and angle files
  s.Plot_Points.clear();
  s.Space_Points.clear();
  s.Point_In_Limits.clear();
  s.Space_Hkl.clear();
  s.Ref_Points.clear();
  s.Angle_Sets.clear();
  s.N_Ref_Points = 0;
  s.N_Angle_Sets = 0;
  s.N_Space_Rows = 0;
  // 5
  s.Limits_XYZ = {};
  s.N_Space_Points = 0;
  s.Move_Cell = {true, true, true};
  // 6
  s.Orient_A = s.Orient_B = s.View_Rotation = Identity();
  s.Plane_U1 = s.Plane_U2 = Vec3f{};
  // 7
  s.View_2D = s.View_3D = s.HKL_Present = s.Cells_Dialog_Open = s.Angles_Dialog_Open = false;
  s.ED_Present = s.Show_Absences = s.Show_Observed = false;
  s.Show_Cell = {false, false, false};
  s.Button_Held = false;
  s.Mode_Rotate_XY = s.Mode_Rotate_Z = s.Mode_Translate = s.Mode_Zoom = false;
  s.Cell_Plot_Flag = s.Res_Circles_On = false;
  // 8
  s.View_Dir = 0;
  s.Layer = s.Layer_Min = s.Layer_Max = {};
  s.Centre_Shift = {};
  s.Spot_Size = 0;
  s.N_Circles = 0;
  s.Plot_Scale = 1.0f;
  s.Intensity_Kind = 0;
  // 9
  s.Base_Colours = {Rgb(255, 0, 0), Rgb(255, 255, 255), Rgb(255, 0, 255)};
  s.Level_Colours = {Rgb(0, 255, 0),     Rgb(0, 0, 251),     Rgb(23, 23, 255),   Rgb(62, 62, 255),
                     Rgb(31, 131, 184),  Rgb(78, 176, 214),  Rgb(128, 128, 255), Rgb(3, 222, 222),
                     Rgb(103, 254, 213), Rgb(10, 245, 169),  Rgb(10, 245, 128),  Rgb(16, 248, 33),
                     Rgb(135, 222, 18),  Rgb(199, 247, 53),  Rgb(234, 234, 0),   Rgb(255, 255, 0),
                     Rgb(255, 62, 62),   Rgb(255, 60, 60),   Rgb(255, 0, 0),     Rgb(223, 0, 0)};
  const int axes[3][3] = {{Rgb(0, 0, 255), Rgb(255, 0, 0), Rgb(0, 255, 0)},
                          {Rgb(255, 255, 0), Rgb(0, 255, 255), Rgb(255, 0, 255)},
                          {Rgb(0, 0, 191), Rgb(0, 0, 251), Rgb(3, 222, 222)}};
  // The table above is written one row per cell, while the state is indexed [axis][cell], hence
  // the swapped indices: axes[1][0], yellow, becomes Cell_Axis_Colours[0][1].
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) s.Cell_Axis_Colours[k][c] = axes[c][k];
  const int circles[10] = {Rgb(0, 0, 255),   Rgb(0, 128, 255), Rgb(0, 255, 255), Rgb(128, 255, 128),
                           Rgb(0, 255, 64),  Rgb(255, 128, 0), Rgb(255, 0, 0),   Rgb(255, 255, 0),
                           Rgb(0, 0, 0),     Rgb(255, 255, 255)};
  // A d-spacing of -1 marks an unused circle, because it fails the test against D_Min when the
  // circles are drawn.
  for (int i = 0; i < 10; ++i) s.Circle_List[i] = {circles[i], -1.0f};
  // 10
  s.Surface_Elevation = 22.5f;
  s.Surface_Azimuth = 0;
  s.Plot_Bitmap = 0;
  // the data files and planes of the last input go with it
  s.N_ED_Planes = 0;
  s.ED_Planes = {};
  s.ED_Plane_Label = {};
  s.ED_Zone_Axes = {};
  s.Hkl_File.clear();
  s.Ref_File.clear();
  s.Eld_File.clear();
  s.Ang_File.clear();
  s.Picked_Hkl = s.Hover_Hkl = Vec3i{};
}

namespace {
bool& Echo() {
  static bool on = true;
  return on;
}
}  // namespace

void Console_Line(const std::string& line) {
  Console().push_back(line);
  if (Console().size() > 100000) Console().erase(Console().begin(), Console().begin() + 50000);
  if (!Echo()) return;
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}
void Set_Console_Echo(bool on) { Echo() = on; }
const std::vector<std::string>& Console_Lines() { return Console(); }
void Clear_Console() { Console().clear(); }

// The limits are compared in double, which holds each int exactly, because casting an out-of-range
// value would be undefined. 2.5 gives 3, -2.5 gives -3, 3e9 gives 2147483647, and NaN or infinity
// gives 0.
int Nint(float x) {
  if (!std::isfinite(x)) return 0;
  const double r = std::round(static_cast<double>(x));
  if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (r < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

}  // namespace kaleo
