/*
 * Multiplies a reflection's intensity by its texture, overall-displacement and, depending on the
 * kind of pattern, absorption, roughness and extinction factors, and carries the derivatives
 * along. The three Calc_PO functions share one sequence: Texture_Factor first, then the product c
 * of the factors, then the scaling of the derivatives already gathered, and last the terms of the
 * correction's own parameters. Those terms are logarithmic derivatives times the corrected
 * intensity B, so they must be added after the scaling. When Texture_Factor refuses the settings,
 * the function returns with corr, intensity and deriv untouched.
 */
#include "refine/profile/intensity_corrections.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/base/message_sink.h"
#include "refine/base/run_error.h"

namespace rivano {

// Only the diagonal and upper triangle of M are read. An off-diagonal element holds the whole
// cross coefficient of the quadratic form, hence the division by 2: with p = h the pair (i, j)
// contributes M[i][j] * h[i] * h[j].
float PO_Mixed_Form(const std::array<std::array<float, 3>, 3>& M, const std::array<float, 3>& h,
                    const std::array<float, 3>& p) {
  float q = 0.0f;
  for (int i = 0; i < 3; ++i) q += M[i][i] * h[i] * p[i];
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) q += M[i][j] * (h[i] * p[j] + h[j] * p[i]) / 2.0f;
  return q;
}

namespace {

enum class Kind { Cw, Tof, Energy };

// Squared cosine of the angle between reflection and axis. Equivalents share the one r.Q, as
// symmetry leaves the length unchanged. With a unit matrix, h = (1,1,1), Q = 3, p = (0,0,1) and
// Norm = 1 it is 1/3. A zero or NaN denominator gives 0, which the models treat as perpendicular.
float Cos2_Alpha(const PO_Reflection& r, const std::array<float, 3>& h, const PO_Axis& axis) {
  const float den = r.Q * axis.Norm;
  if (!(den > 0.0f)) return 0.0f;
  const float q = PO_Mixed_Form(r.M, h, axis.P);
  return q * q / den;
}

// The equivalents over which models 1 to 3 average the texture factor.
std::vector<std::array<float, 3>> Equivalents(const PO_Settings& s, const PO_Reflection& r, Kind kind) {
  std::vector<std::array<float, 3>> eq;
  int count = 1;
  if (kind != Kind::Energy) {
    // Centro equal to 0 doubles the reduced operators; otherwise Centro itself is the multiplier.
    // The later limit to the size of Rotations keeps the indexing below in range.
    count = s.Centro == 0 ? 2 * s.Reduced_Ops : s.Reduced_Ops * s.Centro;
    if (kind == Kind::Cw && s.Fixed_Operators) count = s.Reduced_Ops;
    count = std::min(count, static_cast<int>(s.Rotations.size()));
  }
  // The list is never empty, because March_Dollase divides by its size.
  if (kind == Kind::Energy || count <= 0) {
    eq.push_back(r.H);
    return eq;
  }
  eq.reserve(static_cast<std::size_t>(count));
  for (int j = 0; j < count; ++j) {
    const Rotation_Matrix& R = s.Rotations[static_cast<std::size_t>(j)];
    std::array<float, 3> e{};
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 3; ++i) e[c] += r.H[i] * static_cast<float>(R[i][c]);
    eq.push_back(e);
  }
  return eq;
}

void Stop(const char* text) { Show_Stop_Warning_Box(text, true); }

