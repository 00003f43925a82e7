// Conversions shared by formatted and list-directed input.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/fortio/fortio.h"

namespace fortio::detail {

enum class Parse_Result { Ok, Bad, Overflow };

// A decimal integer: optional sign, digits (no blanks). Empty text is Bad.
Parse_Result Parse_Integer(std::string_view text, std::int64_t& v);

// A number in base 2, 8 or 16 (digits only).
Parse_Result Parse_Based(std::string_view text, int base, std::int64_t& v);

// A real number in Fortran input form, blanks already removed or replaced:
//   [sign] [digits] [. digits] [exponent]   exponent = (E|D|Q)[sign]digits | sign digits
// or Inf, Infinity, NaN. Without a decimal point the digits carry `implied` decimals; without
// an exponent the value is divided by 10^scale. lenient: a sign alone or no digits at all
// give zero, as the run time accepts in a formatted field.
Parse_Result Parse_Real(std::string_view text, int implied, int scale, bool lenient, bool single,
                        double& v);

// The number of blanks (' ', not tabs) that begin the n characters at p, found eight or four
// at a time as far as the characters go.
[[gnu::always_inline]] inline std::size_t Leading_Spaces(const char* p, std::size_t n) {
  std::size_t k = 0;
  while (n - k >= 8) {
    std::uint64_t x;
    std::memcpy(&x, p + k, 8);
    x ^= 0x2020202020202020ull;   // blanks become zero bytes
    if (x != 0) {
      // The lowest byte that is not zero is the first character that is not a blank.
      if constexpr (std::endian::native == std::endian::little) return k + static_cast<std::size_t>(std::countr_zero(x)) / 8;
      while (p[k] == ' ') ++k;
      return k;
    }
    k += 8;
  }
  if (n - k >= 4) {
    std::uint32_t x;
    std::memcpy(&x, p + k, 4);
    x ^= 0x20202020u;
    if (x != 0) {
      if constexpr (std::endian::native == std::endian::little) return k + static_cast<std::size_t>(std::countr_zero(x)) / 8;
      while (p[k] == ' ') ++k;
      return k;
    }
    k += 4;
  }
  while (k < n && p[k] == ' ') ++k;
  return k;
}

// Few digits and a small exponent: the digits as an integer (m, of nd digits from the first
// that is not zero, at most 19) and the power of ten (total) are both exact, so one
// multiplication or division rounds to the nearest value once, as the conversion of the
// digit string does. False (v untouched) when the digits or the exponent are beyond that.
bool Short_Real(std::uint64_t m, std::size_t nd, long long total, bool neg, bool single, double& v);

// m (below 2^24: at most seven digits) times ten to the power e10 (-10 to 10) as a float:
// both are exact floats, so the one operation rounds the value once.
[[gnu::always_inline]] inline void Exact_Float(std::uint64_t m, long long e10, bool neg, double& v) {
  static constexpr float p10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const float fm = static_cast<float>(m);
  const float f = e10 >= 0 ? fm * p10[e10] : fm / p10[-e10];
  v = neg ? -static_cast<double>(f) : static_cast<double>(f);
}

// The same value for a field as most are, taken straight from the record: blanks (never a
// tab, which the general way refuses), an optional sign, digits with or without a point,
// then nothing or blanks (blanks that
// blank_zero would turn into zeros excluded), of at most 19 significant digits that the
// short exact conversion takes. False for every other field (which the general way reads
// after its blanks are dealt with), v then left as it was.
[[gnu::always_inline]] inline bool Parse_Plain_Real(std::string_view field, int implied, int scale, bool blank_zero,
                                                    bool single, double& v) {
  const char* p = field.data();
  const char* const end = p + field.size();
  p += Leading_Spaces(p, field.size());
  bool neg = false;
  if (p < end && (*p == '+' || *p == '-')) {
    neg = *p == '-';
    ++p;
  }
  // The digits as one integer m (leading zeros add nothing to it), nd of them from the first
  // that is not zero on, and those after the point; at most 19 digits in all, leading zeros
  // included (more go the general way).
  const char* const digits = p;
  std::uint64_t m = 0;
  std::size_t nd = 0;
  unsigned d = 0;
  while (p < end && (d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) <= 9) {
    m = m * 10 + d;
    nd += m != 0;
    ++p;
  }
  std::size_t in_fraction = 0;
  const bool seen_point = p < end && *p == '.';
  if (seen_point) {
    const char* const frac = ++p;
    while (p < end && (d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) <= 9) {
      m = m * 10 + d;
      nd += m != 0;
      ++p;
    }
    in_fraction = static_cast<std::size_t>(p - frac);
  }
  const std::size_t all = static_cast<std::size_t>(p - digits) - (seen_point ? 1 : 0);
  if (all == 0 || all > 19) return false;
  if (p < end) {
    if (blank_zero) return false;   // blanks after the number would be zeros
    for (; p < end; ++p)
      if (*p != ' ') return false;
  }
  long long point_shift = -static_cast<long long>(in_fraction) - scale;
  if (!seen_point) point_shift -= implied;
  if (nd == 0) {
    v = neg ? -0.0 : 0.0;
    return true;
  }
  if (single && nd <= 7 && point_shift >= -10 && point_shift <= 10) {
    // The common field of a real variable at once, without moving trailing zeros into the
    // exponent first as Short_Real does: the value is the same either way.
    Exact_Float(m, point_shift, neg, v);
    return true;
  }
  return Short_Real(m, nd, point_shift, neg, single, v);
}

// Stores an integer into a target of its size; Overflow when it does not fit.
Parse_Result Store_Integer(Target& t, std::int64_t v);

// Stores the bits read by B, O or Z (bits holds them as Parse_Based gives them) into a
// target of its size, as the output editors write them: FFFFFFFF in a 32-bit integer is -1.
// Overflow when a bit beyond the target's width is set.
Parse_Result Store_Bits(Target& t, std::int64_t bits);

// Stores into a character target: cut or blank-padded to its length (length 0: as is).
void Store_Chars(Target& t, std::string_view value);

}  // namespace fortio::detail
