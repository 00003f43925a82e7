// Small helpers shared by the magnetic-symmetry sources: 3x3 products, rounding, and the
// operator texts of a magnetic space-group record.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "lib/math/math_types.h"
#include "lib/symmetry/magnetic_group_types.h"

namespace gemlat::magnetic_detail {

inline int Nint(float x) { return static_cast<int>(std::lround(x)); }

template <class A, class B>
Mat3f Mul(const A& a, const B& b) {
  Mat3f c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 3; ++k) s += static_cast<float>(a[i][k]) * static_cast<float>(b[k][j]);
      c[i][j] = s;
    }
  return c;
}

template <class A>
Vec3f Mul(const A& a, const Vec3f& v) {
  Vec3f r{};
  for (int i = 0; i < 3; ++i)
    r[i] = static_cast<float>(a[i][0]) * v[0] + static_cast<float>(a[i][1]) * v[1] + static_cast<float>(a[i][2]) * v[2];
  return r;
}

template <class T>
Mat3<T> Transpose(const Mat3<T>& a) {
  Mat3<T> t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = a[j][i];
  return t;
}

inline Mat3i Nint(const Mat3f& a) {
  Mat3i r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = Nint(a[i][j]);
  return r;
}

inline Mat3f To_Real(const Mat3i& a) {
  Mat3f r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = static_cast<float>(a[i][j]);
  return r;
}

inline Vec3f Add(const Vec3f& a, const Vec3f& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline float Abs_Sum(const Vec3f& a) { return std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]); }

inline constexpr Mat3i Identity3 = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
inline constexpr Mat3i Minus_Identity3 = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};

// Symop_Text and Msymop_Text of operator i from its rotation, moment rotation and
// translation: the parts of "(x,y,z;u,v,w)", or with mx_form the first two words of
// "x,y,z mx,my,mz +1".
void Set_Operator_Texts(Magnetic_Space_Group_Type& g, int i, bool mx_form);

// Anti-translations (identity rotation with time inversion) of the first n operators.
void Set_Anti_Translations(Magnetic_Space_Group_Type& g, int n);

// Centred, Centre_Text and Centre_Coord from the inversions without time inversion among
// the first n operators (Centred 2: at the origin, 1: elsewhere, 0: none); Num_Ops is
// halved when the inversion lies at the origin.
void Set_Centre_Information(Magnetic_Space_Group_Type& g, int n);

// An integer read in free format from text; false (v unchanged) when none can be read.
bool Read_Integer(std::string_view text, int& v);

// An integer matrix with small entries and determinant +1 or -1 (an operator text such as
// "1000000x,y,z" reads, but is no symmetry operator).
bool Is_Rotation(const Mat3i& r);

// Allocates the four operator lists with n entries (texts of 40 blanks).
void Allocate_Operators(Magnetic_Space_Group_Type& g, int n);

}  // namespace gemlat::magnetic_detail
