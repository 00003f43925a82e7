// Small pieces shared by the kit's core and its backends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kit::detail {

// The '|'-separated parts of a file filter ("Name|patterns|Name|patterns..."); an empty
// last part is dropped.
inline std::vector<std::string> Filter_Parts(std::string_view filter) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : filter) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

}  // namespace kit::detail
