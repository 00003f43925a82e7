// Whole numbers from real numbers read from outside (a file, a dialog, a command), held
// inside the range of int: a value such as 1E30 given for a count, a code or a grid then
// fails the range checks that follow instead of being converted past the ends of int.
#pragma once

#include <climits>
#include <cmath>

namespace gemlat {

// The whole part (toward zero); beyond the range of int its nearer end, not a number 0.
inline int Whole_Int(double x) {
  if (!(x == x)) return 0;
  if (!(x < 2147483648.0)) return INT_MAX;
  if (!(x > -2147483649.0)) return INT_MIN;
  return static_cast<int>(x);
}

// True when x is a real number whose whole part is an int.
inline bool In_Int_Range(double x) { return x < 2147483648.0 && x > -2147483649.0; }

}  // namespace gemlat
