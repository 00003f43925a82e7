/*
 * Starts the plotting program, opens profile files, and turns menu commands and mouse messages
 * into actions on a shared list of profiles. Run_Grafel fills the configuration and preferences,
 * opens the main window, loads a file named on the command line and then loops over messages.
 * Messages of the main window go to ihand_winroot, which passes menu choices to Command and mouse
 * events to a handler chosen by plot mode and move mode. Readers put profiles into numbered slots
 * counted by nperfiles, and the plot is rebuilt afterwards if the list changed. The configuration
 * must be set before the directories, since these rely on its path separator and start folder.
 * Closing goes through Exit_Handling, which sets g_exit and so ends the loop.
 */
#include "plot/start_up.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "lib/patterns/diffraction_patterns.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/units/text_file.h"
#include "plot/main_window/calc_mode.h"
#include "plot/drawing/contour_map.h"
#include "plot/launch/editor_window.h"
#include "plot/launch/launchers.h"
#include "plot/main_window/profile_dialogs.h"
#include "plot/main_window/profile_lists.h"
#include "plot/main_window/profile_mouse.h"
#include "plot/main_window/refinement_runs.h"
#include "plot/main_window/excluded_dialogs.h"
#include "plot/main_window/fit_commands.h"
#include "plot/generic/generic_plot.h"
#include "plot/quickview/quick_view.h"
#include "plot/pair_distribution/pdf_structure_file.h"
#include "plot/drawing/view3d_plots.h"
#include "plot/image_windows/model3d_window.h"
#include "plot/drawing/graphics.h"
#include "plot/drawing/highlights.h"
#include "plot/io/data_files.h"
#include "plot/io/irf_reader.h"
#include "plot/io/pattern_export.h"
#include "plot/io/peak_files.h"
#include "plot/io/raw_detector_files.h"
#include "plot/ops/detection.h"
#include "plot/ops/hkl_generator.h"
#include "plot/ops/profile_sums.h"
#include "plot/ops/scaling.h"
#include "plot/ops/smoothing.h"
#include "plot/io/prf_reader.h"
#include "plot/image_windows/detector_window.h"
#include "plot/main_window/mouse.h"
#include "plot/state/plot_state.h"
#include "plot/state/preferences_file.h"
#include "plot/state/resources.h"

namespace grafel {

namespace {

std::string Slurp(const std::string& path, bool& ok) {
  std::string text;
  ok = units::Read_Whole_Text(path, text);
  return text;
}
// Splits at line feeds and drops one carriage return at a line's end, so Unix and Windows texts
// read alike. Empty lines inside the text are kept, but a final line feed adds no extra one:
// "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> v;
  std::size_t a = 0;
  while (a < text.size()) {
    std::size_t e = text.find('\n', a);
    if (e == std::string::npos) e = text.size();
    std::string l = text.substr(a, e - a);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    v.push_back(l);
    a = e + 1;
  }
  return v;
}
void Error_Message(const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, m, "Error"); }
// The folder is trimmed but not tested. An empty folder gives a path at the file system root, such
// as "/grafel.dir", so callers using the settings folder test it for emptiness first.
std::string Join(const std::string& folder, const std::string& name) {
  return ftext::Trimmed_Both(folder) + Cfg().Path_Sep + name;
}
std::string Recent_List_Path() { return Join(Cfg().Start_Folder, Cfg().Recent_List_Name); }

// Set at the end of Exit_Handling and read by ihand_winroot for its return value. Run_Grafel
// resets it, so a second run in the same process does not end at its first message.
bool g_exit = false;

}  // namespace

// Builds the name from the character before the last dot and two characters after it, padded with
// blanks. "1.23" gives "grafe123.set", while "1.2" gives "grafe12 .set" with a blank inside. A
// text without a dot gives an empty name, which init_configure treats as fatal.
std::string Settings_File_Name(const std::string& version) {
  const std::size_t p = version.find_last_of('.');
  if (p == std::string::npos) return {};
  std::string s = "grafe";
  s += p >= 1 ? version[p - 1] : ' ';
  std::string after = version.substr(p + 1, 2);
  after.resize(2, ' ');
  return s + after + ".set";
}

// Must run before init_directories and before the preferences path is built, because both use
// Path_Sep and the latter also uses setfilename.
void init_configure() {
  Config& c = Cfg();
  // Starting from a fresh Config discards settings left by an earlier run; the lines below change
  // just the fields that depend on the system or on the start folder.
  c = Config{};
  // This build runs on Unix systems: Linux, or another Unix taken as Mac OS.
#if defined(__linux__)
  c.Os_Tag = "LINU";
#else
  c.Os_Tag = "MACO";
  c.File_Manager = "open .";
  c.Web_Navigator = "open -a firefox";
  c.Pdf_Reader = "open";
  c.Text_Editor = "bbedit";
  c.Compressor.clear();
#endif
  c.Path_Sep = '/';
  c.Start_Folder = kit::IOsDirName();
  c.setfilename = Settings_File_Name(c.Prog_Version);
  if (c.setfilename.empty()) osys::Stop_Program("Fault: /grafo_initialize/init_configure/03 bad setfilename", osys::Stop_Kind::Fatal);
  c.Recent_List_Name = "grafel.mlf";
  // Five placeholders, one for each recent-file menu command handled in Command, which indexes
  // this list from 0 to 4. Choosing a "-" entry ends in the message about a missing extension.
  State().RecentFiles = {"-", "-", "-", "-", "-"};
}

