// The cosine and sine of an atom's phase, shared by every sum of the module: the list, the
// tabulated and the single-reflection routines take the same values for the same phase.
//
// The phase is a single-precision number (by the phase rule of the sums: the bracket in single
// precision, times 2 pi in double precision, rounded back). Its cosine and sine are
// evaluated in double precision and rounded to single precision: the reduction by pi/2
// uses a two-part pi/2 (exact for the quadrant numbers a phase of up to 1e5 radians
// has), the polynomials are the classical minimax kernels on [-pi/4, pi/4]. The code has
// no branches, so that loops over atoms vectorise; a phase beyond the range takes the
// library's functions in a separate pass.
#pragma once

#include <cmath>

namespace gemlat::sfac_kernels {

inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr float kLargest_Phase = 1.0e5f;

inline void Sin_Cos(float phi, float& s, float& c) {
  const double x = phi;
  // Round to the nearest quadrant number (ties to even) without a library call.
  const double shifter = 6755399441055744.0;   // 1.5 * 2^52
  const double n = (x * 0.63661977236758134308 + shifter) - shifter;
  const double r = (x - n * 1.57079632673412561417e+00) - n * 6.07710050650619224932e-11;
  const double z = r * r;
  const double sr =
      r + r * z *
              (-1.66666666666666324348e-01 +
               z * (8.33333333332248946124e-03 +
                    z * (-1.98412698298579493134e-04 +
                         z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
  const double cr =
      1.0 - 0.5 * z +
      z * z *
          (4.16666666666666019037e-02 +
           z * (-1.38888888888741095749e-03 +
                z * (2.48015872894767294178e-05 +
                     z * (-2.75573143513906633035e-07 + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
  // The quadrant number of a phase beyond the range (or not a number) is held inside int:
  // its values are taken again in the separate pass.
  const int q = static_cast<int>(std::fmin(std::fmax(n, -1.0e9), 1.0e9));
  const bool swap = (q & 1) != 0;
  const double sv = swap ? cr : sr;
  const double cv = swap ? sr : cr;
  // sin changes sign in quadrants 2 and 3, cos in quadrants 1 and 2.
  const double ss = (q & 2) != 0 ? -sv : sv;
  const double cs = ((q + 1) & 2) != 0 ? -cv : cv;
  s = static_cast<float>(ss);
  c = static_cast<float>(cs);
}

// For a phase outside the range of Sin_Cos (or not a number).
inline bool Outside(float phi) { return !(std::fabs(phi) < kLargest_Phase); }

inline void Sin_Cos_Any(float phi, float& s, float& c) {
  if (Outside(phi)) {
    s = std::sin(phi);
    c = std::cos(phi);
  } else {
    Sin_Cos(phi, s, c);
  }
}

}  // namespace gemlat::sfac_kernels
