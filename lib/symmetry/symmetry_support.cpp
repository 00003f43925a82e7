#include "lib/symmetry/symmetry_support.h"

#include <cstdio>

#include "lib/math/general_maths.h"
#include "lib/text/text_utilities.h"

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

bool Is_Integer_Vec(const Vec3f& v) { return Is_Integer_Vector(std::span<const float>(v.data(), 3)); }

std::string Fraction_Text(float v) {
  std::string t;
  Real_To_Fraction_Text(v, t);
  return t;
}

std::string Fraction_Triplet_Text(const Vec3f& v) {
  std::string t;
  Get_Fraction_Triplet_Text(v, t);
  return t;
}

}  // namespace gemlat::symdetail
