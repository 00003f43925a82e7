// The list of the five files loaded last, and its file "grafel.mlf" in the start folder.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace grafel {

using Recent_List = std::array<std::string, 5>;   // entry 1 first; "-" marks an empty slot

// Puts a name at the top: already first, nothing; found at p, it swaps with entry 1;
// new, the others move down one place.
void Add_Recent_File(Recent_List& list, std::string_view name);
// The list file at the whole path (never cut). The write replaces the file whole and
// reports failure; the read leaves entries it does not find as they were.
bool Write_Recent_Files_List(const Recent_List& list, const std::string& path);
void Read_Recent_Files_List(Recent_List& list, const std::string& path);
void Parse_Recent_Files(Recent_List& list, std::string_view text);

}  // namespace grafel
