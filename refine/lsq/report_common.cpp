/*
 * Turns numbers into the text of the report blocks. Value_With_Deviation formats the value with a
 * Fortran edit descriptor and takes the bracketed integer from Deviation_Units, which shifts the
 * decimal point in a string of digits and so avoids a rounded binary product. Nothing is kept
 * between calls.
 */
#include "refine/lsq/report_common.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "platform/units/units.h"

namespace rivano {

std::string Deviation_Units(float deviation, int d) {
  if (std::isnan(deviation)) return "NaN";
  if (std::isinf(deviation)) return deviation > 0 ? "inf" : "-inf";
  // The shortest decimal form that reads back as this single-precision number: its digits
  // and the power of ten of the first of them.
  char buf[64];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, deviation, std::chars_format::scientific);
  if (r.ec != std::errc()) return "0";
  const std::string text(buf, r.ptr);
  const std::size_t e = text.find('e');
  std::string digits;
  bool negative = false;
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] == '-') negative = true;
    else if (text[i] >= '0' && text[i] <= '9') digits += text[i];
  }
  const int exponent = std::stoi(text.substr(e + 1));
  // The digits before the decimal point of deviation x 10^d.
  const long kept = static_cast<long>(exponent) + d + 1;
  std::string units;
  // The first digit stands at 10^exponent. For 0.0123 the digits are 123 and the exponent is -2:
  // with d = 4 kept is 3 and gives 123, with d = 3 it is 2 and gives 12.
  if (kept > 0) {
    units = digits.substr(0, static_cast<std::size_t>(std::min<long>(kept, static_cast<long>(digits.size()))));
    if (kept > static_cast<long>(digits.size())) units.append(static_cast<std::size_t>(kept) - digits.size(), '0');
  }
  // A kept of zero or less leaves units empty, and a deviation of 0 leaves only zeros; both give
  // "0".
  const std::size_t first = units.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  return (negative ? "-" : "") + units.substr(first);
}

void Write_Out(int unit, std::string_view fmt, const fortio::Items& items) {
  units::Write_Items(unit, fmt, items.view());
}

std::string Value_With_Deviation(float value, float deviation, int w, int d, int columns) {
  d = std::clamp(d, 0, 9);
  w = std::clamp(w, d + 2, 40);
  std::string v = fortio::Format("(F" + std::to_string(w) + "." + std::to_string(d) + ")", value);
  // A Fortran field too narrow for its number is filled with asterisks, so the value is printed
  // again without a width.
  if (v.find('*') != std::string::npos) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(value));
    v = buf;
  }
  std::string u = Deviation_Units(deviation, d);
  if (static_cast<int>(u.size()) < columns) u.insert(0, static_cast<std::size_t>(columns) - u.size(), ' ');
  return v + "(" + u + ")";
}

std::string Padded(std::string_view text, std::size_t n) {
  std::string s(text.substr(0, std::min(text.size(), n)));
  s.resize(n, ' ');
  return s;
}

}  // namespace rivano
