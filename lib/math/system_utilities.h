// System_Utilities: the date and time stamp of listings and file headers, and a test for
// the existence of a directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gemlat {

// Reads the local date and time from the system clock. With a unit: writes an empty
// record and then " => Date: dd/mm/yyyy  Time: hh:mm:ss.sss" to it. With a text: sets it
// to "#   Date: dd/mm/yyyy  Time: hh:mm:ss.sss", cut or blank-padded to the text's length.
void Write_Date_Time(std::optional<int> unit = std::nullopt, std::string* text = nullptr);

// True when the directory exists; a blank name gives false. The name is taken without its
// trailing blanks (at most 512 characters) and ends with the separator of this system
// before the file system is asked.
bool Check_Directory_Exists(std::string_view name);

}  // namespace gemlat