// Finds the suite and settings folders, then restores the working folder and control file of the
// last session. It gives up quietly at the first thing it lacks, leaving the remaining fields
// empty, so callers must accept empty folders and names.
void init_directories() {
  Config& c = Cfg();
  // A configured suite folder that exists is kept. Otherwise the RIVANO environment variable is
  // tried, and if that names no existing folder either, the field becomes empty.
  if (!kit::IOsDirExists(c.Suite_Folder) || ftext::Trimmed_Both(c.Suite_Folder).empty()) {
    const std::string r = kit::IOsVariable("RIVANO");
    c.Suite_Folder = (!ftext::Trimmed_Both(r).empty() && kit::IOsDirExists(ftext::Trimmed_Both(r)))
                         ? ftext::Trimmed_Both(r)
                         : std::string();
  }
  const std::string home = ftext::Trimmed_Both(kit::IOsVariable("HOME"));
  c.Settings_Folder = home.empty() ? std::string() : home + c.Path_Sep + ".rvs";
  if (!c.Settings_Folder.empty() && !kit::IOsDirExists(c.Settings_Folder)) kit::IOsDirMake(c.Settings_Folder);
  // The second test catches a folder that could not be made. Clearing the field then keeps
  // Exit_Handling from writing the last directory there.
  if (!c.Settings_Folder.empty() && !kit::IOsDirExists(c.Settings_Folder)) c.Settings_Folder.clear();
  c.Last_Control_File.clear();
  c.Last_Data_File.clear();
  c.Last_Directory.clear();
  // Without a suite folder nothing of the last session is restored, even if the settings folder
  // holds the files for it.
  if (c.Suite_Folder.empty()) return;
  // Join adds a separator itself, so one at the end is removed here. The size test keeps a plain
  // "/" from becoming empty.
  auto strip = [&](std::string& f) {
    f = ftext::Trimmed_Both(f);
    if (f.size() > 1 && f.back() == c.Path_Sep) f.pop_back();
  };
  strip(c.Suite_Folder);
  strip(c.Settings_Folder);
  if (c.Settings_Folder.empty()) return;
  bool ok = false;
  // This file takes precedence: grafel.dir is looked at just when trv.set does not exist, not when
  // trv.set merely lacks the wanted entry.
  const std::string trv = Join(c.Settings_Folder, "trv.set");
  if (kit::IOsFileExists(trv)) {
    const std::string text = Slurp(trv, ok);
    if (!ok) return;
    for (std::string line : Lines_Of(text)) {
      line = ftext::Trimmed_Both(line.substr(0, std::min<std::size_t>(line.size(), 132)));
      if (line.empty() || line[0] == '!') continue;
      // Five characters decide, in either case, so a line "LastDir = /data" matches and gives
      // "/data". Lines starting with "!" were skipped above as comments.
      std::string key = ftext::Upper(line.substr(0, 5));
      if (key != "LASTD") continue;
      const std::size_t eq = line.find('=');
      const std::string value = ftext::Trimmed_Both(eq == std::string::npos ? line : line.substr(eq + 1));
      if (!value.empty()) {
        c.Last_Directory = value;
        // From here on the process works in the restored folder. Run_Grafel therefore returns to
        // Start_Folder before it opens a file given on the command line.
        kit::IOsDirChange(value);
      }
      // The first matching line ends the search, even when its value is blank.
      break;
    }
  } else if (const std::string dir = Join(c.Settings_Folder, "grafel.dir"); kit::IOsFileExists(dir)) {
    const std::string text = Slurp(dir, ok);
    if (!ok) return;
    const auto lines = Lines_Of(text);
    if (!lines.empty() && !ftext::Trimmed_Both(lines[0]).empty()) {
      c.Last_Directory = ftext::Trimmed_Both(lines[0].substr(0, std::min<std::size_t>(lines[0].size(), 512)));
      kit::IOsDirChange(c.Last_Directory);
    }
  }
  // Here the first line holds a folder and the second a file name. A second line containing a
  // separator is taken as a complete path. Otherwise the two are joined with nothing between them,
  // so the folder must carry its own final separator: "/data/" and "a.pcr" give "/data/a.pcr".
  const std::string riv = Join(c.Settings_Folder, "rivano.dir");
  if (kit::IOsFileExists(riv)) {
    const std::string text = Slurp(riv, ok);
    if (!ok) return;
    const auto lines = Lines_Of(text);
    const std::string l1 = lines.empty() ? std::string() : lines[0];
    const std::string l2 = lines.size() < 2
                               ? std::string()
                               : ftext::Trimmed_Both(lines[1].substr(0, std::min<std::size_t>(lines[1].size(), 132)));
    if (l2.empty()) c.Last_Control_File.clear();
    else if (l2.find(c.Path_Sep) != std::string::npos) c.Last_Control_File = l2;
    else c.Last_Control_File = ftext::Trimmed_Both(l1) + l2;
  }
}

