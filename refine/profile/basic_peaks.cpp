/*
 * Computes peaks and their sum at a pattern point in two stages, so that work depending only on
 * the reflection is not repeated at each point. Calc_Peaks_Cm_Basic stores position, widths,
 * intensity and one partial derivative per refined parameter. Basic_Width_Classes labels each
 * parameter with the way it acts on the profile. Calc_Profile_Cm_Basic then adds up the
 * reflections near x and completes each stored derivative with the factor for its label. The
 * stored entries and the factors are two halves of one chain rule and must be changed together.
 */
#include "refine/profile/basic_peaks.h"

#include <cmath>

#include "lib/peaks/axial_peak_shapes.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

void Calc_Peaks_Cm_Basic(const Pv_Pattern& pat, const Pv_Phase& ph, const Pv_Reflection& r, const Strf_Function& strf,
                         Peak_Output& out) {
  const int npar = std::max(pat.NPAR, 0);
  std::vector<float> deriv(static_cast<std::size_t>(npar), 0.0f);
  // Set to true only on the last line, so a return on the way leaves a peak that the profile sum
  // skips.
  out.Computed = false;
  out.Listing.clear();
  if (!ph.Contributes) return;
  // Each entry carries the multiplier of the code that moves the value.
  auto add = [&](const Refined_Value& code, float v) {
    // Parameter numbers count from 1, and a number outside 1 to npar is ignored. Entries add up,
    // so several values can share one parameter: number 3 with multiplier 0.5 and v = 4 adds 2 to
    // deriv[2].
    if (code.Number >= 1 && code.Number <= npar) deriv[static_cast<std::size_t>(code.Number - 1)] += code.Multiplier * v;
  };
  const peak_detail::Gaussian_Set gs = peak_detail::Gaussian_Of(pat, ph, r.kk);
  const Refined_Value &U = *gs.U, &V = *gs.V, &W = *gs.W;
  const bool tch = ph.Npr == 7;
  // Outside profile 7, X does not widen the peak; it is the slope of eta with 2theta, so the width
  // leaves it out.
  const float X = tch ? ph.X.Value : 0.0f, Y = tch ? ph.Y.Value : 0.0f;

  const std::array<float, 3> h{static_cast<float>(r.hkl[0]), static_cast<float>(r.hkl[1]),
                               static_cast<float>(r.hkl[2])};
  peak_detail::Reflection_Angle a;
  if (!peak_detail::Angle_Of(ph.Cell, h, pat.Lambda[r.kk == 2 ? 1 : 0], a)) return;
  const float t = a.t;
  out.Tan_Theta = t;
  out.Tan_2Theta = a.tan2t;
  out.Two_Theta = a.two_theta;
  out.d = std::sqrt(1 / a.s);
  out.Asym_Corrected = out.Two_Theta <= pat.AsyLim;
  out.HSS = 0;

  // Squared Gaussian width, a quadratic in tan(theta) plus size and reflection terms. With U =
  // 0.04, V = -0.02, W = 0.01, t = 0.5 and the rest 0, the U and V parts cancel, leaving 0.01 and
  // HG = 0.1.
  const float HG2 = W.Value + r.GGI + ph.GauSiz.Value / a.cos2 + (V.Value + U.Value * t) * t;
  float HG;
  out.HG2 = HG2;
  // [bound: width-floor]
  if (HG2 >= 0) {
    HG = std::sqrt(HG2);
  } else {
    HG = 1.0e-10f;
    // Besides reporting the case, the flag makes the profile stage drop the derivatives of the
    // Gaussian width parameters, as the fixed width no longer depends on them.
    out.HG_Negative = true;
    out.Listing.push_back(peak_detail::Fixed_Width_Line(" => Square of FWHM(G) < 0 at 2theta: ", out.Two_Theta,
                                                        ph.Number, "  Fixing to HG=1.0e-10"));
  }
  out.HG = HG;
  float H = HG, HL = 0, gG = 1, gL = 0;
  if (tch) {
    // sqrt(t * t + 1) is 1/cos(theta), so Y scales as a size broadening and X as a strain
    // broadening.
    HL = X * t + r.CCI + Y * std::sqrt(t * t + 1);
    // [bound: width-floor]
    if (HL < 0) {
      HL = 1.0e-10f;
      out.HL_Negative = true;
      out.Listing.push_back(peak_detail::Fixed_Width_Line(" => Lorentzian FWHM <0 at 2theta: ", out.Two_Theta,
                                                          ph.Number, "  Fixing to HL=1.0e-10"));
    }
    float q = 0, eta = 0;
    // The order counts: the first call combines HG and HL into H, and the second uses that H for
    // the derivatives gG and gL of H with respect to the two widths.
    Calc_TCH_Pseudo_Voigt(0, HG, HL, H, q, &eta);
    Calc_TCH_Pseudo_Voigt(1, HG, HL, H, q, nullptr, &gG, &gL);
    out.HL = HL;
    out.Eta = eta;
  }
  out.Fwhm = H;

  // The intensity factor: the same members as in every other mode, so that the optimised
  // modes give the same structure factors as the general ones.
  Strf_Call call;
  call.iref = r.iref;
  call.hkl = h;
  call.ihkl = r.hkl;
  call.ss = a.s / 4;
  float mag = 0;
  float I = peak_detail::Intensity_Of(Select_Strf_Members(ph.Description, 0), call, r.FF, strf, deriv, mag);
  // Stored ahead of the preferred-orientation step, whose factor goes separately into CORR; the
  // profile sum multiplies the two.
  out.FF = I;
  const PO_Reflection po = peak_detail::PO_Of(a, h, out.d, I);
  Calc_PO_Cw(ph.PO, r.kk, po, out.CORR, I, deriv, npar != 0);

  if (npar != 0) {
    peak_detail::Common_Entries(pat, ph, a, h, I, out.Asym_Corrected, out.Two_Theta, deriv);
    const float g = tch ? gG : 1.0f;
    // These are derivatives of HG squared, not of HG; the missing 1/(2 HG) is applied in the
    // profile stage. X and Y of profile 7 carry a factor 2 instead, which is halved there.
    add(U, g * I * t * t);
    add(V, g * I * t);
    add(W, g * I);
    add(ph.GauSiz, g * I / a.cos2);
    if (tch) {
      add(ph.X, 2 * I * gL * t);
      add(ph.Y, 2 * I * gL / a.cs);
    } else {
      // Here eta = Shape1 + X * 2theta, so the derivatives of eta are 2theta and 1.
      add(ph.X, I * out.Two_Theta);
      add(ph.Shape1, I);
    }
  }
  out.DERSTO = std::move(deriv);
  out.Computed = true;
}

