// Small helpers shared by the sources of the space-group module (not part of its public
// interface): integer 3x3 products, rounding as the module needs it, and the few text
// forms the module wants as values. Everything else comes from the maths, text and
// fixed-text libraries included here.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/math/math_types.h"
#include "lib/tables/spgr_settings_table.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
struct Space_Group_Type;
}

namespace gemlat::symdetail {

// Nearest integer of a double, halves away from 0 (the maths library exports none).
inline int Nint(double v) { return static_cast<int>(std::lround(v)); }

// The key of a translation component reduced into [0,1): its nearest 1/1440 of the cell,
// which holds the twelfths, eighths, sixteenths and fifths exactly and keeps fractions of
// denominators up to 24 apart, so that two operators compare by their keys.
constexpr int kTranslation_Key_Units = 1440;
inline int Translation_Key(float r) { return Nint(kTranslation_Key_Units * static_cast<double>(r)) % kTranslation_Key_Units; }
inline std::array<int, 3> Translation_Key(const std::array<float, 3>& r) {
  return {Translation_Key(r[0]), Translation_Key(r[1]), Translation_Key(r[2])};
}

// Row expansion: Determinant3_sp expands by columns and rounds differently on fractional
// matrices, which moves trunc() of a determinant such as 0.99999994 in similar_SG.
inline float Det3(const Mat3f& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Integer matrix products and signs (the maths library has none for Mat3i).
inline Mat3i Mul(const Mat3i& a, const Mat3i& b) {
  Mat3i c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return c;
}
inline Vec3f Mul(const Mat3i& a, const Vec3f& v) {
  Vec3f r{};
  for (int i = 0; i < 3; ++i)
    r[i] = static_cast<float>(a[i][0]) * v[0] + static_cast<float>(a[i][1]) * v[1] +
           static_cast<float>(a[i][2]) * v[2];
  return r;
}
inline Vec3i Mul(const Mat3i& a, const Vec3i& v) {
  Vec3i r{};
  for (int i = 0; i < 3; ++i) r[i] = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2];
  return r;
}
inline Mat3i Neg(const Mat3i& a) {
  Mat3i c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[i][j] = -a[i][j];
  return c;
}
inline Mat3i Identity3() { return Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
inline bool Is_Identity(const Mat3i& a) { return a == Identity3(); }
inline bool Is_Minus_Identity(const Mat3i& a) { return a == Neg(Identity3()); }
inline bool Is_Zero(const Mat3i& a) { return a == Mat3i{}; }

// Rotation part of a coordinate triplet with unit coefficients such as "-y,x-y,z". It
// leaves the symmetry error state alone (Read_Symop_Text does not), so the module's tables
// can be built with it at any time.
Mat3i Triplet_Rotation(const char* t);

// All blanks removed, nothing added: Remove_Blanks pads back to the trimmed length, and
// the callers concatenate the result.
std::string No_Blanks(std::string_view s);

// Value forms of Real_To_Fraction_Text ("+1", "0", "-2", "+1/2", "-2/3" or a decimal) and
// of Get_Fraction_Triplet_Text ("(a,b,c)" with fractions, "+" and blanks removed).
// The texts of the few values met in a group (multiples of 1/24 and small integers) are
// asked for again and again while orbits and operator lists are written: they are kept
// per value and per tolerance of the maths library, which the text depends on. The
// reference stays valid until the next call.
const std::string& Fraction_Text_Ref(float v);
inline std::string Fraction_Text(float v) { return Fraction_Text_Ref(v); }
std::string Fraction_Triplet_Text(const Vec3f& v);

// A short text built in place, without allocations: operator and orbit texts stay far
// below its size (a longer text is cut, never written past the end).
struct Short_Text {
  std::array<char, 256> c;   // only the first n are ever read
  std::size_t n = 0;
  void Clear() { n = 0; }
  void Add(char x) {
    if (n < c.size()) c[n++] = x;
  }
  void Add(std::string_view s) {
    // the pieces are a few characters: copied by overlapping words of fixed size rather
    // than by a call
    std::size_t k = std::min(s.size(), c.size() - n);
    const char* p = s.data();
    char* d = c.data() + n;
    n += k;
    for (; k > 8; k -= 8, p += 8, d += 8) std::memcpy(d, p, 8);
    if (k >= 4) {
      std::memcpy(d, p, 4);
      std::memcpy(d + k - 4, p + k - 4, 4);
    } else if (k > 0) {
      d[0] = p[0];
      d[k / 2] = p[k / 2];
      d[k - 1] = p[k - 1];
    }
  }
  std::string_view View() const { return {c.data(), n}; }
};
// dst becomes src cut or blank-padded to len characters, as dst = ftext::Fixed(src, len)
// makes it, in the storage dst has (src must not lie in dst).
inline void Set_Fixed(std::string& dst, std::string_view src, std::size_t len) {
  dst.assign(src.data(), std::min(len, src.size()));
  dst.resize(len, ' ');
}

// Get_Symop_Text and Get_Symop_Text_Real into a Short_Text (appended).
void Write_Symop_Text(const Mat3i& rot, const Vec3f& tr, Short_Text& out);
void Write_Symop_Text_Real(const Mat3f& m, const Vec3f& t, Short_Text& out);

// Number, symbols, Laue class, point group, setting code and asymmetric unit of row r
// (from 0) of the settings table, or of the given row.
void Fill_From_Settings_Row(Space_Group_Type& g, int r);
void Fill_From_Settings_Row(Space_Group_Type& g, const Spgr_Setting_Type& row);

}  // namespace gemlat::symdetail
