// Extinction of flipping ratios.
#include "refine/spin/flipping_extinction.h"

#include <cmath>
#include <cstdio>

#include "refine/base/run_error.h"

namespace rivano {

namespace {

// Sets only the warning fields and leaves the factors of r at their initial 1. The indices need 24
// characters in three fields of 8; wider values are cut at the size of idx.
void Warn(const Flipping_Extinction_Input& in, Flipping_Extinction_Result& r) {
  char idx[40];
  std::snprintf(idx, sizeof idx, "%8.2f%8.2f%8.2f", static_cast<double>(in.H[0]), static_cast<double>(in.H[1]),
                static_cast<double>(in.H[2]));
  r.Warning = true;
  // [bound: extinction-correction]
  r.Message = std::string(" ----> WARNING!: Extinction correction fixed to 1.0 for reflection: ") + idx +
              "  Check cell parameters !!!";
  Note_Extinction_Warning(r.Message);
}

}  // namespace

Flipping_Extinction_Result Calc_Flipping_Extinction(const Flipping_Extinction_Input& in) {
  Flipping_Extinction_Result r;
  // The indices are rounded before the 000 test, so (0.4, 0, 0) also counts as 000 and returns
  // factors of 1 without a warning.
  const long h = std::lround(in.H[0]), k = std::lround(in.H[1]), l = std::lround(in.H[2]);
  if (std::labs(h) + std::labs(k) + std::labs(l) == 0 || std::abs(in.Data_Type) >= 2 || in.Model < 1 || in.Model > 4)
    return r;
  const float lam = in.Lambda;
  const float sl2 = in.S2 * lam * lam;
  // sl2 is sin^2 theta, so this is 2 sin theta cos theta: 0.25 gives 2 sqrt(0.1875) = 0.866, the
  // sine of 60 degrees. The absolute value keeps the root real for sl2 above 1, which the next
  // test turns away.
  const float sin2t = 2.0f * std::sqrt(std::fabs(sl2 * (1.0f - sl2)));
  // The comparisons are negated so that a NaN fails them too and ends in the warning.
  if (!(sl2 > 0.0f) || !(sl2 < 1.0f) || !(sin2t > 0.0f) || !std::isfinite(sin2t)) {
    Warn(in, r);
    return r;
  }
  const float q2 = in.Q2;
  const float re = in.FN_re * in.FM_re + in.FN_im * in.FM_im;
  const float fn2 = in.FN_re * in.FN_re + in.FN_im * in.FN_im, fm2 = in.FM_re * in.FM_re + in.FM_im * in.FM_im;
  // The squared amplitudes of the +, - and spin-flip parts. With real FN = 2, FM = 1 and q2 = 1
  // they are 9, 1 and 0.
  const std::array<float, 3> X{q2 * (fm2 + 2 * re) + fn2, q2 * (fm2 - 2 * re) + fn2, q2 * (1 - q2) * fm2};
  std::array<float, 3> y{1, 1, 1};
  const float lam3 = lam * lam * lam * 0.001f;
  if (in.Model == 1) {
    for (int c = 0; c < 3; ++c) {
      const float x = X[c] * lam3 / sin2t;
      y[c] = 1.0f / std::sqrt(1.0f + in.Ext[0] * x);
      r.dY[c][0] = -0.5f * x * y[c] * y[c] * y[c];
      if (std::fabs(X[c]) > 0.001f) {
        // K is twice dy/dX, because Ext1 x = 1/y^2 - 1. The 2 that dX/dFM carries is therefore
        // left out of the B terms below.
        const float K = (y[c] * y[c] * y[c] - y[c]) / X[c];
        if (c == 0) {
          r.B[0] = K * q2 * (in.FN_re + in.FM_re);
          r.B[1] = K * q2 * (in.FN_im + in.FM_im);
        } else if (c == 1) {
          r.B[2] = K * q2 * (in.FM_re - in.FN_re);
          r.B[3] = K * q2 * (in.FM_im - in.FN_im);
        } else {
          r.B[4] = K * q2 * (1 - q2) * in.FM_re;
          r.B[5] = K * q2 * (1 - q2) * in.FM_im;
        }
      }
    }
  } else if (in.Model == 2 || in.Model == 3) {
    Extinction_Reflection_Terms a = in.Terms;
    // Only t is formed here, on a copy; the other terms come from the caller.
    a.t = lam / sin2t;
    for (int c = 0; c < 3; ++c) {
      float dg = 0, dr = 0;
      // A parameter that is not refined passes a null pointer, and its derivative stays 0.
      Calc_Extinction_Factor(X[c], a, in.Ext[0], in.Ext[1], in.Model - 1, y[c], in.Refined[0] ? &dg : nullptr,
                             in.Refined[1] ? &dr : nullptr);
      r.dY[c][0] = dg;
      r.dY[c][1] = dr;
    }
  } else {
    const float theta = std::asin(std::sqrt(in.S2) * lam);
    const float S = std::sin(2.0f * theta);
    const float hf = in.H[0], kf = in.H[1], lf = in.H[2];
    const std::array<float, 6> m{hf * hf, kf * kf, lf * lf, hf * kf, hf * lf, kf * lf};
    float Q = 0;
    // The order is hh, kk, ll, hk, hl, kl: reflection 1 2 0 gives Q = Ext1 + 4 Ext2 + 2 Ext4.
    for (int e = 0; e < 6; ++e) Q += in.Ext[e] * m[e];
    for (int c = 0; c < 3; ++c) {
      const float x = X[c] * lam3 / S / 4.0f / in.S2;
      y[c] = 1.0f / std::sqrt(1.0f + Q * x);
      // The derivatives of y itself, as model 1 gives them.
      const float g = -0.5f * x * y[c] * y[c] * y[c];
      for (int e = 0; e < 6; ++e) r.dY[c][e] = g * m[e];
      if (X[c] >= 1e-5f) {
        // w is -2 dy/dX, so the 2 of dX/dFM is absorbed here as well.
        const float w = y[c] * y[c] * y[c] * Q * x / X[c];
        if (c == 0) {
          r.B[0] = -w * (in.FN_re + in.FM_re) * q2;
          r.B[1] = -w * (in.FN_im + in.FM_im) * q2;
        } else if (c == 1) {
          r.B[2] = -w * (in.FM_re - in.FN_re) * q2;
          r.B[3] = -w * (in.FM_im - in.FN_im) * q2;
        } else {
          r.B[4] = -w * q2 * (1 - q2) * in.FM_re;
          r.B[5] = -w * q2 * (1 - q2) * in.FM_im;
        }
      }
    }
  }
  r.Y_Plus = y[0];
  r.Y_Minus = y[1];
  r.Y_Sf = y[2];
  return r;
}

}  // namespace rivano
