/*
 * Runs the main window: a message loop turns menu commands into calls that work on the one
 * Program_State behind Program(). An input file is read into the job, goes by name to the separate
 * fourier program and comes back as a binary map for Load_Map; a map file goes to Load_Map without
 * that run. Run_Plot_Window then takes over with its own loop and answers whether the whole
 * program must end. A failed open or save shows a box and raises Error_Flag, which the loop clears
 * before it handles the next menu command.
 */
#include "tools/ondara/ondara_window.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "tools/ondara/input_dialog.h"
#include "tools/ondara/isosurface_view.h"
#include "tools/ondara/map_model.h"
#include "tools/ondara/plot_window.h"
#include "tools/ondara/section_draw.h"
#include "tools/ondara/settings_file.h"

namespace ondara {

namespace {

// Both kinds of separator count: "/data/a.inp" gives "a.inp". A path that ends in a separator
// gives an empty name.
std::string Base_Name(const std::string& path) {
  const std::size_t s = path.find_last_of("/\\");
  return s == std::string::npos ? path : path.substr(s + 1);
}
// The name up to its last "." (of the file name), or the whole name.
std::string Stem(const std::string& name) {
  // A dot counts only after the last separator: "/run.1/map" stays whole, "/run.1/map.bin" gives
  // "/run.1/map". The folder is kept, so callers can add another extension and land beside the
  // file.
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name : name.substr(0, dot);
}
void Error_Box(const std::string& text) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Exclamation, 1, text, "Error Message"); }

// Plot is greyed because the job just read has no map of its own yet. A successful engine run
// enables it again through Menus_After_Map.
void Menus_After_Input() {
  kit::WMenuSetState(kCmd_Fourier, kit::Menu_Enabled, 1);
  kit::WMenuSetState(kCmd_Save, kit::Menu_Enabled, 1);
  kit::WMenuSetState(kCmd_Plot, kit::Menu_Enabled, 0);
}
// When the map came from running an input file (File_Kind 0), Fourier is greyed until an edit or a
// newly read input file enables it.
void Menus_After_Map() {
  Program_State& p = Program();
  kit::WMenuSetState(kCmd_Fourier, kit::Menu_Enabled, p.File_Kind == 0 ? 0 : 1);
  kit::WMenuSetState(kCmd_Plot, kit::Menu_Enabled, 1);
  kit::WMenuSetState(kCmd_Save, kit::Menu_Enabled, 1);
  kit::WMenuSetState(kCmd_Output, kit::Menu_Enabled, 1);
}

// Replaces the whole map state or nothing. The reader starts from default fields, so no value of
// the earlier map can linger in the new one.
bool Load_Map(const std::string& bin) {
  std::string message;
  // A map that cannot be read leaves the one read before (and whether there is one) as it was.
  Map_State before = std::move(Map());
  Map() = Map_State{};
  if (!Read_Binary_Map(bin, message)) {
    Map() = std::move(before);
    Error_Box(message);
    return false;
  }
  Program_State& p = Program();
  p.Map_Loaded = true;
  // the atoms and structure nodes of an earlier map are not this one's
  Release_Cell_Atoms();
  Nodes() = Structure_Nodes{};
  // a new map starts from the first layer of the z sections, the mode and legend kept
  View_State& v = View();
  v.View_Axis = 1;
  // Layers, limits and the plane were chosen for the old grid: layer 60 kept for a map of 40
  // layers would lie outside it.
  v.Layer_X = v.Layer_Y = v.Layer_Z = 1;
  v.Add_Layers = false;
  v.Nlayer_Ranges = 1;
  v.Sum_All = true;
  v.Sum_Positive = v.Sum_Negative = false;
  v.User_Level_Limits = false;
  v.Plane_Mode = false;
  v.Show_Atoms = false;
  // A surface computed from the old density must not pass for one of this map.
  Iso().Iso_Ready = false;
  Iso().Iso_Sigma_Level = 1.5f;
  const auto& g = Map().Ngrid;
  kit::WStatusBarText(1, "Map " + std::to_string(g[0]) + " x " + std::to_string(g[1]) + " x " + std::to_string(g[2]) +
                             " read from " + Base_Name(bin));
  Menus_After_Map();
  return true;
}

