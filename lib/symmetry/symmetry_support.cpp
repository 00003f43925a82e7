#include "lib/symmetry/symmetry_support.h"

#include "lib/text/text_utilities.h"

namespace gemlat::symdetail {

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
