/*
 * Computes the size broadening of one reflection and its derivatives by the size coefficients.
 * Size_Value picks a branch from Str and Size_Model: a quadratic form in hkl, a list of selective
 * conditions, an angle to an axis, a harmonic expansion, or a rule on the indices that switches
 * the first coefficient on or off. Size_Scale supplies the factor for the pattern's abscissa, and
 * Calc_Size_Broadening narrows the double-precision results for single-precision callers. No state
 * is kept between calls.
 */
#include "refine/profile/size_broadening.h"

#include <cmath>
#include <limits>

#include "lib/cell/cell_conversions.h"

namespace rivano {

namespace {

// The test is against 0 because -3 % 2 is -1 in C++, so a comparison with 1 would miss negative
// odd indices.
bool Odd(int v) { return v % 2 != 0; }
bool Even(int v) { return v % 2 == 0; }
int Sign_Of(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Whether the reflection gets the single size parameter in the class models.
bool Class_Applies(int model, int h, int k, int l, int ihkl) {
  switch (model) {
    // Holds for mixed parity: (1,0,0) passes, while (1,1,1) and (2,0,0) do not.
    case -14: return !((Even(h) && Even(k) && Even(l)) || (Odd(h) && Odd(k) && Odd(l)));
    case 2: return h == 0 && k == 0 && l != 0;
    case 3: return h == 0 && k != 0 && l == 0;
    case 4: return h != 0 && k == 0 && l == 0;
    case 5: return h != 0 && k != 0 && l == 0;
    case 6: return h != 0 && k == 0 && l != 0;
    case 7: return h == 0 && k != 0 && l != 0;
    case 8: return ihkl != 0;
    case 9: return Odd(h) && Odd(k);
    case 10: return k == 0 && Even(h + l);
    case 11: return h != k;
    case 12: return Odd(h);
    case 13: return Even(h) && Odd(k);
    case 14: return Odd(l) && !(Even(h) && Even(k));
    default: return true;   // -13 .. -10 and the values beyond the table
  }
}

// The strain class whose harmonic basis a size model uses.
int Harmonic_Class(int size_model) {
  switch (size_model) {
    case 15: return 2;
    case 16: return 7;
    case 17: return 13;
    case 18: return 3;
    case 19: return 11;
    case 20: return 6;
    case 21: return 4;
    case 22: return 1;
    default: return 0;
  }
}

}  // namespace

int Nint_Index(double x) {
  if (!(x == x)) return 0;
  const double r = std::round(x);   // halves away from zero
  // Clamping comes before the cast because converting an out-of-range double to int is undefined
  // behaviour.
  if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

double Size_Scale(const Size_Model_Data& s, int iw) {
  switch (s.Uni) {
    case 0: return 0.036475625 * s.Lambda[iw == 2 ? 1 : 0];
    case 1: return 0.00063661975 * s.Dtt1;
    case 2: return 0.00063661975 * s.Global_3;
    default: return 0.0;
  }
}

double Size_Value(const Size_Model_Data& s, int iw, const std::array<double, 3>& hkl, double M,
                  const Metric_Matrix& GR, int ihkl, std::array<double, Strain_Derivs>* deriv) {
  const double cs = Size_Scale(s, iw);
  const double h = hkl[0], k = hkl[1], l = hkl[2];
  const int ih = Nint_Index(h), ik = Nint_Index(k), il = Nint_Index(l);
  // Cleared before any return, so coefficients that a branch does not touch report a zero
  // derivative.
  if (deriv) deriv->fill(0.0);
  const auto& Q = s.Q;
  // Tested before Size_Model is looked at, so Str 2 or 3 overrides whatever size model is set.
  if (s.Str == 2 || s.Str == 3 || s.Size_Model == 30) {
    const std::array<double, 6> t{h * h, k * k, l * l, 2 * k * l, 2 * h * l, 2 * h * k};
    double F = 0;
    for (int i = 0; i < 6; ++i) {
      F += Q[i] * t[i];
      if (deriv) (*deriv)[i] = cs / M * t[i];
    }
    // Numerator and M both grow with the square of hkl, so (1,0,0) and (2,0,0) get the same F.
    return cs / M * F;
  }
  const int model = s.Size_Model;
  if (model == 0) return 0.0;
  auto apply = [&](int i) {
    if (deriv) (*deriv)[i] = cs;
    return cs * Q[i];
  };
  if (model >= -9 && model <= -2) {
    // A model of -5 with one zero condition line leaves 4 conditions to try; the list's own length
    // is the upper bound.
    const int n = std::min<int>(std::abs(model) - s.Zero_Conditions, static_cast<int>(s.Conditions.size()));
    for (int i = 0; i < n && i < 9; ++i) {
      const Size_Condition& c = s.Conditions[static_cast<std::size_t>(i)];
      const bool no_signs = c.Sign[0] == 0 && c.Sign[1] == 0 && c.Sign[2] == 0;
      // A sign pattern is coded as 1, 2 and 3 times the signs of h, k and l. The pattern (1,-2,0)
      // therefore accepts h > 0, k < 0 and l = 0, and a pattern of three zeros accepts any signs.
      const bool signs = no_signs || (Sign_Of(ih) == c.Sign[0] && 2 * Sign_Of(ik) == c.Sign[1] &&
                                      3 * Sign_Of(il) == c.Sign[2]);
      if (!signs) continue;
      // Held as long long so that v - m5 cannot overflow int.
      const long long v = Nint_Index(c.n[0] * h + c.n[1] * k + c.n[2] * l);
      const long long m4 = Nint_Index(c.n[3]), m5 = Nint_Index(c.n[4]);
      // A modulus of 0 matches only through the first rule: there is nothing to divide by.
      if ((m4 == m5 && v == 0) || (m4 != 0 && (v - m5) % m4 == 0)) return apply(i);
    }
    return 0.0;
  }
  if (model == 1 || model == -1) {
    const double A = Axis_Product(GR, {h, k, l}, s.Size_Axis_Vector);
    const double den = std::sqrt(M * s.Size_Axis_Length2);
    const double cphi = den > 0 ? std::abs(A) / den : 0.0;
    // Model 1 uses the cosine of the angle to the axis and model -1 the sine: a cosine of 0.6
    // gives 0.8. The abs keeps the root real when rounding lifts the cosine just above 1.
    const double f = model == 1 ? cphi : std::sqrt(std::abs(1 - cphi * cphi));
    if (deriv) (*deriv)[0] = cs * f;
    return cs * Q[0] * f;
  }
  if (const int cls = Harmonic_Class(model); cls != 0) {
    const gemlat::Vec3f u = gemlat::Get_Cartesian_Unit_Vector(
        "R", gemlat::Vec3f{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)}, s.Cell);
    std::array<double, 15> Y{};
    int n = 0;
    Harmonic_Basis(cls, u[0], u[1], u[2], Y, n);
    double F = 0;
    for (int i = 0; i < n && i < 9; ++i) {
      F += Q[i] * Y[i];
      if (deriv) (*deriv)[i] = cs * Y[i];
    }
    return cs * F;
  }
  // Rules on whole indices act on the rounded hkl, which matters when a caller passes fractional
  // components.
  if (Class_Applies(model, ih, ik, il, ihkl)) return apply(0);
  return 0.0;
}

void Calc_Size_Broadening(const Size_Model_Data& s, int iw, float h, float k, float l, float& F, float M,
                          const Metric_Matrix& GR, int ihkl, std::span<float> deriv) {
  std::array<double, Strain_Derivs> d{};
  F = static_cast<float>(Size_Value(s, iw, {h, k, l}, M, GR, ihkl, deriv.empty() ? nullptr : &d));
  for (std::size_t i = 0; i < deriv.size(); ++i) deriv[i] = i < d.size() ? static_cast<float>(d[i]) : 0.0f;
}

}  // namespace rivano