// March-Dollase mean P and D1 = dP/dr over the equivalents for one axis; model 3 integrates
// each equivalent over the azimuthal steps.
void March_Dollase(const PO_Reflection& r, const std::vector<std::array<float, 3>>& eq,
                   const PO_Axis& axis, float g, int steps, float& P, float& D1) {
  float sp = 0.0f, sd = 0.0f;
  const float w = r.Sin2;
  for (const auto& h : eq) {
    const float c0 = Cos2_Alpha(r, h, axis);
    if (steps <= 0) {
      // The absolute value keeps t positive when rounding puts c0 just above 1. The caller must
      // ensure g > 0. With g = 1, t is 1 for any c0 within 0..1, so there is no texture; with g =
      // 0.5 and c0 = 1, t is 0.25 and the term is 8.
      const float t = g * g * c0 + std::fabs(1.0f - c0) / g;
      // Derivative of t by g; the common factor -1.5 of the power rule is applied once, at the
      // end.
      const float tp = 2.0f * g * c0 - std::fabs(1.0f - c0) / (g * g);
      sp += std::pow(t, -1.5f);
      sd += tp * std::pow(t, -2.5f);
    } else {
      const float a = c0 * w * w;
      const float b = std::fabs(1.0f - c0) * std::fabs(1.0f - w * w);
      float ps = 0.0f, ds = 0.0f;
      // The azimuth enters through its squared sine, which repeats after half a turn: 4 steps
      // sample the values 1, 0, 1, 0.
      for (int l = 1; l <= steps; ++l) {
        const float phi = static_cast<float>(l) * 6.2831855f / static_cast<float>(steps);
        const float sn = std::sin(phi);
        const float c = b * sn * sn + a;
        const float t = g * g * c + std::fabs(1.0f - c) / g;
        const float tp = 2.0f * g * c - std::fabs(1.0f - c) / (g * g);
        ps += std::pow(t, -1.5f);
        ds += tp * std::pow(t, -2.5f);
      }
      sp += ps / static_cast<float>(steps);
      sd += ds / static_cast<float>(steps);
    }
  }
  const float n = static_cast<float>(eq.size());
  P = sp / n;
  D1 = -1.5f * sd / n;
}

// T stays 1 and computed stays false when no texture is in force, and Texture_Derivatives then
// adds nothing. The other members are plain derivatives of T, not yet divided by it.
struct Texture {
  float T = 1.0f;
  float dG1 = 0, dG2 = 0;                  // models 0 and 1
  std::array<float, 5> dr{}, df{};         // models 2 and 3
  bool computed = false;
};

// The texture factor; false when the model number is refused (the stop box has been shown).
bool Texture_Factor(const PO_Settings& s, const PO_Reflection& r, Kind kind, Texture& tx) {
  const int nori = s.NORI;
  const bool legal = kind == Kind::Cw ? (nori >= 0 && nori <= 3)
                     : kind == Kind::Tof ? (nori >= 0 && nori <= 2)
                                         : (nori >= 0 && nori <= 1);
  if (!legal) {
    if (kind == Kind::Tof && nori == 3) Stop(" Illegal value of NORI for TOF ");
    else if (kind == Kind::Energy && nori == 2) Stop(" P.Orient. Model not available ");
    else Stop(" Illegal value of NORI  ");
    return false;
  }
  // Models 0 and 1 with both parameters zero and unrefined are skipped. For model 1 this comes
  // before the test of G1, so an unused G1 = 0 does not stop the run.
  const bool any = (kind != Kind::Energy && nori > 1) || s.Pref1.Number != 0 ||
                   s.Pref2.Number != 0 || std::fabs(s.Pref1.Value) >= 1.0e-7f ||
                   std::fabs(s.Pref2.Value) >= 1.0e-7f;
  if (!any) return true;
  tx.computed = true;
  const float G1 = s.Pref1.Value, G2 = s.Pref2.Value;
  if (nori == 0) {
    const float c = Cos2_Alpha(r, r.H, s.Axes[0]);
    const float tiny = kind == Kind::Energy ? 1.0e-7f : 1.0e-8f;
    // This is (pi/2)^2, the squared angle for an axis perpendicular to the reflection, where the
    // quotient below would divide by zero.
    float a2 = 2.4674013f;
    if (std::fabs(c) >= tiny) {
      // Recovers the angle from its squared cosine: c = 0.5 gives atan(1) = pi/4, so a2 is about
      // 0.617. G1 = 0 makes the exponential 1 and T = 1 whatever G2 is.
      const float a = std::atan(std::sqrt(std::fabs((1.0f - c) / c)));
      a2 = a * a;
    }
    const float o = std::exp(G1 * a2);
    tx.T = G2 + (1.0f - G2) * o;
    tx.dG1 = (1.0f - G2) * a2 * o;
    tx.dG2 = 1.0f - o;
    return true;
  }
  const auto eq = Equivalents(s, r, kind);
  if (nori == 1) {
    if (!(G1 > 0.0f)) {
      Stop(" March-Dollase parameter G1 must be positive ");
      return false;
    }
    float P, D1;
    March_Dollase(r, eq, s.Axes[0], G1, 0, P, D1);
    // G2 is the untextured fraction, so T moves from P to 1 as G2 goes from 0 to 1.
    tx.T = (1.0f - G2) * P + G2;
    tx.dG1 = (1.0f - G2) * D1;
    tx.dG2 = 1.0f - P;
    return true;
  }
  // Zero steps selects the plain form in March_Dollase, which is model 2; model 3 needs at least
  // one step, since its sums are divided by the number.
  int steps = 0;
  if (nori == 3) {
    if (s.N_Int_steps < 1) {
      Stop(" Number of integration steps of the March-Dollase-Wright model must be >= 1 ");
      return false;
    }
    steps = s.N_Int_steps;
  }
  const int n = std::clamp(s.naxes, 0, 5);
  std::array<float, 5> P{}, D1{}, f{};
  float rest = 1.0f;
  for (int i = 0; i < n; ++i) {
    const PO_Axis& ax = s.Axes[static_cast<std::size_t>(i)];
    if (!(ax.r > 0.0f)) {
      // The cycles keep r above 0 and the reading takes an r below 1e-5 for none: a value
      // that reaches here came another way (a search box, a value fixed by the program).
      std::string text = " March-Dollase parameter r of preferred-orientation axis " + std::to_string(i + 1);
      if (s.Phase > 0) text += " of phase " + std::to_string(s.Phase) + " in pattern " + std::to_string(s.Pattern);
      text += " (PO_MDol_" + std::to_string(i + 1) + ") is " + ftext::Trimmed_Both(fortio::Format("(G12.5)", ax.r));
      if (Cycle_Of_Pass() > 0) text += " in cycle " + std::to_string(Cycle_Of_Pass());
      Stop((text + ": it must be positive").c_str());
      return false;
    }
    March_Dollase(r, eq, ax, ax.r, steps, P[static_cast<std::size_t>(i)], D1[static_cast<std::size_t>(i)]);
    if (i < n - 1) {
      f[static_cast<std::size_t>(i)] = ax.f;
      rest -= ax.f;
    }
  }
  // The last axis takes what the other fractions leave, so the fractions sum to 1 and the f stored
  // for that axis is not read.
  if (n > 0) f[static_cast<std::size_t>(n - 1)] = rest;
  tx.T = 0.0f;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    tx.T += f[k] * P[k];
    tx.dr[k] = f[k] * D1[k];
    // Raising one fraction lowers the last by the same amount, hence the difference. With P = {2,
    // 0.5} and f = 0.3 for the first axis, T is 0.6 + 0.35 = 0.95 and its df is 1.5; the last axis
    // has none.
    tx.df[k] = i < n - 1 ? P[k] - P[static_cast<std::size_t>(n - 1)] : 0.0f;
  }
  return true;
}

