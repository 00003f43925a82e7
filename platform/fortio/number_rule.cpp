// The rule for numbers of the suite's files; the value of a number is formed by the
// conversion of the input editors, so that a number the rule takes reads to the value the
// formatted and list-directed reads give it.
#include "platform/fortio/number_rule.h"

#include <cctype>
#include <cmath>

#include "platform/fortio/input.h"

namespace fortio {
namespace {

// Checks the spelling of a token before its value is formed, so the converter sees only spellings
// the rule allows. Read_Real_Token asks Number_Form first and then converts; Read_Integer_Token
// does its own digit scan, converts, and then checks the width. Both write v only when the verdict
// is Number, so a caller's variable keeps its old value on a refusal.
bool Digit(char c) { return c >= '0' && c <= '9'; }

// NaN, Inf or Infinity in any letter case.
bool Names_Not_Finite(std::string_view t) {
  const auto same = [&t](std::string_view w) {
    if (t.size() != w.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(t[i])) != w[i]) return false;
    return true;
  };
  return same("NAN") || same("INF") || same("INFINITY");
}

}  // namespace

Number_Verdict Number_Form(std::string_view t) {
  std::size_t k = 0;
  const std::size_t n = t.size();
  if (k < n && (t[k] == '+' || t[k] == '-')) ++k;
  // Must come before the digit count: "-inf" has no digits and would otherwise end as
  // Not_A_Number.
  if (Names_Not_Finite(t.substr(k))) return Number_Verdict::Not_Finite;
  std::size_t digits = 0;
  while (k < n && Digit(t[k])) ++k, ++digits;
  if (k < n && t[k] == '.') {
    ++k;
    while (k < n && Digit(t[k])) ++k, ++digits;
  }
  // Digits on both sides of the point count together, so "5." and ".5" pass while "", "+" and "."
  // do not.
  if (digits == 0) return Number_Verdict::Not_A_Number;
  if (k < n && (t[k] == 'E' || t[k] == 'e' || t[k] == 'D' || t[k] == 'd')) {
    ++k;
    if (k < n && (t[k] == '+' || t[k] == '-')) ++k;
    std::size_t expo = 0;
    while (k < n && Digit(t[k])) ++k, ++expo;
    if (expo == 0) return Number_Verdict::Not_A_Number;
  }
  // Anything left over refuses the token: "1+5" stops at k = 1 of 3.
  return k == n ? Number_Verdict::Number : Number_Verdict::Not_A_Number;
}

Number_Verdict Read_Real_Token(std::string_view token, bool single, double& v) {
  const Number_Verdict form = Number_Form(token);
  if (form != Number_Verdict::Number) return form;
  double x = 0.0;
  if (detail::Parse_Real(token, 0, 0, false, single, x) != detail::Parse_Result::Ok) return Number_Verdict::Not_A_Number;
  if (!std::isfinite(x)) return Number_Verdict::Too_Large;
  v = x;
  return Number_Verdict::Number;
}

Number_Verdict Read_Integer_Token(std::string_view token, std::int64_t& v, int bytes) {
  std::size_t k = 0;
  if (k < token.size() && (token[k] == '+' || token[k] == '-')) ++k;
  if (k == token.size()) return Number_Verdict::Not_A_Number;
  for (std::size_t i = k; i < token.size(); ++i)
    if (!Digit(token[i])) return Number_Verdict::Not_A_Number;
  std::int64_t x = 0;
  // The scan above has already ruled out bad characters, so a failure here is reported as size.
  if (detail::Parse_Integer(token, x) != detail::Parse_Result::Ok) return Number_Verdict::Too_Large;
  const int bits = bytes == 1 ? 8 : bytes == 2 ? 16 : bytes == 4 ? 32 : 64;
  if (bits < 64) {
    // One byte gives top = 127, so -128 passes and 128 is refused. Eight bytes skip this, as x can
    // hold no more.
    const std::int64_t top = (std::int64_t{1} << (bits - 1)) - 1;
    if (x > top || x < -top - 1) return Number_Verdict::Too_Large;
  }
  v = x;
  return Number_Verdict::Number;
}

bool Square_Fits(double v) {
  // The product is taken in float: 1e19 squares to 1e38 and fits, 2e19 to 4e38 and does not.
  const float f = static_cast<float>(v);
  return std::isfinite(f) && std::isfinite(f * f);
}

std::string_view Refusal_Detail(const Status& st) {
  if (st.iostat != Status::IOSTAT_BAD_VALUE && st.iostat != 5011 && st.iostat != Status::IOSTAT_NO_VALUE) return {};
  const std::size_t nl = st.message.find('\n');
  // The view points into st.message, so st must outlive it.
  return nl == std::string::npos ? std::string_view() : std::string_view(st.message).substr(nl + 1);
}

std::string_view Number_Verdict_Text(Number_Verdict verdict, bool single, bool integer) {
  switch (verdict) {
    case Number_Verdict::Number: return "is a number";
    case Number_Verdict::Not_A_Number: return "is no number";
    case Number_Verdict::Not_Finite: return "is no finite number";
    case Number_Verdict::Too_Large:
      // integer is tested first, so single has no effect for whole numbers.
      if (integer) return "is too large for an integer";
      return single ? "is too large for a 4-byte real" : "is too large for an 8-byte real";
  }
  return "is no number";
}

}  // namespace fortio
