// The flipping ratio of one reflection.
#include "refine/spin/flipping_ratio.h"

#include <cmath>

namespace rivano {

Flipping_Ratio_Result Calc_Flipping_Ratio(const Flipping_Ratio_Input& in) {
  Flipping_Ratio_Result r;
  const double fnr = in.FN_re, fni = in.FN_im, fmr = in.FM_re, fmi = in.FM_im, q2 = in.Q2;
  const double pp = in.P_Plus, pm = in.P_Minus;
  const double fn2 = fnr * fnr + fni * fni, fm2 = fmr * fmr + fmi * fmi, re = fnr * fmr + fni * fmi;
  // The derivatives with respect to the y factors stay 0 on the path without extinction, so the
  // matching dR_dY results are 0 there.
  double ip = 0, im = 0, dip_r = 0, dip_i = 0, dim_r = 0, dim_i = 0, dip_yp = 0, dip_ym = 0, dim_yp = 0, dim_ym = 0,
         di_ysf = 0;
  if (!in.Extinction) {
    // With real FN = 2, FM = 1, q2 = 1 and both polarisations 1, I+ is 4 + 1 + 4 = 9 and I- is 4 +
    // 1 - 4 = 1, so R is 9.
    ip = fn2 + q2 * fm2 + 2 * pp * q2 * re;
    im = fn2 + q2 * fm2 - 2 * pm * q2 * re;
    dip_r = 2 * q2 * (fmr + pp * fnr);
    dip_i = 2 * q2 * (fmi + pp * fni);
    dim_r = 2 * q2 * (fmr - pm * fnr);
    dim_i = 2 * q2 * (fmi - pm * fni);
  } else {
    const double yp = in.Y_Plus, ym = in.Y_Minus, ysf = in.Y_Sf;
    // With all y factors 1, cp is 1 and dp is pp, and the q4 and sf terms add up to q2 fm2: the
    // result equals that of the other branch.
    const double cp = 0.5 * (yp * (1 + pp) + ym * (1 - pp)), dp = 0.5 * (yp * (1 + pp) - ym * (1 - pp));
    const double cm = 0.5 * (yp * (1 - pm) + ym * (1 + pm)), dm = 0.5 * (yp * (1 - pm) - ym * (1 + pm));
    const double q4 = q2 * q2, sf = q2 * (1 - q2);
    const double base = fn2 + q4 * fm2;
    ip = cp * base + 2 * q2 * dp * re + ysf * sf * fm2;
    im = cm * base + 2 * q2 * dm * re + ysf * sf * fm2;
    const double xp = base + 2 * q2 * re, xm = base - 2 * q2 * re;
    // I+ can be regrouped as 0.5 (1 + pp) y+ xp + 0.5 (1 - pp) y- xm + y_sf sf fm2, which makes
    // each partial derivative just the multiplier of its factor.
    dip_yp = 0.5 * (1 + pp) * xp;
    dip_ym = 0.5 * (1 - pp) * xm;
    dim_yp = 0.5 * (1 - pm) * xp;
    dim_ym = 0.5 * (1 + pm) * xm;
    di_ysf = sf * fm2;
    // Through FM directly, then through the factors' dependence on FM.
    dip_r = cp * 2 * q4 * fmr + 2 * q2 * dp * fnr + ysf * sf * 2 * fmr;
    dip_i = cp * 2 * q4 * fmi + 2 * q2 * dp * fni + ysf * sf * 2 * fmi;
    dim_r = cm * 2 * q4 * fmr + 2 * q2 * dm * fnr + ysf * sf * 2 * fmr;
    dim_i = cm * 2 * q4 * fmi + 2 * q2 * dm * fni + ysf * sf * 2 * fmi;
    const double byp_r = in.B[0], byp_i = in.B[1], bym_r = in.B[2], bym_i = in.B[3], bsf_r = in.B[4], bsf_i = in.B[5];
    dip_r += dip_yp * byp_r + dip_ym * bym_r + di_ysf * bsf_r;
    dip_i += dip_yp * byp_i + dip_ym * bym_i + di_ysf * bsf_i;
    dim_r += dim_yp * byp_r + dim_ym * bym_r + di_ysf * bsf_r;
    dim_i += dim_yp * byp_i + dim_ym * bym_i + di_ysf * bsf_i;
  }
  r.I_Plus = ip;
  r.I_Minus = im;
  // The intensities are stored before this exit, so a caller still gets them when R stays 1. The
  // negated test also catches a NaN in im.
  if (!(std::fabs(im) > 0.0) || !std::isfinite(im) || !std::isfinite(ip)) return r;
  r.R = ip / im;
  // The quotient rule written with R itself: dR = (dI+ - R dI-) / I-.
  r.dR_dFM_re = (dip_r - r.R * dim_r) / im;
  r.dR_dFM_im = (dip_i - r.R * dim_i) / im;
  r.dR_dY_Plus = (dip_yp - r.R * dim_yp) / im;
  r.dR_dY_Minus = (dip_ym - r.R * dim_ym) / im;
  r.dR_dY_Sf = (di_ysf - r.R * di_ysf) / im;
  return r;
}

}  // namespace rivano