// Reads the file into the next free slot and then decides its fate: it replaces the loaded PRF
// profile, stays as a new profile, or is dropped. Slots count from 1. A path that drops the new
// slot clears both its profile and its record and sets the count back to n - 1.
void Open_Prf_File(const std::string& name_in) {
  std::string name = name_in.substr(0, std::min<std::size_t>(name_in.size(), 250));
  const std::size_t last = name.find_last_not_of(' ');
  const std::size_t nul = name.find('\0');
  // Accepts one name followed by two NUL characters: for "a.prf" the first NUL is at 5 and the
  // last non-blank character at 6, so five characters remain. A NUL still present afterwards is
  // read as a list of several names and refused.
  if (nul != std::string::npos && last != std::string::npos && nul + 1 == last) name = name.substr(0, last - 1);
  if (name.find('\0') != std::string::npos) {
    Error_Message("Trying to select more than one file!");
    return;
  }
  Profile_List& l = Profiles();
  if (l.nperfiles >= Max_Profiles) {
    Error_Message("The maximum number of profiles has been attained!");
    return;
  }
  // The count is raised before reading, so the slot belongs to the list while the reader fills it.
  // The failure paths below must therefore lower it again.
  const int n = ++l.nperfiles;
  int status = -1;
  std::string msg;
  Read_Prf_File(name, Profile(n), Record(n), status, msg);
  if (status != 0) {
    Error_Message(Prf_Failure_Text(name, msg));
    Clear_Data_Profile(Profile(n));
    Clear_Prf_Record(Record(n));
    l.nperfiles = n - 1;
    return;
  }
  // The reader can succeed and still leave notes. They are gathered into one message box, with
  // "\r" separating the lines.
  if (!Prf_Notes().empty()) {
    std::string said;
    for (const std::string& m : Prf_Notes()) said += (said.empty() ? "" : "\r") + m;
    kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, said, "Profile file");
  }
  if (l.prf_loaded) {
    // A loaded PRF profile must have its slot number here. Zero means that the list contradicts
    // itself, and going on would address a slot outside the range that starts at 1.
    if (l.ProfilePRFactive == 0) osys::Stop_Program("Fault /grafo_io_files/Open_Prf_File/37", osys::Stop_Kind::Fatal);
    kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Question, 2,
                     std::string("The main window contain a PRF profile:\r\r") +
                         ftext::Trimmed_Both(Record(l.ProfilePRFactive).prf_file) +
                         "\r\rDo you want overwrite this profile?",
                     "Warning");
    // In this yes/no box Exit_Ok stands for the answer Yes. The new data then overwrite the active
    // slot, so the number of profiles stays as it was.
    if (kit::Exit_Button() == kit::Exit_Ok) {
      Copy_Data_Profile(Profile(n), Profile(l.ProfilePRFactive));
      Copy_Prf_Record(Record(n), Record(l.ProfilePRFactive));
    }
    // Slot n was a temporary place in this branch, so it is released after either answer.
    Clear_Data_Profile(Profile(n));
    Clear_Prf_Record(Record(n));
    l.nperfiles = n - 1;
  } else {
    // A profile file joins the window's x-space like any new profile: accepted, converted
    // into it, or refused (then dropped).
    Diffraction_Pattern_Type& p = Profile(n);
    int ierr = -1;
    std::string m;
    // May convert the new profile, so the captions and the scattering variable are read after this
    // call and not before it.
    Check_Xspace_New_Profile(p, Record(n), ierr, m);
    if (ierr != 0) {
      Error_Message(m);
      Clear_Data_Profile(Profile(n));
      Clear_Prf_Record(Record(n));
      l.nperfiles = n - 1;
      return;
    }
    const std::string xc = ftext::Trimmed_Both(p.legend_x), yc = ftext::Trimmed_Both(p.legend_y);
    const std::string word = Xspace_Now().Xspace;
    // The file's own captions describe its original variable, so they are used just when the
    // window shows that same variable. A y caption is taken over only together with an x caption.
    if (word == ftext::Trimmed_Both(p.scattering_variable)) {
      if (!xc.empty() && !yc.empty()) Set_Xspace_Captions(word, true, &xc, &yc);
      else if (!xc.empty()) Set_Xspace_Captions(word, true, &xc);
      else Set_Xspace_Captions(word, true);
    }
  }
  // Reached after a new profile was accepted and after either answer to the overwrite question;
  // refused files have returned earlier and do not enter the recent list.
  Add_Recent_File(State().RecentFiles, name);
  Update_Recent_Files_Menu();
  l.prf_loaded = true;
}

namespace {

// Connects the data readers to the window, so that they report errors and warnings, refresh the
// recent-files menu and set the multi-profile title through callbacks. The title is cut to 50
// characters.
Data_Load_Hooks Load_Hooks() {
  Data_Load_Hooks hooks;
  hooks.error = [](const std::string& m) { Error_Message(m); };
  hooks.warning = [](const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Exclamation, 1, m, "Warning"); };
  hooks.recent_changed = [] { Update_Recent_Files_Menu(); };
  hooks.multi_title = [](const std::string& t) { Prefs().Title_Multi = t.substr(0, 50); };
  return hooks;
}

}  // namespace

void Open_Data_Files(const std::string& name) {
  grafel::Open_Data_Files(std::string_view(name), State().RecentFiles, Load_Hooks());
}

void Read_Buf_File(const std::string& name) {
  grafel::Read_Buf_File(std::string_view(name), State().RecentFiles, Load_Hooks());
}

// Chooses a reader by extension, for the recent-file entries of the menu. The extension must be
// wholly in lower or wholly in upper case: ".dat" and ".DAT" are known, ".Dat" is not. The
// command-line path in Run_Grafel makes its own choice from a different list and ignores case.
void Open_File_By_Extension(const std::string& name) {
  // Working on a copy matters, because Command passes a reference into RecentFiles and opening the
  // file changes that list.
  const std::string n = ftext::Trim(name).empty() ? std::string() : std::string(ftext::Trim(name));
  if (n.empty()) {
    Error_Message("Bad name: len_trim=0");
    return;
  }
  const std::size_t dot = n.find_last_of('.');
  if (dot == std::string::npos) {
    Error_Message("Bad name: without extension");
    return;
  }
  // The dot is included in the comparison. The search does not stop at folders, so "/a.b/file"
  // yields ".b/file" and is reported as unknown.
  const std::string ext = n.substr(dot, 10);
  static const char* const data[] = {".dat", ".DAT", ".xy", ".XY", ".xys", ".XYS", ".bac", ".BAC", ".gss", ".GSS"};
  if (ext == ".buf" || ext == ".BUF") Read_Buf_File(n);
  else if (std::find(std::begin(data), std::end(data), ext) != std::end(data)) Open_Data_Files(n);
  else if (ext == ".prf" || ext == ".PRF") Open_Prf_File(n);
  else Error_Message("Unknown file extension ");
}

