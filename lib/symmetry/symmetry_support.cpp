#include "lib/symmetry/symmetry_support.h"

#include <cstdio>

#include "lib/math/general_maths.h"

namespace gemlat::symdetail {

std::string Fixed(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, std::min(n, s.size())));
  out.resize(n, ' ');
  return out;
}

std::string Trimmed(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string No_Blanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

float Math_Eps() { return Math_Tolerance; }

bool Is_Integer_Value(float v) { return std::fabs(v - std::round(v)) <= Math_Eps(); }

bool Is_Integer_Vec(const Vec3f& v) {
  return Is_Integer_Value(v[0]) && Is_Integer_Value(v[1]) && Is_Integer_Value(v[2]);
}

static std::string Decimal_Text(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.5f", static_cast<double>(v));
  std::string s(buf);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (v > 0) s.insert(s.begin(), '+');
  return s;
}

std::string Fraction_Text(float v) {
  const float eps = Math_Eps();
  if (std::fabs(v - std::round(v)) <= eps) {
    const int n = Nint(v);
    if (n > 0) return "+" + std::to_string(n);
    return std::to_string(n);
  }
  const float a = std::fabs(v);
  for (int e = 1; e <= 24; ++e)
    for (int d = 2; d <= 24; ++d)
      if (std::fabs(static_cast<float>(e) / static_cast<float>(d) - a) <= eps)
        return std::string(v < 0 ? "-" : "+") + std::to_string(e) + "/" + std::to_string(d);
  return Decimal_Text(v);
}

static std::string Small_Fraction(float v) {
  if (std::fabs(v - std::round(v)) <= Math_Eps()) return std::to_string(Nint(v));
  const float a = std::fabs(v);
  for (int d = 2; d <= 9; ++d) {
    const int e = Nint(a * d);
    if (std::fabs(static_cast<float>(e) / static_cast<float>(d) - a) <= 1.0e-4f)
      return std::string(v < 0 ? "-" : "") + std::to_string(e) + "/" + std::to_string(d);
  }
  std::string s = Decimal_Text(v);
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  return s;
}

std::string Fraction_Triplet_Text(const Vec3f& v) {
  return "(" + Small_Fraction(v[0]) + "," + Small_Fraction(v[1]) + "," + Small_Fraction(v[2]) + ")";
}

}  // namespace gemlat::symdetail
