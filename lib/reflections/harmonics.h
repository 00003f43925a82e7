// Harmonics module: associated Legendre functions, real spherical harmonics (wave-function
// and density normalised), cubic harmonics and the lists allowed by the cubic point groups,
// spherical Bessel functions by backward recurrence and Slater-type radial integrals.
//
// Parity p of a real harmonic: p >= 1 the cosine type y(l,m,+), p <= 0 the sine type
// y(l,m,-). Angles are in degrees. Harmonics and integrals are 32-bit, the Bessel
// functions 64-bit. Every function returns 0 outside its domain.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

extern bool Harmonics_Error;
extern std::string Harmonics_Error_Message;   // 150 characters
void Reset_Harmonics_Error();

// Density-normalisation factors [l][m][plane], l, m = 0..10, plane 0 cosine, 1 sine.
extern const double Density_Norm_Factors[11][11][2];

float Calc_Assoc_Legendre(int l, int m, float x);
float Calc_Real_Spher_Harm_Ang(int l, int m, int p, float theta, float phi);
float Calc_Real_Spher_Harm(int l, int m, int p, const Vec3f& u);
float Calc_Real_Spher_Harm_Parity(int l, int m, int p, const Vec3f& u);
float Calc_Cubic_Harmonic(int l, int j, const Vec3f& u);
float Calc_Cubic_Harmonic_Ang(int l, int j, float theta, float phi);

// The (l, j) pairs of the cubic harmonics allowed by the point group "23", "m3", "432",
// "-43m" or "m3m" (trailing blanks ignored, case significant); with unit > 0 the list is
// also written there. Another text sets Harmonics_Error and leaves lj and nc unchanged.
void pikout_lj_cubic(std::string_view group, std::vector<std::array<int, 2>>& lj, int& nc,
                     int unit = -1);

// j_0..j_n(x) and their derivatives. sj and dj grow to n+1 entries when shorter; on return
// they are defined for 0..nm (nm < n when the higher orders are below about 1e-200;
// the entries above nm are not written). n < 0 gives nm = -1 and writes nothing.
void Calc_Spher_Bessel(int n, double x, int& nm, std::vector<double>& sj, std::vector<double>& dj);
double Calc_Bessel_Envelope(int n, double x);
int Get_Bessel_Start_Magnitude(double x, int mp);
int Get_Bessel_Start_Digits(double x, int n, int mp);

// Integral over r of r^2 r^n exp(-z r) j_l(s r), for n >= -1, 0 <= l <= n+1 and z > 0.
float Calc_Slater_Bessel_Integral(int n, int l, float z, float s);

}  // namespace gemlat