namespace {

// Saves what the next start restores, then closes the window and raises g_exit. The results of
// both writes are ignored on purpose, so a full or read-only disk cannot keep the program from
// closing.
void Exit_Handling() {
  Config& c = Cfg();
  c.Last_Directory = kit::IOsDirName();
  // Only into a settings folder that start-up found: never a folder-less "/grafel.dir".
  if (!ftext::Trimmed_Both(c.Settings_Folder).empty() && kit::IOsDirExists(c.Settings_Folder))
    (void)osys::Write_File_Atomically(Join(c.Settings_Folder, "grafel.dir"),
                                      ftext::Trimmed_Both(c.Last_Directory) + "\n");
  (void)Write_Recent_Files_List(State().RecentFiles, Recent_List_Path());
  kit::WindowClose();
  g_exit = true;
}

// Asks for a format and a file name, then draws the plot once more into that file. The dialog must
// have been registered by Register_Export_Dialog.
void Export_Graphics_Dialog() {
  kit::WDialogLoad(122);
  kit::WDialogFieldState(1285, Cfg().Os_Tag == "WIND" ? kit::Field_Enabled : kit::Field_Disabled);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  int choice = 0;
  // The choice and the closing button are both read before the dialog is unloaded.
  kit::WDialogGetRadioButton(1020, choice);
  const bool ok = kit::Exit_Button() == kit::Exit_Ok;
  kit::WDialogUnload(122);
  // Indexed by the radio button's position from 1 to 6, so entry 0 is a filler. The order must
  // follow the buttons in Register_Export_Dialog: the second button, SVG, selects device 3.
  static const int devices[7] = {0, 2, 3, 6, 8, 9, 11};
  if (!ok || choice < 1 || choice > 6) return;
  kit::IGrHardCopySelect(1, devices[choice]);
  std::string file = "filename";
  kit::WSelectFile("Saving Graphics", kit::Sel_Save, file, "Exporting Graphics");
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  kit::WHardcopyOptions(1, &file);
  if (ftext::Trimmed_Both(file).empty()) {
    Error_Message("Incorrect Filename ");
    return;
  }
  // Opens the copy; the call with "S" ends it. The plot and version label have to be drawn between
  // the two in order to land in the file.
  kit::IGrHardCopy(file);
  Plot_Refresh();
  Draw_Version_Label();
  kit::IGrHardCopy("S");
  // Tested after the copy has ended, so errors from opening and from writing the file are both
  // noticed.
  if (kit::Kit_Error() == kit::Err_File)
    Error_Message("The graphic could not be written to " + ftext::Trimmed_Both(file));
}

// Follows the same open, draw, end sequence as the export, but with PostScript fixed as the device
// and the name handed over through the hard-copy options.
void Print_Graph() {
  std::string file = "filename.ps";
  kit::IGrHardCopySelect(1, kit::Hard_PostScript);
  kit::WHardcopyOptions(1, &file);
  if (ftext::Trimmed_Both(file).empty()) {
    Error_Message("Incorrect Filename");
    return;
  }
  kit::IGrHardCopy(" ");
  Plot_Refresh();
  Draw_Version_Label();
  kit::IGrHardCopy("S");
}

// Shifts or zooms the visible range and redraws. The width and height are taken before the switch,
// so both edges move by the same step even though the first is already changed when the second is
// computed.
void Navigate(int cmd) {
  Window_State& w = Win();
  const float wd = w.ViewXmax - w.ViewXmin, h = w.ViewYmax - w.ViewYmin;
  switch (cmd) {
    // A tenth of the visible width per step: a view of 10 to 110 moves to 0 to 100. There is no
    // clamping to the data limits.
    case 40106: w.ViewXmin -= 0.1f * wd; w.ViewXmax -= 0.1f * wd; break;
    case 40109: w.ViewXmin += 0.1f * wd; w.ViewXmax += 0.1f * wd; break;
    case 40133: w.ViewXmin = w.DataXmin; w.ViewXmax = w.DataXmin + wd; break;
    // The order counts, since the shift needs the old ViewXmax. With a view of 10 to 30 and data
    // up to 100 the shift is 70, giving 80 to 100; setting ViewXmax first would make the shift
    // zero.
    case 40116: w.ViewXmin += w.DataXmax - w.ViewXmax; w.ViewXmax = w.DataXmax; break;
    case 40118: w.ViewYmin -= 0.05f * h; w.ViewYmax -= 0.05f * h; break;
    case 40119: w.ViewYmin += 0.05f * h; w.ViewYmax += 0.05f * h; break;
    // Widens by 5 percent on both sides. The next case narrows by 5 percent of the new width, so
    // the two do not cancel exactly: 0 to 100 becomes -5 to 105 and then 0.5 to 99.5.
    case 40136: w.ViewXmax += 0.05f * wd; w.ViewXmin -= 0.05f * wd; break;
    case 40137: w.ViewXmax -= 0.05f * wd; w.ViewXmin += 0.05f * wd; break;
  }
  // These modes share the view limits changed above. Reaching this point in another mode is
  // treated as a fatal program fault, so the menu must not offer these commands there.
  if (Mode_Is("single") || Mode_Starts("multi") || Mode_Is("calculation")) {
    Plot_Refresh();
    return;
  }
  const bool x = cmd == 40106 || cmd == 40109 || cmd == 40116 || cmd == 40133;
  osys::Stop_Program(x ? "/Fault: /grafo_win_root/ihand_winroot/035 Op. not permitted"
                       : "/Fault: /grafo_win_root/ihand_winroot/035 Op. not permitted",
                     osys::Stop_Kind::Fatal);
}

}  // namespace

// Duplicates the first profile, not the selected one, into the slot after the last. The count is
// raised once the slot is complete.
void Copy_Profile() {
  Profile_List& l = Profiles();
  const int n = l.nperfiles;
  if (n >= Max_Profiles) {
    Error_Message("The maximum number of profiles has been attained!");
    return;
  }
  Clear_Data_Profile(Profile(n + 1));
  Clear_Prf_Record(Record(n + 1));
  Copy_Data_Profile(Profile(1), Profile(n + 1));
  Copy_Prf_Record(Record(1), Record(n + 1));
  std::string title = "Copy of " + ftext::Trimmed_Both(Record(1).prf_file);
  // Forces the title to exactly 180 characters, padding with blanks or cutting a long file name.
  title.resize(180, ' ');
  Profile(n + 1).title = title;
  Record(n + 1).prf_file = "<copy>";
  Record(n + 1).file_kind = "COPY";
  l.nperfiles = n + 1;
  Plot_ReMake();
}

