/*
 * Keeps the plot state and the preferences as single shared objects, and moves the program from
 * one plot mode to another. A mode setter stores the mode's name, resets the mouse mode and sets
 * the menu commands from one column of a table; it may also change the tool bars. The calculation
 * mode adds sub-steps with commands of their own. Leaving a mode and emptying the profiles are
 * separate jobs, and their order matters because both work on the same profile count.
 */
#include "plot/state/plot_state.h"

#include "plot/fit/peak_fit_setup.h"
#include "plot/state/mode_state.h"
#include "plot/ops/detection.h"

#include <initializer_list>

#include "platform/kit/kit.h"
#include "plot/io/raw_detector_files.h"
#include "plot/state/resources.h"

namespace grafel {

Plot_State& State() {
  static Plot_State s;
  return s;
}
Preferences& Prefs() {
  static Preferences p;
  return p;
}

bool Mode_Is(const char* mode) { return State().PlotMode == mode; }
// Lets one test cover a family of modes: "multi" matches both "multi" and "multi_log".
bool Mode_Starts(const char* prefix) { return State().PlotMode.rfind(prefix, 0) == 0; }

void Set_Default_Preferences() {
  Preferences& p = Prefs();
  const int w = p.Width, h = p.Height;   // Pref_Main is not touched
  // The fresh struct supplies the fields not assigned below, such as Contour_Levels 30 and
  // Surf3D_Graph_Type 1, so it has to come before the assignments.
  p = Preferences{};
  p.Width = w;
  p.Height = h;
  static const int slot_colours[6] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 0),
                                      RGB(0, 255, 0), RGB(255, 0, 255), RGB(0, 255, 255)};
  for (int k = 0; k < 12; ++k) {
    Profile_Style& s = p.Profile[static_cast<std::size_t>(k)];
    // Six colours serve twelve slots, so slots 0 and 6 are both red. Style_Of_Profile gives
    // profile 7 slot 6 and takes profile 13 back to slot 0.
    s.Line_Colour = s.Marker_Colour = slot_colours[k % 6];
    s.Line_Style = 0;
    s.Line_Pitch = 1;
    s.Marker_Type = 2;
    s.Marker_Size = 5;
    s.Match_Colour = true;
  }
  p.Title_Single = " ";
  p.Title_Multi = "Plot multi file";
  p.Graph2D_Background = RGB(150, 200, 150);
  p.Graph2D_Foreground = RGB(235, 235, 235);
  p.Title_Text = {RGB(128, 0, 64), 3, 1, 1, 20};
  p.Label_X = {RGB(0, 64, 128), 3, 1, 1, 15};
  p.Label_Y = {RGB(0, 64, 128), 7, 1, 1, 15};
  p.Legend = {0, 3, 1, 1, 10};
  p.Scale_X = {0, 0, 1, 1, 12};   // position holds the number format
  p.Scale_Y = {0, 0, 1, 1, 12};
  p.Ycalc = {0, 0, 1, 2, 5};
  p.Ydif = {RGB(0, 0, 255), 0, 1, 2, 5};
  p.Reflections_Colour = RGB(0, 128, 0);
  p.Reflections_Pitch = 1;
  p.Live_Reflections = false;
  p.Excluded_Colour = RGB(192, 192, 192);
  p.Show_Excluded = true;
  p.Excluded_At_Sides_Ignored = false;
  p.Excluded_Match_Foreground = true;
  p.Hide_Negative = true;
  p.Contour_Background = RGB(214, 214, 214);
  p.Contour_Foreground = RGB(255, 255, 202);
  p.Contour_Min_Z_Colour = RGB(50, 50, 235);
  p.Contour_Max_Z_Colour = RGB(235, 50, 50);
  p.Contour_Custom_Colours = {RGB(0, 0, 191),    RGB(0, 0, 251),    RGB(23, 23, 255),  RGB(62, 62, 255),
                              RGB(31, 131, 184), RGB(78, 176, 214), RGB(128, 128, 255), RGB(3, 222, 222),
                              RGB(103, 254, 213), RGB(10, 245, 169), RGB(10, 245, 128), RGB(16, 248, 33),
                              RGB(135, 222, 18), RGB(199, 247, 53), RGB(234, 234, 0),  RGB(255, 255, 0),
                              RGB(255, 62, 62),  RGB(255, 60, 60),  RGB(255, 0, 0),    RGB(223, 0, 0)};
  p.Graph3D_Background = RGB(220, 200, 253);
  p.Surf3D_Background = RGB(193, 193, 132);
  p.Surf3D_Lattice_Colour = RGB(198, 255, 198);
  p.Surf3D_Min_Z_Colour = RGB(128, 0, 0);
  p.Surf3D_Max_Z_Colour = RGB(255, 255, 0);
  p.QuickView_Background = RGB(164, 202, 246);
  p.QuickView_Foreground = RGB(255, 255, 255);
  p.QuickView_Excluded_Colour = RGB(192, 192, 192);
  p.QuickView_Show_Excluded = true;
}

