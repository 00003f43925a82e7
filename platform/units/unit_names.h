// The name a file is known by in the unit table: the absolute path with symbolic links,
// '.' and '..' resolved as far as the path exists. Two names of one file give one name.
#pragma once

#include <string>

namespace units {

// The canonical name of file (already trimmed); the name itself when even its absolute
// form cannot be had.
std::string Canonical_Name(const std::string& file);
// The same through the library's general path walk alone (no short cut for a plain name in
// the working folder): the reference the short cut is held to.
std::string Canonical_Name_General(const std::string& file);

}  // namespace units
