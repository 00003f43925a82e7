/*
 * Turns the lines of cardel.set into one shared settings object and back, and puts the user tools
 * named there into the menu. At the start the system tag, the separator and the suite folder are
 * set first, because they decide the file's path and the default program; the parse follows.
 * Building the menu gives each parsed tool its command id, by which a chosen command is later
 * traced back to the tool. At the exit the same object is written out in the form the parse
 * accepts.
 */
#include "editor/frame/settings.h"

#include <fstream>
#include <sstream>

#include "editor/frame/resource_ids.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"

namespace cardel {

Cardel_Settings& Settings() {
  static Cardel_Settings s;
  return s;
}

// Works from Os_Tag, Path_Separator and Rivano_Folder of the shared settings, so these must be set
// before the call.
std::string Settings_File_Path() {
  const Cardel_Settings& s = Settings();
  const std::string sep(1, s.Path_Separator);
  if (s.Os_Tag == "WIND") {
    if (ftext::Trimmed_Line(s.Rivano_Folder).empty()) return "cardel.set";
    return ftext::Trim_Line(s.Rivano_Folder) + sep + "cardel.set";
  }
  return kit::IOsVariable("HOME") + sep + ".rvs" + sep + "cardel.set";
}

// Starts from blank values, so nothing of an earlier parse survives. Os_Tag must already be right,
// because it picks the default program. Clearing Tools also sets the menu ids back to 0: a parse
// after Build_Tools_Menu would cut the menu items off from their tools.
void Parse_Cardel_Settings(std::string_view text, Cardel_Settings& s) {
  s.Editor_Command.clear();
  s.Refinement_Program.clear();
  s.Browser_Command.clear();
  s.Last_Directory.clear();
  s.Tool_Count = 0;
  s.Tools = {};
  std::istringstream in{std::string(text)};
  std::string raw;
  bool program_given = false;
  while (ftext::Get_Line(in, raw)) {
    const std::string line = ftext::Left_Line(ftext::Trim_Line(raw));
    if (line.empty() || line[0] == '!') continue;
    // Five characters, case included, decide the kind of line, so "LastDirectory = /data" and
    // "LastD=/data" read alike. Of two Editor lines the later one wins.
    const std::string key = line.substr(0, 5);
    // The value starts after the first "=", so a command may itself contain more of them.
    const std::size_t eq = line.find('=');
    const std::string after = eq == std::string::npos ? std::string() : ftext::Trimmed_Line(line.substr(eq + 1));
    if (key == "Edito") {
      s.Editor_Command = after;
    } else if (key == "Rivan") {
      s.Refinement_Program = after;
      program_given = true;
    } else if (key == "Brows") {
      s.Browser_Command = after;
    } else if (key == "LastD") {
      s.Last_Directory = after;
    } else if (key == "Tools") {
      if (eq == std::string::npos) continue;
      if (s.Tool_Count + 1 > Max_User_Tools) {
        s.Tool_Count = Max_User_Tools;
        break;   // an eleventh tool ends the reading
      }
      User_Tool_Type& t = s.Tools[static_cast<std::size_t>(s.Tool_Count)];
      ++s.Tool_Count;
      // "Tools Defined = calc Text= My calc" gives eq 14 and tx 21: the 6 characters from 15 hold
      // the command, and the menu text starts at 26. Without "Text=" the command, cut to 20
      // characters, doubles as the menu text.
      const std::size_t tx = line.find("Text=", eq + 1);
      if (tx != std::string::npos) {
        t.Command = ftext::Trimmed_Line(line.substr(eq + 1, tx - eq - 1));
        t.Menu_Text = ftext::Trimmed_Line(ftext::Trimmed_Line(line.substr(tx + 5)).substr(0, 20));
      } else {
        t.Command = after;
        t.Menu_Text = ftext::Trimmed_Line(after.substr(0, 20));
      }
    }
  }
  // A file without a program line would leave the run without a program: the default.
  if (!program_given || ftext::Trimmed_Line(s.Refinement_Program).empty())
    s.Refinement_Program = s.Os_Tag == "WIND" ? "rivanow" : "rivanoc";
}

// The labels must keep the first five letters the parse compares. With the tools last, a reading
// that stops at an eleventh tool has already taken the other values.
std::string Cardel_Settings_Text(const Cardel_Settings& s) {
  std::string t;
  auto line = [&](const std::string& l) { t += l + "\n"; };
  line("! External ASCII Editor for Cardel");
  line("  Editor = " + ftext::Trim_Line(s.Editor_Command));
  line(" ");
  line("! Executable Rivano program");
  line("  Rivano = " + ftext::Trim_Line(s.Refinement_Program));
  line(" ");
  if (s.Os_Tag == "UNIX") {
    line("! Browser for Linux version");
    line("  Browser = " + ftext::Trim_Line(s.Browser_Command));
    line(" ");
  }
  line("! Last Directory Worked");
  line("  LastDirectory = " + ftext::Trim_Line(s.Last_Directory));
  line(" ");
  line("! External Programs");
  for (int k = 0; k < s.Tool_Count; ++k) {
    const User_Tool_Type& tool = s.Tools[static_cast<std::size_t>(k)];
    line("  Tools Defined = " + ftext::Trim_Line(tool.Command) + " Text= " + ftext::Trim_Line(tool.Menu_Text));
  }
  line(" ");
  return t;
}

void Read_Cardel_Settings() {
  Cardel_Settings& s = Settings();
  s.Rivano_Folder = kit::IOsVariable("RIVANO");
  // Any tag but WIND becomes UNIX, which leaves the other functions two cases to tell apart.
  s.Os_Tag = std::string(osys::OS_Tag()) == "WIND" ? "WIND" : "UNIX";
  s.Path_Separator = kit::Os_Separator();
  std::string text;
  const std::string path = Settings_File_Path();
  units::Read_Whole_Text(path, text);
  Parse_Cardel_Settings(text, s);
  const std::string sep(1, s.Path_Separator);
  s.Help_Folder = ftext::Trim_Line(s.Rivano_Folder) + sep + "cardel_htman" + sep;
}

bool Write_Cardel_Settings() {
  Cardel_Settings& s = Settings();
  const std::string path = Settings_File_Path();
  if (s.Os_Tag != "WIND") {
    const std::string sep(1, s.Path_Separator);
    const std::string dir = kit::IOsVariable("HOME") + sep + ".rvs";
    if (!kit::IOsDirExists(dir)) kit::IOsDirMake(dir);
  }
  // A program name blanked during the run is replaced in the shared settings too, not just in the
  // file.
  if (ftext::Trimmed_Line(s.Refinement_Program).empty())
    s.Refinement_Program = s.Os_Tag == "WIND" ? "rivanow" : "rivanoc";
  s.Last_Directory = kit::IOsDirName();
  return osys::Write_File_Atomically(path, Cardel_Settings_Text(s));
}

void Build_Tools_Menu() {
  Cardel_Settings& s = Settings();
  if (s.Tool_Count == 0) {
    kit::WMenuSetState(kMenuUserDefined, kit::Menu_Enabled, 0);
    return;
  }
  kit::WMenuSetString(kMenuFirstTool, s.Tools[0].Menu_Text);
  s.Tools[0].Menu_Id = kMenuFirstTool;
  int after = kMenuFirstTool;
  // The first tool took over the existing menu item; the others get new ones, k = 2 the id 40145
  // and k = 10 the id 40153, clear of the fixed ids. Inserting each after the one before keeps the
  // file's order. A second call would insert them again.
  for (int k = 2; k <= s.Tool_Count; ++k) {
    User_Tool_Type& t = s.Tools[static_cast<std::size_t>(k - 1)];
    t.Menu_Id = 40143 + k;
    kit::WMenuInsertItem(after, t.Menu_Id, t.Menu_Text);
    after = t.Menu_Id;
  }
}

bool Start_User_Tool(int menu_id) {
  const Cardel_Settings& s = Settings();
  bool started = false;
  for (int k = 0; k < s.Tool_Count; ++k) {
    const User_Tool_Type& t = s.Tools[static_cast<std::size_t>(k)];
    // Id 0 marks a tool that is not in the menu, so a menu_id of 0 starts nothing.
    if (t.Menu_Id != menu_id || t.Menu_Id == 0) continue;
    const std::vector<std::string> argv = kit::Command_Words(t.Command);
    if (!argv.empty()) kit::IOsCommand(argv, 0);
    // Set even when the command has no words: the result says whose id it was, not whether a
    // program ran.
    started = true;
  }
  return started;
}

}  // namespace cardel
