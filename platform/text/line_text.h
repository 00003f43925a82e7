// Lines of text files and typed fields as std::string: blanks, tabs and a carriage return
// at the end are trimmed, leading blanks and tabs dropped, columns taken safely.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace ftext {

// Without trailing blanks, tabs and carriage returns.
inline std::string Trim_Line(std::string_view s) {
  const auto e = s.find_last_not_of(" \t\r");
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}
// Without leading blanks and tabs.
inline std::string Left_Line(std::string_view s) {
  const auto p = s.find_first_not_of(" \t");
  return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}
// The first n characters (all of a shorter text).
inline std::string Cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }
// From 0-based column col to the end (empty past the end).
inline std::string From(std::string_view s, std::size_t col) {
  return s.size() > col ? std::string(s.substr(col)) : std::string();
}

}  // namespace ftext
