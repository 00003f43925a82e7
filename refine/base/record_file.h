// Writing a whole text file of records on a free logical unit: the file is replaced, and
// when it cannot be opened the screen says " => The <what> <name> cannot be opened: it is
// not written" and nothing is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

// Returns false (after the screen message) when the file could not be opened.
bool Write_Record_File(const std::string& name, const std::vector<std::string>& lines, std::string_view what);
// The same on a fixed unit (or on the unit the file is already open on, which is closed
// first).
bool Write_Record_File_On(int unit, const std::string& name, const std::vector<std::string>& lines,
                          std::string_view what);

}  // namespace rivano
