/*
 * Multiplies what a parameter does to a width, position or shape quantity by what that quantity
 * does to the logarithm of the profile, giving the point's derivatives. A factor table with one
 * slot per class is filled first; Apply then picks each parameter's slot by its class. Both table
 * builders read the shared profile work area, so the profile must have been evaluated for the same
 * reflection and point, with no other evaluation in between.
 */
#include "refine/profile/width_derivatives.h"

#include <algorithm>
#include <cmath>

#include "refine/profile/peak_shapes.h"

namespace rivano {

namespace {

float& F(Width_Factor_Table& t, Width_Factor c) { return t[static_cast<std::size_t>(c)]; }

// The shortest of the three spans bounds the loop, so a missing tail adds nothing. Results
// accumulate, so the contributions of several reflections sum in deriv.
void Apply(std::span<const Width_Factor> classes, std::span<const float> dersto,
           const Width_Factor_Table& f, float K, std::span<float> deriv) {
  const std::size_t n = std::min({classes.size(), dersto.size(), deriv.size()});
  for (std::size_t v = 0; v < n; ++v) {
    const float e = dersto[v];
    if (e == 0.0f) continue;
    deriv[v] += e * K * f[static_cast<std::size_t>(classes[v])];
  }
}

// The asymmetry factor's own terms: d ln A/dT and d ln A/dH through z = Delta/H.
void Asymmetry_Terms(const Width_Point& p, float H, float Delta, float& dlnA_dT, float& dlnA_dH) {
  dlnA_dT = dlnA_dH = 0.0f;
  if (p.dAm_dz == 0.0f || H <= 0.0f || p.A == 0.0f) return;
  dlnA_dT = p.dAm_dz / (p.A * H);
  dlnA_dH = p.dAm_dz * (Delta / H) / (p.A * H);
}

}  // namespace

float Asymmetry_Sum_Slope(float z, float a1, float a2, float a3, float a4, float tan_th,
                          float tan_2th) {
  const float z2 = z * z;
  const float e = std::exp(-z2);
  // At z = 0 this gives Fa = 0, Fa' = 2 and Fb' = -6, so with only a1 set the slope is 2
  // a1/tan(theta).
  const float Fa = 2.0f * z * e;
  const float dFa = 2.0f * e * (1.0f - 2.0f * z2);
  const float dFb = dFa * (4.0f * z2 - 3.0f) + 8.0f * z * Fa;
  float s = 0.0f;
  if (tan_th != 0.0f) s += (a1 * dFa + a2 * dFb) / tan_th;
  if (tan_2th != 0.0f) s += (a3 * dFa + a4 * dFb) / tan_2th;
  return s;
}

Width_Factor_Table Tch_Width_Factors(const Width_Point& p) {
  Width_Factor_Table f;
  // Intensity is not assigned below and relies on this 1.
  f.fill(1.0f);
  const Profile_Work_Type& w = Peak_Shapes().Profile_Work;
  float dH_dHG, dH_dHL, deta_dHG, deta_dHL;
  Calc_TCH_Derivatives(p.HG, p.HL, w.Fwhm, dH_dHG, dH_dHL, deta_dHG, deta_dHL);
  // K holds A, so the profile's factors are logarithmic derivatives of Omega alone; A's own
  // dependence on the width and the position comes in through z.
  const float m = p.Omega * p.A;
  // aS is the derivative by HG divided by HG, which is twice the derivative by HG^2: with HG = 2
  // and a logarithmic slope of 1, aS = 0.5 and Gauss_Width gets 0.25 = 1/(2 HG).
  float o = 0, aS = 0, aR = 0, u = 0, kS = 0, kD = 0;
  // Far in the tail the ratios to Omega would divide by almost nothing; below the threshold the
  // width and position factors stay at 0.
  const bool active = m > 1.0e-6f && p.Omega != 0.0f;
  if (active) {
    float aT, aH;
    Asymmetry_Terms(p, w.Fwhm, w.Delta, aT, aH);
    // A fixed (clamped) HL does not move with its terms either.
    o = p.HL_Clamped ? 0.0f : (w.dOm_dEta * deta_dHL + w.dOm_dH * dH_dHL) / p.Omega + aH * dH_dHL;
    // The derivative of a fixed (clamped) HG is zero, not the 1/HG of the square root.
    aS = p.HG > 0.0f && !p.HG_Clamped
             ? ((w.dOm_dEta * deta_dHG + w.dOm_dH * dH_dHG) / p.Omega + aH * dH_dHG) / p.HG
             : 0.0f;
    aR = p.Hs > 0.0f ? o / p.Hs : 0.0f;
    u = w.dOm_dT / p.Omega + aT;
    kS = w.dOm_dSL / p.Omega;
    kD = w.dOm_dDL / p.Omega;
  }
  const float t = p.Tan_Theta, xi = p.Xi;
  F(f, Width_Factor::Gauss_Width) = 0.5f * aS;
  // Chain rule for a strain width that enters HL as xi Hs tan(theta) and HG^2 as (1 - xi)^2 Hs^2
  // tan^2(theta), less the common factor tan(theta)/2.
  F(f, Width_Factor::Strain) = xi * aR + (1.0f - xi) * (1.0f - xi) * aS * t;
  F(f, Width_Factor::Xi) = o + (xi - 1.0f) * aS * p.Hs * t;
  F(f, Width_Factor::X_Tan) = o * t;
  F(f, Width_Factor::Lorentz) = o;
  F(f, Width_Factor::Position) = u;
  F(f, Width_Factor::Cell) = 0.5f * u;
  if (w.Asym_Flag) {
    F(f, Width_Factor::Asym_SL) = kS;
    F(f, Width_Factor::Asym_DL) = kD;
    F(f, Width_Factor::Asym_Fa) = active ? p.Fa / p.A : 0.0f;
    F(f, Width_Factor::Asym_Fb) = active ? p.Fb / p.A : 0.0f;
  }
  return f;
}

Width_Factor_Table Axial_PV_Width_Factors(const Width_Point& p) {
  Width_Factor_Table f;
  f.fill(1.0f);
  const Profile_Work_Type& w = Peak_Shapes().Profile_Work;
  const float H = w.Fwhm;
  const float m = p.Omega * p.A;
  float v = 0, bu = 0, u = 0, kS = 0, kD = 0;
  // H > 0 is part of the test because v, a derivative by H^2, divides by 2H.
  const bool active = m > 1.0e-10f && p.Omega != 0.0f && H > 0.0f;
  if (active) {
    float aT, aH;
    Asymmetry_Terms(p, H, w.Delta, aT, aH);
    bu = w.dOm_dEta / p.Omega;
    // eta = eta0 + X 2theta + xi H: the width moves the mixing too.
    v = p.HG_Clamped ? 0.0f : (w.dOm_dH / p.Omega + aH + bu * p.Xi) / (2.0f * H);
    u = w.dOm_dT / p.Omega + aT;
    kS = w.dOm_dSL / p.Omega;
    kD = w.dOm_dDL / p.Omega;
  }
  F(f, Width_Factor::Gauss_Width) = v;
  F(f, Width_Factor::Both_Widths) = v;
  F(f, Width_Factor::Eta) = bu;
  F(f, Width_Factor::Position) = u;
  F(f, Width_Factor::Cell) = 0.5f * u;
  if (w.Asym_Flag) {
    F(f, Width_Factor::Asym_SL) = kS;
    F(f, Width_Factor::Asym_DL) = kD;
    F(f, Width_Factor::Asym_Fa) = active ? p.Fa / p.A : 0.0f;
    F(f, Width_Factor::Asym_Fb) = active ? p.Fb / p.A : 0.0f;
  }
  return f;
}

// Takes the TCH table without looking at the shape; the axial pseudo-Voigt table is not chosen
// here.
void Calc_Width_Derivatives(std::span<const Width_Factor> classes, std::span<const float> dersto,
                            const Width_Point& p, std::span<float> deriv) {
  if (classes.empty()) return;
  Apply(classes, dersto, Tch_Width_Factors(p), p.K, deriv);
}

}  // namespace rivano
