/*
 * Runs Kaleo from start to exit: settings and the command-line argument are read, the main window
 * is opened, and one loop takes window messages until Exit or a close of the main window. The loop
 * copies a message into the shared state St and calls a handler without arguments, which reads
 * St.Msg, changes St and has the view redrawn. St.View_2D and St.View_3D decide which view is
 * drawn, and both false means the start screen. Menu commands meet in one switch, which rebuilds
 * nodes or points first, then the scale, then the plot. Command states are kept apart from St, as
 * is the record of the input file last read, by which a text saved in the editor is noticed.
 */
#include "tools/kaleo/kaleo_program.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "lib/math/geometry_3d.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/kit/message_windows.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "tools/kaleo/kaleo_cell_search.h"
#include "tools/kaleo/kaleo_dialogs.h"
#include "tools/kaleo/kaleo_input.h"
#include "tools/kaleo/kaleo_points.h"
#include "tools/kaleo/kaleo_state.h"
#include "tools/kaleo/kaleo_views.h"

namespace kaleo {

namespace {

// The enabled and checked states of the commands. The 2D and 3D tool bars take turns in the
// second position, so a command of one of them can be set while its bar is away: the
// program keeps every state and hands it to the kit (menu item or tool-bar button) whenever
// the command is on the screen, and again when its bar comes back.
struct Command_States {
  // A command missing from a map has its default state: enabled in the one, unchecked in the
  // other.
  std::map<int, bool> enabled, checked;
};
// Lives outside St, so the restore of St after a failed reading does not touch it;
// Open_Main_Window empties it.
Command_States& Commands() {
  static Command_States c;
  return c;
}
// The state is recorded before the kit is asked, so a command that is off the screen keeps it
// until Second_Toolbar hands it over.
void Enable(int item, bool on) {
  Commands().enabled[item] = on;
  if (kit::Command_Exists(item)) kit::WMenuSetState(item, kit::Menu_Enabled, on ? 1 : 0);
}
void Check(int item, bool on) {
  Commands().checked[item] = on;
  if (kit::Command_Exists(item)) kit::WMenuSetState(item, kit::Menu_Checked, on ? 1 : 0);
}
// Answers from the record and not from the kit, so the toggles in Handle_Menu_Command also work
// for a button whose bar is away.
bool Checked(int item) {
  const auto it = Commands().checked.find(item);
  return it != Commands().checked.end() && it->second;
}
// A command that Enable was not called for counts as enabled; Handle_Menu_Command drops a command
// when this is false.
bool Enabled(int item) {
  const auto it = Commands().enabled.find(item);
  return it == Commands().enabled.end() || it->second;
}

// The bar has to be in place before the two loops run, because a state is handed over only for
// commands that exist on the screen at that moment.
void Second_Toolbar(int id) {
  kit::WindowSelect(Main_Window);
  kit::WMenuToolbar(id, 2);
  for (const auto& [item, on] : Commands().enabled)
    if (kit::Command_Exists(item)) kit::WMenuSetState(item, kit::Menu_Enabled, on ? 1 : 0);
  for (const auto& [item, on] : Commands().checked)
    if (kit::Command_Exists(item)) kit::WMenuSetState(item, kit::Menu_Checked, on ? 1 : 0);
}

using kit::Menu_Row;
using R = kit::Control_Row;

}  // namespace

// ---------------------------------------------------------------- resources

void Register_Kaleo_Resources() {
  // The first number of a row is its depth: a popup at depth 0 stands on the bar and the rows
  // below it, one deeper, belong to it. The command numbers are the case labels of
  // Handle_Menu_Command, so a change here needs the same change there.
  static const std::vector<kit::Menu_Resource> menus = {
      {Menu_Main,
       {{0, kit::Item_Popup, 0, "File"},
        {1, kit::Item_Command, 40007, "Open\tCtrl+O"},
        {1, kit::Item_Command, 40115, "Edit input GMX file"},
        {1, kit::Item_Command, 40018, "Open a file in editor"},
        {1, kit::Item_Command, 40010, "Close"},
        {1, kit::Item_Command, 40107, "Print"},
        {1, kit::Item_Popup, 0, "Export Plot"},
        {2, kit::Item_Command, 40008, "PostScript File"},
        {2, kit::Item_Command, 40009, "Enhanced Windows Metafile"},
        {1, kit::Item_Separator},
        {1, kit::Item_Command, 40113, "Exit"},
        {0, kit::Item_Popup, 0, "View"},
        {1, kit::Item_Popup, 0, "Direction"},
        {2, kit::Item_Command, 40114, "a*"},
        {2, kit::Item_Command, 40101, "b*"},
        {2, kit::Item_Command, 40102, "c*"},
        {1, kit::Item_Popup, 0, "Intensities"},
        {2, kit::Item_Command, 40013, "I_Obs"},
        {2, kit::Item_Command, 40014, "I_Calc"},
        {2, kit::Item_Command, 40017, "( I_Obs - I_Calc)"},
        {1, kit::Item_Command, 40022, "List Reflections"},
        {0, kit::Item_Popup, 0, "Settings"},
        {1, kit::Item_Command, 40012, "Resolution circles"},
        {1, kit::Item_Command, 40019, "Change Unit Cells"},
        {1, kit::Item_Command, 40024, "Dynamic Change of Unit Cell"},
        {1, kit::Item_Command, 40020, "Change Space Group"},
        {1, kit::Item_Command, 40021, "Change d_min"},
        {1, kit::Item_Command, 40025, "Setting Limits in XYZ"},
        {1, kit::Item_Command, 40023, "Change ED-planes angles"},
        {0, kit::Item_Popup, 0, "Calculations"},
        {1, kit::Item_Command, 40027, "Determine Unit Cell"},
        {0, kit::Item_Popup, 0, "Help"},
        {1, kit::Item_Command, 40005, "About Kaleo"},
        {1, kit::Item_Command, 40006, "Kaleo Help\tF1"}}}};
  // 40105 and 40109 stand in both the 2D and the 3D bar, so their recorded states carry over when
  // the bars change places.
  static const std::vector<kit::Toolbar_Resource> toolbars = {
      {Toolbar_Main,
       {{40007, "Open Data File"}, {40010, "Close Data File"}, {0}, {40115, "Edit input file"}, {0},
        {40107, "Print Plot"}, {0}, {40117, "2D Visualization"}, {40112, "3D Visualization"}, {0},
        {40108, "Help"}, {0}, {40113, "Exit of the Kaleo Program"}}},
      {Toolbar_2D,
       {{40114, "View in a*"}, {40101, "View in b*"}, {40102, "View in c*"}, {0}, {40103, "View on User choice"},
        {0}, {40104, "Up direction"}, {40110, "Down direction"}, {0}, {40111, "Show the resolution circles"}, {0},
        {40105, "Observed reflections"}, {40106, "Show the Systematic absences"}, {0},
        {40109, "Plot reciprocal cell"}}},
      {Toolbar_3D,
       {{40105, "Observed reflections"}, {40109, "Plot reciprocal cell"}, {0}, {40118, "Rotation on X or Y axis"},
        {40116, "Rotation on Z axis"}, {0}, {40120, "Translation"}, {40122, "Locate new center"}, {0},
        {40119, "Zoom"}}}};
  // Not const, unlike the menus and tool bars, because the dialogs kept in another module are
  // appended to it below.
  static std::vector<kit::Dialog_Resource> dialogs = {
      {Dlg_Space_Group, "Space Group",
       {R{.id = 1038, .kind = kit::Ctl_Label, .caption = "Space Group Symbol or number"},
        R{.id = 1039, .kind = kit::Ctl_Edit},
        R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
      {Dlg_Resolution, "Resolution and Wavelength",
       {R{.id = 1042, .kind = kit::Ctl_Label, .caption = "D_Min (Angstroms)"},
        R{.id = 1040, .kind = kit::Ctl_Real_Edit, .format = "(F10.4)"},
        R{.id = 1043, .kind = kit::Ctl_Label, .caption = "D_Max (Angstroms)"},
        R{.id = 1065, .kind = kit::Ctl_Real_Edit, .format = "(F10.4)"},
        R{.id = 1044, .kind = kit::Ctl_Label, .caption = "Wavelength"},
        R{.id = 1041, .kind = kit::Ctl_Real_Edit, .format = "(F10.5)"},
        R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
      {Dlg_Limits, "XYZ Limits",
       {R{.id = 1045, .kind = kit::Ctl_Label,
          .caption = "Limits in reciprocal Angstroms along Cartesian XYZ axes.                Default values:( "
                     "-1/dmin, +1/dmin)"},
        R{.id = 1063, .kind = kit::Ctl_Grid,
          .columns = {{kit::Col_Real, "minimum", "(F10.4)"}, {kit::Col_Real, "maximum", "(F10.4)"}}, .rows = 3},
        R{.id = 1064, .kind = kit::Ctl_Check_Box, .caption = "Default Values"},
        R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
      {Dlg_About, "About...",
       {R{.id = 1001, .kind = kit::Ctl_Picture, .caption = "kaleo"},
        R{.id = 1178, .kind = kit::Ctl_Label, .caption = "Kaleo"},
        R{.id = 1180, .kind = kit::Ctl_Label}, R{.id = 1181, .kind = kit::Ctl_Label},
        R{.id = 1179, .kind = kit::Ctl_Label},
        R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default}}}};
  // The initializer of a static local runs once, so a second call of this function registers the
  // same list again without appending the dialogs twice.
  static const bool joined = [] {
    for (const kit::Dialog_Resource& d : Kaleo_Dialog_Resources()) dialogs.push_back(d);
    return true;
  }();
  (void)joined;
  kit::Register_Menus(menus);
  kit::Register_Toolbars(toolbars);
  kit::Register_Dialogs(dialogs);
}

// ---------------------------------------------------------------- settings file

namespace {
// A "lastd" line of the settings file gives its folder: the text after the first "=" (the
// whole line without one), blanks removed at both ends.
bool Settings_Line_Dir(const std::string& raw, std::string& dir) {
  // Trimming comes before the comparison because Write_Settings_File indents the line by two
  // blanks. "  LastDirectory = /data/run1" is trimmed, its first five letters become "lastd", and
  // the folder is "/data/run1". A line starting with "!" is a remark.
  const std::string l = ftext::Trimmed_Line(raw);
  if (l.empty() || l[0] == '!') return false;
  std::string head = ftext::Lower(l.substr(0, 5));
  if (head != "lastd") return false;
  // Splitting at the first "=" keeps a folder name that itself contains one.
  const std::size_t eq = l.find('=');
  dir = ftext::Trimmed_Line(eq == std::string::npos ? l : l.substr(eq + 1));
  return true;
}
}  // namespace

namespace {
// The settings file in HOME/.rvs; blank when HOME is not set (no settings are kept then).
std::string Settings_Name(bool writing) {
  // St.Os_Tag, St.Suite_Dir and St.Dir_Sep must be set before this is called; Read_Settings_File
  // does so in its first lines.
  if (St.Os_Tag == "WIND") {
    const std::string name = writing ? "kaleo.set" : "Kaleo.set";
    return ftext::Trimmed_Line(St.Suite_Dir).empty() ? name : ftext::Trimmed_Line(St.Suite_Dir) + St.Dir_Sep + name;
  }
  const std::string home = ftext::Trimmed_Line(kit::IOsVariable("HOME"));
  if (home.empty()) return {};
  return home + St.Dir_Sep + ".rvs" + St.Dir_Sep + "kaleo.set";
}
}  // namespace

// When several lines name a folder the last one wins, even if its text is blank; without such a
// line the result is empty.
std::string Settings_Last_Dir(const std::vector<std::string>& lines) {
  std::string dir, one;
  for (const std::string& raw : lines)
    if (Settings_Line_Dir(raw, one)) dir = one;
  return dir;
}

// Sets the parts of St that the rest of the start depends on: the separator and system tag for
// Settings_Name, and the start folder for Get_Command_Line_File.
void Read_Settings_File() {
  St.Suite_Dir = ftext::Trimmed_Line(kit::IOsVariable("RIVANO"));
  St.Os_Tag = "UNIX";
  St.Dir_Sep = kit::Os_Separator();
  St.Settings_Path = Settings_Name(false);
  // Taken before the last folder is entered below. Get_Command_Line_File completes relative names
  // with it and Write_Settings_File goes back to it at the end.
  St.Start_Dir = kit::IOsDirName();
  // Without a settings file the program stays in the folder it was started in.
  if (St.Settings_Path.empty() || !kit::IOsFileExists(St.Settings_Path)) return;
  // whole lines: a long folder name comes back as it was written
  std::vector<std::string> lines;
  units::Read_Whole_Lines(St.Settings_Path, lines);
  std::string dir;
  for (const std::string& line : lines) {
    if (!Settings_Line_Dir(line, dir)) continue;
    St.Last_Dir = dir;
    // A blank folder is noted in St.Last_Dir but not entered.
    if (!dir.empty()) kit::IOsDirChange(dir);
  }
}

// Runs after the event loop, when the current folder is the one worked in last: Take_Input_File
// enters the folder of a file it opens.
void Write_Settings_File() {
  // The path is worked out anew because Choose_Input_File and Take_Input_File use St.Settings_Path
  // for their own file names in the meantime.
  St.Settings_Path = Settings_Name(true);
  St.Last_Dir = kit::IOsDirName();
  if (!St.Settings_Path.empty()) {
    // On a first run the folder may not exist yet, and the file could not be written into it.
    if (St.Os_Tag == "UNIX") {
      const std::string folder = ftext::Trimmed_Line(kit::IOsVariable("HOME")) + St.Dir_Sep + ".rvs";
      if (!kit::IOsDirExists(folder)) kit::IOsDirMake(folder);
    }
    // The first line begins with "!", which Settings_Line_Dir skips; the second is the one it
    // reads back at the next start.
    const std::string text =
        "! Last Working Directory \n  LastDirectory = " + ftext::Trimmed_Line(St.Last_Dir) + "\n   \n";
    osys::Write_File_Atomically(St.Settings_Path, text);
  }
  // Going back comes last, after the folder to remember has been noted.
  if (!ftext::Trimmed_Line(St.Start_Dir).empty()) kit::IOsDirChange(St.Start_Dir);
}

// Looks at the first argument and ignores further ones. The file is not opened here, since no
// window exists yet; Open_Command_Line_File does that from the event loop's start.
void Get_Command_Line_File() {
  St.Arg_File.clear();
  if (kit::Argument_Count() < 1) return;
  const std::string arg = ftext::Trimmed_Line(kit::Argument(1));
  if (arg.empty()) return;
  // A relative name is taken from the folder the program was started in (before the
  // settings' last folder is entered).
  St.Arg_File = arg[0] == St.Dir_Sep ? arg : St.Start_Dir + St.Dir_Sep + arg;
  // Started in /home/u with the argument "run/a.gmx", St.Arg_File is "/home/u/run/a.gmx" and
  // St.Arg_Dir is "/home/u/run".
  const std::size_t sep = St.Arg_File.find_last_of(St.Dir_Sep);
  St.Arg_Dir = sep == std::string::npos ? std::string() : St.Arg_File.substr(0, sep);
}

// ---------------------------------------------------------------- main window

void Open_Main_Window() {
  // The kit is started before any other call to it, and the resources are registered before the
  // window that names Menu_Main is opened.
  kit::Kit_Init();
  // States left from an earlier opening would otherwise be handed to the new bars by
  // Second_Toolbar.
  Commands() = {};
  Register_Kaleo_Resources();
  kit::WindowOpen({.title = "Kaleo Program", .width = 1000, .height = 750, .menu = Menu_Main});
  kit::WindowSelect(Main_Window);
  kit::WMenuToolbar(Toolbar_Main, 1);
  Init_Status_Bar();
  // -1 stands for no child window; the handlers test for a value above 0 before they compare
  // handles.
  St.Child_Window = -1;
}

// Parts 1, 3 and 5 hold fixed labels. The parts after them, 2, 4 and 6, take the values from the
// three Show functions below and are blanked by Close_File, so the part numbers must agree in all
// these places.
void Init_Status_Bar() {
  static const int widths[] = {900, 5000, 720, 850, 290, 600, -1};
  static const int styles[] = {0, 1, 0, 1, 0, 1, 0};
  kit::WStatusBarParts(7, widths, styles);
  kit::WStatusBarText(1, "Cell Parameters:");
  kit::WStatusBarText(3, "Space group:");
  kit::WStatusBarText(5, "HKL:");
}

// The index is not checked here, so it must be that of an existing cell; 0 is the structure's own
// cell. The six numbers take 60 characters at their normal widths, and snprintf cuts a longer line
// at the buffer's end.
void Show_Cell_Status(int cell) {
  const gemlat::Cell_Type& c = St.Cells[cell];
  char buf[96];
  std::snprintf(buf, sizeof buf, "%12.4f%12.4f%12.4f%8.2f%8.2f%8.2f", c.Lengths[0], c.Lengths[1], c.Lengths[2],
                c.Angles[0], c.Angles[1], c.Angles[2]);
  std::string line = buf;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  kit::WindowSelect(Main_Window);
  kit::WStatusBarText(2, line);
}

// Falls back from the Hermann-Mauguin symbol to the Hall symbol, and to "Unknown" when both are
// blank.
void Show_Space_Group_Status() {
  std::string t = ftext::Trimmed_Line(St.Space_Group.HM_Symbol);
  if (t.empty()) t = ftext::Trimmed_Line(St.Space_Group.Hall_Symbol);
  if (t.empty()) t = "Unknown";
  kit::WindowSelect(Main_Window);
  kit::WStatusBarText(4, t);
}

void Show_Hkl_Status(const int hkl[3]) {
  const std::string t = std::to_string(hkl[0]) + "  " + std::to_string(hkl[1]) + "  " + std::to_string(hkl[2]);
  kit::WindowSelect(Main_Window);
  // Cut to 20 characters, so very long indices lose their tail.
  kit::WStatusBarText(6, t.substr(0, 20));
}

void Show_Kaleo_About() {
  kit::WDialogLoad(Dlg_About);
  // The three labels are registered without a caption, so their texts are put in between loading
  // and showing the dialog.
  kit::WDialogPutString(1180, "02.00");
  kit::WDialogPutString(1181, "June - 2013");
  kit::WDialogPutString(1179, "Reciprocal-space visualizer of the Rivano Suite");
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  kit::WDialogUnload(Dlg_About);
}

// ---------------------------------------------------------------- the input file edited

namespace {

// The input file as the program read it last, and the text windows of the ASCII editor that
// show it: a text saved there is read again, so that the view and the status bar show the
// file's cell, space group and data, not those read before.
struct Input_Reading {
  // The text is kept beside the stamp because a save can change the file's time and leave its
  // contents as they were, and that needs no new reading.
  std::string file, text;
  osys::File_Attributes stamp;
  // While this is empty Read_Input_Again_If_Saved returns at once, so messages cost no file access
  // when no editor shows the input file.
  std::vector<int> editors;
};
Input_Reading& Reading() {
  static Input_Reading r;
  return r;
}
// A cheap comparison of existence, size and time, made before the whole text is read.
bool Same_Stamp(const osys::File_Attributes& a, const osys::File_Attributes& b) {
  return a.exists == b.exists && a.size == b.size && a.modified_ms == b.modified_ms;
}
// The input file just read.
void Note_Input_Read() {
  // To be called after a reading without error, while the folder entered by Take_Input_File is
  // still current, since St.Input_File is then a bare name. It also forgets the watched editors,
  // and a caller that wants them kept has to put them back.
  Input_Reading& r = Reading();
  r.file = ftext::Trimmed_Line(St.Input_File);
  r.text = osys::File_Text(r.file);
  r.stamp = osys::Get_Attributes(r.file);
  r.editors.clear();
}
// A text window of the editor opened on file: the input file's is watched.
void Note_Editor(int window, const std::string& file) {
  Input_Reading& r = Reading();
  std::error_code ec;
  // equivalent compares the files themselves, so two spellings of one path match. With an error
  // code given it returns false for a file it cannot find instead of throwing.
  if (window > 0 && !r.file.empty() && std::filesystem::equivalent(file, r.file, ec)) r.editors.push_back(window);
}

void Open_File_Again();

// At each message: when a text window of the editor that shows the input file saved a new
// text there (it may still be open, or be closing), the file is read again as Open reads it.
// A text that cannot be read is said and the view shown stays.
void Read_Input_Again_If_Saved() {
  // Works in stages: no editor, no work; another or no input file, the watch ends; an equal stamp,
  // no reading; an equal text, no reopening.
  Input_Reading& r = Reading();
  if (r.editors.empty()) return;
  if (ftext::Trimmed_Line(St.Input_File) != r.file) {   // the file was closed
    r.editors.clear();
    return;
  }
  const osys::File_Attributes now = osys::Get_Attributes(r.file);
  if (now.exists && !Same_Stamp(now, r.stamp)) {
    // The new stamp and text are noted before the reopening, so a text that cannot be read is
    // tried once and not again at each message.
    r.stamp = now;
    std::string text = osys::File_Text(r.file);
    if (text != r.text) {
      r.text = std::move(text);
      // The reopening calls Note_Input_Read, which empties the list, so the windows are kept here
      // and put back afterwards.
      const std::vector<int> editors = r.editors;
      // Reading overwrites St, so a full copy is taken first. After an error the copy goes back,
      // and the two status texts are written again because they are on the window and not in St.
      const Kaleo_State kept = St;
      Open_File_Again();
      if (St.Read_Error) {
        St = kept;
        Show_Cell_Status(0);
        Show_Space_Group_Status();
      }
      r.editors = editors;
    }
  }
  // Closed windows are dropped after the file check, so that a text saved just as its window
  // closes is still noticed.
  std::erase_if(r.editors, [](int w) { return !kit::Window_Exists(w); });
}

}  // namespace

// ---------------------------------------------------------------- event loop

void Run_Event_Loop() {
  // Reset_Kaleo_State runs after the settings and the argument were read, so it has to leave
  // St.Arg_File, St.Start_Dir and St.Dir_Sep as they are.
  St.Exit_Requested = 0;
  Reset_Kaleo_State();
  Reading() = {};
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  kit::Message_Enable(kit::Msg_Mouse_Move, true);
  kit::Report_Focus_Moves(true);
  Clear_Plot_Window();
  Draw_Start_Screen();
  // Close, Print and the two view buttons have nothing to act on until Open_File enables them.
  for (int item : {40010, 40107, 40117, 40112}) Enable(item, false);
  Open_Command_Line_File();
  St.Button_Held = false;
  // Used on both ways out of the loop, so the reports switched on above do not outlast it.
  auto stop_reporting = [] {
    kit::Message_Enable(kit::Msg_Mouse_Move, false);
    kit::Message_Enable(kit::Msg_Field_Changed, false);
    kit::Report_Focus_Moves(false);
  };
  while (true) {
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    Read_Input_Again_If_Saved();   // what the message then does is done on the file's data
    St.Msg_Type = kind;
    // The handlers take their data from St.Msg, so it is filled before the switch.
    St.Msg = {m.win, m.value1, m.value2, static_cast<float>(m.gx), static_cast<float>(m.gy), m.x, m.y};
    switch (kind) {
      case kit::Msg_Menu_Select:
        Handle_Menu_Command();
        // Set to 1 by the Exit command alone; Handle_Menu_Command puts it back to 0 at the start
        // of each command.
        if (St.Exit_Requested == 1) return stop_reporting();
        break;
      case kit::Msg_Push_Button: Handle_Push_Button(); break;
      case kit::Msg_Mouse_Down: Handle_Mouse_Down(); break;
      case kit::Msg_Mouse_Up: Handle_Mouse_Up(); break;
      case kit::Msg_Mouse_Move: Handle_Mouse_Move(); break;
      case kit::Msg_Expose: Handle_Expose(); break;
      case kit::Msg_Resize: Handle_Resize(); break;
      case kit::Msg_Close_Request:
        // This window is tested before the general case at the end because its handle must also go
        // back to -1; the later tests on St.Child_Window would otherwise use a closed window.
        if (St.Child_Window > 0 && m.win == St.Child_Window) {
          kit::WindowCloseChild(St.Child_Window);
          St.Child_Window = -1;
        } else if (m.win == Main_Window) {
          return stop_reporting();
        } else if (gemlat::Info_Window_Open && m.win == gemlat::Info_Window_Handle) {
          gemlat::Close_Info_Window();
        } else if (kit::Window_Exists(m.win)) {
          kit::WindowCloseChild(m.win);   // a text window ("Kaleo ASCII Editor") closes on its close box
        }
        break;
      case kit::Msg_Field_Changed: Handle_Dialog_Field(); break;
      default: break;
    }
  }
}

// Returns true when a cell was found, which Handle_Push_Button needs before it shows the indices
// of the planes.
bool Determine_And_Show_Unit_Cell() {
  // The number of console lines before the search marks where its own output starts, so cells
  // listed by an earlier search are not shown again.
  const std::size_t from = Console_Lines().size();
  const bool ok = Determine_Unit_Cell();
  const std::vector<std::string>& lines = Console_Lines();
  std::string cells;
  int shown = 0;
  // The min covers a console that became shorter during the search; the loop then finds nothing.
  for (std::size_t i = std::min(from, lines.size()); i < lines.size(); ++i) {
    // At most ten cells go into the box, in the order the search wrote them.
    if (lines[i].rfind(" -> Cell #", 0) != 0 || shown == 10) continue;
    cells += "\n" + ftext::Trimmed_Line(lines[i]);
    ++shown;
  }
  if (!ok) {
    Error_Message(" Problem! The unit cell has not been determined! ");
    return false;
  }
  // The cell found is the structure's cell now: in the status bar and in a box.
  Show_Cell_Status(0);
  const gemlat::Cell_Type& c = St.Cells[0];
  char buf[128];
  std::snprintf(buf, sizeof buf, "a = %.3f  b = %.3f  c = %.3f\nalpha = %.2f  beta = %.2f  gamma = %.2f",
                c.Lengths[0], c.Lengths[1], c.Lengths[2], c.Angles[0], c.Angles[1], c.Angles[2]);
  kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1,
                   "Unit cell determined:\n" + std::string(buf) + "\n\nCells found (best first):" + cells,
                   "Determine Unit Cell");
  return true;
}

// 1, 2 and 1037 close the dialog they come from, whichever it is; 1066 starts the cell search. The
// loaded test keeps a dialog from being unloaded twice.
void Handle_Push_Button() {
  const int v = St.Msg.Value1;
  if (v == 1 || v == 2 || v == 1037) {
    if (kit::Dialog_Loaded(St.Msg.Win)) kit::WDialogUnload(St.Msg.Win);
    if (St.Msg.Win == 112) St.Angles_Dialog_Open = false;
    // Closing dialog 106 also switches the cell plot off and lets all cells follow the mouse
    // again, since Handle_Mouse_Move passes over cells whose Move_Cell is false.
    if (St.Msg.Win == 106) {
      St.Cells_Dialog_Open = false;
      Check(40109, false);
      St.Cell_Plot_Flag = false;
      for (int i = 0; i < St.N_Cells; ++i) St.Move_Cell[i] = true;
    }
  } else if (v == 1066) {
    if (Determine_And_Show_Unit_Cell()) Show_ED_Plane_Indices();
  }
}

namespace {
// The first plane node within 5 plot units of the pointer, its layer index put in.
bool Node_Under_Pointer(Vec3i& hkl) {
  // Reflections and Plot_Points share their index. With a scale of 100 a node at (0.5, 0.2) is
  // drawn at (50, 20), so a pointer at (54, 17) hits it. If several nodes are that near, the first
  // in the list is taken; without a hit hkl is left unchanged.
  for (int i = 0; i < St.Plot_Reflections.Num_Reflections; ++i)
    if (std::fabs(St.Msg.X - St.Plot_Points[i][0] * St.Plot_Scale) <= 5 &&
        std::fabs(St.Msg.Y - St.Plot_Points[i][1] * St.Plot_Scale) <= 5) {
      hkl = St.Plot_Reflections.Reflections[i].Hkl;
      // The nodes are built for one plane and serve all its layers, so the index along the view
      // direction comes from St.Layer: with View_Dir 3 and layer 2, a node 1 3 0 is reported as 1
      // 3 2.
      if (St.View_Dir >= 1 && St.View_Dir <= 3) hkl[St.View_Dir - 1] = St.Layer[St.View_Dir - 1];
      return true;
    }
  return false;
}
// Records the press point in both coordinate pairs: Handle_Mouse_Move takes Gx and Gy for turning
// and zooming, X and Y for translation and the surface. Mouse-up messages are asked for just while
// a drag lasts.
void Start_Drag() {
  kit::Message_Enable(kit::Msg_Mouse_Up, true);
  St.Button_Held = true;
  St.Press_X = St.Msg.X;
  St.Press_Y = St.Msg.Y;
  St.Press_Gx = St.Msg.Gx;
  St.Press_Gy = St.Msg.Gy;
}
}  // namespace

// In the 3D view button 1 or 3 starts a drag. In the 2D view button 1 picks a node, and button 3
// shows the intensity map of the node picked before, so the two work in that order.
void Handle_Mouse_Down() {
  const int b = St.Msg.Value1;
  if (b == 1 || b == 3) {
    if (St.View_3D) {
      Start_Drag();
      return;
    }
    if (St.View_2D && b == 1) {
      if (St.Child_Window > 0 && St.Msg.Win == St.Child_Window) Start_Drag();
      Vec3i h{};
      // A click beside the nodes sets the picked indices to 0 0 0 and does not keep the former
      // node.
      St.Picked_Hkl = Node_Under_Pointer(h) ? h : Vec3i{};
    } else if (St.View_2D && b == 3) {
      Show_Node_Intensity_Map(St.Picked_Hkl.data());
    }
  }
}

void Handle_Mouse_Up() {
  // The same places in which Handle_Mouse_Down can start a drag.
  if (St.View_3D || (St.View_2D && St.Child_Window > 0 && St.Msg.Win == St.Child_Window)) {
    kit::Message_Enable(kit::Msg_Mouse_Up, false);
    St.Button_Held = false;
  }
}

// In the 3D view a drag changes the points and axes in place, by the active mode, and redraws. In
// the 2D view the node under the pointer goes to the status bar, and a drag turns the intensity
// surface.
void Handle_Mouse_Move() {
  if (St.View_3D) {
    if (!St.Button_Held) return;
    const int dx = St.Msg.Gx - St.Press_Gx, dy = St.Msg.Gy - St.Press_Gy;
    int w = 0, h = 0;
    kit::Target_Size(kit::Target_Window, Main_Window, w, h);
    // Both sizes are divisors in the two lines below.
    if (w <= 0 || h <= 0) return;
    // A drag over the full width or height is half a turn: 100 of 1000 units gives 18 degrees.
    const float ax = 180.0f / static_cast<float>(w) * static_cast<float>(dx);
    const float ay = static_cast<float>(dy) * 180.0f / static_cast<float>(h);
    // Value2 chooses what turns: 4 turns points, lattice axes and free axes together, 6 the points
    // and lattice axes, 5 the free axes alone. With any other value nothing turns. Cells with
    // Move_Cell false stay where they are in all three cases.
    auto turn = [&](Vec3f (*rot)(const Vec3f&, float), float angle) {
      const int keys = St.Msg.Value2;
      if (keys != 4 && keys != 5 && keys != 6) return;
      if (keys == 4 || keys == 6)
        for (int r = 0; r < St.N_Space_Points; ++r) {
          auto& p = St.Space_Points[r];
          const Vec3f v = rot(Vec3f{p[0], p[1], p[2]}, angle);
          p[0] = v[0];
          p[1] = v[1];
          p[2] = v[2];
        }
      for (int c = 0; c < St.N_Cells; ++c) {
        if (!St.Move_Cell[c]) continue;
        for (Vec3f& v : St.Lattice_Axes[c].v)
          if (keys == 4 || keys == 6) v = rot(v, angle);
        for (Vec3f& v : St.Free_Axes[c].v)
          if (keys == 4 || keys == 5) v = rot(v, angle);
      }
    };
    if (St.Mode_Rotate_XY) {
      // A horizontal drag turns about the vertical Y axis and a vertical one about X; a slanted
      // drag does both, Y first.
      if (dx != 0 && St.Show_Observed) turn(gemlat::Rotate_Vector_Y, ax);
      if (dy != 0 && St.Show_Observed) turn(gemlat::Rotate_Vector_X, ay);
    }
    if (St.Mode_Rotate_Z && dx != 0 && St.Show_Observed) turn(gemlat::Rotate_Vector_Z, ax);
    if (St.Mode_Translate) {
      // Divided by the scale, so the drawing keeps up with the pointer at any scale.
      St.Centre_Shift[0] += (St.Msg.X - St.Press_X) / St.Plot_Scale;
      St.Centre_Shift[1] += (St.Msg.Y - St.Press_Y) / St.Plot_Scale;
    }
    if (St.Mode_Zoom && St.Show_Observed) {
      // The direction of the move counts and its length does not: one message is one step of 0.9
      // or 1.1, and a purely horizontal move leaves the size alone.
      const float f = dy > 0 ? 0.9f : dy < 0 ? 1.1f : 1.0f;
      for (int r = 0; r < St.N_Space_Points; ++r)
        for (int c = 0; c < 4; ++c) St.Space_Points[r][c] *= f;
      // The free axes are scaled with the points so that the two stay in proportion; the lattice
      // axes keep their true length.
      for (Cell_Frame& fr : St.Free_Axes)
        for (Vec3f& v : fr.v)
          for (float& x : v) x *= f;
      // Collects the steps for Undo_Zoom: two enlargements of 1.1 give 1.21.
      St.Zoom_Factor *= f;
    }
    Plot_Reciprocal_Space_3D();
    // The present position becomes the new press point, because the points were changed in place;
    // measuring from the first press would apply the earlier part of the drag again.
    St.Press_Gx = St.Msg.Gx;
    St.Press_Gy = St.Msg.Gy;
    St.Press_X = St.Msg.X;
    St.Press_Y = St.Msg.Y;
  } else if (St.View_2D) {
    Vec3i h{};
    if (Node_Under_Pointer(h)) {
      St.Hover_Hkl = h;
      Show_Hkl_Status(h.data());
    }
    if (St.Button_Held) {
      // Two degrees per message whatever the distance; a move that does not go to the right counts
      // as one to the left. From 358 a step up gives 0, as fmod takes off the full turn.
      St.Surface_Azimuth = std::fmod(St.Surface_Azimuth + (St.Msg.X - St.Press_X > 0 ? 2.0f : -2.0f), 360.0f);
      // Held between 0 and 45 degrees, so further dragging at either end changes nothing.
      St.Surface_Elevation =
          std::clamp(St.Surface_Elevation + (St.Msg.Y - St.Press_Y > 0 ? 2.0f : -2.0f), 0.0f, 45.0f);
      St.Press_X = St.Msg.X;
      St.Press_Y = St.Msg.Y;
      Show_Node_Intensity_Map(St.Hover_Hkl.data(), 1);
    }
  }
}

void Handle_Expose() {
  if (St.View_2D) {
    Plot_Reciprocal_Plane();
  } else if (St.View_3D) {
    kit::WindowSelect(Main_Window);
    // The finished picture is put back from the bitmap, without drawing all the points again.
    if (St.Plot_Bitmap > 0) kit::WBitmapPut(St.Plot_Bitmap, 0, 0);
  } else {
    Draw_Start_Screen();
  }
}

void Handle_Resize() {
  if (St.View_2D) {
    Set_Plot_Scale();
    Plot_Reciprocal_Plane();
  } else if (St.View_3D) {
    // The new scale and a new bitmap must both be there before the plot is drawn.
    Set_Plot_Scale();
    New_Plot_Bitmap();
    Plot_Reciprocal_Space_3D();
  } else {
    Draw_Start_Screen();
  }
}

// ---------------------------------------------------------------- menu commands

namespace {

// For "/data/run1/qz.gmx" the folder /data/run1 is entered, St.Input_File becomes "qz.gmx" and the
// plot stem "qz". The name is later opened relative to the folder entered here.
void Take_Input_File(const std::string& name) {
  St.Settings_Path = name;
  const std::size_t sep = name.find_last_of(St.Dir_Sep);
  if (sep != std::string::npos) {
    // For a file in the root folder the separator itself is kept, as the text before it would be
    // empty.
    kit::IOsDirChange(sep == 0 ? name.substr(0, 1) : name.substr(0, sep));
    St.Input_File = name.substr(sep + 1);
  } else {
    St.Input_File = name;
  }
  // exported plots are named after the input file
  const std::size_t dot = St.Input_File.find_last_of('.');
  // The last dot is the one cut at, so "a.b.gmx" gives "a.b"; a name whose sole dot comes first is
  // kept whole.
  St.Plot_Stem = dot == std::string::npos || dot == 0 ? St.Input_File : St.Input_File.substr(0, dot);
}

}  // namespace

void Choose_Input_File() {
  St.Settings_Path = kit::IOsDirName() + St.Dir_Sep + "*.gmx";
  std::string name = St.Settings_Path;
  kit::WSelectFile("Kaleo File|*.gmx|", kit::Sel_Must_Exist | kit::Sel_Change_Dir, name, "Kaleo Files");
  // Cleared before the answer is looked at, so a cancelled choice leaves no input file.
  St.Input_File.clear();
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  Take_Input_File(name);
}

namespace {

// Returns false and leaves the picture as it is when Build_Plane_Nodes refuses d_min, which it
// reports through St.Read_Error.
bool Regenerate_Plane() {
  Build_Plane_Nodes(St.Plane_U1, St.Plane_U2, St.D_Min);
  if (St.Read_Error) return false;
  Set_Plot_Scale();
  Plot_Reciprocal_Plane();
  return true;
}

void Draw_Current() {
  if (St.View_2D) Plot_Reciprocal_Plane();
  else if (St.View_3D) Plot_Reciprocal_Space_3D();
}

// Takes the file from the pointer or, when it is null, from a dialog; reads it and sets up the
// view its data call for. The text behind the pointer must not be St.Input_File itself, which is
// cleared before the name is used.
void Open_File(const std::string* given = nullptr) {
  if (given) {
    St.Input_File.clear();
    if (!kit::IOsFileExists(*given)) {
      Error_Message("The file " + *given + " given on the command line was not found");
      return;
    }
    Take_Input_File(*given);
  } else {
    Choose_Input_File();
  }
  Read_Input_File();
  if (St.Read_Error) return;
  // Noted after the error test, so a failed reading leaves the record of the last good file as it
  // was.
  Note_Input_Read();
  // -1 leads to the 2D view, with the 3D view one command away. Any other geometry goes straight
  // to 3D and has the 2D button disabled.
  if (St.Diff_Geometry == -1) {
    for (int i : {40010, 40107, 40117, 40112}) Enable(i, true);
    Check(40117, true);
    Check(40112, false);
    Second_Toolbar(Toolbar_2D);
    for (int i : {40114, 40101, 40103}) Check(i, false);
    Check(40102, true);
    Enable(40023, false);
    Show_Cell_Status(0);
    Show_Space_Group_Status();
    // The bitmap belongs to the 3D view; 0 marks that there is none, which Handle_Expose and later
    // calls test.
    if (St.Plot_Bitmap > 0) kit::WBitmapDestroy(St.Plot_Bitmap);
    St.Plot_Bitmap = 0;
    St.View_2D = true;
    St.View_3D = false;
    // The view along c*: a* and b* span the plane and View_Dir is 3, in step with the button 40102
    // checked above.
    St.Plane_U1 = {1, 0, 0};
    St.Plane_U2 = {0, 1, 0};
    St.View_Dir = 3;
    Build_Plane_Nodes(St.Plane_U1, St.Plane_U2, St.D_Min);
    if (St.Read_Error) return;
    Set_Layer_Bounds();
    Set_Plot_Scale();
    if (St.Obs_Reflections.Num_Reflections > 0) {
      St.Show_Observed = true;
      Check(40105, true);
      Check(40013, true);
    }
    Plot_Reciprocal_Plane();
  } else {
    for (int i : {40010, 40107, 40112}) Enable(i, true);
    Enable(40117, false);
    Check(40117, false);
    Check(40112, true);
    St.View_2D = false;
    St.View_3D = true;
    Second_Toolbar(Toolbar_3D);
    St.Mode_Rotate_XY = true;
    St.Mode_Rotate_Z = St.Mode_Translate = St.Mode_Zoom = false;
    Check(40118, true);
    Show_Cell_Status(0);
    Show_Space_Group_Status();
    // The spots of the electron-diffraction planes need d_min and make the plane angles editable;
    // measured angle sets are turned into points directly.
    if (St.ED_Present) {
      St.Show_Observed = true;
      Enable(40023, true);
      Build_ED_Plane_Points(St.D_Min);
    } else {
      Angles_To_Space_Points();
    }
    Update_Cell_Frames();
    Set_Plot_Scale();
    New_Plot_Bitmap();
    if (St.Obs_Reflections.Num_Reflections > 0 || St.N_Space_Points > 0) {
      St.Show_Observed = true;
      Check(40105, true);
      if (St.Obs_Reflections.Num_Reflections > 0) Check(40013, true);
    }
    Plot_Reciprocal_Space_3D();
  }
}

// The input file read again, as Open reads it (a text saved in the editor).
void Open_File_Again() {
  // A copy is passed because Open_File clears St.Input_File before it uses the name.
  const std::string file = ftext::Trimmed_Line(St.Input_File);
  Open_File(&file);
}

}  // namespace

void Open_Command_Line_File() {
  if (St.Arg_File.empty()) return;
  const std::string file = St.Arg_File;
  // Cleared before the opening, so the argument is used once; the copy above keeps the name.
  St.Arg_File.clear();
  Open_File(&file);
}

namespace {

void Close_File() {
  // With the name gone, Read_Input_Again_If_Saved ends its watch at the next message, even if an
  // editor still shows the file.
  St.Input_File.clear();
  St.Plot_Stem.clear();
  Enable(40010, false);
  Enable(40107, false);
  for (int i : {40117, 40112}) {
    Check(i, false);
    Enable(i, false);
  }
  kit::WindowSelect(Main_Window);
  kit::WMenuToolbar(0, 2);
  for (int p : {2, 4, 6}) kit::WStatusBarText(p, "");
  // The bitmap is destroyed ahead of Reset_Kaleo_State, while its handle is still at hand.
  if (St.Plot_Bitmap > 0) kit::WBitmapDestroy(St.Plot_Bitmap);
  St.Plot_Bitmap = 0;
  Clear_Plot_Window();
  Reset_Kaleo_State();
  Draw_Start_Screen();
}

// Export and print draw the view that is shown into the hard copy.
void Hard_Copy(int device, const std::string& file) {
  // Without a view there is nothing to draw. The order matters: device and options first, then the
  // copy is opened with the file name, the normal plot routine draws into it, and "S" ends it. The
  // printer is given an empty name.
  if (!St.View_2D && !St.View_3D) return;
  kit::IGrSelect(kit::Target_Window, Main_Window);
  kit::IGrHardCopySelect(1, device);
  if (device == kit::Hard_Metafile) kit::IGrHardCopyOptions(27, 2);
  kit::IGrHardCopyOptions(5, 1);
  kit::IGrHardCopy(file);
  if (St.View_2D) {
    Plot_Reciprocal_Plane();
  } else {
    Plot_Reciprocal_Space_3D();
  }
  kit::IGrHardCopy("S");
  // Tested after the copy has ended, so that an error in finishing the file is reported too.
  if (kit::Kit_Error() == kit::Err_File)
    Error_Message("The plot could not be written" + (file.empty() ? std::string() : " to " + file));
}

void Mode_Command(int item) {
  // A click on the active mode does nothing, so the modes cannot all be switched off this way;
  // choosing another one clears the rest.
  if (Checked(item)) return;
  St.Mode_Rotate_Z = item == 40116;
  St.Mode_Rotate_XY = item == 40118;
  St.Mode_Zoom = item == 40119;
  St.Mode_Translate = item == 40120;
  for (int i : {40116, 40118, 40119, 40120}) Check(i, i == item);
}

// Divides the free axes by the collected factor, 1.21 after two steps of 1.1. The points are not
// touched, because Refresh_3D_View generates them anew at their true size.
void Undo_Zoom() {
  for (Cell_Frame& f : St.Free_Axes)
    for (Vec3f& v : f.v)
      for (float& x : v) x /= St.Zoom_Factor;
  St.Zoom_Factor = 1.0f;
}

}  // namespace

void Refresh_2D_View() { Regenerate_Plane(); }

void Refresh_3D_View() {
  // Taken from the turned frame before the points are rebuilt, so that new spots and angle points
  // come out in the orientation the user has turned them to.
  Set_Generation_Orientation();
  if (St.ED_Present) Build_ED_Plane_Points(St.D_Min, &St.Orient_A);
  else if (St.HKL_Present) Angles_To_Space_Points(&St.Orient_A);
  else Build_Lattice_Points();
  Set_Plot_Scale();
  New_Plot_Bitmap();
  Plot_Reciprocal_Space_3D();
}

void Handle_Menu_Command() {
  St.Exit_Requested = 0;
  const int c = St.Msg.Value1;
  // A command the program greyed does nothing, from whichever bar or key it came.
  if (!Enabled(c)) return;
  switch (c) {
    case 40005: Show_Kaleo_About(); break;
    case 40007: Open_File(); break;
    case 40008: Hard_Copy(kit::Hard_PostScript, St.Plot_Stem.empty() ? "kaleo.ps" : St.Plot_Stem + ".ps"); break;
    case 40009: Hard_Copy(kit::Hard_Metafile, St.Plot_Stem.empty() ? "kaleo.emf" : St.Plot_Stem + ".emf"); break;
    case 40010: Close_File(); break;
    case 40107:
      kit::WHardcopyOptions(1);
      Hard_Copy(kit::Hard_Printer, "");
      break;
    case 40013:
    case 40014:
    case 40017:
      // 0 stands for observed, 1 for calculated and 2 for the difference; the three menu items
      // behave as a radio group.
      St.Intensity_Kind = c == 40013 ? 0 : c == 40014 ? 1 : 2;
      for (int i : {40013, 40014, 40017}) Check(i, i == c);
      if (St.View_2D) Plot_Reciprocal_Plane();
      break;
    case 40018: {
      std::string name;
      kit::WSelectFile("All files|*.*|", kit::Sel_Must_Exist, name, "Editing-a-File");
      St.Edit_File = kit::Exit_Button() == kit::Exit_Ok ? name : std::string();
      // With a file chosen the command goes on into the next case, which opens the editor; a
      // cancelled choice stops here.
      if (ftext::Trimmed_Line(St.Edit_File).empty()) break;
      [[fallthrough]];
    }
    case 40115: {
      const std::string file = c == 40115 ? St.Input_File : St.Edit_File;
      if (ftext::Trimmed_Line(file).empty()) break;
      int child = -1;
      kit::WindowOpenChild(child, {.title = "Kaleo ASCII Editor"});
      if (child > 0) {
        kit::WindowSelect(child);
        // Modeless, so the event loop goes on while the text is open and can notice a save.
        kit::WEditFile(file, kit::Edit_Modeless);
        kit::WindowSelect(Main_Window);
        Note_Editor(child, ftext::Trimmed_Line(file));
      }
      break;
    }
    case 40020:
    case 40021:
    case 40025: {
      // Stays -1 unless the dialog sets it to 0, in which case the view is rebuilt.
      int status = -1;
      if (c == 40020) Change_Space_Group(status);
      else if (c == 40021) Change_D_Min(status);
      else Change_Xyz_Limits(status);
      if (c != 40020) Undo_Zoom();
      if (status != 0) break;
      if (St.View_2D) Refresh_2D_View();
      else if (St.View_3D || c == 40021) {
        if (St.View_3D) Refresh_3D_View();
      }
      break;
    }
    case 40027: Determine_And_Show_Unit_Cell(); break;
    case 40012: {
      const float old = St.D_Min;
      Edit_Resolution_Circles();
      if (!St.View_2D) break;
      // A change of d_min above 0.01 needs a new set of nodes; otherwise the present nodes are
      // drawn again, with the circles as edited.
      if (std::fabs(St.D_Min - old) > 0.01f) Regenerate_Plane();
      else Plot_Reciprocal_Plane();
      break;
    }
    case 40019: {
      int status = -1;
      Change_Unit_Cells(status);
      if (status != 0) break;
      if (St.View_2D) Refresh_2D_View();
      else if (St.View_3D) Refresh_3D_View();
      break;
    }
    case 40023:
      Open_ED_Planes_Dialog();
      St.Angles_Dialog_Open = true;
      break;
    case 40024: Open_Dynamic_Cell_Dialog(); break;
    case 40103:
      // A second click on the button leaves the user's plane and returns to the view along c*,
      // with the layer and cell commands enabled again.
      if (Checked(40103)) {
        St.Plane_U1 = {1, 0, 0};
        St.Plane_U2 = {0, 1, 0};
        St.View_Dir = 3;
        Check(40102, true);
        for (int i : {40114, 40101, 40103}) Check(i, false);
        for (int i : {40104, 40110, 40109}) Enable(i, true);
        Regenerate_Plane();
        break;
      }
      for (int i : {40114, 40101, 40102, 40109}) Check(i, false);
      Check(40103, true);
      // The layer steps and the cell plot go with the three axis views, so they are switched off
      // for a plane of the user's own.
      Enable(40104, false);
      Enable(40110, false);
      if (St.Show_Cell[0]) {
        St.Show_Cell[0] = false;
        Check(40109, false);
      }
      Enable(40109, false);
      // 0 means that two vectors were accepted. Otherwise the former plane vectors stay and their
      // nodes are drawn again.
      if (Ask_Zone_Axis() == 0) {
        for (int i = 0; i < 3; ++i) {
          St.Plane_U1[i] = static_cast<float>(St.User_U1[i]);
          St.Plane_U2[i] = static_cast<float>(St.User_U2[i]);
        }
        Build_Plane_Nodes(St.Plane_U1, St.Plane_U2, St.D_Min);
        if (St.Read_Error) break;
      }
      Set_Plot_Scale();
      Plot_Reciprocal_Plane();
      break;
    case 40101:
    case 40102:
    case 40114: {
      if (Checked(c)) break;
      // The two axes other than the view direction span the plane: b* and c* for a*, a* and c* for
      // b*, a* and b* for c*.
      St.Plane_U1 = c == 40114 ? Vec3f{0, 1, 0} : Vec3f{1, 0, 0};
      St.Plane_U2 = c == 40102 ? Vec3f{0, 1, 0} : Vec3f{0, 0, 1};
      St.View_Dir = c == 40114 ? 1 : c == 40101 ? 2 : 3;
      for (int i : {40114, 40101, 40102}) Check(i, i == c);
      Check(40103, false);
      for (int i : {40104, 40110, 40109}) Enable(i, true);
      Regenerate_Plane();
      break;
    }
    case 40104:
    case 40110:
      if (St.View_Dir >= 1 && St.View_Dir <= 3) {
        int& l = St.Layer[St.View_Dir - 1];
        // Held within the bounds from Set_Layer_Bounds, so at the last layer the command just
        // redraws. The nodes are the same for all layers and need no rebuilding.
        l = c == 40104 ? std::min(l + 1, St.Layer_Max[St.View_Dir - 1]) : std::max(l - 1, St.Layer_Min[St.View_Dir - 1]);
        Plot_Reciprocal_Plane();
      }
      break;
    case 40105:
      St.Show_Observed = !Checked(40105);
      Check(40105, St.Show_Observed);
      Draw_Current();
      break;
    case 40106:
      St.Show_Absences = !Checked(40106);
      Check(40106, St.Show_Absences);
      if (St.View_2D) Plot_Reciprocal_Plane();
      break;
    case 40111:
      St.Res_Circles_On = !Checked(40111);
      Check(40111, St.Res_Circles_On);
      if (St.View_2D) Plot_Reciprocal_Plane();
      break;
    case 40109:
      St.Cell_Plot_Flag = !Checked(40109);
      Check(40109, St.Cell_Plot_Flag);
      // In the 3D view the flag also switches the first cell and opens the dialog of cell ranges;
      // in the 2D view a redraw is enough.
      if (St.View_3D) {
        St.Show_Cell[0] = St.Cell_Plot_Flag;
        St.Cells_Dialog_Open = St.Cell_Plot_Flag;
        if (St.Cell_Plot_Flag) Open_Cell_Ranges_Dialog();
      }
      Draw_Current();
      break;
    case 40112:
      if (Checked(40112)) break;
      St.View_2D = false;
      St.View_3D = true;
      Check(40117, false);
      Check(40112, true);
      Second_Toolbar(Toolbar_3D);
      St.Mode_Rotate_XY = true;
      Check(40118, true);
      Build_Lattice_Points();
      Update_Cell_Frames();
      Set_Plot_Scale();
      New_Plot_Bitmap();
      if (St.Obs_Reflections.Num_Reflections > 0) {
        St.Show_Observed = true;
        Check(40105, true);
      }
      Plot_Reciprocal_Space_3D();
      break;
    case 40113: St.Exit_Requested = 1; break;
    case 40116:
    case 40118:
    case 40119:
    case 40120: Mode_Command(c); break;
    case 40117:
      if (Checked(40117)) break;
      // The 3D picture is given up here; the 3D command makes a new bitmap when it is chosen
      // again.
      if (St.Plot_Bitmap > 0) kit::WBitmapDestroy(St.Plot_Bitmap);
      St.Plot_Bitmap = 0;
      St.View_2D = true;
      St.View_3D = false;
      Check(40117, true);
      Check(40112, false);
      Second_Toolbar(Toolbar_2D);
      if (St.Obs_Reflections.Num_Reflections > 0) {
        St.Show_Observed = true;
        Check(40105, true);
      }
      Clear_Plot_Window();
      Regenerate_Plane();
      break;
    case 40122:
      // Back to the XY rotation mode with no shift of the centre; the orientation and the zoom
      // reached so far are kept.
      St.Mode_Rotate_XY = true;
      St.Mode_Rotate_Z = St.Mode_Translate = St.Mode_Zoom = false;
      for (int i : {40116, 40118, 40119, 40120}) Check(i, i == 40118);
      St.Centre_Shift = {0, 0};
      Plot_Reciprocal_Space_3D();
      break;
    default: break;   // help, listing and the dialogs not built here: no action
  }
}

// ---------------------------------------------------------------- settings dialogs

void Change_Space_Group(int& status) {
  // Set_SpaceGroup writes straight into St.Space_Group, so this copy is what brings the old group
  // back after a symbol it does not accept.
  const gemlat::Space_Group_Type copy = St.Space_Group;
  kit::WDialogLoad(Dlg_Space_Group);
  kit::WDialogPutString(1039, ftext::Trimmed_Line(St.Space_Group.HM_Symbol));
  status = -1;
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  if (kit::Exit_Button() == kit::Exit_Ok) {
    // OK gives status 0 even for a blank or refused symbol; the caller then redraws with the group
    // unchanged.
    status = 0;
    std::string text;
    kit::WDialogGetString(1039, text);
    text = ftext::Trimmed_Line(text);
    if (!text.empty()) {
      // Clears an error left from an earlier call, which would otherwise count against this
      // symbol.
      gemlat::Reset_Symmetry_Error();
      gemlat::Set_SpaceGroup(text, St.Space_Group);
      if (gemlat::Symmetry_Error) {
        Error_Message(ftext::Trimmed_Line(gemlat::Symmetry_Error_Message));
        St.Space_Group = copy;
      }
    }
  }
  Show_Space_Group_Status();
  kit::WDialogUnload(Dlg_Space_Group);
}

// The values are read into locals and tested before St is changed, so a cancel or a refused d_min
// leaves the state and status -1 as they were.
void Change_D_Min(int& status) {
  kit::WDialogLoad(Dlg_Resolution);
  kit::WDialogPutReal(1040, St.D_Min);
  kit::WDialogPutReal(1065, St.D_Max);
  kit::WDialogPutReal(1041, St.Wavelength);
  const float old = St.D_Min;
  status = -1;
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  if (kit::Exit_Button() != kit::Exit_Ok) {
    kit::WDialogUnload(Dlg_Resolution);
    return;
  }
  float dmin = St.D_Min, dmax = St.D_Max, wave = St.Wavelength;
  kit::WDialogGetReal(1040, dmin);
  kit::WDialogGetReal(1065, dmax);
  kit::WDialogGetReal(1041, wave);
  kit::WDialogUnload(Dlg_Resolution);
  // Written as a negation so that a NaN is refused as well; infinity is caught by isfinite.
  if (!(dmin > 0) || !std::isfinite(dmin)) {
    // the node generators run to 1/d_min: a d_min that is not positive is refused
    Error_Message("The resolution limit d_min must be a positive number of angstroms");
    return;
  }
  status = 0;
  St.D_Min = dmin;
  St.D_Max = dmax;
  St.Wavelength = wave;
  // Only a smaller d_min resets the box: from 1.0 to 0.5 the limits become -2 to 2 on all axes.
  // With a larger one the limits set before remain.
  if (old > St.D_Min) {
    const float q = 1.0f / St.D_Min;
    St.Limits_XYZ = {-q, -q, -q, q, q, q};
  }
}

void Change_Xyz_Limits(int& status) {
  kit::WDialogLoad(Dlg_Limits);
  // Limits_XYZ holds the three minima and then the three maxima, so column c and row r are entry c
  // * 3 + r: the maximum along y is entry 4. The grid itself counts from 1.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) kit::WGridPutCellReal(1063, c + 1, r + 1, St.Limits_XYZ[c * 3 + r]);
  status = -1;
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  if (kit::Exit_Button() != kit::Exit_Ok) {
    kit::WDialogUnload(Dlg_Limits);
    return;
  }
  status = 0;
  int defaults = 0;
  kit::WDialogGetCheckBox(1064, defaults);
  // The ticked box overrides whatever stands in the grid; the limits come from the current d_min,
  // which must not be 0.
  if (defaults == 1) {
    const float q = 1.0f / St.D_Min;
    St.Limits_XYZ = {-q, -q, -q, q, q, q};
  } else {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 2; ++c) kit::WGridGetCellReal(1063, c + 1, r + 1, St.Limits_XYZ[c * 3 + r]);
      // a box typed from its upper end along an axis is the same box: no point would lie in it
      if (St.Limits_XYZ[r] > St.Limits_XYZ[r + 3]) std::swap(St.Limits_XYZ[r], St.Limits_XYZ[r + 3]);
    }
  }
  kit::WDialogUnload(Dlg_Limits);
}

// ---------------------------------------------------------------- the program

int Run_Kaleo() {
  // The settings come first because the argument is completed with the start folder and separator
  // they set. They are written after the loop but before Kit_Close, since the writing still calls
  // the kit.
  Read_Settings_File();
  Get_Command_Line_File();
  Open_Main_Window();
  Run_Event_Loop();
  Write_Settings_File();
  kit::Kit_Close();
  return 0;
}

}  // namespace kaleo
