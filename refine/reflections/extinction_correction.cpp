/*
 * Computes the factor CORR that multiplies a reflection's calculated intensity, and its
 * derivatives by the refined extinction parameters. A base factor c from the satellite and
 * time-of-flight terms is stored first; early exits keep it, except that powder clusters take the
 * stored Q instead. Otherwise the chosen model multiplies c by its y: models 1 and 4 share one
 * closed form, 2 and 3 go through Calc_Extinction_Factor.
 */
#include "refine/reflections/extinction_correction.h"

#include "refine/base/run_error.h"
#include "refine/patterns/mosaic_extinction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

namespace rivano {

namespace {

// Leaves CORR alone, so the reflection keeps the factor c and zero derivatives.
void Warn(const Extinction_Input& in, Extinction_Result& r) {
  char idx[40];
  std::snprintf(idx, sizeof idx, "%8.2f%8.2f%8.2f", static_cast<double>(in.H[0]),
                static_cast<double>(in.H[1]), static_cast<double>(in.H[2]));
  r.Warning = true;
  // [bound: extinction-correction]
  r.Message = std::string(" ----> WARNING!: Extinction correction fixed to 1.0 for reflection: ") + idx +
              "  Check cell parameters !!!";
  // The run repeats the last of these at its end.
  Note_Extinction_Warning(r.Message);
}

}  // namespace

// The derivatives are those of the calculated intensity term F * CORR, so every model
// reports d(F c y)/dp.
Extinction_Result Calc_Extinction(const Extinction_Input& in) {
  Extinction_Result r;
  float c = 1.0f;
  if (in.Effective_Moment_Nvk != 0 && in.Satellite) c = static_cast<float>(in.Effective_Moment_Nvk);
  if (in.Jtyp == -1 && in.Tof_Correction > 0.0f) c *= in.Tof_Correction;
  r.CORR = c;
  if (std::fabs(in.H[0]) + std::fabs(in.H[1]) + std::fabs(in.H[2]) <= 1.0e-5f) return r;
  if (std::abs(in.iPow) >= 2) {
    r.CORR = in.Q;
    return r;
  }
  if (in.Model < 1 || in.Model > 4) return r;
  const float st = std::sqrt(std::max(in.S2, 0.0f)) * in.Lambda;
  const bool tof = in.Jtyp == -1;
  // The time-of-flight Becker-Coppens branch uses 1/S2 in place of lambda/sin(2theta), so it does
  // not need the angle.
  const bool needs_angle = !(tof && (in.Model == 2 || in.Model == 3));
  float s2t = 0.0f;
  if (needs_angle) {
    // Written as a negation so that NaN is caught too. With S2 = 0.25 a wavelength of 2.5 gives st
    // = 1.25, which is the sine of no angle.
    if (!(std::fabs(st) <= 1.0f)) {
      Warn(in, r);
      return r;
    }
    s2t = std::sin(2.0f * std::asin(st));
    if (!(std::fabs(s2t) > 0.0f)) {
      Warn(in, r);
      return r;
    }
  }
  const float F = in.F;
  const float l3 = in.Lambda * in.Lambda * in.Lambda;
  if (in.Model == 1 || in.Model == 4) {
    float x, q;
    std::array<float, 6> m{};
    if (in.Model == 1) {
      x = 0.001f * l3 * F / s2t;
      float e = in.Ext[0];
      if (e < 0.0f) {
        e = 1.0e-5f;
        r.Ext1_Raised = true;
      }
      q = e;
      m[0] = 1.0f;
    } else {
      if (!(in.S2 > 0.0f)) {
        Warn(in, r);
        return r;
      }
      const float U = in.Jtyp == 0 || in.Jtyp == 2 ? 1.0e-6f : 0.001f;
      // 0.25/S2 is d squared, since sin(theta)/lambda = 1/(2d): S2 = 0.25 gives 1.
      x = U * l3 * F / s2t * 0.25f / in.S2;
      const auto& h = in.H;
      m = {h[0] * h[0], h[1] * h[1], h[2] * h[2], h[0] * h[1], h[0] * h[2], h[1] * h[2]};
      q = 0.0f;
      // A quadratic form in h, k, l with each cross term counted once, so the last three
      // coefficients carry no factor 2.
      for (int i = 0; i < 6; ++i) q += in.Ext[static_cast<std::size_t>(i)] * m[static_cast<std::size_t>(i)];
    }
    const float arg = 1.0f + q * x;
    if (!(arg > 0.0f)) {
      Warn(in, r);
      return r;
    }
    // With q x = 3, arg is 4 and y is 0.5; dy/dq below is then -x/16.
    const float y = 1.0f / std::sqrt(arg);
    r.CORR = c * y;
    const float t = -0.5f * x * y * y * y;   // dy/dq
    const int nm = in.Model == 1 ? 1 : 6;
    for (int i = 0; i < nm; ++i)
      if (in.Ext_Number[static_cast<std::size_t>(i)] != 0)
        r.Deriv[static_cast<std::size_t>(i)] = F * c * m[static_cast<std::size_t>(i)] * t;
    return r;
  }
  // Becker-Coppens: a negative g continues the formula (y above 1) as far as it has a value.
  const float g = in.Ext[0], rr = in.Ext[1];
  // Without a mosaic width there is no extinction (the limit of both forms).
  if (!(rr > 0.0f)) return r;
  float t;
  if (tof) {
    if (!(in.S2 > 0.0f)) return r;
    t = 1.0f / in.S2;
  } else {
    t = in.Lambda / s2t;
  }
  const Extinction_Reflection_Terms terms{in.Q, t, in.A, in.B};
  float y = 1.0f, dy_dg = 0.0f, dy_dr = 0.0f;
  if (!Calc_Extinction_Factor(F, terms, g, rr, in.Model == 2 ? 1 : 2, y, &dy_dg, &dy_dr)) {
    Warn(in, r);
    return r;
  }
  r.CORR = c * y;
  if (in.Ext_Number[0] != 0) r.Deriv[0] = F * c * dy_dg;
  if (in.Ext_Number[1] != 0) r.Deriv[1] = F * c * dy_dr;
  return r;
}

}  // namespace rivano
