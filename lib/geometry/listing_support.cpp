/*
 * Formats the text shared by the distance listings and measures fractional vectors in angstrom.
 * The header and operator routines write directly to the given unit, while Triplet_Text and
 * Cart_Length only return a value.
 */
#include "lib/geometry/listing_support.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat::listing {

std::string Triplet_Text(const Vec3f& t) {
  std::string s(40, ' ');
  Get_Fraction_Triplet_Text(t, s);
  return s;
}

float Cart_Length(const Cell_Type& cell, const Vec3f& a, const Vec3f& b) {
  const Mat3f& m = cell.Cr_Orth_cel;
  const Vec3f d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  float s = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // Each matrix row gives one Cartesian component of the fractional difference, so s ends as the
    // squared length.
    const float c = m[i][0] * d[0] + m[i][1] * d[1] + m[i][2] * d[2];
    s += c * c;
  }
  return std::sqrt(s);
}

void Distance_Header(int unit, float dmax, std::string_view label, const Vec3f& x, std::string_view columns) {
  constexpr const char* dashes = "    -------------------------------------------------------------------";
  Put(unit, "(/,/,a)", dashes);
  Put(unit, "(a,f8.4,a,a,3f8.4)", "    Distances less than", dmax, "  to atom: ", label, x);
  Put(unit, "(a,/,/)", dashes);
  Put(unit, "(/,/,a,/,/)", columns);
}

void Write_Inversion_Operators(int unit, const Space_Group_Type& spg) {
  const int n = spg.Num_Reduced_Ops;
  std::vector<std::string> lines(12, std::string(80, ' '));
  int row = 1;
  for (int p = n + 1; p <= 2 * n && p <= static_cast<int>(spg.Operator_Texts.size()) && row <= 12; ++p) {
    const std::string text =
        fortio::Format("(a,i2,a,a)", " => SYMM(", p, "): ", std::string(ftext::Trim(spg.Operator_Texts[p - 1])));
    // Odd operator numbers fill the left column; even ones fill the right and close the line. With
    // n = 4, operators 5 and 6 share the first line and 7 and 8 the second, and a blank third line
    // follows because row has already advanced.
    if (p % 2 == 1) {
      lines[row - 1].replace(0, 34, ftext::Fixed(text, 34));
    } else {
      lines[row - 1].replace(35, 35, ftext::Fixed(text, 35));
      ++row;
    }
  }
  for (int l = 0; l < std::min(row, 12); ++l) Line(unit, lines[l]);
}

}  // namespace gemlat::listing
