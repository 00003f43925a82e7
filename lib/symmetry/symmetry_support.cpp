#include "lib/symmetry/symmetry_support.h"

#include "lib/text/text_utilities.h"

namespace gemlat::symdetail {

Mat3i Triplet_Rotation(const char* t) {
  Mat3i m{};
  int row = 0, sign = 1;
  for (const char* p = t; *p; ++p) {
    switch (*p) {
      case ',': ++row; sign = 1; break;
      case '-': sign = -1; break;
      case '+': sign = 1; break;
      case 'x': m[row][0] = sign; sign = 1; break;
      case 'y': m[row][1] = sign; sign = 1; break;
      case 'z': m[row][2] = sign; sign = 1; break;
      default: break;
    }
  }
  return m;
}

std::string No_Blanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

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