bool Open_Chosen_File(const std::string& chosen);

// Expects Inp_File to be set by the caller, since the status bar shows that field and not name. An
// unreadable file, a line that cannot be understood and an incomplete job each get a box of their
// own.
bool Read_Input(const std::string& name) {
  std::vector<std::string> lines;
  if (!units::Read_Whole_Lines(name, lines)) {
    Error_Box("Error opening the input file");
    return false;
  }
  Program_State& p = Program();
  // The job read is taken only when the file can be run: otherwise the reason is said now,
  // as the Fourier program would say it, and what was loaded before stays.
  Fourier_Job job = p.Job;
  std::string why;
  if (!Read_Fourier_Input(lines, job, &why)) {
    Error_Box("Error reading the input file " + name + ": " + why);
    return false;
  }
  // A file can be read without error and still lack something the run needs; an empty answer means
  // that nothing is missing.
  if (const std::string missing = Missing_In_Fourier_Input(job); !missing.empty()) {
    Error_Box("The input file " + name + " cannot be run: " + missing);
    return false;
  }
  p.Job = std::move(job);
  Menus_After_Input();
  kit::WStatusBarText(2, "File: " + p.Inp_File);
  return true;
}

// Opens a file by kind; false with the box shown.
bool Open_File(const std::string& chosen) {
  Program_State& p = Program();
  // A file that cannot be opened leaves what was loaded before as it was.
  const Program_State before = p;
  if (Open_Chosen_File(chosen)) return true;
  // The copy also holds the old Error_Flag, so the flag is raised after the copy is put back. In
  // the other order the failure would be lost.
  p = before;
  p.Error_Flag = true;
  return false;
}

// Changes Program_State step by step before it knows whether the file will load, so call it
// through Open_File, which undoes those changes on failure.
bool Open_Chosen_File(const std::string& chosen) {
  Program_State& p = Program();
  p.Error_Flag = false;
  p.Code_Name = ftext::Trimmed_Both_Tabs(chosen);
  if (!kit::IOsFileExists(p.Code_Name)) {
    // The extension is added only to a name without a known one, and only if that file exists:
    // "quartz" finds quartz.inp, while a missing "quartz.bin" is reported as not found.
    if (File_Kind_Of(p.Code_Name) < 0 && kit::IOsFileExists(p.Code_Name + ".inp")) p.Code_Name += ".inp";
    else {
      Error_Box("Input Control File Not Found");
      p.Code_Name.clear();
      return false;
    }
  }
  const int kind = File_Kind_Of(p.Code_Name);
  if (kind < 0) {
    Error_Box("Input file type is unknown");
    return false;
  }
  p.File_Kind = kind;
  p.Work_Dir = kit::IOsDirName();
  p.Input_Cancelled = false;
  // Code_Name held the full path up to here and is about to become the bare name,
  // "/data/quartz.inp" turning into "quartz". The branches below need the path.
  const std::string file = p.Code_Name;
  // the code is the file's name without its folder and its last extension
  p.Code_Name = Stem(Base_Name(file));
  if (kind == 0) {
    p.Inp_File = file;
    return Read_Input(p.Inp_File);
  }
  // A map opened by itself has no input file. The empty name makes Run_Fourier_Engine refuse, and
  // makes Save_Input propose a name taken from Bin_File.
  p.Inp_File.clear();
  if (kind == 1) {
    p.Bin_File = file;
  } else {
    p.Map_File = file;
    // Kinds 2 and 3 both load the .bin beside the chosen file. For kind 3 the conversion below
    // writes it first; for kind 2 it has to be there already.
    p.Bin_File = Stem(p.Map_File) + ".bin";
    if (kind == 3) {
      std::string message;
      std::vector<std::string> notes;
      if (!Convert_Gmx_Map(p.Map_File, p.Bin_File, message, &notes)) {
        Error_Box(message);
        return false;
      }
      // Notes are not failures: they are shown one by one and loading goes on.
      for (const std::string& n : notes) kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, n, "Information");
    }
  }
  if (!Load_Map(p.Bin_File)) return false;
  kit::WStatusBarText(2, "File: " + Base_Name(file));
  return true;
}

