/*
 * Folds g and r into one variable x, gets y from x in closed form, and forms both derivatives by
 * the chain rule through that x.
 */
#include "refine/patterns/mosaic_extinction.h"

#include <cmath>

namespace rivano {

bool Calc_Extinction_Factor(float F, const Extinction_Reflection_Terms& terms, float g, float r, int type,
                            float& y, float* dy_dg, float* dy_dr) {
  y = 1.0f;
  if (dy_dg) *dy_dg = 0.0f;
  if (dy_dr) *dy_dr = 0.0f;
  // The negated tests also catch a NaN r or t; a non-finite g counts as no extinction, not as
  // failure.
  if ((type != 1 && type != 2) || !(r > 0.0f) || !std::isfinite(g) || !(terms.t > 0.0f)) return true;
  const float a = 1.5f * g / terms.t;
  const float s = 1.5f * r;
  // For both types w is chosen so that d(a phi)/da = phi (1 - a phi w).
  float phi, w;
  if (type == 1) {
    phi = 1.0f / std::sqrt(1.0f + a * a / (2.0f * r * r));
    w = a * phi / (2.0f * r * r);
  } else {
    // Reached with negative g: t = 1, r = 1, g = -1 give a / s = -1.5 / 1.5 = -1, a zero divisor.
    if (!(1.0f + a / s > 0.0f)) return false;
    phi = 1.0f / (1.0f + a / s);
    w = 1.0f / s;
  }
  const float x = (terms.Q * F / 1.5f) * a * phi;
  const float u = 1.0f + terms.B * x;
  const float S = 1.0f + 2.0f * x + terms.A * x * x / u;
  if (!(u > 0.0f) || !(S > 0.0f)) return false;
  y = 1.0f / std::sqrt(S);
  if (!dy_dg && !dy_dr) return true;
  // D is dy/dx, that is -y^3 / 2 times dS/dx.
  const float D = -y * y * y * (1.0f + (terms.A / u) * (x - 0.5f * terms.B * x * x / u));
  // dx/dg = x (1 - a phi w)/g, written without the division so that g = 0 has its slope.
  if (dy_dg) *dy_dg = D * (terms.Q * F / terms.t) * phi * (1.0f - a * phi * w);
  if (dy_dr) *dy_dr = D * x * a * phi * w / r;
  return true;
}

}  // namespace rivano
