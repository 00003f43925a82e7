// The toolbar's state, its settings file trv.set (a layout other programs of the suite read
// too, written line for line as below), the start-up and the status bar.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "tools/rivbar/toolbar.h"

namespace rivbar {

namespace {

// Keeps the single Toolbar_State and moves it between the settings file, the command line and the
// status bar. Init_Toolbar_Settings has to run first: it sets the separator, folders and defaults,
// then lets trv.set override them through Parse_Settings. Read_Command_Line follows and may
// replace the working folder chosen by the settings, and Open_Toolbar_Window shows the outcome.
// Write_Settings goes the other way with the text from Settings_Text, whose keys have to stay in
// step with those Parse_Settings knows.
std::string Left(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

}  // namespace

// The state is built on the first call and lives until the program ends, so references to it stay
// valid and see later changes.
Toolbar_State& State() {
  static Toolbar_State s;
  return s;
}

// Needs OS_Tag, Path_Separator and Rivano_Directory to be set already. Windows uses the RIVANO
// folder, or a bare trv.set when there is none; elsewhere a home of /home/u gives
// /home/u/.rvs/trv.set.
std::string Settings_File_For(const Toolbar_State& s, std::string_view home) {
  if (s.OS_Tag == "WIND")
    return ftext::Trimmed_Both(s.Rivano_Directory).empty() ? "trv.set"
                                                           : ftext::Trimmed_Both(s.Rivano_Directory) + "trv.set";
  const std::string h = ftext::Trimmed_Both(home.substr(0, std::min<std::size_t>(home.size(), 250)));
  return h + s.Path_Separator + ".rvs" + s.Path_Separator + "trv.set";
}

// Lays the lines over what s already holds: a missing key keeps its value, and a later line
// replaces an earlier one, except for Tools lines, which add up. The r_ flags can only be switched
// on here, so the caller has to clear them first, as Init_Toolbar_Settings does.
void Parse_Settings(std::string_view text, Toolbar_State& s, bool change_directory) {
  std::istringstream in{std::string(text)};
  for (std::string raw; ftext::Get_Line(in, raw);) {
    // A CR is a line end, wherever it stands (files written on Windows).
    std::replace(raw.begin(), raw.end(), '\r', ' ');
    // The cut at 250 characters comes before the leading blanks are dropped, so those blanks count
    // towards the limit.
    std::string line = Left(raw.substr(0, std::min<std::size_t>(raw.size(), 250)));
    if (line.empty() || line[0] == '!' || line[0] == ' ') continue;
    // Five characters decide, with case: "PDFViewer" is matched as "PDFVi" and "r_w2006" as
    // "r_w20". A new key must differ from the others within its first five characters.
    const std::string key = line.substr(0, 5);
    const std::size_t eq = line.find('=');
    const std::string value = ftext::Trimmed(Left(eq == std::string::npos ? line : line.substr(eq + 1)));
    auto cut = [](const std::string& v, std::size_t n) { return v.substr(0, std::min(v.size(), n)); };
    if (key == "r_fou") s.r_fourier = true;
    else if (key == "r_w20") s.r_w2006 = true;
    else if (key == "r_win") s.r_win = true;
    else if (key == "r_lmv") s.r_lmv = true;
    else if (key == "r_ves") s.r_vesta = true;
    else if (key == "r_riv") {
      s.r_rivanoc = true;
      // The flag also switches the refinement program. The way back to rivanow is the default that
      // Init_Toolbar_Settings sets before reading the file.
      s.Refinement_Program = "rivanoc";
    } else if (key == "Prefi") {
      // An empty value keeps the default, since Settings_Text writes this key even when it has
      // nothing to put there. The same holds for Behaviour and Browser, whereas an empty Editor is
      // taken over, because it selects the built-in editor window in Edit_File.
      if (!value.empty()) s.Console_Prefix = cut(value, 512);
    } else if (key == "Behav") {
      if (!value.empty()) s.Window_Behaviour = cut(value, 10);
    } else if (key == "Brows") {
      if (!value.empty()) s.Browser_Program = cut(value, 512);
    } else if (key == "Edito") s.Editor_Program = cut(value, 512);
    else if (key == "VESTA") s.Vesta_Program = cut(value, 512);
    else if (key == "Dysno") s.Dysnomia_Program = cut(value, 512);
    else if (key == "PDFVi") s.PDF_Viewer_Program = cut(value, 512);
    else if (key == "PSVie") s.PS_Viewer_Program = cut(value, 512);
    else if (key == "LastD") {
      s.Last_Directory = cut(value, 512);
      if (!s.Last_Directory.empty()) {
        // The closing separator lets file names be appended directly to the directory.
        if (s.Last_Directory.back() != s.Path_Separator) s.Last_Directory += s.Path_Separator;
        s.Working_Directory = s.Last_Directory;
        // With change_directory false, the text can be parsed without moving the process to
        // another folder.
        if (change_directory) osys::Change_Directory(s.Working_Directory);
      }
    } else if (key == "Tools") {
      // The count is tested before it is raised, so the index stays within 0 to 2; further tools,
      // and lines without an equals sign, are passed over.
      if (s.Tool_Count >= 3 || eq == std::string::npos) continue;
      External_Tool& t = s.Tools[static_cast<std::size_t>(s.Tool_Count++)];
      const std::size_t tx = line.find("Text=");
      // "Text=" counts only after the first equals sign. "Tools Defined = plot Text= Plot it"
      // gives the program "plot" and the label "Plot it"; without "Text=" the label is the first
      // 20 characters of the program.
      if (tx != std::string::npos && tx > eq) {
        t.Program = cut(ftext::Trimmed_Both(line.substr(eq + 1, tx - eq - 1)), 80);
        t.Label = cut(ftext::Trimmed_Both(line.substr(tx + 5)), 20);
      } else {
        t.Program = cut(ftext::Trimmed_Both(line.substr(eq + 1)), 80);
        t.Label = cut(t.Program, 20);
      }
    }
  }
}

std::string Settings_Text(const Toolbar_State& s) {
  std::string out;
  auto line = [&](const std::string& l) { out += l + "\n"; };
  line("! Behaviour of programs after running Rivano from the Toolbar");
  // A flag that is off is left out altogether, because Parse_Settings takes the mere presence of
  // its line as on.
  if (s.r_fourier) line("r_fourier     !Run Fourier after Rivano");
  if (s.r_lmv) line("r_lmv         !Run Lumeno after Rivano");
  if (s.r_win) line("r_win         !Run Grafel after Rivano");
  if (s.r_w2006) line("r_w2006       !Run Grafel -2006 after Rivano");
  if (s.r_vesta) line("r_vesta       !Run VESTA after Rivano");
  if (s.r_rivanoc) line("r_rivanoc        !Run rivanoc (Rivano console) instead of rivanow");
  line(" ");
  auto value = [&](const char* comment, const char* key, const std::string& v) {
    line(comment);
    line(std::string("  ") + key + " = " + ftext::Trimmed(v));
    line(" ");
  };
  value("! External ASCII Editor for the Toolbar", "Editor", s.Editor_Program);
  value("! Executable VESTA program", "VESTA", s.Vesta_Program);
  value("! Executable Dysnomia program", "Dysnomia", s.Dysnomia_Program);
  value("! Browser program version", "Browser", s.Browser_Program);
  value("! PDF Viewer program", "PDFViewer", s.PDF_Viewer_Program);
  value("! PS Viewer program version", "PSViewer", s.PS_Viewer_Program);
  value("! Behaviour of the toolbar (Always on Top - onTop, or Expose)", "Behaviour", s.Window_Behaviour);
  value("! Prefix for launching console programs", "Prefix", s.Console_Prefix);
  if (s.Tool_Count > 0) {
    line("! External Programs");
    for (int i = 0; i < s.Tool_Count && i < 3; ++i)
      line("  Tools Defined = " + ftext::Trimmed(s.Tools[static_cast<std::size_t>(i)].Program) + " Text= " +
           ftext::Trimmed(s.Tools[static_cast<std::size_t>(i)].Label));
    line(" ");
  }
  value("! Last Working Directory", "LastDirectory", s.Last_Directory);
  if (s.OS_Tag == "WIND") {
    // The text is built with plain line feeds and converted once at the end, so the lines above
    // need not know the system. Parse_Settings turns the CR back into a blank.
    std::string crlf;
    for (char c : out) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    return crlf;
  }
  return out;
}

// A missing or unreadable file is no error: the defaults stay and nothing is said.
void Read_Settings_File() {
  Toolbar_State& s = State();
  std::string text;
  if (!osys::File_Exists(s.Settings_File_Name)) return;
  if (!units::Read_Whole_Text(s.Settings_File_Name, text)) return;
  Parse_Settings(text, s);
}

// Returns false, after an error message, when the file could not be written. The mode affects only
// the confirmation: text beginning with "dialog_box" brings one, other modes save silently.
bool Write_Settings(std::string_view mode) {
  Toolbar_State& s = State();
  if (s.OS_Tag != "WIND") {
    const std::size_t p = s.Settings_File_Name.rfind(s.Path_Separator);
    // The .rvs folder may not exist yet on a first run. The test for p above 0 avoids asking for
    // an empty folder name when the file lies in the root.
    if (p != std::string::npos && p > 0) osys::Make_Directory(s.Settings_File_Name.substr(0, p));
  }
  // Taken from the process's current directory and not from Working_Directory, so the next start
  // returns to the folder that was current when saving.
  s.Last_Directory = osys::Current_Directory();
  if (!s.Last_Directory.empty() && s.Last_Directory.back() != s.Path_Separator) s.Last_Directory += s.Path_Separator;
  if (!osys::Write_File_Atomically(s.Settings_File_Name, Settings_Text(s))) {
    gemlat::Error_Message(" The settings could not be written in " + ftext::Trimmed_Both(s.Settings_File_Name) + ": " +
                          osys::Last_Error());
    return false;
  }
  const std::string m = ftext::Trimmed_Both(mode);
  if (m.size() >= 10 && m.substr(0, 10) == "dialog_box")
    gemlat::Info_Message(" Preferences have been saved in " + ftext::Trimmed_Both(s.Settings_File_Name) +
                         " setting file");
  return true;
}

// The order of steps matters: the separator is needed for the folders, the folders for the
// settings file name, and the defaults must be in place before the file is read over them.
void Init_Toolbar_Settings() {
  Toolbar_State& s = State();
  const std::string tag = osys::OS_Tag();
  // A tag that is neither WIND nor LINU is treated as MACO.
  s.OS_Tag = tag == "WIND" ? "WIND" : tag == "LINU" ? "LINU" : "MACO";
  s.Path_Separator = osys::Separator();
  s.Rivano_Directory = ftext::Trimmed(osys::Get_Env("RIVANO").value_or(""));
  // An unset RIVANO stays empty and gets no separator; otherwise the names built from it would
  // start at the root.
  if (!s.Rivano_Directory.empty() && s.Rivano_Directory.back() != s.Path_Separator) s.Rivano_Directory += s.Path_Separator;
  s.Dimension_File_Name = s.Rivano_Directory + "rivano.dim";
  // Common defaults, then the system's.
  s.Editor_Program.clear();
  s.Vesta_Program.clear();
  s.Dysnomia_Program.clear();
  s.PDF_Viewer_Program.clear();
  s.PS_Viewer_Program.clear();
  s.Last_Directory.clear();
  s.Help_Directory.clear();
  s.Refinement_Program = "rivanow";
  s.Window_Behaviour = "Expose";
  s.Console_Prefix = "cmd /t:0e /c";
  // The systems below replace Console_Prefix but leave this one alone, as Run_Dysnomia uses it
  // only on WIND.
  s.Console_Keep_Prefix = "cmd /t:0e /k";
  s.r_fourier = s.r_w2006 = s.r_win = s.r_lmv = s.r_vesta = s.r_rivanoc = false;
  s.Tool_Count = 0;
  s.Tools = {};
  s.Settings_File_Name = Settings_File_For(s, osys::Get_Env("HOME").value_or(""));
  if (s.OS_Tag == "WIND") {
    s.Browser_Program = "C:\\Program Files (x86)\\Mozilla Firefox\\firefox.exe";
    s.Terminal_Program = "cmd.exe";
    s.File_Manager_Program = "explorer.exe";
  } else if (s.OS_Tag == "LINU") {
    s.Browser_Program = "firefox";
    s.Console_Prefix = "xterm -geometry 140 -bg black -fg green -e";
    s.Terminal_Program = "xterm";
    s.File_Manager_Program = "gnome-open";
  } else {
    s.Browser_Program = "open";
    s.Console_Prefix = "xterm -geometry 140 -bg white -fg black -e";
    s.Editor_Program = "open -e";
    s.Terminal_Program.clear();
    s.File_Manager_Program.clear();
  }
  // The settings' LastDirectory becomes current below; a file named on the command line
  // is still the one of the folder the command was run in.
  s.Start_Directory = osys::Current_Directory();
  Read_Settings_File();
  // With RIVANO set to /opt/rv on LINU this gives /opt/rv/Html/; WIND has Help in place of Html.
  s.Help_Directory = s.Rivano_Directory + (s.OS_Tag == "WIND" ? "Help" : "Html") + s.Path_Separator;
  s.Docs_Directory = s.Rivano_Directory + "Docs" + s.Path_Separator;
}

// Turns the folder part of FILE into a full folder. From /home/u/work, the named folder "../data/"
// is joined to /home/u/work/../data/ and reduced to /home/u/data/. An empty name gives the start
// folder itself.
std::string Command_Line_Folder(const Toolbar_State& s, std::string_view named_folder) {
  std::string start = s.Start_Directory.empty() ? osys::Current_Directory() : s.Start_Directory;
  if (!start.empty() && start.back() != s.Path_Separator) start += s.Path_Separator;
  const std::string named = Left(named_folder);
  // A leading separator or a colon in second place, as in "C:", marks a full path, which is
  // returned without being joined to the start folder.
  const bool absolute = !named.empty() && (named[0] == s.Path_Separator || (named.size() > 1 && named[1] == ':'));
  if (absolute) return named;
  std::string folder = start + named;
  if (s.Path_Separator == '/' && !named.empty()) {
    // Works on the text alone: the disk is not consulted and symbolic links are not followed.
    folder = std::filesystem::path(folder).lexically_normal().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
  }
  return folder;
}

// Uses the separator and Start_Directory, so it runs after Init_Toolbar_Settings. Of two arguments
// only the first is used; with none, or more than two, no current file is set.
void Read_Command_Line(const std::vector<std::string>& args) {
  Toolbar_State& s = State();
  s.Working_Directory.clear();
  s.Current_Code.clear();
  s.Data_File_Name.clear();
  s.Current_File_Name.clear();
  s.Current_Kind.clear();
  if (args.size() == 1 || args.size() == 2) {
    s.Current_File_Name = args[0].substr(0, std::min<std::size_t>(args[0].size(), 1024));
    const std::size_t p = s.Current_File_Name.rfind(s.Path_Separator);
    if (p != std::string::npos) {
      // For "data/x.pcr" run from /home/u, the working directory becomes /home/u/data/ and the
      // file name x.pcr, from which the code x and kind pcr are taken below.
      s.Working_Directory = Command_Line_Folder(s, s.Current_File_Name.substr(0, p + 1));
      s.Current_File_Name = s.Current_File_Name.substr(p + 1);
    } else if (!ftext::Trimmed_Both(s.Current_File_Name).empty()) {
      // A bare name belongs to the folder the command was run in, even if the settings have since
      // moved the process elsewhere.
      s.Working_Directory = Command_Line_Folder(s, "");
    }
  }
  // Without a file, the current directory is used, which may be the LastDirectory of the settings.
  // With one, the process moves to the file's folder, because the viewers find their files by
  // relative names.
  if (ftext::Trimmed_Both(s.Working_Directory).empty()) {
    s.Working_Directory = osys::Current_Directory();
    if (s.Working_Directory.empty() || s.Working_Directory.back() != s.Path_Separator) s.Working_Directory += s.Path_Separator;
  } else {
    osys::Change_Directory(ftext::Trimmed_Both(s.Working_Directory));
  }
  if (!ftext::Trimmed_Both(s.Current_File_Name).empty()) {
    const std::string name = ftext::Trimmed_Both(s.Current_File_Name);
    const std::size_t d = name.find('.');
    if (d == std::string::npos) {
      s.Current_Code = name;
    } else {
      s.Current_Code = name.substr(0, d);
      s.Current_Kind = ftext::Trimmed_Both(name.substr(d + 1)).substr(0, 5);
    }
  }
}

std::string Shown_Directory(std::string_view dir) {
  const std::string d = ftext::Trimmed_Both(dir);
  if (d.size() < 76) return d;
  // Keeps the first 5 and last 67 characters around three dots, 75 in all, so a path of 100
  // characters loses 28 from its middle. Paths up to 75 are shown whole.
  return d.substr(0, 5) + "..." + d.substr(d.size() - 67);
}

void Show_Current_File() {
  const Toolbar_State& s = State();
  // The status bar calls name no window, so the main window is selected first in case a child such
  // as the editor was in use. Parts 2, 4 and 6 stand beside the labels that Open_Toolbar_Window
  // puts in 1, 3 and 5.
  kit::WindowSelect(0);
  kit::WStatusBarText(2, Shown_Directory(s.Working_Directory));
  kit::WStatusBarText(4, ftext::Trimmed_Both(s.Current_Code));
  kit::WStatusBarText(6, ftext::Trimmed_Both(s.Current_Kind));
}

void Open_Toolbar_Window() {
  const Toolbar_State& s = State();
  kit::Window_Spec w;
  w.title = "Rivano Suite ToolBar";
  w.x = 10;
  w.y = 10;
  w.width = 1064;
  w.height = 1;
  w.menu = 30001;
  // Always on top only for the exact word (all ten characters, case counts).
  if (s.Window_Behaviour == "onTop") w.flags = kit::Win_On_Top;
  kit::WindowOpen(w);
  kit::WMenuToolbar(30101, 1);
  static const int status_widths[] = {1200, 4350, 650, 1400, 410, 560, 425, -1};
  // The count has to match the length of the widths array, and the parts must exist before text is
  // put into them.
  kit::WStatusBarParts(8, status_widths);
  kit::WStatusBarText(1, "Working Directory:");
  kit::WStatusBarText(3, "Code File:");
  kit::WStatusBarText(5, "Type:");
  kit::WStatusBarText(7, "Date:");
  const osys::Date_Time now = osys::Now();
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", now.day, now.month, now.year);
  kit::WStatusBarText(8, date);
  // Comes last, when the window and its status bar parts are there to take the values.
  Show_Current_File();
}

}  // namespace rivbar