// Looks beside the input file for the .fout listing, then for .out, and asks the user when neither
// exists.
void View_Output() {
  Program_State& p = Program();
  std::string out = Stem(p.Inp_File) + ".fout";
  if (!kit::IOsFileExists(out)) out = Stem(p.Inp_File) + ".out";
  // Without an input file the names tried are just ".fout" and ".out", so the empty test sends the
  // user to the file box whatever was found.
  if (p.Inp_File.empty() || !kit::IOsFileExists(out)) {
    out.clear();
    kit::WSelectFile("Fourier Output |*.out;*.fout|", kit::Sel_Must_Exist, out, "Load Output Fourier File");
    if (kit::Exit_Button() != kit::Exit_Ok) return;
  }
  p.Out_File = out;
  // The number alone is not enough, as the window may be gone while its handle is still stored. -1
  // means that none is open.
  if (p.Child_Window < 0 || !kit::Window_Exists(p.Child_Window)) {
    int h = -1;
    kit::WindowOpenChild(h, {.title = "View of calculations"});
    p.Child_Window = h;
  }
  if (p.Child_Window < 0) return;
  kit::WindowSelect(p.Child_Window);
  kit::WEditFile(out, kit::Edit_Modeless | kit::Edit_Read_Only);
  // Window 0 is selected again so that later calls act on the main window and not on the listing.
  kit::WindowSelect(0);
}

// Returns nothing: callers learn the outcome from Error_Flag and Input_Cancelled. A failed write
// leaves Inp_File and Data_Modified alone, so the edits still count as unsaved.
void Save_Input() {
  Program_State& p = Program();
  std::string name = p.Inp_File.empty() ? Stem(p.Bin_File) + ".inp" : p.Inp_File;
  kit::WSelectFile("Fourier Input File|*.inp|", kit::Sel_Save, name, "Save Input Data");
  if (kit::Exit_Button() != kit::Exit_Ok) {
    p.Data_Modified = false;
    p.Input_Cancelled = true;
    return;
  }
  // The name with its extension before anything is replaced.
  name = ftext::Trimmed_Both_Tabs(name);
  // Only the file name is searched, so the dot of a folder such as "run.1" does not hide a missing
  // extension.
  if (Base_Name(name).find('.') == std::string::npos) name += ".inp";
  if (!osys::Write_File_Atomically(name, Fourier_Input_Text(p.Job))) {
    Error_Box("Cannot open the input file");
    p.Error_Flag = true;
    return;
  }
  p.Inp_File = name;
  p.Data_Modified = false;
  p.Input_Cancelled = false;
}

// The dialog works on this copy, so a cancelled edit leaves the program's job alone. A field added
// to Input_Edit must be carried here and in Program_Of_Edit, or its edits are lost.
Input_Edit Edit_Of_Program() {
  const Program_State& p = Program();
  return Input_Edit{.Job = p.Job, .Code_Name = p.Code_Name, .Work_Dir = p.Work_Dir, .Out_File = p.Out_File};
}
void Program_Of_Edit(const Input_Edit& e) {
  Program_State& p = Program();
  p.Job = e.Job;
  p.Code_Name = e.Code_Name;
  p.Work_Dir = e.Work_Dir;
  p.Out_File = e.Out_File;
}

