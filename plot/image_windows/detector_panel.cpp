// The detector-image window: its opening, start screen, message loop and leaving, and the
// numor panel (dialog 165) with its push buttons and field changes. The state and the
// images are plot/images'; this file puts them into the window and its panel.
#include "plot/image_windows/detector_panel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib/instrument/instrument_state.h"
#include "lib/instrument/numor_files.h"
#include "lib/instrument/numor_records.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "plot/images/detector_state.h"
#include "plot/images/detector_tools.h"
#include "plot/images/frame_drawing.h"
#include "plot/images/frame_views.h"
#include "plot/images/reciprocal_grid.h"
#include "plot/images/ub_text.h"
#include "plot/drawing/graphics.h"
#include "plot/image_windows/detector_mouse.h"
#include "plot/image_windows/detector_window.h"
#include "plot/state/plot_state.h"
#include "plot/state/preferences_file.h"
#include "plot/state/config.h"

namespace grafel {

// The detector-image window runs as a message loop of its own, which hands each message to the
// tool bar, panel, mouse, expose or resize code until the window itself is asked to close.
// Choosing an instrument opens the directory and search fields, a directory scan proposes a numor
// range, and a read fills the records the step buttons move through. The panel's handlers change
// shared state such as Current_Numor, Current_Frame and Frame_Count, bring the fields into line
// with it and then redraw. The plot engine's settings are shared with the main plot, so this array
// holds them from opening to leaving.
std::array<float, 8> Saved_Main_Plot{0.15f, 0.85f, 0.15f, 0.85f, 0, 1200, 0, 800};

namespace {

// The lines of menu 1626. The search gets the chosen item number together with this list, so the
// list must stay the one last put into the menu.
std::vector<std::string> g_years = {"----"};
std::string g_instrument_file;

void Info(const std::string& m) { gemlat::Info_Message(m); }
void Error(const std::string& m) { gemlat::Error_Message(m); }

// Field calls name a field but no dialog, so the panel is selected before its fields are touched,
// and again after another dialog or a message box has been up.
void Panel() { kit::WDialogSelect(Dialog_Numor_Panel); }
void Enable(std::initializer_list<int> ids, bool on = true) {
  for (int id : ids) kit::WDialogFieldState(id, on ? kit::Field_Enabled : kit::Field_Disabled);
}
void Disable(std::initializer_list<int> ids) { Enable(ids, false); }
// A field that yields no number gives 0, and the kit's error is cleared so that a later check does
// not find it.
int Get_Integer(int id) {
  int v = 0;
  kit::WDialogGetInteger(id, v);
  kit::Kit_Clear_Error();
  return v;
}
// Items count from 1; the 0 that stands when nothing is read matches no item.
int Get_Menu(int id) {
  int v = 0;
  kit::WDialogGetMenu(id, v);
  return v;
}
// Integers put whatever range a field had: the range follows the value where it must.
void Put_Integer(int id, int v) {
  kit::WDialogPutInteger(id, v);
  kit::Kit_Clear_Error();
}

// Colours are packed as red + 256 * green + 65536 * blue: 255 is full red and 256 * 255 = 65280
// full green.
constexpr int Indicator_Red = 255, Indicator_Green = 65280;

// The plot engine's plot-area fractions and graphics-unit limits, to and from the record
// kept while the window is open.
void Save_Main_Plot() {
  const Window_State& w = Win();
  // Elements 0 to 3 are the fractions and 4 to 7 the unit limits; Restore_Main_Plot reads them
  // back by these positions, so both must change together.
  Saved_Main_Plot = {w.FrameXmin, w.FrameXmax, w.FrameYmin, w.FrameYmax,
                     w.UnitXmin,  w.UnitXmax,  w.UnitYmin,  w.UnitYmax};
}
void Restore_Main_Plot() {
  Window_State& w = Win();
  w.FrameXmin = Saved_Main_Plot[0];
  w.FrameXmax = Saved_Main_Plot[1];
  w.FrameYmin = Saved_Main_Plot[2];
  w.FrameYmax = Saved_Main_Plot[3];
  w.UnitXmin = Saved_Main_Plot[4];
  w.UnitXmax = Saved_Main_Plot[5];
  w.UnitYmin = Saved_Main_Plot[6];
  w.UnitYmax = Saved_Main_Plot[7];
}

// Selects the pane both as current window and as drawing target. Before the split and after
// leaving, the handle is -1 and nothing happens.
void Select_Graphics_Pane() {
  if (Main_Window > 0) {
    kit::WindowSelect(Main_Window);
    kit::IGrSelect(kit::Target_Window, Main_Window);
  }
}

// A record's plot-area fractions back into the plot engine.
void Take_Plot_Fractions(const Plot_State_Record& s) {
  // Only the fractions are taken; the unit limits in Win() stay as they are.
  Window_State& w = Win();
  w.FrameXmin = s.plot_x[0];
  w.FrameXmax = s.plot_x[1];
  w.FrameYmin = s.plot_y[0];
  w.FrameYmax = s.plot_y[1];
}

// Redraw of the graphics pane by plot state record 1: the contour view as last drawn.
void Redraw_Record_1() {
  // The record is copied first, because Draw_Contour_View writes the new geometry into record 1
  // while it works from these limits.
  const Plot_State_Record s = Get_Plot_State(1);
  Draw_Contour_View(s.plot_units_x[0], s.plot_units_x[1], s.plot_units_y[0], s.plot_units_y[1]);
}

// Chooses what to repaint: the start screen while nothing has been plotted, the contour view from
// record 1 in view mode 0, otherwise the section plot with the fractions of record 2. The
// fractions go into the plot engine before the drawing that uses them.
void Expose_Graphics() {
  Select_Graphics_Pane();
  if (!Plot_Drawn) {
    Draw_2D_Start_Screen();
  } else if (View_Mode == 0) {
    const Plot_State_Record s = Get_Plot_State(1);
    Take_Plot_Fractions(s);
    Redraw_Record_1();
  } else {
    const Plot_State_Record s = Get_Plot_State(2);
    Take_Plot_Fractions(s);
    Calc_Section_Profile();
    Draw_Section_Plot();
    Plot_Drawn = true;
  }
}

void Resize_Window(int win) {
  if (win == Main_Window && Main_Window > 0) {
    Select_Graphics_Pane();
    if (!Plot_Drawn) Draw_2D_Start_Screen();
    else Redraw_Record_1();   // the contour view, in either view mode
  } else if (win == Cross_Window && Cross_Window > 0) {
    // The section profile is computed afresh and drawn with the cross-section window as target;
    // the target then returns to the graphics pane, so that later drawing does not land in the
    // wrong window.
    kit::IGrSelect(kit::Target_Window, Cross_Window);
    Calc_Section_Profile();
    Draw_Section_Plot();
    Plot_Drawn = true;
    Select_Graphics_Pane();
    const Plot_State_Record s = Get_Plot_State(1);
    // Both plots use the one set of fractions in Win(), so those of record 1 are put in before the
    // contour view is drawn again.
    Take_Plot_Fractions(s);
    Redraw_Record_1();
  }
}

// The directory scan's proposals written into the panel.
void Scan_Into_Panel(bool keep_range) {
  // With keep_range true the scan is asked to leave the user's range alone, as after a typed range
  // or a search; a newly chosen instrument or directory passes false.
  const Directory_Scan s = Scan_Data_Directory(gemlat::Numor_Directory, keep_range);
  if (!s.scanned) return;
  Put_Integer(1580, s.smallest);
  Put_Integer(1581, s.largest);
  // The smallest and largest numor are shown even for an empty directory, but the range fields and
  // the read button are then left as they were.
  if (Dir_Entry_Count == 0) return;
  if (s.range_enabled) {
    Enable({1582, 1583, 1584});
    kit::WDialogRangeInteger(1582, s.smallest, s.largest);
    kit::WDialogRangeInteger(1583, s.smallest, s.largest);
  }
  if (s.range_set) {
    Put_Integer(1582, s.from);
    Put_Integer(1583, s.to);
  }
}

// A handle of -1 means that the window is not open. Numor and frame steps call this before
// redrawing, and leaving calls it before the parent window closes.
void Close_Child_Windows() {
  if (Cross_Window > 0) Close_Cross_Window();
  if (Zone3D_Window > 0) Close_Zone3D_Window();
}

// Numor buttons after a read or a step: on the first and the last record the buttons that
// lead nowhere are off.
void Numor_Buttons() {
  // The smaller of the read count and the stored records is the last valid position. With 5
  // records and Current_Numor at 5, 2019 and 2021 go off and 2023 and 2017 stay on; with a single
  // record all four are off.
  const int n = std::min(Numors_Read, static_cast<int>(SXTAL_Numors.size()));
  const bool first = Current_Numor <= 1, last = Current_Numor >= n;
  Enable({2023, 2017}, !first);
  Enable({2019, 2021}, !last);
}

// ---- push buttons

void Choose_Instrument_File() {
  std::string name;
  kit::WSelectFile("all files|*.*|", kit::Sel_Must_Exist, name, "Open instrument file");
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  g_instrument_file = name.substr(0, 512);
  // The library's error flag stays set until it is reset, so an old error is cleared first and
  // cannot be taken for a failure of this read.
  gemlat::Reset_Numor_Error();
  gemlat::Read_Current_Instrm(g_instrument_file);
  if (gemlat::Numor_Error) {
    Error(ftext::Trimmed_Both(gemlat::Numor_Error_Message));
    gemlat::Reset_Numor_Error();
    return;
  }
  Panel();
  kit::WDialogPutString(1657, ftext::Trimmed_Both(g_instrument_file));
}

void Choose_Data_Directory() {
  std::string dir;
  // The directory now in the field is where the selection dialog starts; cancelling it changes
  // nothing.
  kit::WDialogGetString(1579, dir);
  dir = ftext::Trimmed_Both(dir);
  kit::WSelectDir(0, dir, "Select Data Directory");
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  const std::string chosen = ftext::Trimmed_Both(dir);
  gemlat::Set_Numor_Directory(&chosen);
  if (gemlat::Numor_Error) {
    Error(ftext::Trimmed_Both(gemlat::Numor_Error_Message));
    gemlat::Reset_Numor_Error();
  }
  Panel();
  // The field shows the directory the library now holds, not the text chosen, so after an error it
  // still agrees with what the scan will use.
  kit::WDialogPutString(1579, ftext::Trimmed_Both(gemlat::Numor_Directory));
  Scan_Into_Panel(false);
}

void Search_Numor() {
  const int numor = Get_Integer(1620);
  // -1 marks a year or cycle that the menus leave open.
  int year = -1, cycle = -1;
  std::string message;
  if (!Search_Year_Cycle(Get_Menu(1626), g_years, Get_Menu(1627), year, cycle, message)) {
    Info(message);
    return;
  }
  gemlat::Init_Numor_Directories();
  std::string path;
  // Year and cycle narrow the search only as a pair: if one of them is still -1, both are passed
  // as null.
  const bool both = year >= 0 && cycle >= 0;
  {
    kit::Busy_Cursor busy;
    // The archive knows the instrument by the readers' name ("R12new" is R12's).
    gemlat::Locate_Numor_File(numor, Reader_Instrument_Name(), path, both ? &year : nullptr,
                              both ? &cycle : nullptr);
  }
  gemlat::Reset_Numor_Error();
  Panel();
  // An empty path is the sign that nothing was found. The search fields then go back to fixed
  // starting values, while the directory and the range are left alone.
  if (ftext::Trimmed_Both(path).empty()) {
    Error("Given Numor not found! Please check it!");
    Panel();
    Put_Integer(1620, 1);
    kit::WDialogPutOption(1626, 1);
    kit::WDialogPutOption(1627, 8);
    return;
  }
  const std::string dir = Numor_Search_Directory(path);
  gemlat::Set_Numor_Directory(&dir);
  gemlat::Reset_Numor_Error();
  kit::WDialogPutString(1579, ftext::Trimmed_Both(gemlat::Numor_Directory));
  {
    kit::Busy_Cursor busy;
    // The scan runs before the found numor is put into 1582 and 1583, because it may write a range
    // of its own into these fields.
    Scan_Into_Panel(true);
  }
  // "Read" reads exactly the numor found.
  Put_Integer(1582, numor);
  Put_Integer(1583, numor);
}

void Read_Button() {
  const int first = Get_Integer(1582), last = Get_Integer(1583);
  // Cleared before any check, so that a refused or failed read leaves it false; it is set again
  // only after success.
  Cfg().Numors_Read_Flag = false;
  // The range includes both ends: 100 to 104 gives 5, and 104 to 100 gives -3, which is refused.
  // The sum is done in 64 bits because 0 to 2147483647 makes 2147483648, one more than an int
  // holds.
  const long long span = static_cast<long long>(last) - first + 1;
  if (span < 1) {
    Info("No Numors for allocating are present!!!");
    return;
  }
  if (Pixels_Per_Frame < 1) {
    Info("Pixels by Frame is zero!!!");
    return;
  }
  bool ok = false;
  {
    kit::Busy_Cursor busy;
    kit::WDialogLoad(Dialog_Numor_Progress);
    kit::WDialogRangeProgressBar(1595, 1, static_cast<int>(std::min<long long>(span, 2147483647)));
    // The dialog is modeless, so the call returns at once and the read can run while the bar is on
    // show.
    kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
    ok = Read_Numor_Range(gemlat::Numor_Directory, first, last);
    kit::WDialogSelect(Dialog_Numor_Progress);
    // The bar's range starts at 1, so a count of 0 is raised to 1.
    kit::WDialogPutProgressBar(1595, std::max(1, Numors_Read));
    kit::WDialogUnload(Dialog_Numor_Progress);
    Panel();
  }
  if (!ok) return;
  Cfg().Numors_Read_Flag = true;
  kit::WDialogRangeInteger(1585, Numor_First, Numor_Last);
  kit::WDialogColour(1592, -1, Indicator_Green);
  Set_Numor_Fields(true);
  // The result is the position among the loaded records, counted from 1; below 1 there is no
  // record to show and the rest of the panel is not filled.
  Current_Numor = Select_Loaded_Numor(Numor_Shown);
  if (Current_Numor < 1) return;
  kit::WindowSelect(Main_Window);
  kit::WMenuToolbar(Toolbar_2D);
  // A fresh read opens at the frame holding the strongest pixel, not at frame 1.
  if (const auto* r = Current_Record()) Current_Frame = Strongest_Pixel_Frame(*r);
  Panel();
  Put_Integer(1585, Numor_Shown);
  Numor_Buttons();
  // The upper limit is at least 1, so a Frame_Count of 0 does not give a range that runs
  // backwards.
  kit::WDialogRangeInteger(1586, 1, std::max(1, Frame_Count));
  Put_Integer(1586, Current_Frame);
  Enable({1648, 1653, 1654});
  Reset_Tool_States();
  Show_Tool_Marks();
  // The frame buttons follow the frame shown (the strongest pixel's may be the last).
  Show_Frame_State();
  Show_Numor_Info();
  Redraw_2D_Views();
}

// The new numor may have another number of frames, so the range of 1586 is renewed before
// Show_Frame_State writes the frame into it. The views are redrawn last, once the state and the
// panel agree.
void After_Numor_Step() {
  Panel();
  Put_Integer(1585, Numor_Shown);
  Numor_Buttons();
  kit::WDialogRangeInteger(1586, 1, std::max(1, Frame_Count));
  Show_Frame_State();
  Show_Numor_Info();
  Close_Child_Windows();
  Redraw_2D_Views();
}

void After_Frame_Step() {
  Show_Frame_State();
  Close_Child_Windows();
  Redraw_2D_Views();
}

// Anything outside 1 to 3 counts as 3, so Accept_View gets a valid choice even when the radio
// buttons give none.
int View_Radio() {
  int k = 3;
  kit::WDialogGetRadioButton(1649, k);
  return k >= 1 && k <= 3 ? k : 3;
}

void Accept_View_Button() {
  Accept_View(View_Radio());
  // Accepting a view can change both the number of planes and the current one, so range, position
  // and count are all written again.
  kit::WDialogRangeInteger(1586, 1, std::max(1, Frame_Count));
  Put_Integer(1586, Current_Frame);
  Put_Integer(1596, Frame_Count);
  if (Projection_On) {
    Disable({2022, 2016, 2018, 2020, 2024});
  } else {
    Enable({2022, 2018, 2020, 2024});
    Disable({2016});
  }
  Redraw_2D_Views();
}

void Projection_Button() {
  // In reciprocal space the direction picked by the radio buttons is accepted first, so that the
  // projection is made for that view and not for the one accepted earlier.
  if (Reciprocal_Mode) Accept_View(View_Radio());
  Toggle_Projection();
  kit::WDialogRangeInteger(1586, 1, std::max(1, Frame_Count));
  Put_Integer(1586, Current_Frame);
  Put_Integer(1596, Frame_Count);
  if (Projection_On) {
    Disable({2022, 2016, 2018, 2020});
  } else {
    Enable({2022, 2018, 2020, 2024});
    Disable({2016});
  }
  Redraw_2D_Views();
}

void Preferences_Button() {
  State().PlotMode = "graph_2dcontour";
  Open_Preferences_Dialog();
  // The preferences dialog switches field changes off when it closes; the panel needs them.
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  Panel();
  // Before the first plot there is nothing to redraw with the new preferences, and the start
  // screen stays.
  if (Plot_Drawn) Redraw_2D_Views();
}

// ---- the field changes

void Instrument_Changed() {
  const int item = Get_Menu(1577);
  Choose_Instrument(item);
  // Without a known detector the directory and search fields are not opened and no scan is made.
  if (!Detector_Known) return;
  Enable({1620, 1626, 1627, 1628, 1579, 1578});
  // The archive's folder (KESDATA) is found before its first use: the library's built-in
  // one is a Windows path.
  if (!gemlat::Data_Directory_Ok) gemlat::Init_Numor_Directories();
  const std::string name = ftext::Fixed(Reader_Instrument_Name(), 12);
  // With no directory given, the library has to work one out from the instrument's name; the field
  // and the scan below use the result.
  gemlat::Set_Numor_Directory(nullptr, &name);
  if (gemlat::Numor_Error) {
    Error(ftext::Trimmed_Both(gemlat::Numor_Error_Message) + " An instrument file should be given!");
    gemlat::Reset_Numor_Error();
    Panel();
  }
  kit::WDialogPutString(1579, ftext::Trimmed_Both(gemlat::Numor_Directory));
  Scan_Into_Panel(false);
}

void Range_Changed() {
  // Red says that the range in the fields has not been read. The display fields are locked along
  // with it until Read_Button succeeds and turns the mark green.
  kit::WDialogColour(1592, -1, Indicator_Red);
  Enable({1584});
  Scan_Into_Panel(true);
  Set_Numor_Fields(false);
}

// The number of grid planes along the viewing axis. L is tested before K, and H is what remains
// when neither flag is set.
int Grid_Count_Of_View() { return View_Along_L ? Grid_NL : View_Along_K ? Grid_NK : Grid_NH; }

void Space_Changed() {
  const int item = Get_Menu(1648);
  if (item == 1) {
    // Pixels count from 1, so the full view runs from 1 to the detector's size on each axis.
    Plot_Limits = {1.0f, static_cast<float>(Detector_NX), 1.0f, static_cast<float>(Detector_NY)};
    Reciprocal_Mode = false;
    Projection_On = false;
    Pixels_Per_Frame = Detector_NX * Detector_NY;
    Set_Detector_Arrays();
    // Back in detector space the frames are the numor's again (a grid plane number may lie
    // beyond them).
    if (const auto* r = Current_Record()) {
      Frame_Count = r->n_frames;
      // Plane 40 of a grid becomes frame 25 in a numor of 25 frames. The upper bound is kept at 1
      // or more because std::clamp is undefined when it lies below the lower one.
      Current_Frame = std::clamp(Current_Frame, 1, std::max(1, Frame_Count));
      kit::WDialogRangeInteger(1586, 1, std::max(1, Frame_Count));
      Put_Integer(1586, Current_Frame);
      Put_Integer(1596, Frame_Count);
    }
    // All the step buttons are switched on first; Numor_Buttons and Show_Frame_State then switch
    // off those that lead nowhere. In the other order this line would undo their work.
    Enable({2023, 2017, 2019, 2021, 2024, 2022, 2018, 2020});
    Disable({1649, 1650, 1651, 1652});
    Enable({1653});
    if (Numors_Loaded) {
      Numor_Buttons();
      Show_Frame_State();
    }
    Redraw_2D_Views();
  } else if (item == 2) {
    Reciprocal_Mode = true;
    Projection_On = false;
    if (Numors_Loaded) {
      if (const auto* r = Current_Record()) Build_Reciprocal_Grid(*r);
      Current_Frame = 1;
      // In reciprocal space a "frame" is one plane of the grid, so the frame count and the frame
      // field's range come from the grid and not from the numor.
      Frame_Count = Grid_Count_Of_View();
      Put_Integer(1596, Frame_Count);
      kit::WDialogRangeInteger(1586, 1, std::max(1, Frame_Count));
    }
    Enable({1649, 1650, 1651, 1652, 1653});
    // Stepping between numors is off in this mode; returning to detector space switches it on
    // again.
    Disable({2023, 2017, 2019, 2021});
    Enable({1579, 1578});
    Put_Integer(1586, Current_Frame);
    Redraw_2D_Views();
  } else {
    Reciprocal_Mode = false;
  }
}

void Settings_Changed() {
  int state = 0;
  kit::WDialogGetCheckBox(1656, state);
  Load_Instr_Settings = state == 1;
  if (Load_Instr_Settings) {
    // The file name can be seen but not typed: it is filled in by Choose_Instrument_File, whose
    // button 1658 is enabled with it.
    kit::WDialogFieldState(1657, kit::Field_Read_Only);
    Enable({1658});
  } else {
    Disable({1657, 1658});
  }
}

}  // namespace

// ---- drawing

void Draw_2D_Start_Screen() {
  Select_Graphics_Pane();
  const Window_State& w = Win();
  const Config& c = Cfg();
  // The area is widened to the whole pane, since an earlier plot may have left a smaller one.
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(w.UnitXmin, w.UnitYmin, w.UnitXmax, w.UnitYmax);
  // 192 for each of red, green and blue is a light grey, 12632256 as one number.
  kit::IGrBackground(192 + 256 * 192 + 65536 * 192);
  kit::IGrClear();
  kit::IGrColour("Blue");
  kit::IGrCharJustify(kit::Justify_Centre);
  // Half the right-hand limit, which is the middle when the left limit is 0: a limit of 1200 gives
  // 600.
  const double x = 0.5 * w.UnitXmax;
  kit::WGrTextFont(101, 1, 0.05, 0.07);
  kit::IGrCharOut(x, 0.6 * w.UnitYmax, ftext::Trimmed_Both(c.Prog_Name));
  kit::WGrTextFont(101, 3, 0.02, 0.04);
  kit::IGrCharOut(x, 0.5 * w.UnitYmax, "2D/3D Image Visualisation of 2D-detectors");
  kit::WGrTextFont(101, 1, 0.015, 0.03);
  kit::IGrCharOut(x, 0.2 * w.UnitYmax, ftext::Trimmed_Both(c.Prog_Version) + "  " + ftext::Trimmed_Both(c.Prog_Date));
  // Font and justification outlast this routine, so both are put back; later text would otherwise
  // come out centred.
  kit::WGrTextFont();
  kit::IGrCharJustify(kit::Justify_Left);
}

void Show_Tool_Marks() {
  for (const auto& [id, on] : Tool_Checked) {
    kit::WMenuSetState(id, kit::Menu_Checked, on ? 1 : 0);
    kit::Kit_Clear_Error();   // no bar shown yet
  }
}

// ---- the panel

void Set_Numor_Fields(bool on) {
  Enable({2023, 2017, 2019, 2021, 1585, 2022, 2016, 2018, 2020, 2024, 1586, 1587, 1588, 1641, 1589, 1596, 1591, 1590},
         on);
}

void Init_Numor_Panel() {
  Panel();
  g_years = Year_List(osys::Now().year);
  kit::WDialogPutMenu(1626, g_years, 1);
  // The fields open in stages: 1620, 1626 to 1628, 1579 and 1578 with a known instrument, 1582 to
  // 1584 with a directory scan, 1648, 1653 and 1654 after a read, and 1649 to 1652 when reciprocal
  // space is chosen.
  Disable({1620, 1626, 1627, 1628, 1579, 1578, 1582, 1583, 1584, 1648, 1649, 1650, 1651, 1652, 1653, 1654});
  Set_Numor_Fields(false);
  kit::WDialogColour(1592, -1, Indicator_Red);
}

void Show_Frame_State() {
  // In a section view or a projection the buttons and the frame field are left just as the caller
  // set them.
  if (View_Mode == 1 || Projection_On) return;
  Panel();
  if (Current_Frame <= 1) {
    Disable({2022, 2016});
    Enable({2018, 2020});
  } else if (Current_Frame >= Frame_Count) {
    Enable({2022, 2016});
    Disable({2018, 2020});
  } else {
    // Of 10 frames, frame 5 has all four buttons, frame 1 loses 2022 and 2016, and frame 10 loses
    // 2018 and 2020.
    Enable({2022, 2016, 2018, 2020});
  }
  Put_Integer(1586, Current_Frame);
  // The angle line belongs to a measured frame of the numor, and a grid plane is not one.
  if (Reciprocal_Mode) return;
  if (const auto* r = Current_Record()) kit::WDialogPutString(1589, Numor_Angle_Line(*r, Current_Frame));
}

void Show_Numor_Info() {
  const gemlat::SXTAL_Numor_Type* r = Current_Record();
  if (!r) return;
  Panel();
  kit::WDialogPutString(1587, ftext::Trimmed_Both(r->header));
  kit::WDialogPutString(1588, ftext::Trimmed_Both(r->title));
  kit::WDialogPutString(1641, Numor_Reflection_Line(*r));
  // Here the count is that of the grid planes; r->n_frames would give the numor's frames instead.
  if (Reciprocal_Mode) {
    Put_Integer(1596, Frame_Count);
  } else {
    kit::WDialogPutString(1589, Numor_Angle_Line(*r, Current_Frame));
    Put_Integer(1596, r->n_frames);
    kit::WDialogPutReal(1591, r->wavelength, "(F8.4)");
    kit::WDialogPutString(1590, ftext::Trimmed_Both(r->scan_type));
  }
  // The user's own UB matrix is handed over only if one has been set; otherwise null is passed.
  if (Detector_Known) Set_Numor_Geometry(*r, User_UB_Set ? &User_UB : nullptr);
  Panel();
}

void Handle_Numor_Panel(const kit::Win_Message& msg) {
  Panel();
  switch (msg.value1) {
    case 1658: Choose_Instrument_File(); break;
    case 1578: Choose_Data_Directory(); break;
    case 1628: Search_Numor(); break;
    case 1584: Read_Button(); break;
    case 2023: case 2017: case 2019: case 2021:
      if (!Numors_Loaded) break;
      // The buttons become step codes 0 to 3, with 0 and 1 going back and 2 and 3 going forward;
      // the frame buttons below use the same scheme.
      Step_Numor(msg.value1 == 2023 ? 0 : msg.value1 == 2017 ? 1 : msg.value1 == 2019 ? 2 : 3);
      After_Numor_Step();
      break;
    case 2022: case 2016: case 2018: case 2020:
      Step_Frame(msg.value1 == 2022 ? 0 : msg.value1 == 2016 ? 1 : msg.value1 == 2018 ? 2 : 3);
      After_Frame_Step();
      break;
    case 2024:
      Frame_Of_Strongest();
      After_Frame_Step();
      break;
    case 1652: Accept_View_Button(); break;
    case 1653: Projection_Button(); break;
    case 1654: Edit_UB_Matrix(); break;
    case 1597: Preferences_Button(); break;
    default: break;
  }
}

void Handle_Panel_Field(const kit::Win_Message& msg) {
  // Only a message that names the same field twice is acted on; one with two different ids is
  // passed over.
  if (msg.value1 != msg.value2) return;
  Panel();
  switch (msg.value1) {
    case 1577: Instrument_Changed(); break;
    case 1582: case 1583: Range_Changed(); break;
    case 1648: Space_Changed(); break;
    case 1656: Settings_Changed(); break;
    default: break;
  }
}

// ---- the window

void Run_2D_Detector_Window() {
  // This comes before the split below, which needs dialog 165 for its left pane.
  Register_Detector_Resources();
  kit::WindowOpenChild(Window_2D, {.title = "Graphics in 2D", .width = 1000, .height = 650});
  // Nothing has been saved or switched on yet, so there is nothing to undo.
  if (Window_2D < 0) return;
  kit::WindowSplit(Window_2D, {.style = 1024, .dialog = Dialog_Numor_Panel, .width = 330}, {.style = 1056},
                   Panel_Window, Main_Window);
  // Saved before anything is drawn here, because drawing in this window changes these values.
  Save_Main_Plot();
  // What the window's routines tell the user comes as message boxes.
  Detector_Message_Hook = [](int kind, const std::string& text) {
    if (kind == 2) Error(text);
    else Info(text);
  };
  Init_Numor_Panel();
  Select_Graphics_Pane();
  static const int status_widths[] = {4500, 2500, 1500, -1};
  kit::WStatusBarParts(4, status_widths);
  const Window_State& w = Win();
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(w.UnitXmin, w.UnitYmin, w.UnitXmax, w.UnitYmax);
  kit::IGrBackground(192 + 256 * 192 + 65536 * 192);
  Reset_Plot_State(1);
  Plot_State_Record s = Get_Plot_State(1);
  // Record 1 starts with the plot engine's present limits, so it holds usable units before the
  // first contour view fills it.
  s.units_x = {w.UnitXmin, w.UnitXmax};
  s.units_y = {w.UnitYmin, w.UnitYmax};
  Set_Plot_State(1, s);
  // These variables outlive the window, so each opening sets them back and does not start from the
  // last session's view or handles.
  Plot_Drawn = false;
  View_Mode = Subwindow_Kind = Intensity_Scale = Select_Mode = 0;
  Cross_Window = Zone3D_Window = -1;
  Draw_2D_Start_Screen();
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  kit::Message_Enable(kit::Msg_Mouse_Up, true);

  for (bool leave = false; !leave;) {
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    switch (kind) {
      case kit::Msg_Menu_Select: Handle_2D_Toolbar_Command(m.value1); break;
      case kit::Msg_Push_Button: Handle_Numor_Panel(m); break;
      case kit::Msg_Mouse_Down:
      case kit::Msg_Mouse_Move:
      case kit::Msg_Mouse_Up: Handle_Image_Mouse(kind, m); break;
      case kit::Msg_Expose:
        // The pane is not repainted for an expose of the cross-section or 3D window. The tests for
        // > 0 keep a closed window's -1 from matching.
        if ((Cross_Window <= 0 || m.win != Cross_Window) && (Zone3D_Window <= 0 || m.win != Zone3D_Window))
          Expose_Graphics();
        break;
      case kit::Msg_Resize: Resize_Window(m.win); break;
      case kit::Msg_Close_Request:
        // Only closing the window itself ends the loop; closing a child window leaves it running.
        if (m.win == Window_2D) leave = true;
        else if (Cross_Window > 0 && m.win == Cross_Window) Close_Cross_Window();
        else if (Zone3D_Window > 0 && m.win == Zone3D_Window) Close_Zone3D_Window();
        break;
      case kit::Msg_Field_Changed: Handle_Panel_Field(m); break;
      default: break;
    }
  }

  Close_Child_Windows();
  Info(" Leaving 2D mode");
  kit::WindowCloseChild(Window_2D);
  // With the handles at -1, Select_Graphics_Pane and Resize_Window do nothing until the window is
  // opened again.
  Window_2D = Panel_Window = Main_Window = -1;
  kit::Message_Enable(kit::Msg_Mouse_Up, false);
  kit::Message_Enable(kit::Msg_Field_Changed, false);
  // A drag cut short by the close leaves no pointer moves switched on.
  kit::Message_Enable(kit::Msg_Mouse_Move, false);
  Dragging = false;
  // The hook is taken away, so that messages sent after leaving do not go through this window's
  // boxes.
  Detector_Message_Hook = nullptr;
  kit::WindowSelect(0);
  // Drawing returns to window 0 and the saved settings are restored before the title screen is
  // drawn, so that it appears there with the main plot's own limits.
  kit::IGrSelect(kit::Target_Window, 0);
  Update_Recent_Files_Menu();
  Set_PlotMode_None();
  Restore_Main_Plot();
  Draw_Title_Screen();
}

}  // namespace grafel
