// The editor's settings kept between runs in cardel.set: the outside text editor, the
// command of the refinement program, a browser, the last working folder and up to ten user
// tools of the menu Tools, "User Defined"; and what the start fixes beside them (system
// tag, path separator, suite and help folders).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace cardel {

struct User_Tool_Type {
  int Menu_Id = 0;
  std::string Menu_Text;   // at most 20 characters
  std::string Command;     // started as written, without waiting
};

inline constexpr int Max_User_Tools = 10;

struct Cardel_Settings {
  std::string Rivano_Folder;   // the RIVANO variable
  std::string Os_Tag = "UNIX";
  char Path_Separator = '/';
  std::string Help_Folder;
  std::string Editor_Command;
  std::string Refinement_Program;
  std::string Browser_Command;
  std::string Last_Directory;
  int Tool_Count = 0;
  std::array<User_Tool_Type, Max_User_Tools> Tools{};
};
Cardel_Settings& Settings();

// Where the settings file is: $HOME/.rvs/cardel.set on Unix, beside the suite (or in the
// current folder) on Windows.
std::string Settings_File_Path();

// The lines of a settings file read into the settings (the values, the tools; the
// system items are left alone). The default program applies when no line names one.
void Parse_Cardel_Settings(std::string_view text, Cardel_Settings& s);
// The text of the settings file.
std::string Cardel_Settings_Text(const Cardel_Settings& s);

// Start-up: the system items, then the file when there is one.
void Read_Cardel_Settings();
// Exit: the current folder becomes the last folder and the file is replaced whole. False
// when it cannot be written (the old file stays).
bool Write_Cardel_Settings();

// The tools into the menu (after the main window exists).
void Build_Tools_Menu();
// Starts the tool of a menu command; false when the id is no tool's.
bool Start_User_Tool(int menu_id);

}  // namespace cardel