// An Edit command: the dialog on its page; a change disables Plot (the title alone leaves
// it) and enables the engine run, Save and Print File.
void Edit_Command(int command) {
  Program_State& p = Program();
  p.Input_Cancelled = false;
  const int page = Edit_Command_Page(command);
  p.Data_Modified = false;
  Input_Edit e = Edit_Of_Program();
  if (!Edit_Input_Data(e, page)) {
    p.Input_Cancelled = true;
    return;
  }
  Program_Of_Edit(e);
  p.Data_Modified = true;
  // After an edit the loaded map no longer matches the job. The title has no bearing on the
  // density, so that edit leaves Plot as it was.
  if (command != kCmd_Edit_Title) kit::WMenuSetState(kCmd_Plot, kit::Menu_Enabled, 0);
  for (int id : {kCmd_Fourier, kCmd_Save, kCmd_Print}) kit::WMenuSetState(id, kit::Menu_Enabled, 1);
}

// File New: a job edited on fresh fields and saved as a new input file.
void New_Input_Data() {
  Program_State& p = Program();
  // Starts from default fields and not from Program(), so a new job takes over nothing from the
  // one loaded before.
  Input_Edit e;
  e.Job.Map_Title = "****---- Ondara Program ----****";
  e.Job.Column_Order = {1, 2, 3, 4, 5, 6, 7, 0, 0};
  if (!Edit_Input_Data(e, kFresh_Fields)) {
    p.Input_Cancelled = true;
    return;
  }
  p.Input_Cancelled = false;
  Program_Of_Edit(e);
  // The folder is entered before the file is named and saved, so a relative name lands in the
  // chosen folder.
  if (!p.Work_Dir.empty() && !kit::IOsDirChange(p.Work_Dir)) {
    Error_Box("The working directory " + p.Work_Dir + " cannot be entered");
    p.Error_Flag = true;
    return;
  }
  p.Inp_File = ftext::Trimmed_Both_Tabs(p.Code_Name);
  // A typed extension is replaced: "quartz.dat" and "quartz" both become "quartz.inp".
  if (Base_Name(p.Inp_File).find('.') != std::string::npos) p.Inp_File = Stem(p.Inp_File);
  p.Inp_File += ".inp";
  p.File_Kind = 0;
  p.Data_Modified = true;
  Save_Input();
  if (p.Error_Flag || p.Input_Cancelled) return;
  kit::WStatusBarText(2, "File: " + p.Inp_File);
  kit::WMenuSetState(kCmd_Fourier, kit::Menu_Enabled, 1);
}

// The main window between commands: the program's name and version, and what it is for.
void Show_Title_Screen() {
  // Window, area and units are set here because a child window or the plot may have left others.
  // Positions below are therefore fractions of the main window.
  kit::WindowSelect(0);
  kit::IGrSelect(kit::Target_Window, 0);
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrBackground(0xFFFFFF);
  kit::IGrClear();
  kit::IGrColour("Blue");
  kit::IGrCharJustify(kit::Justify_Centre);
  kit::WGrTextFont(0, 0, 0.04, 0.1);
  kit::IGrCharOut(0.5, 0.6, "Ondara Program 04.06");
  kit::WGrTextFont(0, 0, 0.018, 0.05);
  kit::IGrCharOut(0.5, 0.5, "A graphical tool for Fourier Maps");
  kit::IGrCharOut(0.5, 0.45, "(X-ray & Neutron Data)");
  kit::WGrTextFont(0, 0, 0.0133, 0.04);
  kit::IGrCharJustify(kit::Justify_Left);
  kit::IGrColour("Black");
}

}  // namespace

// Built at first use and shared by all callers, the plot window included; a change made through
// the reference is seen everywhere.
Program_State& Program() {
  static Program_State s;
  return s;
}

// The last extension decides, and case does not matter: "a.MAP" gives 3, "a.map.txt" gives -1.
int File_Kind_Of(const std::string& name) {
  const std::string base = Base_Name(name);
  const std::size_t dot = base.find_last_of('.');
  if (dot == std::string::npos) return -1;
  std::string ext = ftext::Lower(base.substr(dot + 1));
  if (ext == "inp") return 0;
  if (ext == "bin") return 1;
  if (ext == "asc") return 2;
  if (ext == "map") return 3;
  return -1;
}

