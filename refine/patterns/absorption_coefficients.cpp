/*
 * Turns the sine of a bank's half angle into ten absorption coefficients kept in one static set.
 * Each calculation overwrites all ten, so it must run for a bank before that bank's coefficients
 * are read.
 */
#include "refine/patterns/absorption_coefficients.h"

#include <cmath>

namespace rivano {

Absorption_Coefficient_Set& Cylinder_Absorption_Coefficients() {
  // Zero until the first calculation.
  static Absorption_Coefficient_Set c{};
  return c;
}

void Calc_Absorption_Coefficients(const float& x) {
  const float x2 = x * x;
  const float sx = std::sqrt(x);
  // The root of a root, x to the power 0.25: x = 0.0625 gives sx = 0.25 and x25 = 0.5. A negative
  // x would give NaN.
  const float x25 = std::sqrt(sx);
  const float x15 = x * sx;
  Absorption_Coefficient_Set& c = Cylinder_Absorption_Coefficients();
  c[0] = 1.71133f - 0.0368f * x2;
  c[1] = -0.0927f - 0.375f * x2;
  c[2] = 1.697653f;
  c[3] = (25.99978f - 0.01911f * x25) * std::exp(-0.024514f * x) - 26.0456f + 0.109561f * sx;
  c[4] = x * (0.871081f * x15 - 0.2327f * x2 - 0.39499f) + (1.219077f * x15 - 0.02489f - 1.31268f * x2);
  c[5] = 0.018167f * x + 0.003045f - 0.03305f * x2;
  c[6] = (((0.1002088f - 0.0336778f * x) * x - 0.0877629f) * x + 0.11075504f) * x + 0.01433902f;
  c[7] = (0.013869f - 0.01249f * x) * std::exp(3.27094f * x) +
         (0.337894f + 13.77317f * x) / std::pow(1.0f + 11.53544f * x, 1.555039f);
  c[8] = 1.163198f - 0.13576f * sx + 1.933433f / std::pow(1.0f + 23.12967f * x, 1.686715f);
  c[9] = 0.00044365f - 0.004259f / std::pow(1.0f + 0.41051f * x, 148.4202f);
}

}  // namespace rivano
