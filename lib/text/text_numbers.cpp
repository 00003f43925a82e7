// Text_Utilities: numbers in text. GETNUM and the value(sigma) reader parse free text; the
// writers give value(sigma) texts, fixed-width reals and short signed fractions.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "lib/math/general_maths.h"
#include "lib/text/text_internal.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"

namespace gemlat {

using text_detail::Index;
using text_detail::Len_Trim;
using text_detail::Set_Strings_Error;
using text_detail::Store;
using text_detail::Sub;

namespace text_detail {

std::string F_Text(float x, int w, int d) {
  return fortio::Format("(f" + std::to_string(w) + "." + std::to_string(d) + ")", x);
}
std::string E_Text(float x, int w, int d) {
  return fortio::Format("(e" + std::to_string(w) + "." + std::to_string(d) + ")", x);
}
std::string I_Text(long long v, int w) { return fortio::Format("(i" + std::to_string(w) + ")", v); }

}  // namespace text_detail

using text_detail::F_Text;
using text_detail::E_Text;
using text_detail::I_Text;

// ------------------------------------------------------------------ GETNUM
namespace {

constexpr std::string_view kNotANumber = "The variable cannot be computed as a number in GETNUM ";
constexpr std::string_view kNotFinite = "The variable is no finite number in GETNUM ";
constexpr std::string_view kTooLarge = "The variable is too large for a 4-byte real in GETNUM ";

// The integer part of a number of the rule (the digits before its point or exponent, with its
// sign), held within the 32-bit range.
int Integer_Part(std::string_view word) {
  std::size_t k = 0;
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) k = 1;
  std::int64_t ival = 0;
  for (; k < word.size() && word[k] >= '0' && word[k] <= '9'; ++k)
    ival = std::min<std::int64_t>(ival * 10 + (word[k] - '0'), std::int64_t(1) << 40);
  if (negative) ival = -ival;
  return static_cast<int>(std::clamp<std::int64_t>(ival, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// Parses one word (upper-cased) as a number; false with the error state set when it is not.
// The word is a number by the suite's rule (fortio::Number_Form: an exponent has its digits,
// a D exponent is an E one) or none; its value is the real of 4 bytes nearest to the number
// the word writes, so that one value spelled two ways ("0.3048", "3.048E-1", "30.48E-2")
// reads as the same real.
bool Parse_Number(std::string_view word, float& real, int& integer) {
  double v = 0.0;
  switch (fortio::Read_Real_Token(word, true, v)) {
    case fortio::Number_Verdict::Number: break;
    case fortio::Number_Verdict::Not_Finite: Set_Strings_Error(kNotFinite); return false;
    case fortio::Number_Verdict::Too_Large: Set_Strings_Error(kTooLarge); return false;
    default: Set_Strings_Error(kNotANumber); return false;
  }
  real = static_cast<float>(v);
  integer = Integer_Part(word);
  return true;
}

}  // namespace

void GETNUM(std::string_view line, std::span<float> reals, std::span<int> ints, int& count) {
  Reset_Strings_Error();
  count = 0;
  std::fill(reals.begin(), reals.end(), 0.0f);
  std::fill(ints.begin(), ints.end(), 0);
  std::string copy = ftext::Upper(line);
  // A tab parts two numbers as a blank does.
  for (char& c : copy)
    if (c == '\t') c = ' ';
  for (;;) {
    std::string word;
    int wlen = 0, rest = 0;
    Cut_First_Word(copy, &rest, &word, &wlen);
    if (wlen < 1) return;
    float r = 0.0f;
    int n = 0;
    if (!Parse_Number(word, r, n)) return;
    ++count;
    if (count <= static_cast<int>(reals.size())) reals[count - 1] = r;
    if (count <= static_cast<int>(ints.size())) ints[count - 1] = n;
    if (rest == 0) return;
  }
}

// ------------------------------------------------------------------ value(sigma)
namespace {

// One number from a text through GETNUM: true when it holds exactly one.
bool One_Number(std::string_view text, float& x) {
  float r[1] = {0.0f};
  int i[1] = {0};
  int n = 0;
  GETNUM(text, r, i, n);
  x = r[0];
  return !Strings_Error && n == 1;
}

}  // namespace

void Get_Values_Sigma(std::string_view line, std::span<float> values, std::span<float> sigmas,
                      int& count) {
  std::fill(values.begin(), values.end(), 0.0f);
  std::fill(sigmas.begin(), sigmas.end(), 0.0f);
  count = 0;
  Reset_Strings_Error();
  if (ftext::Len_Trim(line) == 0) {
    Set_Strings_Error("Blank line");
    return;
  }
  std::string text;
  if (int i = Index(line, "!"); i > 0) {
    text.assign(Sub(line, 1, i - 1));
  } else if (int j = Index(line, "#"); j > 0) {
    text.assign(Sub(line, 1, j - 1));
  } else {
    text.assign(line);
  }
  for (char& c : text)
    if (c == '\t') c = ' ';   // a tab parts two values as a blank does
  auto put = [](std::span<float> a, int k, float v) {
    if (k >= 1 && k <= static_cast<int>(a.size())) a[static_cast<std::size_t>(k - 1)] = v;
  };
  while (ftext::Len_Trim(text) > 0) {
    std::string word;
    int wlen = 0;
    Cut_First_Word(text, nullptr, &word, &wlen);
    const int A = Index(word, "(");
    const int B = Index(word, ")");
    if (B < A || (A == 0 && B > 0)) {
      Set_Strings_Error("Wrong format using Standard values");
      return;
    }
    float v = 0.0f;
    if (A == 0 && B == 0) {
      if (!One_Number(word, v)) {
        Set_Strings_Error("Bad format");
        return;
      }
      ++count;
      put(values, count, v);
      continue;
    }
    const std::string value_text(Sub(word, 1, A - 1));
    if (!One_Number(value_text, v)) {
      Set_Strings_Error("Bad format");
      return;
    }
    ++count;
    put(values, count, v);
    // The deviation is the digits of the last decimals, the parenthesis the word's end (CIF's
    // own syntax): "0.12(3)4", "0.12(3.5)", "0.12(x)" and "0.12(-3)" give no deviation.
    const std::string_view digits = Sub(word, A + 1, B - 1);
    if (B != wlen || digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
      Set_Strings_Error("Bad format");
      return;
    }
    // The digits in parentheses stand for the last decimals of the mantissa; an exponent
    // scales them as it scales the value (1.5E3(2) is 1500 with a deviation of 200). The
    // deviation is the digits with that power of ten, read once as a number.
    std::string upper = ftext::Upper(value_text);
    for (char& c : upper)
      if (c == 'D') c = 'E';
    const int X = Index(upper, "E");
    const int D = Index(value_text, ".");
    const int mant_end = X > 0 ? X - 1 : A - 1;
    const int decimals = D > 0 ? mant_end - D : 0;
    long long expo = 0;
    if (X > 0) {
      int k = X + 1;
      const char sign = k <= static_cast<int>(upper.size()) ? upper[static_cast<std::size_t>(k - 1)] : ' ';
      const bool neg = sign == '-';
      if (sign == '-' || sign == '+') ++k;
      for (; k <= static_cast<int>(upper.size()); ++k)
        expo = std::min(expo * 10 + (upper[static_cast<std::size_t>(k - 1)] - '0'), 100000LL);
      if (neg) expo = -expo;
    }
    double sd = 0.0;
    const std::string scaled = std::string(digits) + "E" + std::to_string(expo - decimals);
    if (fortio::Read_Real_Token(scaled, true, sd) != fortio::Number_Verdict::Number) {
      Set_Strings_Error("Bad format");
      return;
    }
    const float s = static_cast<float>(sd);
    put(sigmas, count, s);
  }
}

// ------------------------------------------------------------------ writers
std::string Real_To_Text(float x, int n) {
  std::string out(40, ' ');
  n = std::clamp(n, 3, 40);
  if (std::isnan(x)) {
    out.replace(static_cast<std::size_t>(n - 3), 3, "NaN");
    return out;
  }
  if (std::isinf(x)) {
    out.replace(static_cast<std::size_t>(n - 3), 3, "INF");
    return out;
  }
  const float c = x + 0.001f;
  bool negative;
  double limit;
  float magnitude;
  if (c > 0.0f) {
    negative = false;
    limit = std::pow(10.0, n - 1) - 1.0;
    magnitude = c;
  } else {
    negative = true;
    limit = std::pow(10.0, n - 2) - 1.0;
    magnitude = std::abs(c);
  }
  std::string field;
  if (magnitude > limit) {
    int d = n - 6 - (negative ? 1 : 0);
    if (d < 0) d = 1;
    field = E_Text(x, n, d);
  } else {
    int q = 2;
    do {
      magnitude /= 10.0f;
      ++q;
    } while (magnitude > 1.0f);
    int d = std::max(0, n - q);
    if (negative) d = std::max(0, d - 1);
    field = F_Text(x, n, d);
  }
  out.replace(0, static_cast<std::size_t>(n), ftext::Fixed(field, static_cast<std::size_t>(n)));
  return out;
}

namespace {

// The eight-column form of a value given without a deviation, its sign in front: a negative
// value keeps the decimals of its magnitude (the sign would take one of the eight columns).
std::string Value_Without_Deviation(float value) {
  if (!(value < 0.0f) || !std::isfinite(value)) return ftext::Adjustl(Real_To_Text(value, 8));
  return "-" + std::string(ftext::Trim(ftext::Adjustl(Real_To_Text(-value, 8))));
}

}  // namespace

void Format_Value_Sigma(float value, float sigma, std::string& text) {
  const std::size_t len = text.empty() ? 40 : text.size();
  std::string t;
  // A deviation is a magnitude: a negative one is taken as its absolute value.
  const float dev = std::abs(sigma);
  if (!std::isfinite(value) || std::isnan(sigma) || dev < 1.0e-7f || std::isinf(dev)) {
    t = Value_Without_Deviation(value);
    if (std::isfinite(value) && !std::isfinite(dev))
      t = std::string(ftext::Trim(t)) + (std::isnan(dev) ? "(NaN)" : "(INF)");
  } else {
    int k = 0;
    double s = dev;
    while (s < 2.0) {
      s *= 10.0f;
      s = static_cast<float>(s);
      ++k;
    }
    // digits of the deviation, halves away from zero
    char digits[64];
    const double r = std::round(s);
    std::snprintf(digits, sizeof digits, "%.0f", r);
    const std::string dig(digits);

    const std::string free = std::string(ftext::Trim(ftext::Adjustl(fortio::Format_List(value))));
    const int L = static_cast<int>(free.size());
    const int w = (L - k < 6) ? k + 6 : L;
    std::string v = std::string(ftext::Trim(ftext::Adjustl(F_Text(value, w, k))));
    if (!v.empty() && v.back() == '.') v.back() = ' ';
    v = std::string(ftext::Trim(v)) + "(";
    const int vlen = Len_Trim(v);
    const int room = static_cast<int>(len) - vlen - 1;
    const int m = static_cast<int>(dig.size());
    if (m > room) {
      std::string cut(Sub(v, 1, vlen - 2));
      t = cut + "(" + (room > 0 ? dig.substr(0, static_cast<std::size_t>(room)) : "") + ")";
    } else {
      t = v + dig + ")";
    }
  }
  std::string nb = Remove_Blanks(t);
  nb = std::string(ftext::Trim(nb));
  if (nb.empty() || nb[0] != '-') nb = " " + nb;
  if (text.empty()) {
    text = nb.substr(0, len);
  } else {
    ftext::Assign(text, nb);
  }
}

std::string Shortest_Real_Text(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0.0f ? "-Infinity" : "Infinity";
  char buf[48];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

void Format_Value_Sigma_Exact(float value, float sigma, std::string& text) {
  const std::size_t len = text.size();
  std::string t(40, ' ');
  Format_Value_Sigma(value, sigma, t);
  t = std::string(ftext::Trim(ftext::Adjustl(t)));
  const std::size_t open = t.find('(');
  const std::size_t dot = t.find('.');
  const int k = dot == std::string::npos || open == std::string::npos || dot > open ? 0 : static_cast<int>(open - dot - 1);
  const std::string head = t.substr(0, open);
  const float read = head.empty() ? std::numeric_limits<float>::quiet_NaN() : std::strtof(head.c_str(), nullptr);
  std::string exact;
  if (!std::isfinite(value) || !std::isfinite(sigma) || read == value || (open != std::string::npos && k >= 5)) {
    exact = t;
  } else if (open == std::string::npos) {
    exact = Shortest_Real_Text(value);
  } else {
    // Rounded at its deviation the value loses digits of its fixed form (0.235 with a
    // deviation of 1.448 is 0.2(14)): it keeps five decimals, or fewer where they give it back
    // (0.235), and the deviation is counted in units of the last of them (0.235(1448)).
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    const std::string shortest(buf, r.ptr);
    const std::size_t sd = shortest.find('.');
    const int needed = r.ec != std::errc() || sd == std::string::npos ? 0 : static_cast<int>(shortest.size() - sd - 1);
    const int d = std::min(5, needed);
    std::string v = std::string(ftext::Trim(ftext::Adjustl(F_Text(value, 40, d))));
    if (!v.empty() && v.back() == '.') v.pop_back();
    std::snprintf(buf, sizeof buf, "%.0f", std::abs(static_cast<double>(sigma)) * std::pow(10.0, d));
    exact = v + "(" + buf + ")";
  }
  // A deviation that would take the text beyond its field, less the blank that parts it from
  // the next (one that the fit did not determine, past 20 characters without a field), is
  // left out.
  const std::size_t room = len > 0 ? len - 1 : 20;
  if (const std::size_t p = exact.find('('); p != std::string::npos && p > 0 && exact.size() + (value < 0.0f ? 0 : 1) > room)
    exact.resize(p);
  const std::string nb = value < 0.0f ? exact : " " + exact;
  // A field too narrow is not cut: a cut value(sigma) reads back as another number, or none.
  if (len == 0 || nb.size() > len) text = nb;
  else ftext::Assign(text, nb);
}

void Real_To_Signed_Fraction(float x, std::string& text) {
  std::string t;
  if (Is_Integer_Real(x)) {
    const long long n = std::llround(x);
    t = x > 0.0f ? "+" + I_Text(n, 2) : I_Text(n, 3);
  } else {
    bool found = false;
    for (int i = 1; i <= 9 && !found; ++i) {
      for (int j = 2; j <= 9 && !found; ++j) {
        if (Is_Negligible_R(static_cast<float>(i) / static_cast<float>(j) - std::abs(x))) {
          t = std::string(x > 0.0f ? "+" : "-") + char('0' + i) + "/" + char('0' + j);
          found = true;
        }
      }
    }
    if (!found) t = x >= 0.0f ? "+" + F_Text(x, 7, 3) : F_Text(x, 8, 4);
  }
  Store(text, Remove_Blanks(t));
}

// ------------------------------------------------------------------ format columns
namespace {

// Reads up to n blank-separated integers; false when fewer can be read.
bool Read_Integers(std::string_view s, int n, int* out) {
  int got = 0;
  std::size_t i = 0;
  while (got < n) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) return false;
    std::size_t j = i;
    if (s[j] == '+' || s[j] == '-') ++j;
    const std::size_t digits_start = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    if (j == digits_start || (j < s.size() && s[j] != ' ')) return false;
    long long v = 0;
    for (std::size_t k = digits_start; k < j; ++k) v = std::min(v * 10 + (s[k] - '0'), 1000000000LL);
    out[got++] = static_cast<int>(s[i] == '-' ? -v : v);
    i = j;
  }
  return true;
}

}  // namespace

void NumCol_from_NumFmt(std::string_view format, int& ncol) {
  ncol = 0;
  // The sum is kept wide: widths and repeat counts each reach 10^9, and a record wider
  // than an int can count is an unusable format (count 0 and the message, as for no field).
  long long total = 0;
  const std::string f = Remove_Blanks(ftext::Upper(ftext::Adjustl(format)));
  const int n = Len_Trim(f);
  const std::string inner(Sub(f, 2, n - 1));
  std::size_t start = 0;
  bool bad = false;
  while (start <= inner.size()) {
    std::size_t comma = inner.find(',', start);
    if (comma == std::string::npos) comma = inner.size();
    std::string field = inner.substr(start, std::min<std::size_t>(comma - start, 10));
    start = comma + 1;
    if (const auto dot = field.find('.'); dot != std::string::npos) field.resize(dot);
    const auto k = field.find_first_of("FIGEX");
    if (k == std::string::npos) {
      bad = true;
      break;
    }
    const char kind = field[k];
    field[k] = ' ';
    int v[2] = {0, 0};
    if (k == 0) {
      if (Read_Integers(field, 1, v)) total += v[0];
    } else if (kind == 'X') {
      if (Read_Integers(field, 1, v)) total += v[0];
    } else {
      if (Read_Integers(field, 2, v)) total += static_cast<long long>(v[0]) * v[1];
    }
    if (total > INT_MAX || total < INT_MIN) {
      bad = true;
      break;
    }
    if (comma >= inner.size()) break;
  }
  ncol = bad ? 0 : static_cast<int>(total);
  if (ncol == 0) Set_Strings_Error("Illegal format string passed to subroutine:  NumCol_from_NumFmt");
}

}  // namespace gemlat
