// Crystallite-size broadening of one reflection: the anisotropic size term F(Sz) that the
// callers add to the isotropic Lorentzian size parameter, and its derivatives with respect
// to the phase's size coefficients.
#pragma once

#include <array>
#include <span>

#include "lib/cell/cell_types.h"
#include "refine/profile/strain_broadening.h"

namespace rivano {

// One selective size condition: the sign pattern (N1, N2, N3) and n1..n5 of
// "n1.h + n2.k + n3.l=n n4 +/- n5".
struct Size_Condition {
  std::array<int, 3> Sign{};
  std::array<float, 5> n{};
};

struct Size_Model_Data {
  int Str = 0;             // 2 or 3: the quadratic form
  int Size_Model = 0;
  std::array<float, 9> Q{};   // Size_Coefficients Q1..Q9
  std::array<float, 3> Size_Axis_Vector{};
  float Size_Axis_Length2 = 0;
  std::vector<Size_Condition> Conditions;   // at most 10
  int Zero_Conditions = 0;  // condition lines whose n1, n2 and n3 are all zero
  gemlat::Cell_Type Cell{};
  int Uni = 0;
  std::array<float, 2> Lambda{};   // 2theta patterns
  float Dtt1 = 0;          // time of flight
  float Global_3 = 0;      // third global parameter (energy-dispersive patterns)
};

// The unit factor for wavelength index iw (1 or 2).
double Size_Scale(const Size_Model_Data& s, int iw);

// F(Sz) with dF/dQi in deriv (21 entries, zeroed here) when deriv is not null. ihkl is the
// reflection's propagation-vector index (model 8).
double Size_Value(const Size_Model_Data& s, int iw, const std::array<double, 3>& hkl, double M,
                  const Metric_Matrix& GR, int ihkl, std::array<double, Strain_Derivs>* deriv);

void Calc_Size_Broadening(const Size_Model_Data& s, int iw, float h, float k, float l, float& F, float M,
                          const Metric_Matrix& GR, int ihkl = 0, std::span<float> deriv = {});

// Rounds halves away from zero, clamped to the int range.
int Nint_Index(double x);

}  // namespace rivano
