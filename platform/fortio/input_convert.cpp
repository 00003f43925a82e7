// Text to number conversions of the input editors. Decimal digits are turned into a
// value by std::from_chars (correctly rounded, in the target's own precision).
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/fortio/input.h"

namespace fortio::detail {
namespace {

// Letter case is folded on the side of a only, so b has to be given in capitals. The whole of a
// must match: "INFI" against "INF" runs through b and then fails on the length.
bool Ieq(std::string_view a, const char* b) {
  std::size_t n = 0;
  for (; b[n]; ++n) {
    if (n >= a.size()) return false;
    if (std::toupper(static_cast<unsigned char>(a[n])) != b[n]) return false;
  }
  return n == a.size();
}

}  // namespace

// Expects m not zero; Parse_Real and Parse_Plain_Real both return a signed zero before they get
// here. On false the caller still holds the unreduced digits, since m and total are copies.
bool Short_Real(std::uint64_t m, std::size_t nd, long long total, bool neg, bool single, double& v) {
  std::size_t nd_short = nd;
  long long e10 = total;
  // This widens what the exact paths take: for 1500 with total -2 the digits shrink to 15 and the
  // exponent rises to 0, so four digits count as two.
  while (nd_short > 1 && m % 10 == 0) {   // trailing zeros go to the exponent
    m /= 10;
    --nd_short;
    ++e10;
  }
  if (single && nd_short <= 7 && e10 >= -10 && e10 <= 10) {
    Exact_Float(m, e10, neg, v);
    return true;
  }
  // Fifteen digits stay below 2^53 and 10^22 is the largest power of ten a double holds exactly,
  // so widening either bound would let an operand be rounded before the operation rounds again.
  if (!single && nd_short <= 15 && e10 >= -22 && e10 <= 22) {
    static constexpr double p10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double dm = static_cast<double>(m);
    const double d = e10 >= 0 ? dm * p10[e10] : dm / p10[-e10];
    v = neg ? -d : d;
    return true;
  }
  return false;
}

// v is written on Ok only. A sign with no digit after it is Bad, like empty text.
Parse_Result Parse_Integer(std::string_view text, std::int64_t& v) {
  std::size_t k = 0;
  bool neg = false;
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) {
    neg = text[k] == '-';
    ++k;
  }
  if (k >= text.size()) return Parse_Result::Bad;
  std::uint64_t u = 0;
  // The negative side reaches one further, so -9223372036854775808 is accepted while the same
  // digits without the sign overflow.
  const std::uint64_t limit = neg ? static_cast<std::uint64_t>(INT64_MAX) + 1 : INT64_MAX;
  bool overflow = false;
  for (; k < text.size(); ++k) {
    char c = text[k];
    if (c < '0' || c > '9') return Parse_Result::Bad;
    unsigned dgt = static_cast<unsigned>(c - '0');
    // Tested before the multiplication, so u never passes the limit. The loop goes on after an
    // overflow because a later character that is not a digit must still give Bad, which takes
    // precedence.
    if (u > (limit - dgt) / 10) overflow = true;
    else u = u * 10 + dgt;
  }
  if (overflow) return Parse_Result::Overflow;
  // The negation is done unsigned, where it wraps: a magnitude of 2^63 becomes INT64_MIN without a
  // signed overflow.
  v = neg ? static_cast<std::int64_t>(0 - u) : static_cast<std::int64_t>(u);
  return Parse_Result::Ok;
}

Parse_Result Parse_Based(std::string_view text, int base, std::int64_t& v) {
  if (text.empty()) return Parse_Result::Bad;
  std::uint64_t u = 0;
  for (char c : text) {
    int dgt;
    if (c >= '0' && c <= '9') dgt = c - '0';
    else if (c >= 'a' && c <= 'f') dgt = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') dgt = c - 'A' + 10;
    else return Parse_Result::Bad;
    if (dgt >= base) return Parse_Result::Bad;
    // Returns at once, so characters after the overflowing digit are not checked, unlike in
    // Parse_Integer.
    if (u > (UINT64_MAX - static_cast<unsigned>(dgt)) / static_cast<unsigned>(base)) return Parse_Result::Overflow;
    u = u * static_cast<unsigned>(base) + static_cast<unsigned>(dgt);
  }
  // All 64 bits may be used: sixteen F digits in base 16 come out as -1. Store_Bits turns the
  // value back to unsigned before it tests the width.
  v = static_cast<std::int64_t>(u);
  return Parse_Result::Ok;
}