// Three things must hold before a map is loaded: the program started, it ended with status 0, and
// it left a binary map that was not there before or has a new write time.
bool Run_Fourier_Engine() {
  Program_State& p = Program();
  p.Fourier_Run_Ok = false;
  // This refusal shows no box: after an error or a cancelled dialog, or with only a map open,
  // nothing is started.
  if (p.Error_Flag || p.Input_Cancelled || p.Inp_File.empty()) return false;
  const std::string bin = Stem(p.Inp_File) + ".bin";
  // A map of an earlier run must not pass for the result of this one.
  std::error_code ec;
  const bool had_old = std::filesystem::exists(bin, ec);
  // Noted before the run, for the comparison after it. The error_code forms keep a file system
  // failure from throwing.
  const auto old_time = had_old ? std::filesystem::last_write_time(bin, ec) : std::filesystem::file_time_type{};
  kit::WCursorShape(1);
  kit::WStatusBarText(1, "Fourier Program is running...");
  kit::Kit_Clear_Error();
  std::string reason;
  const int status = kit::IOsSuiteCommand({"fourier", p.Inp_File}, kit::Os_Wait | kit::Os_Hidden, reason);
  // Read at once, so that the status bar and cursor calls below cannot change it.
  const int err = kit::Kit_Error();
  kit::WStatusBarText(1, "");
  kit::WCursorShape(0);
  if (err == kit::Err_Command || status < 0) {
    Error_Box("Error executing Fourier Calculations: the program fourier could not be started");
    p.Error_Flag = true;
    return false;
  }
  if (status != 0) {
    // the reason fourier gives on its standard error, where the user looks
    std::string said;
    // Line feeds become CR LF for the box, and trailing line ends and blanks are then dropped so
    // that no empty lines hang below the reason.
    for (char c : reason) said += c == '\n' ? std::string("\r\n") : std::string(1, c);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
    Error_Box("Error executing Fourier Calculations: fourier ended with status " + std::to_string(status) +
              (said.empty() ? std::string() : ":\r\n" + said));
    p.Error_Flag = true;
    return false;
  }
  if (!std::filesystem::exists(bin, ec) || (had_old && std::filesystem::last_write_time(bin, ec) == old_time)) {
    Error_Box("Error executing Fourier Calculations: no new binary map " + bin + " was written");
    p.Error_Flag = true;
    return false;
  }
  p.Fourier_Run_Ok = true;
  p.Data_Modified = false;
  kit::WStatusBarText(2, "File: " + p.Inp_File);
  p.Bin_File = bin;
  // Fourier_Run_Ok tells only that the engine ended well; the answer returned here also needs the
  // new map to be readable.
  return Load_Map(bin);
}

