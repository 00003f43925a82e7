// The pieces of the usual numeric fields (Fw.d of a value whose scaled integer is known, Iw),
// inline for the writer's loop over a record as for the editors of single values.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/fortio/edit.h"

namespace fortio::detail {

// The sign character of a value (0 for none).
inline char Sign_Char(bool negative, Sign_Mode s) {
  if (negative) return '-';
  if (s == Sign_Mode::Plus) return '+';
  return 0;
}

// 10^0 .. 10^19, the powers that fit 64 bits.
inline constexpr std::array<std::uint64_t, 20> kPow10_64 = [] {
  std::array<std::uint64_t, 20> t{};
  std::uint64_t x = 1;
  for (std::size_t i = 0; i < t.size(); ++i, x *= 10) t[i] = x;
  return t;
}();

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of n (one 0 for 0) so that they end just before end, and gives
// where they start. U: the unsigned type the arithmetic is done in (32 bits is cheaper where
// n allows it).
template <class U>
[[gnu::always_inline]] inline char* Put_Digits_Before(char* end, U n) {
  char* p = end;
  while (n >= 100) {
    const auto r = static_cast<unsigned>(n % 100);
    n /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * r, 2);
  }
  if (n >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * n, 2);
  } else {
    *--p = static_cast<char>('0' + n);
  }
  return p;
}

// Writes the decimal digits of n, at least min_digits of them (zeros in front), so that
// they end just before end; returns how many were written (at most 22).
inline int Put_Digits(char* end, std::uint64_t n, int min_digits) {
  char* p = Put_Digits_Before(end, n);
  int len = static_cast<int>(end - p);
  while (len < min_digits) {
    *--p = '0';
    ++len;
  }
  return len;
}

// The number of decimal digits of q > 0.
inline int Digit_Count(std::uint64_t q) {
  const int bits = 64 - __builtin_clzll(q);
  int k = (bits * 1233) >> 12;   // floor(log10 2^bits), the count or one less
  if (q >= kPow10_64[static_cast<std::size_t>(k)]) ++k;   // k <= 19
  return k;
}

// The digits of x from the right down to p: d of them (zeros where x has fewer), the point,
// and those of what is left (none for 0).
template <class U>
inline char* Put_Scaled_Digits(char* p, U x, int d) {
  for (; d >= 2; d -= 2) {
    const auto r = static_cast<unsigned>(x % 100);
    x /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * r, 2);
  }
  if (d == 1) {
    *--p = static_cast<char>('0' + x % 10);
    x /= 10;
  }
  *--p = '.';
  if (x > 0) p = Put_Digits_Before(p, x);
  return p;
}

// n copies of c at p, in a few overlapping word stores for the short runs of a field (the
// blanks in front of a number, the zeros of a zero) instead of a call.
[[gnu::always_inline]] inline void Fill_Short(char* p, std::size_t n, char c) {
  if (n >= 4 && n <= 16) {
    if (n >= 8) {
      const std::uint64_t v = 0x0101010101010101ull * static_cast<unsigned char>(c);
      std::memcpy(p, &v, 8);
      std::memcpy(p + n - 8, &v, 8);
    } else {
      const std::uint32_t v = 0x01010101u * static_cast<unsigned char>(c);
      std::memcpy(p, &v, 4);
      std::memcpy(p + n - 4, &v, 4);
    }
  } else if (n >= 2 && n < 4) {
    const std::uint16_t v = static_cast<std::uint16_t>(0x0101u * static_cast<unsigned char>(c));
    std::memcpy(p, &v, 2);
    std::memcpy(p + n - 2, &v, 2);
  } else if (n == 1) {
    *p = c;
  } else if (n != 0) {
    std::memset(p, c, n);
  }
}