namespace {

// Buttons that exist only on a tool bar (40105, 40113) keep their state with the window's
// bars; a command neither has is passed over.
void Enable(int item, bool on) {
  if (kit::Command_Exists(item)) kit::WMenuSetState(item, kit::Menu_Enabled, on ? 1 : 0);
}
void Check(int item, bool on) {
  if (kit::Command_Exists(item)) kit::WMenuSetState(item, kit::Menu_Checked, on ? 1 : 0);
}
// The bar of the mode goes to position 1, the navigation bar to position 4 (0 takes it away).
void Bar(int id, int position) { kit::WMenuToolbar(id, position); }

// Menu states by mode: columns none, single, multi, contour, contour log, 3d, surface,
// calculation; 'E' enabled, 'D' disabled, '-' left as it was.
struct Menu_Row_State {
  std::initializer_list<int> items;
  // Indexed by column 0 to 7 without a check, so a new row needs all eight characters.
  const char* states;
};
// For example, "DEEDDDDE" enables 40021 and 40023 in single, multi and calculation (columns 1, 2
// and 7) and disables them in the other modes.
const Menu_Row_State kStates[] = {
    {{40014, 40016, 40015, 40157, 40006}, "EEEDDDDD"},
    {{40009, 40044, 40122}, "DEEEEEEE"},
    {{40021, 40023}, "DEEDDDDE"},
    {{40141, 40026, 40100, 40101, 40123, 40158}, "DDEDDDDD"},
    {{40149, 40124, 40115, 40105, 40102, 40025, 40037, 40110, 40151, 40034, 40162, 40163, 40035, 40020, 40154, 40215},
     "DEEDDDDD"},
    {{40113}, "DDDDDDDD"},
    {{40027, 40226, 40022}, "DDEEEEED"},
    {{40028}, "DDEEEDED"},
    {{40031}, "DDEDEEED"},
    {{40227}, "DDEEDEED"},
    {{40125}, "DDEEEEDD"},
    {{40024}, "DEDDDDD-"},
    {{40091}, "DEDDDDD-"},
    {{40120}, "DEEDDDD-"},
    {{40095}, "E-DDDDD-"},
    {{40099, 40150}, "D-DDDDD-"},
    {{40225, 40224}, "D----DD-"},
    {{40194, 40146}, "D-------"},
    {{40096, 40138}, "E-------"},
    {{40097, 40092, 40180, 40147, 40093, 40094, 40008}, "D-------"},
    {{40139, 40159, 40148, 40144, 40145, 40002}, "D-------"},
    {{40042, 40043, 40017, 40089, 40081, 40087, 40088}, "D-------"},
};
void Apply_Column(int column) {
  for (const Menu_Row_State& r : kStates) {
    const char c = r.states[column];
    if (c == '-') continue;
    for (int item : r.items) Enable(item, c == 'E');
  }
}

// Overwrites PlotMode, so a caller that depends on the mode being left has to look at it before
// this call.
void Common(const char* mode, int column) {
  Plot_State& s = State();
  s.PlotMode = mode;
  s.MoveMode = 0;
  kit::WindowSelect(0);
  kit::WStatusBarText(5, s.PlotMode);
  kit::WCursorShape(0);
  Apply_Column(column);
  const bool on = s.PlotMode != "none";
  kit::Message_Enable(kit::Msg_Mouse_Move, on);
  kit::Message_Enable(kit::Msg_Mouse_Up, false);
}

// Removes the ticks and disables the listed commands first, so that steps 1 to 3 do not leave
// theirs enabled for the next step; then sub enables its own. A value outside 0 to 3 is still
// stored in CalcMode but enables nothing.
void Calculation_Steps(int sub) {
  for (int i : {40024, 40091, 40120}) Check(i, false);
  for (int i : {40095, 40099, 40194, 40146, 40150, 40225, 40224, 40096, 40097, 40092, 40180, 40147, 40093, 40094,
                40008, 40138, 40139, 40159, 40148, 40144, 40145, 40002, 40154, 40215})
    Enable(i, false);
  State().CalcMode = sub;
  switch (sub) {
    case 0:
      for (int i : {40105, 40091, 40096, 40120, 40138, 40154, 40215, 40095}) Enable(i, true);
      break;
    case 1:
      Check(40024, true);
      for (int i : {40099, 40194, 40146, 40150, 40225, 40224}) Enable(i, true);
      break;
    case 2:
      Check(40091, true);
      Enable(40097, true);
      Enable(40092, true);
      // prf_loaded has to be set before the step is chosen, as it is read only at this moment.
      if (Profiles().prf_loaded) Enable(40180, true);
      for (int i : {40147, 40093, 40094, 40008}) Enable(i, true);
      break;
    case 3:
      Check(40120, true);
      Enable(40139, true);
      // PlotMode still names the mode being left, because Set_PlotMode_Calculation calls Common
      // afterwards. Coming from "multi" or "multi_log" therefore keeps 40159 disabled.
      Enable(40159, !Mode_Starts("multi"));
      for (int i : {40148, 40144, 40145, 40002}) Enable(i, true);
      break;
    default:
      break;
  }
}

}  // namespace

