// Coefficients of the two cylinder absorption models of time-of-flight patterns, computed
// once for the angle of a detector bank: model 2, exp(-(c1 + c2 E) E), and model 4, a
// four-term exponential below an effective absorption E of 3 and a power law above it.
// The per-reflection correction evaluates them for the absorption E of each reflection.
#pragma once

#include <array>

namespace rivano {

// c1 to c10, in this order (element 0 is c1).
using Absorption_Coefficient_Set = std::array<float, 10>;

// The set of the last bank computed, one for the process.
Absorption_Coefficient_Set& Cylinder_Absorption_Coefficients();

// x is sin(theta) of the bank, half the 2 sin(theta) stored for the bank angle.
void Calc_Absorption_Coefficients(const float& x);

}  // namespace rivano
