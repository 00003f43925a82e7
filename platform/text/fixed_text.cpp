/*
 * Cuts, pads, trims, compares and searches blank-padded text. The trimming functions rest on one
 * scan for the trailing blanks, and those that return views point into the caller's text, which
 * must outlive them; the others build new strings. Positions are 1-based with 0 for "not found",
 * so the searches add one to what the standard library finds.
 */
#include "platform/text/fixed_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ftext {

std::string Fixed(std::string_view s, std::size_t len) {
  std::string out(s.substr(0, std::min(len, s.size())));
  out.resize(len, ' ');
  return out;
}

void Assign(std::string& dst, std::string_view src) {
  // dst is never resized, so a src that views dst stays valid throughout.
  const std::size_t len = dst.size();
  const std::size_t n = std::min(len, src.size());
  if (len == 0) return;
  // In place: src may alias dst, which memmove allows; it is not read after the move.
  if (n != 0) std::memmove(dst.data(), src.data(), n);
  // The padding must follow the move: with dst "abcdefgh" and src its view from "d" on, blanks
  // written first would wipe "fgh" before it was moved.
  std::memset(dst.data() + n, ' ', len - n);
}

std::size_t Len_Trim(std::string_view s) {
  std::size_t n = s.size();
  // Eight blanks at a time while they last: fixed fields are mostly blank padding.
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020ull;
  // With "abc" and 17 blanks, n goes 20, 12, 4 here, and the loop by single characters takes it to
  // 3.
  while (n >= 8) {
    std::uint64_t w;
    // memcpy reads the eight bytes at any alignment; their order is of no matter, as all eight
    // must be equal.
    std::memcpy(&w, s.data() + n - 8, sizeof w);
    if (w != kEightBlanks) break;
    n -= 8;
  }
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

std::string_view Trim(std::string_view s) { return s.substr(0, Len_Trim(s)); }

std::string_view Trim_Left(std::string_view s) {
  std::size_t k = 0;
  while (k < s.size() && s[k] == ' ') ++k;
  return s.substr(k);
}

std::string_view Trim_Both(std::string_view s) { return Trim_Left(Trim(s)); }

std::string Trimmed(std::string_view s) { return std::string(Trim(s)); }
std::string Trimmed_Left(std::string_view s) { return std::string(Trim_Left(s)); }
std::string Trimmed_Both(std::string_view s) { return std::string(Trim_Both(s)); }

std::string Trimmed_Nul(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

std::string Adjustl(std::string_view s) {
  std::size_t k = 0;
  while (k < s.size() && s[k] == ' ') ++k;
  // k is at most s.size(), so an all-blank s gives an empty rest, which is then padded back to
  // full length.
  std::string out(s.substr(k));
  out.resize(s.size(), ' ');
  return out;
}

std::string Adjustr(std::string_view s) {
  const std::size_t n = Len_Trim(s);
  // For " ab  " n is 3: two blanks go in front of " ab", and the leading blank stays.
  std::string out(s.size() - n, ' ');
  out.append(s.substr(0, n));
  return out;
}

int Compare(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t k = 0; k < n; ++k) {
    // Unsigned, so that bytes from 0x80 up sort after ASCII whatever the sign of char.
    const unsigned char ca = k < a.size() ? static_cast<unsigned char>(a[k]) : ' ';
    const unsigned char cb = k < b.size() ? static_cast<unsigned char>(b[k]) : ' ';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

std::size_t Index(std::string_view s, std::string_view sub, bool back) {
  if (sub.empty()) return back ? s.size() + 1 : 1;
  const auto pos = back ? s.rfind(sub) : s.find(sub);
  return pos == std::string_view::npos ? 0 : pos + 1;
}

std::size_t Scan(std::string_view s, std::string_view set, bool back) {
  const auto pos = back ? s.find_last_of(set) : s.find_first_of(set);
  return pos == std::string_view::npos ? 0 : pos + 1;
}

std::size_t Verify(std::string_view s, std::string_view set, bool back) {
  const auto pos = back ? s.find_last_not_of(set) : s.find_first_not_of(set);
  return pos == std::string_view::npos ? 0 : pos + 1;
}

std::string_view Sub(std::string_view s, std::size_t i, std::size_t j) {
  if (i < 1) i = 1;
  if (j > s.size()) j = s.size();
  // Past this test 1 <= i <= j <= s.size(), so substr cannot throw. Sub("abc", 2, 10) has j cut to
  // 3 and takes 2 characters from offset 1.
  if (j < i) return {};
  return s.substr(i - 1, j - i + 1);
}

}  // namespace ftext
