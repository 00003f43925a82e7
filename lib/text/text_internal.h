// Helpers shared by the sources of Text_Utilities; not part of the public interface.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/fixed_text.h"

namespace gemlat::text_detail {

// Stores a result into a caller's text: cut or blank-padded to its length, or the whole
// result without trailing blanks when the caller's string is empty.
inline void Store(std::string& dst, std::string_view src) {
  if (dst.empty()) {
    dst.assign(ftext::Trim(src));
  } else {
    ftext::Assign(dst, src);
  }
}

// Sets the module error flag and message (cut or padded to the message's 150 characters).
void Set_Strings_Error(std::string_view message);

// 1-based position of sub in s (the last one when back), 0 when absent (Fortran INDEX).
inline int Index(std::string_view s, std::string_view sub, bool back = false) {
  return static_cast<int>(ftext::Index(s, sub, back));
}

inline int Len_Trim(std::string_view s) { return static_cast<int>(ftext::Len_Trim(s)); }

// s(i:j) with 1-based inclusive positions, clipped.
inline std::string_view Sub(std::string_view s, int i, int j) {
  if (i < 1) i = 1;
  if (j > static_cast<int>(s.size())) j = static_cast<int>(s.size());
  if (j < i) return {};
  return s.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j - i + 1));
}

}  // namespace gemlat::text_detail