namespace {

void Angle_Read_Out() {
  // Status text goes to the selected window, so the main window is selected before parts 3 and 4
  // are written.
  kit::WindowSelect(0);
  kit::WStatusBarText(3, " Rotation : " + ftext::Trimmed_Both(kit::Real_To_String(Angles().rotation, "(F8.2)")));
  kit::WStatusBarText(4, " Elevation : " + ftext::Trimmed_Both(kit::Real_To_String(Angles().elevation, "(F8.2)")));
}

// The rebuild after profiles came or went. It leaves the calculation mode first (its
// detection and fit steps belong to the profiles shown before), as the rebuild knows only
// the plain and multi-profile modes.
void Rebuild_Plot() {
  if (Mode_Is("calculation")) {
    Set_PlotMode_Calculation(0);
    Set_PlotMode_Single(true);
  }
  Plot_ReMake();
}

// What the profile list holds, as far as a reading that adds or replaces profiles changes
// it: the profiles' files, points and x ranges.
std::string Profile_List_Stamp() {
  const Profile_List& l = Profiles();
  std::string s = std::to_string(l.nperfiles) + (l.prf_loaded ? " prf" : "");
  for (int k = 1; k <= l.nperfiles; ++k) {
    const Diffraction_Pattern_Type& p = Profile(k);
    s += "|" + ftext::Trimmed_Both(Record(k).prf_file) + "|" + ftext::Trimmed_Both(p.file_name) + "|" + std::to_string(p.npts);
    // The size test guards the access to the last point. Including both ends of x lets the stamp
    // notice a profile converted to another x-space with the same number of points; std::to_string
    // compares them to six decimals.
    if (p.npts > 0 && static_cast<std::size_t>(p.npts) <= p.x.size())
      s += "|" + std::to_string(p.x.front()) + "|" + std::to_string(p.x[static_cast<std::size_t>(p.npts - 1)]);
  }
  return s;
}

// After a reading: the plot is built again for the profiles when they changed; a reading
// refused or cancelled leaves it as it was, zoomed as the user zoomed it.
void Rebuild_If_Changed(const std::string& before) {
  if (Profile_List_Stamp() != before) Rebuild_Plot();
}

// Offers the command to the specialised handlers first; one that returns true has dealt with it
// and the rest are not asked. The switch therefore sees just what they left, and a number handled
// by both would never reach it.
void Command(int cmd) {
  if (Calculation_Command(cmd) || Launch_Command(cmd) || Run_Command(cmd) || Profile_Dialog_Command(cmd) ||
      Profile_List_Command(cmd))
    return;
  Plot_State& s = State();
  if (Fit_And_Numor_Command(cmd)) return;
  switch (cmd) {
    case 40016: {
      const std::string before = Profile_List_Stamp();
      std::string name;
      kit::WSelectFile("Input PRF File (*.prf)|*.prf;*.lnt|", kit::Sel_Must_Exist | kit::Sel_Change_Dir, name,
                       "Select PRF files to open");
      if (kit::Exit_Button() == kit::Exit_Ok) Open_Prf_File(name);
      Rebuild_If_Changed(before);
      break;
    }
    case 40014: {
      const std::string before = Profile_List_Stamp();
      Open_Data_Files(std::string());
      Rebuild_If_Changed(before);
      break;
    }
    case 40015: {
      const std::string before = Profile_List_Stamp();
      Read_Buf_File(std::string());
      Rebuild_If_Changed(before);
      break;
    }
    case 40009: Write_Buf_File(Load_Hooks()); break;
    case 40157: {
      const std::string before = Profile_List_Stamp();
      std::string name(1024, ' ');
      kit::WSelectFile("Input RawData File (*.5k7,*.h66,*.5k7o)|*.5k7;*.h66|", kit::Sel_Must_Exist, name,
                       "Select RawData file to open");
      if (kit::Exit_Button() == kit::Exit_Ok)
        Open_Raw_Data_File(name, [](const std::string& m) { Error_Message(ftext::Trimmed_Both(m)); });
      Rebuild_If_Changed(before);
      break;
    }
    case 40208: Write_Dat_File(); break;
    case 40209: Write_Xys_File(); break;
    case 40044: Export_Graphics_Dialog(); break;
    case 40122: Print_Graph(); break;
    case 40154: Open_HKLGen(); break;
    case 40090: case 40020: {
      // Comparing the count is enough here, because what matters is whether smoothing added a
      // profile. With two or more profiles the multi mode is then set, so that they appear
      // together.
      const int before = Profiles().nperfiles;
      if (cmd == 40090) Smooth_Profile_Polynomial();
      else Smooth_Profile_Fourier();
      if (Profiles().nperfiles != before) Rebuild_Plot();
      if (Profiles().nperfiles >= 2) Set_PlotMode_Multi();
      Plot_Refresh();
      break;
    }
    case 40100: case 40123: case 40101: case 40162: case 40163: {
      int status = -1;
      std::string m;
      // The first argument tells sum from average: 0 for command 40100 and 1 for 40123.
      if (cmd == 40100 || cmd == 40123) Sum_Average_Profiles(cmd == 40100 ? 0 : 1, status, m);
      else if (cmd == 40101) Calc_Profile_Difference(status, m);
      else if (cmd == 40162) Scale_Shift_Profiles(status, m);
      else Apply_Efficiency_Correction(status, m);
      // A cancelled dialog also returns a nonzero status, so its text "Cancelled" is filtered out
      // to avoid an error box for a deliberate choice.
      if (status != 0 && ftext::Trimmed_Both(m) != "Cancelled") Error_Message(ftext::Trimmed_Both(m));
      // the average redraws in every case; the others only after success
      if (cmd == 40123 && status != 0) Plot_Refresh();
      else if (status == 0 && (cmd == 40162 || cmd == 40163)) Plot_Refresh();
      else if (status == 0) Rebuild_Plot();
      break;
    }
    case 40019:
      Clear_All_Profiles();
      Set_PlotMode_None();
      Draw_Title_Screen();
      break;
    case 40038: case 40067: case 40068: case 40069: case 40070: {
      // The five menu numbers are not consecutive, so the table turns them into list positions:
      // 40038 gives 0 and 40068 gives 2.
      static const int items[5] = {40038, 40067, 40068, 40069, 40070};
      const int k = static_cast<int>(std::find(items, items + 5, cmd) - items);
      const std::string before = Profile_List_Stamp();
      Open_File_By_Extension(s.RecentFiles[static_cast<std::size_t>(k)]);
      Rebuild_If_Changed(before);
      break;
    }
    case 40005: Exit_Handling(); break;
    case 40021:
      Autoscale_Y_Limits();
      if (Mode_Is("single") || Mode_Starts("multi") || Mode_Is("calculation")) Plot_Refresh();
      else osys::Stop_Program("Fault: grafo_win_root/ihand_win_root/017 focus not permitted", osys::Stop_Kind::Fatal);
      break;
    case 40111:
      s.ViewTargetAtCentre = !s.ViewTargetAtCentre;
      kit::WMenuSetState(40111, kit::Menu_Checked, s.ViewTargetAtCentre ? 1 : 0);
      Plot_Refresh();
      break;
    case 40027:
      Set_PlotMode_Multi();
      Plot_Refresh();
      s.Graph_Log_Scale = false;
      break;
    case 40226:
      Set_PlotMode_Multi(true);
      Plot_Refresh();
      s.Graph_Log_Scale = true;
      break;
    case 40033: Open_Preferences_Dialog(); break;
    case 40028: {
      Set_PlotMode_Graph3d();
      s.Graph_Log_Scale = false;
      // The stored angles must equal those passed to the drawing call, as Angle_Read_Out shows the
      // stored ones.
      Angles() = View_Angles{0, 22};
      Window_State& w = Win();
      // The horizontal range is the visible one, but the heights use the full data range, so a
      // vertical zoom does not affect this view.
      plot_graph3d(Profiles().nperfiles, w.ViewXmin, w.ViewXmax, w.DataYmin, w.DataYmax, 0, 22);
      Angle_Read_Out();
      break;
    }
    case 40022: Open_Model3D_Window(); break;
    case 40125: {
      bool error = true;
      std::string m;
      Window_State& w = Win();
      // Covers the profiles from 1 to the last one, whichever are shown. The grid is built before
      // the mode changes, so a failure leaves the current plot mode in place.
      Build_Contour_Grid(w.ViewXmin, w.ViewXmax, 1, Profiles().nperfiles, error, m);
      s.Graph_Log_Scale = false;
      if (error) {
        Error_Message("ERROR: " + ftext::Trimmed_Both(m));
        break;
      }
      Set_PlotMode_Graph3dSurf();
      Angles() = View_Angles{0, 22};
      plot_graph3dsurf(0, 22);
      Angle_Read_Out();
      break;
    }
    case 40031: case 40227: {
      bool error = true;
      std::string m;
      Window_State& w = Win();
      // Unlike the surface plot, this takes the shown profiles only; the last argument asks for
      // the logarithmic version.
      Build_Contour_Grid(w.ViewXmin, w.ViewXmax, w.FirstShownProfile, w.LastShownProfile, error, m, cmd == 40227);
      s.Graph_Log_Scale = cmd == 40227;   // whether or not the grid was built
      if (error) {
        Error_Message("ERROR: " + ftext::Trimmed_Both(m));
        break;
      }
      if (cmd == 40031) Set_PlotMode_Graph2dContour();
      else Set_PlotMode_Graph2dContour_Log();
      plot_graph2dcontour(w.ViewXmin, w.ViewXmax, w.FirstShownProfile, w.LastShownProfile);
      break;
    }
    case 40102: Copy_Profile(); break;
    case 40034:
      Admin_Excluded_Regions();
      Rebuild_Plot();
      break;
    case 40151: {
      bool failed = false;
      std::string m;
      Insert_Excluded_Region_Dialog(0, 0, failed, m);
      if (failed) {
        if (ftext::Trimmed_Both(m) != "Cancelled") Error_Message(ftext::Trimmed_Both(m));
      } else if (Prefs().Excluded_At_Sides_Ignored) {
        Rebuild_Plot();
      } else {
        Plot_Refresh();
      }
      break;
    }
    case 40110:
      // The next mouse events go to the excluded-region handler through the MoveMode test in
      // ihand_winroot.
      s.MoveMode = 2;
      kit::WMenuSetState(40110, kit::Menu_Enabled, 0);
      break;
    case 40105:
      kit::WCursorShape(6);
      // Commands 40113 and 40105 end and start dragging, so they are enabled in opposition. The
      // existence tests allow for a menu that lacks one of them.
      if (kit::Command_Exists(40113)) kit::WMenuSetState(40113, kit::Menu_Enabled, 1);
      if (kit::Command_Exists(40105)) kit::WMenuSetState(40105, kit::Menu_Enabled, 0);
      s.MoveMode = 1;
      break;
    case 40113:
      kit::WCursorShape(0);
      if (kit::Command_Exists(40113)) kit::WMenuSetState(40113, kit::Menu_Enabled, 0);
      if (kit::Command_Exists(40105)) kit::WMenuSetState(40105, kit::Menu_Enabled, 1);
      s.MoveMode = 0;
      break;
    case 40042: case 40043: case 40017: case 40089: case 40081: {
      // Returning to 2theta or TOF needs one common original variable, so it is refused for mixed
      // profiles. The d, q and s spaces stay available for them.
      if ((cmd == 40042 || cmd == 40043) && s.MixedXvariable) {
        Error_Message("Profiles with different scat_var were loaded.\rUnable to convert the xspace to the scat_var of origin.");
        break;
      }
      const char* target = cmd == 40042 ? "2theta" : cmd == 40043 ? "TOF" : cmd == 40017 ? "d-space"
                           : cmd == 40089 ? "q-space" : "s-space";
      int ierr = 0;
      std::string m;
      Convert_Xspace(target, ierr, m);
      if (ierr != 0) Error_Message(m);
      Rebuild_Plot();
      break;
    }
    case 40087: {
      int ierr = 0;
      Change_Wavelength(ierr);
      break;
    }
    case 40088: {
      int ierr = 0;
      Change_Dtt1_Dtt2(ierr);
      break;
    }
    case 40106: case 40109: case 40133: case 40116: case 40118: case 40119: case 40136: case 40137:
      Navigate(cmd);
      break;
    case 40179: Run_Generic_Graphics_Window(); Plot_Refresh(); break;
    case 40169:
      Run_2D_Detector_Window();
      Cfg().Numors_Read_Flag = true;
      break;
    case 40213: {
      std::string file;
      bool run = false;
      Prepare_PDF_GMX_File(file, run);
      if (run) Run_PDF_Sequence(file);   // the PDF calculation on the file written
      break;
    }
    case 40030:
      if (!QuickView().QuickView_Open) {
        // The item is disabled before the window opens, which together with the open flag prevents
        // a second quick view. Selecting window 0 afterwards directs later drawing back to the
        // main window.
        kit::WMenuSetState(40030, kit::Menu_Enabled, 0);
        Open_QuickView_Window();
        kit::WindowSelect(0);
      }
      break;
    case 40155: {
      const bool open_file = true;
      Run_Generic_Graphics_Window(&open_file);
      Plot_Refresh();
      break;
    }
    case 40107:
      if (Prefs().Use_Internal_Editor) {
        Open_Internal_Editor("");
      } else {
        // The editor setting may contain arguments, so it is split into words before it is run:
        // "open -a firefox" would give three. A setting without words starts nothing.
        const std::vector<std::string> argv = kit::Command_Words(ftext::Trimmed_Both(Cfg().Text_Editor));
        if (!argv.empty()) (void)kit::IOsCommand(argv);
      }
      break;
    default:
      break;   // commands of later work do nothing yet
  }
}

}  // namespace

