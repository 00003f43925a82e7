// Becker-Coppens extinction factor of one intensity diffracted by a mosaic crystal with a
// Gaussian or Lorentzian mosaic distribution, and its derivatives with respect to the two
// extinction parameters of the phase (g, the block-size term, and r, the mosaic width).
#pragma once

namespace rivano {

// What the formula needs of the reflection, filled by the caller.
struct Extinction_Reflection_Terms {
  float Q = 0;   // kinematic scale term (REFS column 1)
  float t = 0;   // path term, lambda / sin(2 theta)
  float A = 0;   // first angular coefficient (REFS column 2)
  float B = 0;   // second angular coefficient (REFS column 3)
};

// y for intensity F; type 1 Gaussian, 2 Lorentzian, any other value no extinction (y = 1).
// dy_dg and dy_dr are written when given. Without a mosaic width (r <= 0) or with a path term
// that is not positive there is no extinction: y = 1 and both derivatives 0. g = 0 is the limit
// of no extinction with its own slope in g, and a negative g continues the same formula (y above
// 1), as far as it has a value: false where it has none (the Lorentzian term 1 + a / (1.5 r),
// or the sum under the square root, not above 0), y then 1 and both derivatives 0.
bool Calc_Extinction_Factor(float F, const Extinction_Reflection_Terms& terms, float g, float r, int type,
                            float& y, float* dy_dg = nullptr, float* dy_dr = nullptr);

}  // namespace rivano
