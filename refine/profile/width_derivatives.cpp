#include "refine/profile/width_derivatives.h"

#include <algorithm>

#include "refine/profile/peak_shapes.h"

namespace rivano {

void Calc_Width_Derivatives(std::span<const Width_Factor> classes, std::span<const float> dersto,
                            const Width_Point& p, std::span<float> deriv) {
  const std::size_t n = std::min({classes.size(), dersto.size(), deriv.size()});
  if (n == 0) return;
  const Profile_Work_Type& w = Peak_Shapes().Profile_Work;
  float dH_dHG, dH_dHL, deta_dHG, deta_dHL;
  Calc_TCH_Derivatives(p.HG, p.HL, w.Fwhm, dH_dHG, dH_dHL, deta_dHG, deta_dHL);
  // K holds A, so the factors are logarithmic derivatives of Omega alone.
  const float m = p.Omega * p.A;
  float o = 0, aS = 0, aR = 0, u = 0, kS = 0, kD = 0;
  const bool active = m > 1.0e-6f && p.Omega != 0.0f;
  if (active) {
    o = (w.dOm_dEta * deta_dHL + w.dOm_dH * dH_dHL) / p.Omega;
    aS = p.HG > 0.0f ? (w.dOm_dEta * deta_dHG + w.dOm_dH * dH_dHG) / (p.HG * p.Omega) : 0.0f;
    aR = p.Hs > 0.0f ? o / p.Hs : 0.0f;
    u = w.dOm_dT / p.Omega;
    kS = w.dOm_dSL / p.Omega;
    kD = w.dOm_dDL / p.Omega;
  }
  const float t = p.Tan_Theta, xi = p.Xi;
  for (std::size_t v = 0; v < n; ++v) {
    const float e = dersto[v];
    if (e == 0.0f) continue;
    float f = 1.0f;
    switch (classes[v]) {
      case Width_Factor::Intensity: f = 1.0f; break;
      case Width_Factor::Gauss_Width: f = 0.5f * aS; break;
      case Width_Factor::Strain: f = xi * aR + (1.0f - xi) * (1.0f - xi) * aS * t; break;
      case Width_Factor::Xi: f = o + (xi - 1.0f) * aS * p.Hs * t; break;
      case Width_Factor::X_Tan: f = o * t; break;
      case Width_Factor::Lorentz: f = o; break;
      case Width_Factor::Position: f = u; break;
      case Width_Factor::Cell: f = 0.5f * u; break;
      case Width_Factor::Asym_SL: f = w.Asym_Flag ? kS : 1.0f; break;
      case Width_Factor::Asym_DL: f = w.Asym_Flag ? kD : 1.0f; break;
      case Width_Factor::Asym_Fa: f = w.Asym_Flag ? (active ? p.Fa / p.A : 0.0f) : 1.0f; break;
      case Width_Factor::Asym_Fb: f = w.Asym_Flag ? (active ? p.Fb / p.A : 0.0f) : 1.0f; break;
    }
    deriv[v] += e * p.K * f;
  }
}

}  // namespace rivano