// Has to run before the window opens, which names its menu by number. Level 1 rows belong to the
// popup above them, while Plot and Quit are commands on the bar itself. The main toolbar is
// registered with the plot resources.
void Register_Resources() {
  static const kit::Menu_Resource menus[] = {
      {.id = kMain_Menu,
       .rows = {
           {.level = 0, .kind = kit::Item_Popup, .caption = "File"},
           {.level = 1, .id = kCmd_New, .caption = "New"},
           {.level = 1, .id = kCmd_Open, .caption = "Open"},
           {.level = 1, .id = kCmd_Save, .caption = "Save"},
           {.level = 1, .id = kCmd_Print, .caption = "Print File"},
           {.level = 1, .id = kCmd_Exit, .caption = "Exit"},
           {.level = 0, .kind = kit::Item_Popup, .caption = "Edit"},
           {.level = 1, .id = kCmd_Edit_Title, .caption = "Title"},
           {.level = 1, .id = kCmd_Edit_Files, .caption = "Data Files"},
           {.level = 1, .id = kCmd_Edit_Cell, .caption = "Cell Parameters"},
           {.level = 1, .id = kCmd_Edit_Space_Group, .caption = "Space Group"},
           {.level = 1, .id = kCmd_Edit_Atoms, .caption = "Atoms"},
           {.level = 1, .id = kCmd_Edit_List, .caption = "List Information"},
           {.level = 1, .id = kCmd_Edit_Fourier, .caption = "Fourier Procedure"},
           {.level = 1, .id = kCmd_Edit_Reflections, .caption = "Reflections"},
           {.level = 1, .id = kCmd_Edit_Peaks, .caption = "Scan Peaks"},
           {.level = 0, .kind = kit::Item_Popup, .caption = "Calculations"},
           {.level = 1, .id = kCmd_Fourier, .caption = "Fourier Program"},
           {.level = 1, .id = kCmd_Output, .caption = "Output Fourier"},
           {.level = 0, .id = kCmd_Plot, .caption = "Plot"},
           {.level = 0, .kind = kit::Item_Popup, .caption = "Help"},
           {.level = 1, .id = kCmd_Help, .caption = "Help"},
           {.level = 1, .id = kCmd_About, .caption = "About..."},
           {.level = 0, .id = kCmd_Quit, .caption = "Quit"},
       }},
  };
  kit::Register_Menus(menus);
  using R = kit::Control_Row;
  static const kit::Dialog_Resource dialogs[] = {
      {113, "Ondara Program",
       {R{.id = 1030, .kind = kit::Ctl_Label, .caption = "Ondara: Fourier maps of the Rivano Suite"},
        R{.id = 1033, .kind = kit::Ctl_Label, .caption = ""},
        R{.id = 1058, .kind = kit::Ctl_Label, .caption = ""},
        R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default}}},
  };
  kit::Register_Dialogs(dialogs);
  Register_Plot_Resources();
  Register_Input_Dialogs();
}