namespace {

// The identifiers and the button order are shared with Export_Graphics_Dialog: 1020 heads the
// radio group, 1285 is the one it disables outside Windows, and the positions index its device
// table. A new format needs a change in both places.
void Register_Export_Dialog() {
  const std::vector<kit::Dialog_Resource> d = {
      {122, "Select Graphic Format File",
       {{.id = 1019, .kind = kit::Ctl_Group_Box, .caption = "Format to export"},
        {.id = 1020, .kind = kit::Ctl_Radio, .caption = "PostScript (PS)", .group = 1, .value = 1},
        {.id = 1021, .kind = kit::Ctl_Radio, .caption = "Scalable Vector Graphics (SVG)", .group = 1},
        {.id = 1022, .kind = kit::Ctl_Radio, .caption = "BMP, PCX or PNG", .group = 1},
        {.id = 1023, .kind = kit::Ctl_Radio, .caption = "Autocad (DXF)", .group = 1},
        {.id = 1024, .kind = kit::Ctl_Radio, .caption = "Computer Graphics Metafile (CGM)", .group = 1},
        {.id = 1285, .kind = kit::Ctl_Radio, .caption = "Windows Metafile (XMF, EMF)", .group = 1},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}}};
  kit::Register_Dialogs(d);
}

}  // namespace

