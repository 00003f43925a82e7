// Fixed-length, blank-padded character fields with Fortran semantics: assignment cuts or
// pads to the field's length, comparisons ignore trailing blanks, and the trimmed length
// is the length without trailing blanks. A blank is the space character only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ftext {

// s cut or blank-padded to len characters.
std::string Fixed(std::string_view s, std::size_t len);
// Assigns src to dst keeping dst's length (cut or padded), as a Fortran assignment does.
void Assign(std::string& dst, std::string_view src);
// Length without trailing blanks.
std::size_t Len_Trim(std::string_view s);
// s without trailing blanks.
std::string_view Trim(std::string_view s);
// s without leading blanks; without leading and trailing blanks.
std::string_view Trim_Left(std::string_view s);
std::string_view Trim_Both(std::string_view s);
// The same three as copies: s without trailing, leading, or leading and trailing blanks.
std::string Trimmed(std::string_view s);
std::string Trimmed_Left(std::string_view s);
std::string Trimmed_Both(std::string_view s);
// s without trailing blanks and NULs: a field that may come NUL-filled instead of blank-padded.
std::string Trimmed_Nul(std::string_view s);
// Leading blanks moved to the end / trailing blanks moved to the front; length kept.
std::string Adjustl(std::string_view s);
std::string Adjustr(std::string_view s);
// Fortran comparison: the shorter operand is taken as padded with blanks.
int Compare(std::string_view a, std::string_view b);
inline bool Equal(std::string_view a, std::string_view b) { return Compare(a, b) == 0; }
// ASCII case conversion (only A-Z and a-z change).
char Upper(char c);
char Lower(char c);
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
// 1-based position of sub in s (the last one when back), 0 when absent; an empty sub is
// found at 1 (at len+1 when back), as Fortran's INDEX.
std::size_t Index(std::string_view s, std::string_view sub, bool back = false);
// 1-based position of the first (last when back) character of s that is in set / not in set,
// 0 when none: Fortran's SCAN and VERIFY.
std::size_t Scan(std::string_view s, std::string_view set, bool back = false);
std::size_t Verify(std::string_view s, std::string_view set, bool back = false);
// Substring by 1-based inclusive positions, s(i:j); an empty range gives "" and positions
// outside s are clipped.
std::string_view Sub(std::string_view s, std::size_t i, std::size_t j);
// n blanks.
inline std::string Blanks(std::size_t n) { return std::string(n, ' '); }

}  // namespace ftext