void Reset_Calculation_Data() {
  // The fit set-up (cycles back to 30) and the profile-fitting tables: no range, no fit
  // peaks, no fit run. The peaks and background points marked on the plot stay: entering
  // the fitting mode works on them (Clear all empties them).
  Fit_Table() = Fit_Tables{};
  // Both flags describe the tables just emptied. Peaks_Detected is left alone, so a detected peak
  // list not yet taken over still counts.
  Calc_State().FitDone = false;
  Calc_State().Fit_Peaks_Ready = false;
}

// With keep true the fit set-up survives; the default call empties it. The bars are set only on
// entry from another mode.
void Set_PlotMode_Single(bool keep) {
  if (State().PlotMode != "single") {
    kit::WindowSelect(0);
    Bar(Bar_Single, 1);
    Bar(Bar_Navigation, 4);
  }
  if (!keep) Reset_Calculation_Data();
  Common("single", 1);
}

// Switching between linear and log leaves the bars alone, and both share column 2. Coming from a
// graph mode sets the bars again, which brings back the navigation bar that Graph_Mode took away.
void Set_PlotMode_Multi(bool log) {
  if (!Mode_Starts("multi")) {
    kit::WindowSelect(0);
    Bar(Bar_Multi, 1);
    Bar(Bar_Navigation, 4);
  }
  Common(log ? "multi_log" : "multi", 2);
}

namespace {
void Graph_Mode(const char* mode, int column) {
  Common(mode, column);
  Bar(Bar_Multi, 1);
  Bar(0, 4);
}
}  // namespace
void Set_PlotMode_Graph2dContour() { Graph_Mode("graph2dcontour", 3); }
void Set_PlotMode_Graph2dContour_Log() { Graph_Mode("graph2dcontour_log", 4); }
void Set_PlotMode_Graph3d() { Graph_Mode("graph3d", 5); }
void Set_PlotMode_Graph3dSurf() { Graph_Mode("graph3dsurf", 6); }

