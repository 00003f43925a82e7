// Small helpers shared by the sources of the space-group module (not part of its public
// interface): integer 3x3 algebra, rounding as the module needs it, and reduction of
// translations into the unit cell.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "lib/math/math_types.h"

namespace gemlat::symdetail {

inline int Nint(double v) { return static_cast<int>(std::lround(v)); }   // halves away from 0

inline int Det3(const Mat3i& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}
inline float Det3(const Mat3f& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}
inline int Trace(const Mat3i& m) { return m[0][0] + m[1][1] + m[2][2]; }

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

// Component brought into [0,1): v + 10 minus the integer part of v + 10.
inline float Reduce_Component(float v) {
  const float y = v + 10.0f;
  return y - std::trunc(y);
}
inline Vec3f Reduce_Vec(const Vec3f& v) {
  return Vec3f{Reduce_Component(v[0]), Reduce_Component(v[1]), Reduce_Component(v[2])};
}
// Integer modulo 12 into 0..11 for any integer.
inline int Mod12(int v) {
  int r = v % 12;
  return r < 0 ? r + 12 : r;
}

// Cut or pad to n characters.
std::string Fixed(std::string_view s, std::size_t n);
// The text without trailing blanks.
std::string Trimmed(std::string_view s);
// All blanks removed.
std::string No_Blanks(std::string_view s);
// Upper / lower case copy (ASCII letters only).
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);

// Current tolerance of the numerical library's equality and integrality tests.
float Math_Eps();
bool Is_Integer_Value(float v);
bool Is_Integer_Vec(const Vec3f& v);

// A real value as "+1", "0", "-2", "+1/2", "-2/3" or a decimal number.
std::string Fraction_Text(float v);
// "(a,b,c)" with fractions, "+" and blanks removed.
std::string Fraction_Triplet_Text(const Vec3f& v);

}  // namespace gemlat::symdetail
