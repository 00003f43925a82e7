/*
 * Computes the intensity factor of a reflection from the geometry and absorption settings of its
 * pattern. LP_Settings_Of_Pattern copies these settings out of the control-file model, and
 * Calc_LP_Factor then works from that record alone. The layer absorptions and the empirical
 * correction data are not filled by the copy, so a caller that needs them sets them before the
 * calculation. The constant-wavelength path builds the product in steps: absorption and Lorentz
 * term, polarisation, then the empirical correction.
 */
#include "refine/reflections/lp_factor.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "lib/math/general_maths.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"

namespace rivano {

LP_Settings LP_Settings_Of_Pattern(int q) {
  LP_Settings p;
  const Pattern_Header& h = pcr::Pat(q);
  const Pattern_Instrument& in = pcr::Inst(q);
  p.Uni = h.Uni;
  p.Job = h.Job;
  p.Ilo = h.Ilo;
  p.Ins = h.Ins;
  p.Cor = h.Cor;
  p.Iabscor = in.Iabscor;
  p.Sent0 = in.Sent0;
  p.PSD = in.PSD;
  p.Cthm = in.Cthm;
  p.Rpolarz = in.Rpolarz;
  p.muR = in.muR;
  p.muR2 = in.muR2;
  // Beyond the number of patterns held by the global parameters the field keeps its default, so no
  // slot is read out of range.
  if (q <= pcr::PG().patterns) p.Tof_2SinTh = pcr::PG().V(global_slot::Bank_Angle, q);
  return p;
}

// With cor 1 the factor is interpolated in a table, otherwise it is a polynomial in x with the
// constant term first: values 1 and 0.5 at x = 2 give 2. Missing data give 1, which leaves the
// intensity unchanged.
float Intensity_Correction_Factor(const Intensity_Correction_Data& c, int cor, float x) {
  if (cor == 1) {
    const int n = static_cast<int>(std::min(c.Position.size(), c.Value.size()));
    if (n == 0) return 1.0f;
    if (n == 1) return c.Value[0];
    int i = gemlat::Locate_Real_N_At_Or_Below(std::span<const float>(c.Position.data(), static_cast<std::size_t>(n)), n, x);
    // Indices count from 1 here. An x below the first position uses the first interval backwards:
    // positions 10 and 20 with values 1 and 2 give 0.5 at x = 5.
    if (i < 1) i = 1;
    // At or past the last position the last interval is used (a linear extension).
    if (i > n - 1) i = n - 1;
    const float x0 = c.Position[static_cast<std::size_t>(i - 1)];
    const float x1 = c.Position[static_cast<std::size_t>(i)];
    const float y0 = c.Value[static_cast<std::size_t>(i - 1)];
    const float y1 = c.Value[static_cast<std::size_t>(i)];
    // Two equal positions would divide by zero below.
    if (x1 == x0) return y0;
    return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
  }
  if (!c.Polynomial || c.Value.empty()) return 1.0f;
  float f = c.Value[0];
  float xp = 1.0f;
  for (std::size_t k = 1; k < c.Value.size(); ++k) {
    xp *= x;
    f += c.Value[k] * xp;
  }
  return f;
}

namespace {

// Two fits joined at mu = 3, where the second reduces to t1 because its power term is then 1. At
// mu = 0 the first gives exactly 1, no absorption.
float Cylinder_Polynomial(float mu, float S) {
  if (mu < 3.0f) {
    const float t1 = (25.99978f - 0.01911f * std::pow(S, 0.25f)) * std::exp(-0.024514f * S) +
                     0.109561f * std::sqrt(S) - 26.0456f;
    const float t2 = -0.02489f - 0.39499f * S + 1.219077f * std::pow(S, 1.5f) -
                     1.31268f * S * S + 0.871081f * std::pow(S, 2.5f) - 0.2327f * S * S * S;
    const float t3 = 0.003045f + 0.018167f * S - 0.03305f * S * S;
    const float m2 = mu * mu;
    return std::exp(-(1.697653f * mu + t1 * m2 + t2 * m2 * mu + t3 * m2 * m2));
  }
  const float S2 = S * S;
  const float t1 = 0.01433902f + 0.11075504f * S - 0.0877629f * S2 + 0.1002088f * S2 * S -
                   0.0336778f * S2 * S2;
  const float t2 = (0.013869f - 0.01249f * S) * std::exp(3.27094f * S) +
                   (0.337894f + 13.77317f * S) / std::pow(1.0f + 11.53544f * S, 1.555039f);
  const float t3 = 1.163198f - 0.13576f * std::sqrt(S) +
                   1.933433f / std::pow(1.0f + 23.12967f * S, 1.686715f);
  const float t4 = 0.00044365f - 0.004259f / std::pow(1.0f + 0.41051f * S, 148.4202f);
  return t4 + (t1 - t4) / std::pow(1.0f + t2 * (mu - 3.0f), t3);
}

}  // namespace

// For constant wavelength x is 2theta in degrees and also the abscissa of the correction, so it
// must agree with sinth and costh; v serves only the two other abscissa types.
float Calc_LP_Factor(const LP_Settings& p, int phase, float v, float sinth, float costh, float x,
                     int wavelength) {
  if (p.Uni == 2) return v * v;
  float lp;
  if (p.Uni == 1) {
    lp = 0.5f * p.Tof_2SinTh * v * v * v * v;
    return lp * Intensity_Correction_Factor(p.Correction, p.Cor, x);
  }
  const bool xray = p.Job == 0 || p.Job == 2;
  const float s = sinth, c = costh, s2 = s * s;
  // The square of cos(2theta): sinth = 0.5 gives 0.5 squared, 0.25.
  const float p2 = (1.0f - 2.0f * s2) * (1.0f - 2.0f * s2);
  float z = 1.0f;
  if (p.Sent0 > 0.0f && (p.Ilo == 0 || p.Ilo == 3 || p.Ilo == -1) && xray) {
    const float g = gemlat::Sind(p.Sent0 / 2.0f);
    if (g >= s && g > 0.0f) z = s / g;
  }
  const float two_theta = x;
  float h = 1.0f;
  // With PSD = 30 and 2theta = 60 both sines are 0.5 and h is 2, which halves the Lorentz term.
  if (p.Ilo == 1) {
    const float den = gemlat::Sind(two_theta - p.PSD);
    // An exit at grazing angle (2theta = omega) sends nothing to the detector.
    if (std::fabs(den) < 1.0e-6f) return 0.0f;
    h = 1.0f + gemlat::Sind(p.PSD) / den;
  }
  const float mu = wavelength == 2 ? p.muR2 : p.muR;
  const bool absorbing = mu >= 1.0e-6f;
  float a = 1.0f;
  switch (p.Ilo) {
    case 0:
    case 3:
    case -2:
      if (absorbing) {
        if (p.Iabscor == 2)
          a = std::exp(mu * (-1.7133f + 0.0368f * s2 + (0.0927f + 0.375f * s2) * mu));
        else if (p.Iabscor == 4)
          a = Cylinder_Polynomial(mu, s);
      }
      break;
    case 2:
      if (absorbing) a = std::exp(-mu / c) / c;
      break;
    case 4:
      if (absorbing) {
        const float sw = gemlat::Sind(p.PSD);
        const float s2w = gemlat::Sind(two_theta + p.PSD);
        a = (std::exp(-mu / s2w) - std::exp(-mu / sw)) / (1.0f - sw / s2w);
      }
      break;
    case 5:
    case 6:
      if (xray) {
        // The clamp keeps the index inside the layer array.
        const int k = std::clamp(phase, 1, 16);
        // The layers before this phase attenuate the beam on the way in and out: phase 3 is
        // reduced by layers 1 and 2, phase 1 by none.
        for (int i = 1; i < k; ++i)
          a *= std::exp(-2.0f * p.Layer_Absorption[static_cast<std::size_t>(i - 1)] / s);
        const float xk = p.Layer_Absorption[static_cast<std::size_t>(k - 1)];
        if (xk > 1.0e-5f) a *= 0.5f * (1.0f - std::exp(-2.0f * xk / s)) / xk;
      }
      break;
    default:
      break;
  }
  // At theta = 30 degrees, with a and h at 1, this is 1 / (2 * 0.25 * 0.866) = 2.31.
  lp = p.Ilo == -1 ? 1.0f : a / (2.0f * s2 * c * h);

  if (p.Job == 0 || (p.Job == 2 && p.Ilo != -1)) {
    const float K = p.Rpolarz, M = p.Cthm;
    // This instrument type takes precedence over the geometry in choosing the polarisation form.
    if (p.Ins == 4) {
      lp *= 1.0f - K + K * p2;
    } else {
      switch (p.Ilo) {
        case 0:
        case 1:
        case 6:
          lp *= z * (1.0f + M * p2);
          break;
        case 2:
        case 4: {
          const float sm = std::sqrt(M);
          // Each bracket is normalised to 1 at p2 = 1, so K only shares the weight between them;
          // with M = 1 both are (1 + p2) / 2 and K drops out.
          lp *= z * (K * (1.0f + M * p2) / (1.0f + M) + (1.0f - K) * (1.0f + sm * p2) / (1.0f + sm));
          break;
        }
        case 3:
        case -2:
          lp *= 1.0f - K + K * p2;
          break;
        default:
          break;
      }
    }
  }
  if (p.Ilo == 6) {
    const float gamma = p.Sent0 / 2.0f;
    const float tg = gemlat::Tand(gamma), sg = gemlat::Sind(gamma);
    // Converted to degrees because Sind takes degrees, as gamma is.
    const float theta = std::atan2(s, c) * 57.29578f;
    const float sm = gemlat::Sind(theta - gamma), sp = gemlat::Sind(theta + gamma);
    // At theta = gamma both terms diverge; their ratio tends to 1.
    if (std::fabs(sm) >= 1.0e-6f && std::fabs(sp) >= 1.0e-6f && std::fabs(sg) > 0.0f)
      lp *= (2.0f * s * tg / (s2 - tg * tg * c * c)) / (sg * (1.0f / sp + 1.0f / sm));
  }
  return lp * Intensity_Correction_Factor(p.Correction, p.Cor, x);
}

}  // namespace rivano