// The steps are set before Common because they read the old mode. Column 7 has '-' for commands
// such as 40099, 40097 and 40139, so Common does not undo them. With sub 0 none of the three step
// commands is ticked.
void Set_PlotMode_Calculation(int sub) {
  Calculation_Steps(sub);
  Common("calculation", 7);
  Check(40024, sub == 1);
  Check(40091, sub == 2);
  Check(40120, sub == 3);
}

// Zeroes the profile count but does not empty the profiles themselves. Clear_All_Profiles loops up
// to that count, so to empty them it has to run before this function.
void Set_PlotMode_None() {
  Calculation_Steps(0);
  Plot_State& s = State();
  Profile_List& l = Profiles();
  s.PlotMode = "none";
  Xspace_Now().Xspace = "----";
  s.MoveMode = 0;
  l.nperfiles = 0;
  l.prf_loaded = false;
  s.MixedXvariable = false;
  Xspace_Now().Mixed_Scat_Var = false;
  l.ProfilePRFactive = 0;
  Xspace_Now().Xaxis_Caption.clear();
  Xspace_Now().Yaxis_Caption.clear();
  kit::WindowSelect(0);
  kit::WCursorShape(0);
  kit::WStatusBarText(5, "none");
  kit::Message_Enable(kit::Msg_Mouse_Move, false);
  kit::Message_Enable(kit::Msg_Mouse_Up, false);
  Bar(Bar_None, 1);
  Bar(0, 4);
  // Comes last to override what Calculation_Steps(0) enabled: 40091 and 40120 end disabled, while
  // 40096 stays enabled.
  Apply_Column(0);
}

void Clear_All_Profiles() {
  Reset_Shift_Steps();
  Profile_List& l = Profiles();
  Plot_State& s = State();
  // Profiles count from 1, and the loop needs nperfiles before it is zeroed below.
  for (int k = 1; k <= l.nperfiles; ++k) {
    Clear_Data_Profile(Profile(k));
    Clear_Prf_Record(Record(k));
  }
  l.nperfiles = 0;
  l.prf_loaded = false;
  l.ProfilePRFactive = 0;
  Efficiency_Correction = false;
  // The whole lists are reset, beyond the loaded profiles too, so whichever numbers are loaded
  // next start visible, selected and without a calculated curve.
  std::fill(s.ProfileVisible.begin(), s.ProfileVisible.end(), true);
  std::fill(s.ProfileHasYcalc.begin(), s.ProfileHasYcalc.end(), false);
  std::fill(l.profile_selected.begin(), l.profile_selected.end(), true);
  s.ShowYcalc = s.ShowYdiff = s.ShowReflections = true;
  Check(40111, false);
  s.ViewTargetAtCentre = false;
  kit::WindowSelect(0);
  kit::WStatusBarText(3, " ");
  kit::WStatusBarText(4, " ");
  // This changes a stored preference: Preferences_Text would now write it as true, whatever the
  // settings file held before.
  Prefs().QuickView_Show_Excluded = true;
}

// Brings the five menu entries in line with RecentFiles, so it has to be called after that list
// changes. An unused place holds "-": in the fourth place it shows "4. <Empty>" and cannot be
// chosen.
void Update_Recent_Files_Menu() {
  static const int items[5] = {40038, 40067, 40068, 40069, 40070};
  for (int k = 0; k < 5; ++k) {
    const std::string& f = State().RecentFiles[static_cast<std::size_t>(k)];
    const std::string n = std::to_string(k + 1) + ". ";
    if (f == "-") {
      kit::WMenuSetString(items[k], n + "<Empty>");
      Enable(items[k], false);
    } else {
      kit::WMenuSetString(items[k], n + f);
      Enable(items[k], true);
    }
  }
}

}  // namespace grafel