// Parameter numbers count from 1 and 0 means not refined. Values accumulate, so parameters that
// share a number sum their contributions.
void Add(std::span<float> deriv, int number, float mult, float value) {
  if (number > 0 && static_cast<std::size_t>(number) <= deriv.size())
    deriv[static_cast<std::size_t>(number - 1)] += mult * value;
}
void Add(std::span<float> deriv, const Refined_Value& v, float value) { Add(deriv, v.Number, v.Multiplier, value); }

bool Any_Refined(const PO_Settings& s, Kind kind) {
  int any = s.Bover.Number | s.Pref1.Number | s.Pref2.Number;
  for (const auto& a : s.Axes) any |= a.r_Number | a.f_Number;
  if (kind == Kind::Cw)
    any |= s.P0_mabs.Number | s.Cp_mabs.Number | s.Tau_mabs.Number | s.Lambda_rat.Number;
  if (kind == Kind::Tof) any |= s.Extinc.Number | s.ABSCOR1.Number | s.ABSCOR2.Number;
  return any != 0;
}

void Texture_Derivatives(const PO_Settings& s, const Texture& tx, float B, std::span<float> deriv) {
  if (!tx.computed || tx.T == 0.0f) return;
  // B already contains T, so dividing by T and multiplying by dT/dp gives the derivative of the
  // corrected intensity. The test above avoids division by zero.
  const float bt = B / tx.T;
  if (s.NORI <= 1) {
    Add(deriv, s.Pref1, tx.dG1 * bt);
    Add(deriv, s.Pref2, tx.dG2 * bt);
    return;
  }
  const int n = std::clamp(s.naxes, 0, 5);
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    Add(deriv, s.Axes[k].r_Number, s.Axes[k].r_Mult, tx.dr[k] * bt);
    Add(deriv, s.Axes[k].f_Number, s.Axes[k].f_Mult, tx.df[k] * bt);
  }
}

