// Pseudo_Voigt: the Thompson-Cox-Hastings relations and the Berar-Baldinozzi functions.
#include "lib/peaks/pseudo_voigt.h"

#include <algorithm>

namespace gemlat {

void Calc_Asymmetry_Functions(float z, float& Fa, float& Fb) {
  // Fa is odd in z and zero at the centre; Fb reuses it, so Fa must be set first.
  Fa = 2.0f * z * std::exp(-z * z);
  Fb = (4.0f * z * z - 3.0f) * Fa;
}

void Calc_TCH_Pseudo_Voigt(int mode, float HG, float HL, float& H, float& q, float* eta,
                           float* dH_dHG, float* dH_dHL, float* deta_dq) {
  switch (mode) {
    case 0: {
      const float g2 = HG * HG, l2 = HL * HL;
      const float P = g2 * g2 * HG + 2.69269f * g2 * g2 * HL + 2.42843f * g2 * HG * l2 +
                      4.47163f * g2 * l2 * HL + 0.07842f * HG * l2 * l2 + l2 * l2 * HL;
      // P has degree five in the widths, so its fifth root is again a width: HG = 0 gives H = HL
      // and q = 1.
      H = std::pow(std::abs(P), 0.2f);
      q = HL / H;
      // The cubic sums to 1 at q = 1 (pure Lorentzian); at HL = 0 it is 0 and the floor leaves
      // 1e-6.
      if (eta) *eta = std::max(1.0e-6f, 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q);
      break;
    }
    case 1:
      // Both pointers are needed: with only one given, neither derivative is written.
      if (dH_dHG && dH_dHL) {
        const float g2 = HG * HG, l2 = HL * HL;
        // From H = P^(1/5), dH/dP = 1/(5 H^4); H must be nonzero and belong to these same widths.
        const float f = 0.2f / (H * H * H * H);
        *dH_dHG = f * (5.0f * g2 * g2 + 10.77076f * g2 * HG * HL + 7.28529f * g2 * l2 +
                       8.94326f * HG * l2 * HL + 0.07842f * l2 * l2);
        *dH_dHL = f * (2.69269f * g2 * g2 + 4.85686f * g2 * HG * HL + 13.41489f * g2 * l2 +
                       0.31368f * HG * l2 * HL + 5.0f * l2 * l2);
      }
      break;
    case 2:
      if (deta_dq) *deta_dq = 1.36603f - 0.95438f * q + 0.33348f * q * q;
      break;
    default:
      break;
  }
}

void Calc_TCH_Fwhm_Eta(float HG, float HL, float& H, float& eta) {
  const float g2 = HG * HG, l2 = HL * HL;
  const float P = g2 * g2 * HG + 2.69269f * g2 * g2 * HL + 2.42843f * g2 * HG * l2 +
                  4.47163f * g2 * l2 * HL + 0.07842f * HG * l2 * l2 + l2 * l2 * HL;
  // Unlike mode 0 there is no absolute value here, so a negative P gives NaN.
  H = std::pow(P, 0.2f);
  const float q = HL / H;
  eta = std::max(1.0e-6f, q * (1.36603f + q * (-0.47719f + 0.11116f * q)));
}

void Calc_TCH_Derivatives(float HG, float HL, float H, float& dH_dHG, float& dH_dHL,
                          float& deta_dHG, float& deta_dHL) {
  float q = HL / H, Hc = H, E = 0.0f;
  Calc_TCH_Pseudo_Voigt(1, HG, HL, Hc, q, nullptr, &dH_dHG, &dH_dHL);
  Calc_TCH_Pseudo_Voigt(2, HG, HL, Hc, q, nullptr, nullptr, nullptr, &E);
  // Chain rule through q = HL/H: HG acts only through H, while HL also enters directly, which adds
  // the 1.
  deta_dHG = -E * q * dH_dHG / H;
  deta_dHL = E * (1.0f - q * dH_dHL) / H;
}

}  // namespace gemlat