// Opens a file given at start, then serves commands until one of them, or the plot window, ends
// the loop. The questions about unsaved input and changed settings come after the loop, whichever
// way it ended.
int Run_Ondara(const std::vector<std::string>& args) {
  kit::Kit_Init();
  Register_Resources();
  Program() = Program_State{};
  View() = View_State{};
  Program().Job.Map_Title = "****---- Ondara Program ----****";
  kit::WindowOpen({.title = "Ondara Program", .menu = kMain_Menu});
  kit::WMenuToolbar(kMain_Bar, 1);
  static const int status_widths[] = {5000, 3000, -1};
  kit::WStatusBarParts(3, status_widths);
  const osys::Date_Time now = osys::Now();
  char date[32];
  std::snprintf(date, sizeof date, "Date: %2d-%2d-%4d", now.day, now.month, now.year);
  kit::WStatusBarText(3, date);
  // Nothing is loaded yet, so the commands that need a job, a map or a listing start greyed.
  for (int item : {kCmd_Plot, kCmd_Save, kCmd_Fourier, kCmd_Output}) kit::WMenuSetState(item, kit::Menu_Enabled, 0);
  const bool unix_layout = kit::Os_Separator() == '/';
  Default_Settings();
  Settings_Changed() = false;
  Read_Settings_File("RIVANO", unix_layout);
  Apply_Settings_Colours();
  bool running = true;
  // The tests below stop at the first failure: a map file skips the engine, an input file must get
  // through it, and only then does the plot window open. If that window answers true, the loop is
  // never entered.
  if (!args.empty() && !ftext::Trimmed_Both_Tabs(args[0]).empty()) {
    // an input file is run at once; its map, or the map given, is drawn
    if (Open_File(args[0]) && (Program().File_Kind != 0 || Run_Fourier_Engine()) && Run_Plot_Window()) running = false;
  } else {
    Program().Work_Dir = Last_Directory("", unix_layout);
  }
  if (running) Show_Title_Screen();
  while (running) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if ((kind == kit::Msg_Expose || kind == kit::Msg_Resize) && msg.win == 0) {
      Show_Title_Screen();
      continue;
    }
    if (kind == kit::Msg_Close_Request) {
      // Closing window 0 ends the program. Closing the listing only marks it as gone, and
      // View_Output then opens a new one.
      if (msg.win == 0) running = false;
      else if (msg.win == Program().Child_Window) {
        kit::WindowCloseChild(msg.win);
        Program().Child_Window = -1;
      }
      continue;
    }
    if (kind != kit::Msg_Menu_Select) continue;
    // Without this, one failed command would make Run_Fourier_Engine refuse for good.
    Program().Error_Flag = false;
    switch (msg.value1) {
      case kCmd_Open: {
        std::string name = kit::IOsDirName() + kit::Os_Separator();
        kit::WSelectFile("Fourier Input File|*.inp;*.bin;*.asc;*.map|", kit::Sel_Must_Exist, name, "Load Input File");
        // An input file is only read here; its run waits for the Fourier command, unlike a file
        // given at start.
        if (kit::Exit_Button() == kit::Exit_Ok && Open_File(name) && Program().File_Kind != 0) {
          if (Run_Plot_Window()) running = false;
          else Show_Title_Screen();
        }
        break;
      }
      case kCmd_Fourier:   // once: its map is read and drawn after it
        if (Run_Fourier_Engine()) {
          if (Run_Plot_Window()) running = false;
          else Show_Title_Screen();
        }
        break;
      case kCmd_Output: View_Output(); break;
      case kCmd_Save: Save_Input(); break;
      case kCmd_Print: {
        std::string name;
        kit::WSelectFile("Fourier files|*.inp;*.out;*.fout|", kit::Sel_Must_Exist, name, "Print Fourier Files");
        if (kit::Exit_Button() != kit::Exit_Ok || ftext::Trimmed_Both_Tabs(name).empty()) break;
        kit::WHardcopyOptions(1);
        if (kit::Exit_Button() == kit::Exit_Ok && !kit::IGrHardcopyTextFile(ftext::Trimmed_Both_Tabs(name)))
          Error_Box("The file " + ftext::Trimmed_Both_Tabs(name) + " could not be printed");
        break;
      }
      case kCmd_Help: {   // the suite's manual, nothing without a suite folder
        const std::string suite = ftext::Trimmed_Both_Tabs(kit::IOsVariable("RIVANO"));
        if (!suite.empty()) {
          const std::string sep(1, kit::Os_Separator());
          kit::WHelpFile(suite + sep + "Html" + sep + "fourier.html");
        }
        break;
      }
      case kCmd_About:
        kit::WDialogLoad(113);
        kit::WDialogPutString(1058, "March - 2007");
        kit::WDialogPutString(1033, "04.06");
        kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
        kit::WDialogUnload();
        break;
      case kCmd_Plot:
        if (Program().Map_Loaded) {
          if (Run_Plot_Window()) running = false;
          else Show_Title_Screen();
        }
        break;
      case kCmd_New: New_Input_Data(); break;
      case kCmd_Exit:
      case kCmd_Quit: running = false; break;
      default:
        // The Edit commands arrive here; page 0 marks a command that is not one of them.
        if (Edit_Command_Page(msg.value1) != 0) Edit_Command(msg.value1);
        break;
    }
  }
  if (Program().Data_Modified) {
    kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Question, 1, "Do you want to save the last modifications?", "Ondara Program");
    if (kit::Exit_Button() == kit::Exit_Ok) Save_Input();
  }
  if (Settings_Changed()) {
    kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Question, 1, "Do you want to save the present settings?", "Ondara Program");
    if (kit::Exit_Button() == kit::Exit_Ok && !Write_Settings_File("RIVANO", unix_layout))
      Error_Box("The settings file could not be written");
  }
  Last_Directory("write", unix_layout);
  kit::WindowClose();
  return 0;
}

}  // namespace ondara