void Scale_Derivatives(std::span<float> deriv, float c) {
  for (float& d : deriv) d *= c;
}

}  // namespace

void Calc_PO_Cw(const PO_Settings& s, int wavelength, const PO_Reflection& r, float& corr,
                float& intensity, std::span<float> deriv, bool derivatives) {
  Texture tx;
  if (!Texture_Factor(s, r, Kind::Cw, tx)) return;
  const float eb = std::exp(-2.0f * s.Bover.Value * r.S2);
  float sr = 1.0f, u = 0.0f, sw = 0.0f;
  // The roughness factor applies to the listed geometries and jobs; the test of Sin2 protects the
  // division by sw.
  const bool mabs = (s.MORE == 1 || s.MORE == 3) &&
                    (s.Ilo == 0 || s.Ilo == 3 || s.Ilo == -1 || s.Ilo == -2) &&
                    (s.Job == 0 || s.Job == 2) && r.Sin2 > 0.0f;
  if (mabs) {
    sw = std::sqrt(r.Sin2);
    u = s.Tau_mabs.Value / sw;
    // With P0 = 0.1, Cp = 0.5 and u = 0.2 this is 1 - 0.1 - 0.5 * 0.2 * 0.8 = 0.82.
    sr = 1.0f - s.P0_mabs.Value - s.Cp_mabs.Value * u * (1.0f - u);
  }
  const float L = wavelength == 2 ? s.Wavelength_Factor[1] : 1.0f;
  const float c = eb * tx.T * sr * L;
  corr = c;
  intensity *= c;
  if (!derivatives) return;
  // The derivatives gathered so far are those of the intensity before the correction.
  Scale_Derivatives(deriv, c);
  // This exit must follow the scaling, which the derivatives of other parameters need even when
  // nothing is refined here.
  if (!Any_Refined(s, Kind::Cw)) return;
  const float B = intensity;
  // Only a second-wavelength reflection carries the intensity ratio.
  if (wavelength == 2 && L != 0.0f) Add(deriv, s.Lambda_rat, B / L);
  Add(deriv, s.Bover, -2.0f * r.S2 * B);
  Texture_Derivatives(s, tx, B, deriv);
  if (mabs && sr != 0.0f) {
    const float bs = B / sr;
    Add(deriv, s.P0_mabs, -bs);
    Add(deriv, s.Cp_mabs, -u * (1.0f - u) * bs);
    // u = Tau / sw, so the derivative of u(1 - u) by Tau is (1 - 2u) / sw.
    Add(deriv, s.Tau_mabs, -s.Cp_mabs.Value * (1.0f - 2.0f * u) / sw * bs);
  }
}

