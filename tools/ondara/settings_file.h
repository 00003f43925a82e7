// Ondara's settings file (plot colours, the colour set and line styles of the contour
// levels, the browser command) and the last working directory kept between runs.
#pragma once

#include <array>
#include <string>

namespace ondara {

struct Level_Style_Type {
  int Colour = 0, Line_Type = 0, Line_Width = 1;
};
struct Settings_Type {
  int Back_Colour = 0xFFFFFF, Fore_Colour = 0;   // R + 256 G + 65536 B
  int Level_Colour_Set = 1;                      // 1, 2 built in; 3 the user's
  std::array<std::array<int, 3>, 20> User_Colours{};
  bool User_Colours_Defined = false;   // the user's set was accepted (or read)
  std::array<Level_Style_Type, 20> Level_Style{};
  std::string Browser_Command;
};
Settings_Type& Settings();
// Colours or level styles changed since the settings were read: offered for saving at exit.
bool& Settings_Changed();
void Default_Settings();

// The built-in colours (R, G, B) of the 20 levels of set 1 or 2.
const std::array<std::array<int, 3>, 20>& Built_In_Level_Colours(int set);

// The settings file: on Unix HOME/.rvs/ondara.set; otherwise the folder named by the
// environment variable `variable` (or the current folder when it is blank).
std::string Settings_File_Name(const std::string& variable, bool unix_layout);
bool Write_Settings_File(const std::string& variable, bool unix_layout);   // whole or not at all
void Read_Settings_File(const std::string& variable, bool unix_layout);
// Palette colours 0 (background), 120 (foreground) and 197-216 (levels) from the settings.
void Apply_Settings_Colours();

// Reads (mode not starting with "w") or writes the last working directory; returns the
// directory read (blank when none).
std::string Last_Directory(const std::string& mode, bool unix_layout);

}  // namespace ondara