std::vector<Width_Factor> Basic_Width_Classes(const Pv_Pattern& pat, const Pv_Phase& ph) {
  const int npar = std::max(pat.NPAR, 0);
  // Intensity is the default, meaning that the stored entry needs no further profile factor.
  std::vector<Width_Factor> c(static_cast<std::size_t>(npar), Width_Factor::Intensity);
  auto set = [&](int n, Width_Factor f) {
    if (n >= 1 && n <= npar) c[static_cast<std::size_t>(n - 1)] = f;
  };
  using WF = Width_Factor;
  // Runs first because set overwrites: if a number is also labelled there, the label given below
  // stays.
  peak_detail::Common_Classes(pat, ph, c);
  if (ph.Npr == 7) {
    set(ph.X.Number, WF::X_Tan);
    set(ph.Y.Number, WF::Lorentz);
  } else {
    set(ph.X.Number, WF::Eta);
    set(ph.Shape1.Number, WF::Eta);
  }
  return c;
}

float Calc_Profile_Cm_Basic(float x, const Pv_Profile_Pattern& pat, std::span<const Pv_Profile_Reflection> refl,
                            std::span<float> deriv) {
  float yc = 0;
  const bool derivatives = !deriv.empty() && std::abs(pat.Job) < 2;
  for (const Pv_Profile_Reflection& rr : refl) {
    if (!rr.Peak || !rr.Phase || !rr.Peak->Computed) continue;
    const Peak_Output& pk = *rr.Peak;
    const Pv_Phase& ph = *rr.Phase;
    const int npr = ph.Npr;
    const float tth = static_cast<float>(pk.Two_Theta), H = pk.Fwhm;
    // Written as a negation so that a NaN width is skipped as well as a zero or negative one.
    if (!(H > 0)) continue;
    const peak_detail::Point_Place pl = peak_detail::Place_Of(x, pat, pk, ph);
    const double pos = pl.pos;
    const float delta = pl.delta, z = pl.z, A = pl.A, Fa = pl.Fa, Fb = pl.Fb, slope = pl.slope;
    const bool asym = pl.asym, clamped = pl.clamped;
    const float eta = npr == 7 ? pk.Eta : ph.Shape1.Value + ph.X.Value * tth;
    const float SL = rr.SL_I + ph.S_L.Value, DL = rr.DL_I + ph.D_L.Value;
    // Peaks too far from x drop out here, before the costly shape evaluation.
    if (!peak_detail::In_Window(delta, H, pat.Wdt)) continue;
    const float t = delta * delta / (H * H);
    // The profile and its logarithmic derivatives with respect to H, eta, the position,
    // S_L and D_L.
    float omega = 0, lH = 0, lE = 0, lP = 0, lS = 0, lD = 0;
    if (npr == 5) {
      const float pv = Pseudo_Voigt_Value(eta, t);
      omega = pv / H;
      if (pv > 0) {
        // H acts through t and through the 1/H of the normalisation, which gives the -1 in lH. At
        // the peak centre t = 0 and lH = -1/H, as the height there falls in proportion to the
        // width.
        const float rho = Pseudo_Voigt_Deriv_T(eta, t) / pv;
        lH = (2 * rho * t - 1) / H;
        lE = Pseudo_Voigt_Deriv_Eta(t) / pv;
        lP = rho * 2 * delta / (H * H);
      }
    } else if (npr == 7 || npr == 12) {
      float dT, dH, dE, dS, dD;
      gemlat::Calc_PV_Axial_Asymmetry(eta, H, SL, DL, x, pos, dT, dH, dE, dS, dD, omega, asym, false);
      // Dividing by omega gives logarithmic derivatives, which can be added to those of the
      // asymmetry factor and multiplied by yr later. Where omega is 0 they stay 0.
      if (omega != 0) {
        lH = dH / omega;
        lE = dE / omega;
        lP = dT / omega;
        lS = dS / omega;
        lD = dD / omega;
      }
    } else {
      continue;   // no other shape reaches the basic modes
    }
    // Leaves out the intensity, because the stored entries e already contain it; only the sum yc
    // multiplies it in.
    const float yr = A * omega * ph.Scale.Value * rr.L;
    yc += pk.FF * pk.CORR * yr;
    if (!derivatives || omega == 0) continue;
    // The asymmetry factor moves with z = Delta/H.
    const float aH = slope != 0 ? z * slope / (A * H) : 0.0f;
    const float aP = slope != 0 ? slope / (A * H) : 0.0f;
    const float LH = lH + aH, LP = lP + aP;
    using WF = Width_Factor;
    const bool tch = npr == 7;
    float eta_q = 0, q = 0, gL = 1;
    if (tch) {
      q = pk.HL / H;
      float Hc = H, qc = q, dq = 0, gG = 0;
      // Copies of H and q go in because the routine can write to these arguments. dq is the slope
      // of eta against q.
      Calc_TCH_Pseudo_Voigt(2, pk.HG, pk.HL, Hc, qc, nullptr, nullptr, nullptr, &dq);
      eta_q = dq;
      Calc_TCH_Pseudo_Voigt(1, pk.HG, pk.HL, Hc, qc, nullptr, &gG, &gL);
      // The Lorentz factor below divides by gL, so a value that is not positive is replaced by 1.
      if (!(gL > 0)) gL = 1;
    }
    // A Gaussian width of exactly 0 passes the earlier test on its square and would otherwise be a
    // divisor in the Gauss_Width case.
    const float HG = pk.HG > 0 ? pk.HG : H;
    for (std::size_t v = 0; v < deriv.size() && v < pk.DERSTO.size() && v < rr.Classes.size(); ++v) {
      const float e = pk.DERSTO[v];
      if (e == 0) continue;
      float f = 1;
      switch (rr.Classes[v]) {
        // For profile 5 with I = 100, t = 0.5 and H = 0.1, U has e = 25 and f = LH / 0.2, giving
        // 125 LH. That equals I * dH/dU * LH, with dH/dU = 0.25 / 0.2 = 1.25.
        case WF::Gauss_Width:
          // dH/dp = e / (2 I HG) for profile 7 (e holds dH/dHG), e / (2 I H) otherwise; the
          // TCH mixing moves with q = HL/H.
          f = tch ? (LH - lE * eta_q * q / H) / (2 * HG) : LH / (2 * H);
          // A fixed (clamped) HG does not move with U, V, W.
          if (pk.HG_Negative) f = 0;
          break;
        case WF::X_Tan:
        case WF::Lorentz:
          // e = 2 I dH/dHL dHL/dp (with the multiplier): the width part, and the mixing
          // through q = HL/H, dq/dp = (dHL/dp - q dH/dp) / H = e (1/gL - q) / (2 I H).
          f = LH / 2 + lE * eta_q * (1 / gL - q) / (2 * H);
          // Nor does a fixed (clamped) HL with X, Y.
          if (pk.HL_Negative) f = 0;
          break;
        case WF::Eta: f = lE; break;
        case WF::Position: f = LP; break;
        case WF::Cell: f = LP / 2; break;
        case WF::Asym_SL: f = asym ? lS : 0.0f; break;
        case WF::Asym_DL: f = asym ? lD : 0.0f; break;
        case WF::Asym_Fa: f = asym && !clamped ? Fa / A : 0.0f; break;   // a clamped A does not move
        case WF::Asym_Fb: f = asym && !clamped ? Fb / A : 0.0f; break;
        default: break;
      }
      // Adds to what is there, over all reflections, and the span is not cleared here, so the
      // caller must zero it for each new point.
      deriv[v] += e * yr * f;
    }
  }
  return yc;
}

}  // namespace rivano