Parse_Result Parse_Real(std::string_view text, int implied, int scale, bool lenient, bool single,
                        double& v) {
  std::size_t k = 0, n = text.size();
  bool neg = false;
  if (k < n && (text[k] == '+' || text[k] == '-')) {
    neg = text[k] == '-';
    ++k;
  }
  std::string_view rest = text.substr(k);
  // Any other word beginning with these letters falls through: the mantissa loop stops at its
  // first letter and the exponent test then answers Bad.
  if (!rest.empty() && (rest[0] == 'I' || rest[0] == 'i' || rest[0] == 'N' || rest[0] == 'n')) {
    if (Ieq(rest, "INF") || Ieq(rest, "INFINITY")) {
      v = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
      return Parse_Result::Ok;
    }
    // What stands between the parentheses is not examined, and the sign is dropped for a NaN.
    if (Ieq(rest, "NAN") || (rest.size() > 4 && Ieq(rest.substr(0, 4), "NAN(") && rest.back() == ')')) {
      v = std::numeric_limits<double>::quiet_NaN();
      return Parse_Result::Ok;
    }
  }
  // Mantissa digits (leading zeros dropped) and the position of the point; the value of the
  // digits while there are at most 19 of them.
  const std::size_t mantissa = k;
  std::size_t nd = 0;
  std::uint64_t m = 0;
  long long point_shift = 0;   // decimal exponent to apply to the digit string
  bool seen_point = false, any_digit = false;
  for (; k < n; ++k) {
    char c = text[k];
    if (c >= '0' && c <= '9') {
      any_digit = true;
      // A leading zero is no significant digit but still moves the point once past it: 0.0012 ends
      // with m = 12, nd = 2 and point_shift = -4.
      if (c == '0' && nd == 0) {
        if (seen_point) --point_shift;
        continue;
      }
      // Nineteen digits always fit in 64 bits. Beyond that m stops growing while nd counts on,
      // which is how the code below knows that m is incomplete.
      if (nd < 19) m = m * 10 + static_cast<std::uint64_t>(c - '0');
      ++nd;
      if (seen_point) --point_shift;
    } else if (c == '.') {
      if (seen_point) return Parse_Result::Bad;
      seen_point = true;
    } else {
      break;
    }
  }
  const std::size_t mantissa_end = k;
  bool has_exp = false;
  long long ex = 0;
  if (k < n) {
    // The letter may be missing if a sign is there: 1.5+3 reads as 1500. A letter or sign with no
    // digits after it is Bad, even when lenient.
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[k])));
    if (c == 'E' || c == 'D' || c == 'Q') {
      ++k;
      if (k >= n) return Parse_Result::Bad;
    } else if (c != '+' && c != '-') {
      return Parse_Result::Bad;
    }
    bool eneg = false;
    if (k < n && (text[k] == '+' || text[k] == '-')) {
      eneg = text[k] == '-';
      ++k;
    }
    if (k >= n) return Parse_Result::Bad;
    for (; k < n; ++k) {
      char d = text[k];
      if (d < '0' || d > '9') return Parse_Result::Bad;
      // Stops growing before it could overflow; the remaining characters are still checked as
      // digits.
      if (ex < 100000000) ex = ex * 10 + (d - '0');
    }
    if (eneg) ex = -ex;
    has_exp = true;
  }
  if (!any_digit) {
    if (!lenient) return Parse_Result::Bad;
    v = 0.0;   // a sign alone reads as a plain zero
    return Parse_Result::Ok;
  }
  // With implied = 2, the text 1234 gets a shift of -2 and reads as 12.34; a point in the text
  // overrides implied, just as an exponent overrides scale.
  if (!seen_point) point_shift -= implied;
  if (!has_exp) point_shift -= scale;
  if (nd == 0) {
    v = neg ? -0.0 : 0.0;
    return Parse_Result::Ok;
  }
  long long total = point_shift + ex;
  if (total > 100000) total = 100000;
  if (total < -100000) total = -100000;
  if (nd <= 19 && Short_Real(m, nd, total, neg, single, v)) return Parse_Result::Ok;
  // The general way rebuilds the digits as a whole number, because total already accounts for the
  // point: 1.234567890123456789E2 becomes 1234567890123456789e-16. The sign is left out and
  // applied to the result.
  std::string digits;
  digits.reserve(nd + 8);
  for (std::size_t i = mantissa; i < mantissa_end; ++i) {
    const char c = text[i];
    if (c == '.' || (c == '0' && digits.empty())) continue;
    digits += c;
  }
  digits += 'e';
  digits += std::to_string(total);
  const char* b = digits.data();
  const char* e = b + digits.size();
  // Converted straight to float, since going through double first could round twice.
  if (single) {
    float f = 0;
    auto r = std::from_chars(b, e, f);
    if (r.ec == std::errc::result_out_of_range) {
      // Too large gives infinity, too small zero (the value the run time's strtod gives).
      f = total > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (r.ec != std::errc()) {
      return Parse_Result::Bad;
    }
    v = neg ? -static_cast<double>(f) : static_cast<double>(f);
  } else {
    double d = 0;
    auto r = std::from_chars(b, e, d);
    if (r.ec == std::errc::result_out_of_range) {
      d = total > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (r.ec != std::errc()) {
      return Parse_Result::Bad;
    }
    v = neg ? -d : d;
  }
  return Parse_Result::Ok;
}

// The range is tested before the write, so the target keeps its old value on Overflow.
Parse_Result Store_Integer(Target& t, std::int64_t v) {
  switch (t.int_bytes) {
    case 1:
      if (v < INT8_MIN || v > INT8_MAX) return Parse_Result::Overflow;
      *static_cast<std::int8_t*>(t.p) = static_cast<std::int8_t>(v);
      return Parse_Result::Ok;
    case 2:
      if (v < INT16_MIN || v > INT16_MAX) return Parse_Result::Overflow;
      *static_cast<std::int16_t*>(t.p) = static_cast<std::int16_t>(v);
      return Parse_Result::Ok;
    case 4:
      if (v < INT32_MIN || v > INT32_MAX) return Parse_Result::Overflow;
      *static_cast<std::int32_t*>(t.p) = static_cast<std::int32_t>(v);
      return Parse_Result::Ok;
    // Every size other than 1, 2 and 4 is written as eight bytes.
    default:
      *static_cast<std::int64_t*>(t.p) = v;
      return Parse_Result::Ok;
  }
}

Parse_Result Store_Bits(Target& t, std::int64_t bits) {
  const auto u = static_cast<std::uint64_t>(bits);
  switch (t.int_bytes) {
    case 1:
      // The test is on the unsigned pattern, so 200 fits one byte here and is stored as -56,
      // whereas Store_Integer refuses it.
      if (u > UINT8_MAX) return Parse_Result::Overflow;
      *static_cast<std::int8_t*>(t.p) = static_cast<std::int8_t>(static_cast<std::uint8_t>(u));
      return Parse_Result::Ok;
    case 2:
      if (u > UINT16_MAX) return Parse_Result::Overflow;
      *static_cast<std::int16_t*>(t.p) = static_cast<std::int16_t>(static_cast<std::uint16_t>(u));
      return Parse_Result::Ok;
    case 4:
      if (u > UINT32_MAX) return Parse_Result::Overflow;
      *static_cast<std::int32_t*>(t.p) = static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
      return Parse_Result::Ok;
    default:
      *static_cast<std::int64_t*>(t.p) = bits;
      return Parse_Result::Ok;
  }
}

// Here t.p must point to a std::string object, not to raw characters.
void Store_Chars(Target& t, std::string_view value) {
  std::string& s = *static_cast<std::string*>(t.p);
  if (t.len == 0) {
    s.assign(value);
    return;
  }
  // With a length of 5, "abcdefg" is stored as "abcde", and "ab" gets three blanks after it.
  if (value.size() >= t.len) {
    s.assign(value.substr(0, t.len));
  } else {
    s.assign(value);
    s.append(t.len - value.size(), ' ');
  }
}

}  // namespace fortio::detail
