// Powder numors as profiles: the instrument of a numor folder, and the loading of a run of
// numors (plain or compressed) into the profile list, one profile per numor.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/io/recent_files.h"

namespace grafel {

// The instrument named by a numor folder of the archive: the component after "data",
// "data-1" or a three-digit cycle folder, cut to 4 characters; blank when the folder says
// nothing. Components are separated by "\" or "/".
std::string Numor_Folder_Instrument(std::string_view folder);

// The file names of the range first..last in folder (six digits, ".Z" when compressed).
std::vector<std::string> Numor_Range_Paths(const std::string& folder, int first, int last, bool compressed);

// The folder that receives expanded numors: TEMP, TMP, USERPROFILE, else the system's
// temporary folder; it ends with a separator.
std::string Numor_Temp_Directory();

// The text a file selection with multiple selection returns, taken apart: either one full
// path (the folder is the text before its last "/" or "\\", the name the rest), or the folder
// followed by the picked names, each after a NUL. Trailing blanks and a last NUL are dropped
// first. instrument_folder is the text the numor folder rule reads: the selection up to its
// first NUL, the whole selection when it has none.
struct Numor_Selection {
  std::string folder, instrument_folder;
  std::vector<std::string> names;
  // folder + "/" + name for each name, in order.
  std::vector<std::string> Paths() const;
};
Numor_Selection Split_Numor_Selection(std::string_view selection);

struct Numor_Load_Hooks {
  std::function<void(const std::string&)> error;
  std::function<void(const std::string&)> info;
  // After each numor of the load: how many have been read of how many.
  std::function<void(int done, int total)> progress;
  // Empties the profile list as the Reset command does (profiles, x-space, peak lists).
  std::function<void()> reset;
  std::function<void()> recent_changed;
};

// Reads the numors of paths (instrument as named; a path holding ".Z" is expanded first)
// into the emptied profile list. file_names are the names the profiles keep (the paths when
// empty; a kept name loses its ".Z" when its numor was expanded). Returns the number of
// profiles loaded; a numor the library cannot read ends the load with its message. The list is
// emptied only when a numor has been read: a load that reads none leaves the profiles, their
// x-space and their peaks as they were (and returns 0).
int Load_Powder_Numors(const std::vector<std::string>& paths, const std::string& instrument, Recent_List& recent,
                       const Numor_Load_Hooks& hooks, const std::vector<std::string>& file_names = {});

}  // namespace grafel

namespace grafel {

// The header reports of the numors of paths (instrument as named), in order, as the header
// view shows them. False with message when a numor cannot be read (the view is then not
// shown); an instrument without a reader stops the reports with info set.
bool Numor_Header_Reports(const std::vector<std::string>& paths, const std::string& instrument, std::string& text,
                          std::string& message, std::string& info);

}  // namespace grafel