// Handles one message of the main window and returns false once Exit_Handling has run, which tells
// Run_Grafel to stop.
bool ihand_winroot(int kind, const kit::Win_Message& msg) {
  Plot_State& s = State();
  switch (kind) {
    case kit::Msg_Menu_Select: Command(msg.value1); break;
    case kit::Msg_Mouse_Down:
    case kit::Msg_Mouse_Move:
    case kit::Msg_Mouse_Up:
      if (s.PlotMode == "single" || Mode_Starts("multi")) {
        if (s.MoveMode == 0) MouseMovement_Plot2D(kind, msg);
        else if (s.MoveMode == 1) MouseMovement_DragPlot(kind, msg);
        else if (s.MoveMode == 2) MouseMovement_SelExclReg(kind, msg);
        else if (s.MoveMode == 3) MouseMovement_OffsetAlign(kind, msg, Profile_Selection());
        else if (s.MoveMode == 4) MouseMovement_ScaleY(kind, msg, Profile_Selection());
        else if (s.MoveMode == 5) MouseMovement_ScaleX(kind, msg, Profile_Selection());
        else if (s.MoveMode < 0 || s.MoveMode > 5)
          osys::Stop_Program("Fault: /grafo_win_root/Ihand_WinRoot/17 Unknown MoveMode ", osys::Stop_Kind::Fatal);
      } else if (s.PlotMode == "calculation") {
        // The calculation mode ignores MoveMode, so dragging and region selection have no effect
        // on the mouse here.
        MouseMovement_Plot2D(kind, msg);
      } else if (Mode_Starts("graph2dcontour")) {
        MouseMovement_graph2dcontour(kind, msg);
      } else if (s.PlotMode == "graph3d" || s.PlotMode == "graph3dsurf") {
        MouseMovement_graph3d(kind, msg);
      }
      break;
    // Uncovering the window just copies back the saved picture, whereas a resize needs a new
    // drawing because the saved one has the old size.
    case kit::Msg_Expose: Plot_Restore_Bitmap(); break;
    case kit::Msg_Resize: Plot_Refresh(); break;
    case kit::Msg_Close_Request: Exit_Handling(); break;
    default: break;
  }
  return !g_exit;
}

