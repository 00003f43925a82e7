// Text pieces shared by the readers of refinement-code lines.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

#include "platform/text/fixed_text.h"

namespace gemlat::code_text {

// Lower / upper case copy (ASCII letters), same length.
inline std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
inline std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}
// Without trailing blanks.
inline std::string_view Trim(std::string_view s) { return ftext::Trim(s); }
// Without leading blanks (trailing ones kept).
inline std::string Left(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

}  // namespace gemlat::code_text