// The F field of w characters for the scaled integer n (the value times 10^d, rounded), with
// its sign character (0 for none): stars when it does not fit. With blank, the field holds
// blanks already and only the characters of the value are written.
[[gnu::always_inline]] inline void Fixed_Field(char* field, int w, int d, std::uint64_t n, char sign,
                                               bool blank = false) {
  const int nd = n == 0 ? 0 : Digit_Count(n);
  const int ni = nd > d ? nd - d : 0;   // digits before the point
  int blanks = w - (ni + d + 1) - (sign ? 1 : 0);
  const bool lead = ni == 0 && blanks > 0;
  if (lead) --blanks;
  if (blanks < 0 || w == 1 || (w == 2 && sign)) {
    std::memset(field, '*', static_cast<std::size_t>(w));
    return;
  }
  // One pass over the digits from the right end, 32-bit arithmetic where n allows it; a zero
  // (common in the listings: parts that are not there) is its d zeros and the point.
  char* at;
  if (n == 0) {
    at = field + w - d;
    Fill_Short(at, static_cast<std::size_t>(d), '0');
    *--at = '.';
  } else {
    at = n <= 0xffffffffu ? Put_Scaled_Digits(field + w, static_cast<std::uint32_t>(n), d)
                          : Put_Scaled_Digits(field + w, n, d);
  }
  if (lead) *--at = '0';
  if (sign) *--at = sign;
  if (!blank) Fill_Short(field, static_cast<std::size_t>(at - field), ' ');
}

// Edit_Fixed_Float, inline: false, with nothing written, where it does not apply.
[[gnu::always_inline]] inline bool Fixed_Float_Field(char* field, float v, int w, int d, bool blank, Sign_Mode s) {
  if (w <= 0 || static_cast<unsigned>(d) > 9) return false;
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int biased = static_cast<int>((bits >> 23) & 0xff);
  if (biased == 0xff) return false;   // NaN and Inf
  std::uint64_t m = bits & ((1u << 23) - 1);
  int e = -149;
  if (biased != 0) {
    m |= 1u << 23;
    e = biased - 150;
  }
  const std::uint64_t p = m * kPow10_64[static_cast<std::size_t>(d)];
  std::uint64_t n = 0;
  if (e >= 0) {
    if (e > 9) return false;   // 2^33 and more: the wide way
    n = p << e;
  } else if (e > -64) {
    const int sh = -e;
    n = p >> sh;
    const std::uint64_t r = p & ((std::uint64_t{1} << sh) - 1), half = std::uint64_t{1} << (sh - 1);
    if (r > half || (r == half && (n & 1) != 0)) ++n;
  }   // else p < 2^54 lies below half a unit: n = 0
  Fixed_Field(field, w, d, n, Sign_Char((bits >> 31) != 0, s), blank);
  return true;
}

// Iw without a minimum of digits, 1 <= w <= 32, written over the w characters at field.
[[gnu::always_inline]] inline void Integer_Field(char* field, std::int64_t v, int w, Sign_Mode s) {
  const bool neg = v < 0;
  std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char* const end = field + w;
  const char sign = Sign_Char(neg, s);
  char* p;
  if (u < 100) {
    // The short integers of the listings (indices, counts, codes) in one or two stores.
    const int digits = u < 10 ? 1 : 2;
    if (digits + (sign ? 1 : 0) > w) {
      std::memset(field, '*', static_cast<std::size_t>(w));
      return;
    }
    if (u < 10) {
      end[-1] = static_cast<char>('0' + u);
    } else {
      std::memcpy(end - 2, kDigitPairs + 2 * u, 2);
    }
    p = end - digits;
  } else {
    const int digits = Digit_Count(u);
    if (digits + (sign ? 1 : 0) > w) {
      std::memset(field, '*', static_cast<std::size_t>(w));
      return;
    }
    Put_Digits(end, u, 1);
    p = end - digits;
  }
  if (sign) *--p = sign;
  Fill_Short(field, static_cast<std::size_t>(p - field), ' ');
}

}  // namespace fortio::detail
