// The hkl-dependent displacement of a reflection's peak position (stacking faults,
// composition gradients) in the pattern's x unit, and its derivatives with respect to
// the phase's shift coefficients.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "refine/profile/strain_broadening.h"

namespace rivano {

struct Shift_Model_Data {
  int ModS = 0;
  float Shift1 = 0;
  std::array<float, 21> T{};   // Shift_Coefficients T1..T21
  std::array<float, 3> Shift_Axis_Vector{};
  float Shift_Axis_Length2 = 0;
  std::vector<std::array<int, 5>> Conditions;   // n1..n5, at most 10
  int Zero_Conditions = 0;
  int Uni = 0;
  std::array<float, 2> Lambda{};
  float Dtt1 = 0;
  float Global_3 = 0;
};

// The shift with d shift / d coefficient in deriv (21 packed entries, zeroed here) when
// deriv is not null. T is tan(theta) (2theta) or d (time of flight); fhasen the stored
// phase of the reflection (model 2).
double Shift_Value(const Shift_Model_Data& s, int iw, const std::array<double, 3>& hkl, double T, double M,
                   const Metric_Matrix& GR, double fhasen, std::array<double, Strain_Derivs>* deriv);

void Calc_Anisotropic_Shift(const Shift_Model_Data& s, int iw, float h, float k, float l, float T, float& shift,
                            float M, const Metric_Matrix& GR, float fhasen = 0, std::span<float> deriv = {});

}  // namespace rivano