// Takes an optional file name, width and height in args. It returns 0 after a normal exit and 1
// when the message source has run dry.
int Run_Grafel(const std::vector<std::string>& args) {
  g_exit = false;
  std::string file;
  if (!args.empty()) {
    file = args[0].substr(0, std::min<std::size_t>(args[0].size(), 256));
    // Quotes at the two ends become blanks and are then trimmed away, so a quoted name with blanks
    // inside keeps those.
    if (!file.empty() && file[0] == '"') file[0] = ' ';
    const std::size_t last = file.find_last_not_of(' ');
    if (last != std::string::npos && file[last] == '"') file[last] = ' ';
    file = ftext::Trimmed_Both(file);
  }
  kit::Kit_Init();
  Register_Resources();
  Register_Export_Dialog();
  Register_Data_Format_Dialog();
  Register_Detection_Dialogs();
  Register_Peak_File_Dialogs();
  Register_HKLGen_Dialogs();
  Register_Smoothing_Dialog();
  Register_Export_Dialogs();
  Register_Raw_Data_Dialog();
  // These callbacks are set before a file can be opened, so that readers and operations can report
  // errors from the first use on.
  Export_Error_Hook = [](const std::string& m) { Error_Message(ftext::Trimmed_Both(m)); };
  Irf_Error_Hook = [](const std::string& m) { Error_Message(ftext::Trimmed_Both(m)); };
  Register_Sum_Dialogs();
  Register_Scaling_Dialog();
  Ops_Hooks& ops = Operation_Hooks();
  ops.expose = [] { Plot_Restore_Bitmap(); };
  ops.refresh = [] { Plot_Refresh(); };
  ops.single_mode = [] { return Mode_Is("single"); };
  ops.error = [](const std::string& m) { Error_Message(ftext::Trimmed_Both(m)); };
  ops.info = [](const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, m, "Info"); };
  HKLGen_Hooks& hkl = HKLGen_Program_Hooks();
  hkl.window = [](float& lo, float& hi) { lo = Win().ViewXmin, hi = Win().ViewXmax; };
  hkl.refresh = [] { Plot_Refresh(); };
  hkl.error = [](const std::string& m) { Error_Message(ftext::Trimmed_Both(m)); };
  hkl.calculation_mode = [](int m) { Set_PlotMode_Calculation(m); };
  // Closing the generator's dialog leaves the calculation mode first and then returns to the
  // single plot, in the same order as Rebuild_Plot.
  hkl.closed = [] {
    Set_PlotMode_Calculation(0);
    Set_PlotMode_Single();
    Plot_Refresh();
  };
  Register_Preferences_Dialogs();
  init_configure();
  Config& c = Cfg();
  // Taken before init_directories, which may change the working folder; otherwise the start folder
  // and the recent-files list kept in it would move with the last session.
  c.Start_Folder = kit::IOsDirName();
  init_directories();
  Set_Default_Preferences();
  const std::string home = ftext::Trimmed_Both(kit::IOsVariable("HOME"));
  const std::string pref = home + c.Path_Sep + ".rvs" + c.Path_Sep + c.setfilename;
  bool found = !home.empty() && kit::IOsFileExists(pref);
  bool failed = false;
  std::string pmsg;
  if (found) {
    Read_Preferences_File(pref, failed, pmsg);
    // A read that failed midway may have changed some values already, so the defaults are set
    // again to avoid a mixture.
    if (failed) Set_Default_Preferences();
  } else {
    Set_Default_Preferences();
  }
  // Without a preferences file the defaults are written as one, so that the warning comes
  // at the first start only.
  bool defaults_written = false;
  if (!found && !home.empty()) {
    int error = 0;
    std::string m;
    Write_Preferences_File(error, m, "global");
    defaults_written = error == 0;
  }
  int width = Prefs().Width, height = Prefs().Height;
  // Both sizes must be given to be considered. A text that is not a number leaves the value from
  // the preferences.
  if (args.size() > 2) {
    int v = 0;
    if (fortio::Read_List(args[1], v).ok()) width = v;
    if (fortio::Read_List(args[2], v).ok()) height = v;
  }
  // A size below 1 means that none was chosen, and four fifths of the screen are used: 1920 gives
  // 1536. Multiplying before dividing keeps the integer result from falling to zero.
  if (width < 1) width = kit::Screen_Width() * 8 / 10;
  if (height < 1) height = kit::Screen_Height() * 8 / 10;
  kit::WindowOpen({.title = ftext::Trimmed_Both(c.Prog_Name) + " " + ftext::Trimmed_Both(c.Prog_Version) + "-2012",
                   .width = width,
                   .height = height,
                   .menu = Menu_Root});
  kit::WindowSelect(0);
  static const int status_widths[] = {4500, 1500, 1500, 1500, -1};
  kit::WStatusBarParts(5, status_widths);
  kit::WMenuToolbar(Bar_None, 1);
  // The list is read after the window is open, because the menu it fills belongs to that window.
  Read_Recent_Files_List(State().RecentFiles, Recent_List_Path());
  Update_Recent_Files_Menu();
  // The outcome of loading the preferences was kept in flags until now, when the main window
  // exists behind the message.
  if (!found && defaults_written)
    kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1,
                     "WARNING: No preferences file.\rThe default preferences are used and were saved in\r" + pref +
                         "\rGo to <Options> menu, click on <Preferences> to change them",
                     "Loading preferences file");
  else if (!found)
    kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1,
                     "WARNING: No preferences file.\rDefault preferences will be used\r"
                     "Go to <Options> menu, click on <Preferences>\rand then on <Save global preferences>",
                     "Loading preferences file");
  else if (failed)
    kit::WMessageBox(
        kit::Box_Ok, kit::Icon_Information, 1,
        "ERROR: loading preferences file.\r" + ftext::Trimmed_Both(pmsg) + "\rDefault preferences will be used",
        "Loading preferences file");
  Draw_Title_Screen();
  Clear_All_Profiles();
  Set_PlotMode_None();
  Draw_Title_Screen();
  kit::IGrSelect(kit::Target_Window, 0);
  if (!file.empty()) {
    // Relative names on the command line refer to the folder the program was started in, not to
    // the one restored from the last session.
    kit::IOsDirChange(c.Start_Folder);
    const std::size_t dot = file.find_last_of('.');
    if (dot == std::string::npos) {
      kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, "ERROR: Unknown Data File format", "Grafel-2006");
    } else {
      // Lower case makes ".PRF" and ".Prf" equal here. An extension outside the two lists below is
      // passed over without a message.
      std::string ext = ftext::Lower(file.substr(dot + 1, 6));
      if (ext == "prf" || ext == "lnt") {
        Open_Prf_File(file);
        Plot_ReMake();
      } else if (ext == "dat" || ext == "xys" || ext == "xy" || ext == "uxd" || ext == "xrdml" || ext == "csv" ||
                 ext == "xye" || ext == "udf") {
        Open_Data_Files(file);
        Plot_ReMake();
      }
    }
  }
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0) return 1;   // nothing can come any more
    // Window 0 is the main window. Button and field messages are kept away from it, as they belong
    // to dialogs and are matched by window number below.
    if (msg.win == 0 && kind != kit::Msg_Push_Button && kind != kit::Msg_Field_Changed) {
      if (!ihand_winroot(kind, msg)) return 0;
    } else if (msg.win == 156) {
      Handle_HKLGen_Dialog(kind, msg);
    } else if (msg.win == 128) {
      Handle_Clipboard_Dialog(kind, msg.value1);
    } else if (Internal_Editor_Window() > 0 && msg.win == Internal_Editor_Window()) {
      Handle_Editor_Window_Message(kind, msg.value1);
    } else if (QuickView().QuickView_Open && msg.win == QuickView().QuickView_Window) {
      // The open flag is tested along with the number, so a number left over from a closed quick
      // view cannot catch messages.
      ihand_winqvprf(kind, msg);
    }
  }
}

}  // namespace grafel
