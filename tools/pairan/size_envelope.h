// The envelope of a G(r) from nanocrystals: the sphere shape function averaged over a
// gamma distribution of diameters of order n and scale D.
#pragma once

#include <span>

namespace pairan {

// E(r) = P(r/D) exp(-r/D) with P(x) = sum_{i=0}^{n-2} c_i x^i / i! and
// c_i = 1 - (i/n) (1.5 - 0.5 (i-1)(i-2) / ((n-1)(n-2))), the exact average of the sphere
// shape 1 - 1.5 r/d + 0.5 (r/d)^3 over diameters d of density d^n exp(-d/D); dE/dD when asked.
// Zero for n of 1 or less; order 2 is not a valid order (its coefficients divide by zero)
// and gives zero as well.
void Size_Envelope(std::span<const float> r, float d, int n, std::span<float> e,
                   std::span<float> de = {});

}  // namespace pairan
