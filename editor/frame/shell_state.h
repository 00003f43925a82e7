// The state of the control file the editor has open (its code name, whether it was written
// or is new, what it held when last read or written) and the parts of a path that the
// dialogs name files with.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace cardel {

struct Shell_State {
  std::string Code_Name;       // blank: no file open
  bool File_Written = false;   // written by Save since it was last loaded
  bool Is_New_File = false;    // made by New, an import or the template
  // Size and local time (year, month, day, hour, minute, second) of Code_Name.pcr when the
  // editor last read or wrote it; all 0 when none is remembered.
  std::array<long long, 7> Pcr_File_Info{};
  // The model as it was last read or written: a model that composes otherwise has changes
  // that Close, Open, New and Exit ask about.
  std::string Saved_Text;
  bool File_Open = false;      // the file-dependent commands are enabled
  bool Exit_Asked = false;     // the exit sequence ran
};
Shell_State& Shell();

// The parts of a path: folder (without the last separator; blank without one), the code
// name (the path before its last "." of the base name; the whole path without one), the
// base name.
std::string Folder_Of(std::string_view path);
std::string Code_Name_Of(std::string_view path);
std::string Base_Name_Of(std::string_view path);

// The folder a file chooser of the editor opens in: that of the control file being edited,
// else the last folder of the settings, else the current folder. A chooser opened elsewhere
// (where another program was last) would read a typed name there.
std::string Chooser_Folder();

}  // namespace cardel
