// Opening measured pattern files: the 14 format keys, the extension rule, the format
// chooser (dialog 104) and the loader that appends every pattern to the profile list.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/io/recent_files.h"
#include "plot/ops/profile_list.h"

namespace grafel {

// The keys handed to the pattern readers, each 15 characters, blank-padded; entry k-1 is
// format index k.
extern const std::array<std::string, 14> Data_Format_Keys;
// The format of the current load, 1..14; it keeps its value between loads.
extern int Data_Format_Index;
// The profiles now in the list were loaded together into an empty list.
extern bool Uniform_Profiles;
// One flag a profile slot (index 1..Max_Profiles): that data file brought a calculated
// pattern.
extern std::vector<bool> Profile_Has_Calc;

// The format index the extension of a name asks for (upper case, cut at 10 characters and
// at the first NUL); 0 when the format must be chosen in the dialog.
int Data_Format_From_Extension(std::string_view name);
// The format the first lines of a file show, 0 when they show none: a "BANK" line (GSAS),
// a first line "start step end" that the rest of the file follows (free format), or lines of
// two or three numbers with the first rising (x y sigma).
int Data_Format_From_Content(const std::string& path);
// Shows dialog 104 modally with the button of format `proposed` chosen (1..14; otherwise
// the format of the last load); false on "Cancel" or the close box, else Data_Format_Index
// is the chosen button's index (and is proposed next time).
bool Choose_Data_Format(int proposed = 0);
void Register_Data_Format_Dialog();

// What the loader tells its program: its messages and the end of each accepted file.
struct Data_Load_Hooks {
  std::function<void(const std::string&)> error;       // shown with the program's error box
  std::function<void(const std::string&)> warning;     // a file read but for lines it passed over
  std::function<void()> recent_changed;                // the recent-files menu is stale
  std::function<void(const std::string&)> multi_title; // a buffer file's title of multi-profile plots
};

// Loads one file (a non-blank name, with or without folder) or, for a blank name, the
// files chosen in the file dialog; every outcome is shown through the hooks.
void Open_Data_Files(std::string_view name, Recent_List& recent, const Data_Load_Hooks& hooks);

// Buffer files: a list of data files loaded in one format. The write lists the folder and
// name of every "DATA" profile (the file replaced whole after the overwrite question).
void Write_Buf_File(const Data_Load_Hooks& hooks);
// A blank name opens the file dialog. A listed file that cannot be read is reported and
// left out; the others are loaded.
void Read_Buf_File(std::string_view name, Recent_List& recent, const Data_Load_Hooks& hooks);
// The header of a buffer file: the number of header lines and the multi-profile title they
// give (empty when none).
int Scan_Buf_Header(const std::vector<std::string>& lines, std::string& title);

}  // namespace grafel
