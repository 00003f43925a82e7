// Writing a whole text file that a user keeps (CIF, SHELX instruction files): the lines
// go to a temporary file beside it, which replaces the old file only once it is complete,
// so a failure leaves the old file as it was. A file that the program already has open is
// closed first and written on the same unit; any other file on a free unit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gemlat::io_detail {

// True on success; on failure the Structure_IO state says why and the file is unchanged.
bool Write_Text_File(std::string_view filename, const std::vector<std::string>& lines);

}  // namespace gemlat::io_detail
