/*
 * Turns a reflection's indices into a peak displacement through one of four models picked by ModS:
 * a phase-driven shift (2), an angle to a preferred axis (1 and -1), a list of index conditions
 * (-10 to -2), or a quadratic plus quartic form for a Laue class. Every model is linear in its
 * coefficients, so the derivatives are the same factors the value is built from and are filled in
 * the same pass. Calc_Anisotropic_Shift is the single-precision entry to Shift_Value, which works
 * in double.
 */
#include "refine/profile/anisotropic_shift.h"

#include <cmath>

#include "refine/profile/size_broadening.h"

namespace rivano {

namespace {

// The terms of the Laue-class forms, second order first, then fourth order (packed).
bool Shift_Terms(int mods, double h, double k, double l, std::array<double, 21>& F, int& n) {
  const double h2 = h * h, k2 = k * k, l2 = l * l, Q = h2 + h * k + k2;
  switch (mods) {
    case 101:
      F = {h2, k2, l2, k * l, h * l, h * k, h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2, h2 * k * l,
           h * k2 * l, h * k * l2, h2 * h * k, h2 * h * l, h * k2 * k, h * l2 * l, k * l2 * l, k2 * k * l};
      n = 21;
      return true;
    case 102:
      F = {h2, k2, l2, h * l, h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2, h * k2 * l, h2 * h * l, h * l2 * l};
      n = 13;
      return true;
    case -102:
      F = {h2, k2, l2, h * k, h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2, h * k * l2, h2 * h * k, h * k2 * k};
      n = 13;
      return true;
    case 103:
      F = {h2, k2, l2, h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2};
      n = 9;
      return true;
    case 104:
    case 105:
      F = {h2 + k2, l2, h2 * h2 + k2 * k2, l2 * l2, h2 * k2, (h2 + k2) * l2};
      n = 6;
      return true;
    case 106:
    case 107:
      F = {Q, l2, Q * Q, l2 * l2, Q * l2, Trigonal_Quartic_Term(h, k, l)};
      n = 6;
      return true;
    case 108: case 109: case 110: case 111: case 112:
      F = {Q, l2, Q * Q, l2 * l2, Q * l2};
      n = 5;
      return true;
    case 113:
    case 114:
      // The one cubic second-order form is h^2 + k^2 + l^2: the mixed products hk + hl + kl
      // change sign with the indices and would move equivalent reflections apart.
      F = {h2 + k2 + l2, h2 * h2 + k2 * k2 + l2 * l2, h2 * k2 + h2 * l2 + k2 * l2};
      n = 3;
      return true;
    default:
      return false;
  }
}

// The coefficient that term j of a class form multiplies: second-order terms take
// T1.., fourth-order terms T7...
int Coefficient_Of(int mods, int j) {
  // These counts must match the number of second-order terms that lead each list in Shift_Terms,
  // or quartic terms would pick up the wrong coefficients.
  int second = 0;
  switch (mods) {
    case 101: second = 6; break;
    case 102: case -102: second = 4; break;
    case 103: second = 3; break;
    case 104: case 105: case 106: case 107: case 108: case 109: case 110: case 111: case 112: second = 2; break;
    case 113: case 114: second = 1; break;
    default: break;
  }
  // Quartic terms start at T[6] however few quadratic ones there are. For class 104 (second = 2),
  // j = 1 gives T[1] and j = 2 gives T[6], so T[2] to T[5] stay unused.
  return j < second ? j : 6 + (j - second);
}

}  // namespace

double Shift_Value(const Shift_Model_Data& s, int iw, const std::array<double, 3>& hkl, double T, double M,
                   const Metric_Matrix& GR, double fhasen, std::array<double, Strain_Derivs>* deriv) {
  // Cleared before any return, so a caller sees zeros and not stale values when a model gives no
  // shift.
  if (deriv) deriv->fill(0.0);
  if (s.ModS == 0) return 0.0;
  const double h = hkl[0], k = hkl[1], l = hkl[2];
  double fs = 0;
  // Scale used by the condition and Laue-class models only. With Uni 0, T = 0.5 and M = 0.25 it is
  // 0.04; for any other Uni it stays 0 and so do those shifts.
  switch (s.Uni) {
    case 0: fs = 0.02 * T / M; break;
    case 1: fs = -0.01 * T * s.Dtt1 / M; break;
    case 2: fs = T != 0 ? 0.005 * s.Global_3 / T : 0.0; break;
    default: break;
  }
  if (s.ModS == 2) {
    const double lam = s.Lambda[iw == 2 ? 1 : 0];
    const double x = M * lam * lam / 4;
    // With x as a squared sine this is the tangent of that angle: x = 0.2 gives sqrt(0.2 / 0.8) =
    // 0.5. The test avoids dividing by zero at x = 1, and abs keeps the root real beyond it.
    const double t = x != 1 ? std::sqrt(std::abs(x / (1 - x))) : 0.0;
    if (deriv) (*deriv)[0] = t * fhasen;
    return s.Shift1 * t * fhasen;
  }
  if (s.ModS == 1 || s.ModS == -1) {
    const double A = Axis_Product(GR, {h, k, l}, s.Shift_Axis_Vector);
    const double den = std::sqrt(M * s.Shift_Axis_Length2);
    // Cosine of the angle between the reflection and the axis, its sign dropped. A zero axis gives
    // 0, hence a factor of 0 for model 1 but 1 for model -1.
    const double c = den > 0 ? std::abs(A) / den : 0.0;
    const double f = s.ModS == 1 ? c : std::sqrt(std::abs(1 - c * c));
    if (deriv) (*deriv)[0] = f;
    return s.Shift1 * f;
  }
  if (s.ModS >= -10 && s.ModS <= -2) {
    // ModS carries the number of conditions as a negative: -4 with one zero condition leaves 3. A
    // result of zero or less skips the loop and gives no shift.
    const int n = std::min<int>(std::abs(s.ModS) - s.Zero_Conditions, static_cast<int>(s.Conditions.size()));
    for (int i = 0; i < n && i < 21; ++i) {
      const auto& c = s.Conditions[static_cast<std::size_t>(i)];
      const long long v = Nint_Index(c[0] * h + c[1] * k + c[2] * l);
      const long long n4 = c[3], n5 = c[4];
      auto apply = [&] {
        if (deriv) (*deriv)[i] = fs;
        return fs * s.T[i];
      };
      // The first condition that decides ends the search. With {-1, 1, 0, 3, 1}, the reflection (1
      // 2 0) gives v = 1 and (1 - 1) % 3 = 0, so it shifts; (1 1 0) gives v = 0 and returns no
      // shift at once, without trying later conditions.
      if (n4 == n5 && v == 0) return apply();
      if (n4 != n5 && v == 0) return 0.0;
      // A modulus of 0 never applies: there is nothing to divide by.
      if (n4 != 0 && (v - n5) % n4 == 0) return apply();
    }
    return 0.0;
  }
  std::array<double, 21> F{};
  int n = 0;
  if (!Shift_Terms(s.ModS, h, k, l, F, n)) return 0.0;
  double sum = 0;
  for (int j = 0; j < n; ++j) {
    sum += s.T[Coefficient_Of(s.ModS, j)] * F[j];
    // Derivatives are packed by term j, not by coefficient index, so entry j belongs to
    // T[Coefficient_Of(ModS, j)].
    if (deriv) (*deriv)[j] = fs * F[j];
  }
  return fs * sum;
}

void Calc_Anisotropic_Shift(const Shift_Model_Data& s, int iw, float h, float k, float l, float T, float& shift,
                            float M, const Metric_Matrix& GR, float fhasen, std::span<float> deriv) {
  // An empty span passes null and skips the derivative work; entries of a span longer than the
  // local array are set to 0.
  std::array<double, Strain_Derivs> d{};
  shift = static_cast<float>(Shift_Value(s, iw, {h, k, l}, T, M, GR, fhasen, deriv.empty() ? nullptr : &d));
  for (std::size_t i = 0; i < deriv.size(); ++i) deriv[i] = i < d.size() ? static_cast<float>(d[i]) : 0.0f;
}

}  // namespace rivano