void Calc_PO_Tof(const PO_Settings& s, const PO_Reflection& r, float& corr, float& intensity,
                 std::span<float> deriv, bool derivatives) {
  Texture tx;
  if (!Texture_Factor(s, r, Kind::Tof, tx)) return;
  const float eb = std::exp(-2.0f * s.Bover.Value * r.S2);
  const float lambda = s.Tof_2SinTh * r.D;
  const auto& cc = s.Absorption_Coefficients;
  // Because the derivatives are relative to A, multiplying them by B is enough later on. The cases
  // that do not use ABSCOR2 leave dA2 at 0.
  float A = 1.0f, dA1 = 0.0f, dA2 = 0.0f;   // (dA/dp)/A
  switch (s.Iabscor) {
    case 1: {
      const float E = s.ABSCOR1.Value * lambda + s.ABSCOR2.Value;
      float dE;
      // Near zero the closed form below loses its digits and is 0/0 at E = 0, so its series is
      // used: E = 0 gives A = 1 and dE = -1.
      if (E <= 0.001f) {
        A = 1.0f - E * (1.0f - 2.0f * E / 3.0f);
        dE = (4.0f * E / 3.0f - 1.0f) / A;
      } else {
        A = (1.0f - std::exp(-2.0f * E)) / (2.0f * E);
        dE = (std::exp(-2.0f * E) / A - 1.0f) / E;
      }
      dA1 = dE * lambda;
      dA2 = dE;
      break;
    }
    case 2: {
      const float x = s.ABSCOR1.Value * lambda;
      A = std::exp(-(cc[1] * x + cc[0]) * x);
      dA1 = -lambda * (cc[0] + 2.0f * cc[1] * x);
      break;
    }
    case 3:
      A = std::exp(-s.ABSCOR1.Value * lambda);
      dA1 = -lambda;
      break;
    case 4: {
      const float x = s.ABSCOR1.Value * lambda;
      if (x < 3.0f) {
        A = std::exp(-x * (((cc[5] * x + cc[4]) * x + cc[3]) * x + cc[2]));
        dA1 = -lambda * (x * ((4.0f * cc[5] * x + 3.0f * cc[4]) * x + 2.0f * cc[3]) + cc[2]);
      } else {
        // At x = 3, y is 1 and A equals cc[6], so the curve is continuous only if cc[6] matches
        // the exponential branch there. For positive cc[7] and cc[8], A tends to cc[9] as x grows.
        const float y = (x - 3.0f) * cc[7] + 1.0f;
        A = cc[9] + (cc[6] - cc[9]) / std::pow(y, cc[8]);
        dA1 = -cc[7] * lambda * cc[8] * (cc[6] - cc[9]) / std::pow(y, 1.0f + cc[8]) / A;
      }
      break;
    }
    default:
      break;
  }
  float X = 1.0f, dX = 0.0f;
  if (s.Extinc.Value > 0.0f && s.Volume > 0.0f) {
    const float lv = lambda / s.Volume;
    const float k = r.FF * lv * lv;
    const float x = s.Extinc.Value * k;
    const float ebr = 1.0f / std::sqrt(1.0f + x);
    float el, lp;
    // Small x uses a power series, large x an expansion in 1/x. Each branch sets el together with
    // its derivative lp, so a change to one coefficient must be made in both.
    if (x < 1.0f) {
      el = 1.0f - x / 2.0f + x * x / 4.0f - 0.104166664f * x * x * x;
      lp = -0.5f + 0.5f * x - 0.3125f * x * x;
    } else {
      const float y = 1.0f / x;
      const float K = 1.0f - y * (0.125f + y * (0.0234375f + 0.0146484375f * y));
      const float dK = -(0.125f + y * (0.046875f + 0.0439453125f * y));
      el = 0.7978846f * std::sqrt(y) * K;
      // dE_L/dx = -y^2 dE_L/dy
      lp = -y * y * 0.7978846f * (0.5f * K / std::sqrt(y) + std::sqrt(y) * dK);
    }
    // S is the squared sine of half the scattering angle, as Tof_2SinTh is twice that sine. It
    // weights the two extinction terms: X = (1 - S) * el + S * ebr.
    const float S = s.Tof_2SinTh * s.Tof_2SinTh / 4.0f;
    X = el + S * (ebr - el);
    // d(1+x)^(-1/2)/dx = -(1+x)^(-3/2)/2
    if (X != 0.0f) dX = k * (lp + S * (-0.5f * ebr * ebr * ebr - lp)) / X;
  }
  const float c = A * tx.T * eb * X;
  corr = c;
  intensity *= c;
  if (!derivatives) return;
  // The derivatives gathered so far are those of the intensity before the correction.
  Scale_Derivatives(deriv, c);
  if (!Any_Refined(s, Kind::Tof)) return;
  const float B = intensity;
  Add(deriv, s.Bover, -2.0f * r.S2 * B);
  Texture_Derivatives(s, tx, B, deriv);
  Add(deriv, s.ABSCOR1, dA1 * B);
  Add(deriv, s.ABSCOR2, dA2 * B);
  Add(deriv, s.Extinc, dX * B);
}

void Calc_PO_Energy(const PO_Settings& s, const PO_Reflection& r, float& corr, float& intensity,
                    std::span<float> deriv, bool derivatives) {
  Texture tx;
  if (!Texture_Factor(s, r, Kind::Energy, tx)) return;
  const float eb = std::exp(-2.0f * s.Bover.Value * r.S2);
  // An energy pattern gets just displacement and texture here, with the texture taken from the
  // reflection's own indices and not averaged over equivalents.
  const float c = eb * tx.T;
  corr = c;
  intensity *= c;
  if (!derivatives) return;
  // The derivatives gathered so far are those of the intensity before the correction.
  Scale_Derivatives(deriv, c);
  if (!Any_Refined(s, Kind::Energy)) return;
  const float B = intensity;
  Add(deriv, s.Bover, -2.0f * r.S2 * B);
  Texture_Derivatives(s, tx, B, deriv);
}

}  // namespace rivano
