/*
 * Turns each time-of-flight reflection into a peak description and then sums those peaks at a
 * single abscissa. Calc_Peaks_Tof must run first for a reflection: it fixes position,
 * exponentials, widths and intensity, and stores one factor per parameter, tagged with the profile
 * quantity through which that parameter acts. Calc_Profile_Tof then evaluates the shape at x and
 * completes the chain rule by multiplying each stored factor by the relative slope of the shape in
 * that quantity. The two stages share the Tof_Peak records, so they must see the same phases,
 * pattern and reflection order. A peak whose Computed flag is false is skipped by the second
 * stage.
 */
#include "refine/profile/tof_profile.h"

#include <cmath>
#include <cstdlib>

#include "lib/peaks/axial_peak_shapes.h"
#include "lib/peaks/tof_peak_shapes.h"
#include "platform/units/units.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

namespace {

constexpr float kFwhmPerSigma = 2.35482f;   // sqrt(8 ln 2)
// The square of kFwhmPerSigma: dividing a squared full width by it gives a variance.
constexpr float kEightLn2 = 5.5451775f;
// Half of kEightLn2. With Hs^2 = 8 ln2 S, the slope dHs/dS is kFourLn2 / Hs, which the strain
// factor in Calc_Profile_Tof uses.
constexpr float kFourLn2 = 2.7725887f;

float Val(const Tof_Phase& ph, Tof_Slot s) { return ph[s].value; }

}  // namespace

bool Tof_Job_Has_Intensity(int jbt) {
  // Codes 0 and 4 are compared with their sign and the rest by magnitude, so -5 is accepted like 5
  // while -4 is refused.
  if (jbt == 0 || jbt == 4) return true;
  switch (std::abs(jbt)) {
    case 1: case 2: case 3: case 5: case 6: case 10:
      return true;
    default:
      return false;  // 7, 8, 9, -4, ... have no structure factor on this road
  }
}

double Tof_Peak_Position(const Tof_Peak& pk, const Tof_Pattern& pat, int npr) {
  // Shape 10 already has the zero shifts folded into T0, because they belong to only one of its
  // two branches; adding them again would count them twice. For the other shapes T0 lacks both the
  // zeros and the Dtt2 term, so it is not the full position until it has passed through here.
  if (npr == 10) return pk.T0;
  return pk.T0 + static_cast<double>(pat.Zero.value) + static_cast<double>(pat.Res_Zero) +
         static_cast<double>(pat.Dtt2.value * pk.d * pk.d);
}

void Calc_Peaks_Tof(int index, const Tof_Reflection& r, const Tof_Pattern& pat,
                    std::span<const Tof_Phase> phases, const Cw_Intensity_Function& intensity,
                    const Tof_Intensity_Factor& factor, bool derivatives, Tof_Peak& out,
                    Tof_Cycle_Flags& flags, int listing_unit) {
  // Cleared before any early return, so a reflection that is skipped this time cannot leave
  // factors or a Computed flag from a previous call.
  out.Stored.clear();
  out.Computed = false;
  // Phase numbers count from 1; zero, negative or too large a number leaves the peak uncomputed.
  // Calc_Profile_Tof indexes the phases without repeating this check, relying on Computed.
  if (r.Phase < 1 || static_cast<std::size_t>(r.Phase) > phases.size()) return;
  const Tof_Phase& ph = phases[static_cast<std::size_t>(r.Phase - 1)];
  if (!ph.Active) return;
  std::array<float, 5> sp{};
  if (r.Special)
    for (std::size_t i = 0; i < 5; ++i) sp[i] = (*r.Special)[i].value;

  const Reflection_Vector rv = Vector_Of<Tof_Slot>(r, ph);
  const float h = rv.h, k = rv.k, l = rv.l;
  const std::array<Refined_Term, 3>* kv = rv.kv;
  const float q = rv.Q;
  const auto [A, B, C, D, E, F] = rv.G;
  // Q is 1/d^2, so zero, negative, infinite or NaN values have no usable spacing. For example Q =
  // 0.25 gives d = 2.
  if (!(q > 0.0f) || !std::isfinite(q)) return;
  const float d = 1.0f / std::sqrt(q);
  const Cw_Microstructure& mi = r.Micro;
  const float S = mi.S, Ls = mi.FS, Sh = mi.dT;
  out.Hss = kFwhmPerSigma * std::sqrt(std::abs(S));
  out.d = d;
  const int npr = ph.Npr;
  const float dtt1 = pat.Dtt1.value;

  // Position and exponentials; dT_dd is the position's slope with d (for the cell terms).
  // The position in double, from d in double (1/sqrt of the metric summed in double).
  const double d_d = rv.Q_Double > 0.0 ? 1.0 / std::sqrt(rv.Q_Double) : static_cast<double>(d);
  float alpha = 0.0f, beta = 0.0f;
  double T0 = static_cast<double>(Sh) + static_cast<double>(r.SL_I) + static_cast<double>(sp[2]) + static_cast<double>(dtt1) * d_d;
  // Includes the Dtt2 slope although T0 above does not hold that term: Tof_Peak_Position adds it
  // later, and the cell derivatives need the slope of the complete position.
  float dT_dd = dtt1 + 2.0f * pat.Dtt2.value * d;
  float ne = 0.0f, dne_du = 0.0f, Te = 0.0f, Tt = 0.0f, Pa = 0.0f, Pb = 0.0f;
  const float a0 = Val(ph, Tof_Slot::Alph0), a1 = Val(ph, Tof_Slot::Alph1);
  const float b0 = Val(ph, Tof_Slot::Beta0), b1 = Val(ph, Tof_Slot::Beta1);
  const float a0t = Val(ph, Tof_Slot::Alph0t), a1t = Val(ph, Tof_Slot::Alph1t);
  const float b0t = Val(ph, Tof_Slot::Beta0t), b1t = Val(ph, Tof_Slot::Beta1t);
  const float lam = pat.Lambda_Factor * d;
  switch (npr) {
    case 9:
      alpha = a0 + a1 / d + r.ALFI;
      beta = b0 + b1 / (d * d * d * d) + r.BETI;
      break;
    case 13:
      // Here the coefficients describe the reciprocal of alpha. Pa is kept because the derivatives
      // need it without the ALFI addition. Beta1 is not used for beta in this shape; it goes
      // straight to the profile function as a separate quantity.
      Pa = a0 + a1 * lam;
      alpha = 1.0f / Pa + r.ALFI;
      beta = 1.0f / b0 + r.BETI;
      break;
    case 7:
      break;
    case 10: {
      const float xc = pat.Xcross.value, wc = pat.Wcross.value;
      // The crossover weight ne is 0.5 where 1/d equals xc. With positive wc it tends to 1 at
      // small d, selecting the Te branch, and to 0 at large d, selecting the Tt branch.
      const float u = wc * (xc - 1.0f / d);
      ne = 0.5f * gemlat::Calc_Erfc_SP(u);
      dne_du = 0.5f * gemlat::Calc_Erfc_Deriv_SP(u);
      Te = pat.Zero.value + pat.Res_Zero + dtt1 * d;
      Tt = pat.Ztherm.value + pat.Dtt1t.value * d - pat.Dtt2t.value / d;
      {
        // The epithermal and thermal positions in double, joined as Tt + ne (Te - Tt).
        const double te = static_cast<double>(pat.Zero.value) + static_cast<double>(pat.Res_Zero) + static_cast<double>(dtt1) * d_d;
        const double tt = static_cast<double>(pat.Ztherm.value) + static_cast<double>(pat.Dtt1t.value) * d_d -
                          static_cast<double>(pat.Dtt2t.value) / d_d;
        T0 = static_cast<double>(Sh) + static_cast<double>(sp[2]) + tt + static_cast<double>(ne) * (te - tt);
      }
      // Product rule on Tt + ne (Te - Tt). The last term is the movement of the weight itself: u
      // contains -wc/d, whose slope with d is wc/d^2.
      dT_dd = ne * dtt1 + (1.0f - ne) * (pat.Dtt1t.value + pat.Dtt2t.value / (d * d)) +
              (Te - Tt) * dne_du * wc / (d * d);
      // The two branches are blended as reciprocals and inverted afterwards. With branch values 4
      // and 2 and ne = 0.5, Pa is 3 and alpha is 1/3, not the mean of 1/4 and 1/2.
      Pa = (a0t - a1t / d) * (1.0f - ne) + (a0 + a1 * d) * ne;
      Pb = (b0t - b1t / d) * (1.0f - ne) + (b0 + b1 * d) * ne;
      alpha = 1.0f / Pa;
      beta = 1.0f / Pb;
      break;
    }
    default:
      // Not a time-of-flight shape: the position is kept current (as for the back-to-back
      // exponentials) and the reflection contributes nothing.
      out.T0 = T0;
      out.Alpha = out.Beta = 0.0f;
      // Computed is still false at this return, which is what makes Calc_Profile_Tof pass over the
      // peak.
      ++flags.Other_Shape;
      return;
  }
  out.T0 = T0;
  out.Alpha = alpha;
  out.Beta = beta;

  // Widths.
  const float xi = Val(ph, Tof_Slot::Xi);
  float M = 0.0f;
  // Axial_Size 1, 2 or 3 picks an axis; other values switch the term off. For 2, m is 1 and the
  // other two indices are l and h. If both of those round to zero the reflection lies along the
  // chosen axis and M stays 0.
  if (ph.Axial_Size >= 1 && ph.Axial_Size <= 3) {
    const std::array<float, 3> v{h, k, l};
    const int m = ph.Axial_Size - 1;
    const auto o1 = static_cast<std::size_t>((m + 1) % 3), o2 = static_cast<std::size_t>((m + 2) % 3);
    if (std::lround(v[o1]) != 0 || std::lround(v[o2]) != 0) {
      const float rm = ph.Recip_Axes[static_cast<std::size_t>(m)];
      M = v[static_cast<std::size_t>(m)] * rm * rm * d;
    }
  }
  const float d2 = d * d;
  const float dm = dtt1 * d2 * M;
  // Variances add here, while full widths add in gam below. The strain is shared between them
  // through xi: at xi = 0.25 the variance receives 0.5625 S d^2 and the Lorentzian width 0.25 Hss
  // d.
  const float sig2 = sp[0] + r.GGI + Val(ph, Tof_Slot::Sig0) + dm * dm / kEightLn2 +
                     (sp[3] + Val(ph, Tof_Slot::Sig1) + (Val(ph, Tof_Slot::Sig2) + Val(ph, Tof_Slot::Z1)) * d2 +
                      (1.0f - xi) * (1.0f - xi) * S) * d2;
  const float gam = sp[1] + r.CCI + Val(ph, Tof_Slot::Gam0) + (sp[4] + Ls + Val(ph, Tof_Slot::Gam2)) * d2 +
                    (Val(ph, Tof_Slot::Gam1) + Val(ph, Tof_Slot::LStr) + xi * out.Hss) * d;
  // The flag and the raw sum are recorded before the floor is applied; the flag later makes the
  // profile drop the variance derivative.
  out.Sigma2_Clamped = sig2 < 0.0f;
  out.Sigma2_Sum = sig2;
  if (sig2 < 0.0f) {
    flags.hg_flag = -1;
    out.Sigma2 = 1.0e-10f;
    if (listing_unit > 0)
      // [bound: width-floor]
      units::Write(listing_unit, "(A,F8.3,A,I4,A,F14.4,A)", " => Square of Gaussian-FWHM <0 :", sig2,
                   " for phase no. ", r.Phase, " at TOF:", T0, " Fixing to HG=1.0e-10");
  } else {
    out.Sigma2 = sig2;
  }
  if (gam < 0.0f) {
    flags.hl_flag = -1;
    out.Gamma = 1.0e-10f;
    if (listing_unit > 0)
      // [bound: width-floor]
      units::Write(listing_unit, "(A,F8.3,A,I4,A,F14.4,A)", " => Lorentzian-FWHM <0 :", gam,
                   " for phase no. ", r.Phase, " at TOF:", T0, " Fixing to HL=1.0e-10");
  } else {
    out.Gamma = gam;
  }
  const float HG = kFwhmPerSigma * std::sqrt(out.Sigma2);
  // Calc_Profile_Tof repeats this 0.001 limit when it chooses the Lorentzian part and the width
  // derivatives. The limits must stay equal, or the derivatives would describe a different shape
  // from the one calculated.
  if (out.Gamma > 0.001f) {
    Calc_TCH_Fwhm_Eta(HG, out.Gamma, out.H, out.Eta);
  } else {
    out.H = HG;
    out.Eta = 0.0f;
  }

  // Intensity. A job code with no structure factor on this road gives none (rather than
  // whatever the reflection held from an earlier calculation).
  std::vector<std::pair<int, float>> dI;
  // With Q = 1/d^2, q / 4 is (sin theta / lambda)^2; d = 2 gives 0.0625.
  out.FF = Peak_Intensity(Tof_Job_Has_Intensity(ph.Jbt), intensity, index, r, q / 4.0f, dI, flags.No_Structure_Factor);
  // Kept apart from FF and applied in Calc_Profile_Tof through K, so the stored derivative factors
  // must not include it.
  out.Intensity_Factor = factor ? factor(r, d) : r.Multiplicity;
  out.Computed = true;
  if (!derivatives || std::abs(pat.Job) >= 2) return;

  const float I = out.FF;
  const float scale = Val(ph, Tof_Slot::Scale);
  // Shape parameters carry scale times intensity in their stored factor. For Zero the profile then
  // forms SI * K * (dOm_dT / om), where om cancels and leaves the slope of the count.
  const float SI = scale * I;
  auto& st = out.Stored;
  using Q = Tof_Quantity;
  Store_Intensity_Derivatives(st, ph[Tof_Slot::Scale], I, dI, Q::Intensity);

  // Position.
  if (ph.Shift_Model)
    for (std::size_t i = 0; i < ph.Shift.size(); ++i) Store_Derivative(st, ph.Shift[i], mi.ddT[i] * SI, Q::Position);
  if (r.Special) Store_Derivative(st, (*r.Special)[2], SI, Q::Position);
  if (npr == 10) {
    const float xc = pat.Xcross.value, wc = pat.Wcross.value;
    const float dT_du = (Te - Tt) * dne_du;
    Store_Derivative(st, pat.Zero, ne * SI, Q::Position);
    Store_Derivative(st, pat.Dtt1, ne * d * SI, Q::Position);
    Store_Derivative(st, pat.Ztherm, (1.0f - ne) * SI, Q::Position);
    Store_Derivative(st, pat.Dtt1t, (1.0f - ne) * d * SI, Q::Position);
    Store_Derivative(st, pat.Dtt2t, -(1.0f - ne) / d * SI, Q::Position);
    // The crossover moves the position and both exponentials.
    const float du_dx = wc, du_dw = xc - 1.0f / d;
    // Since alpha = 1 / Pa, a change in Pa enters as -alpha^2; alpha = 0.5 gives a factor of
    // -0.25. Xcross and Wcross are therefore stored three times, under position, alpha and beta,
    // and the profile loop adds the contributions.
    const float dPa_dne = (a0 + a1 * d) - (a0t - a1t / d);
    const float dPb_dne = (b0 + b1 * d) - (b0t - b1t / d);
    const float da_du = -alpha * alpha * dPa_dne * dne_du, db_du = -beta * beta * dPb_dne * dne_du;
    Store_Derivative(st, pat.Xcross, dT_du * du_dx * SI, Q::Position);
    Store_Derivative(st, pat.Wcross, dT_du * du_dw * SI, Q::Position);
    Store_Derivative(st, pat.Xcross, da_du * du_dx * SI, Q::Alpha);
    Store_Derivative(st, pat.Wcross, da_du * du_dw * SI, Q::Alpha);
    Store_Derivative(st, pat.Xcross, db_du * du_dx * SI, Q::Beta);
    Store_Derivative(st, pat.Wcross, db_du * du_dw * SI, Q::Beta);
  } else {
    Store_Derivative(st, pat.Zero, SI, Q::Position);
    Store_Derivative(st, pat.Dtt1, d * SI, Q::Position);
    Store_Derivative(st, pat.Dtt2, d2 * SI, Q::Position);
  }
  // The cell coefficients and propagation vectors act through the position:
  // dT/dq = -(d^3/2) dT/dd.
  const float Fq = -0.5f * d * d2 * dT_dd * SI;
  Store_Derivative(st, ph[Tof_Slot::Cell_A], h * h * Fq, Q::Position);
  Store_Derivative(st, ph[Tof_Slot::Cell_B], k * k * Fq, Q::Position);
  Store_Derivative(st, ph[Tof_Slot::Cell_C], l * l * Fq, Q::Position);
  Store_Derivative(st, ph[Tof_Slot::Cell_D], k * l * Fq, Q::Position);
  Store_Derivative(st, ph[Tof_Slot::Cell_E], h * l * Fq, Q::Position);
  Store_Derivative(st, ph[Tof_Slot::Cell_F], h * k * Fq, Q::Position);
  if (kv) {
    // These brackets are the slopes of Q with h, k and l, the indices that the vector components
    // shift.
    Store_Derivative(st, (*kv)[0], (2.0f * A * h + F * k + E * l) * Fq, Q::Position);
    Store_Derivative(st, (*kv)[1], (F * h + 2.0f * B * k + D * l) * Fq, Q::Position);
    Store_Derivative(st, (*kv)[2], (E * h + D * k + 2.0f * C * l) * Fq, Q::Position);
  }

  // Gaussian variance and Lorentzian width.
  Store_Derivative(st, ph[Tof_Slot::Sig0], SI, Q::Sigma2);
  Store_Derivative(st, ph[Tof_Slot::Sig1], d2 * SI, Q::Sigma2);
  Store_Derivative(st, ph[Tof_Slot::Sig2], d2 * d2 * SI, Q::Sigma2);
  Store_Derivative(st, ph[Tof_Slot::Z1], d2 * d2 * SI, Q::Sigma2);
  // Dtt1 acts a second time through the axial size term dm^2 / (8 ln2), so it needs a variance
  // entry besides its position entry.
  if (M != 0.0f) Store_Derivative(st, pat.Dtt1, 2.0f * dtt1 * (d2 * M) * (d2 * M) / kEightLn2 * SI, Q::Sigma2);
  Store_Derivative(st, ph[Tof_Slot::Gam0], SI, Q::Gamma);
  Store_Derivative(st, ph[Tof_Slot::Gam1], d * SI, Q::Gamma);
  Store_Derivative(st, ph[Tof_Slot::Gam2], d2 * SI, Q::Gamma);
  Store_Derivative(st, ph[Tof_Slot::LStr], d * SI, Q::Gamma);
  if (r.Special) {
    const auto& s = *r.Special;
    Store_Derivative(st, s[0], SI, Q::Sigma2);
    Store_Derivative(st, s[3], d2 * SI, Q::Sigma2);
    Store_Derivative(st, s[1], SI, Q::Gamma);
    Store_Derivative(st, s[4], d2 * SI, Q::Gamma);
  }
  // Only one power of d is stored. The Lorentzian strain width grows as d but the variance as d^2,
  // so the profile supplies the second d on the Gaussian part alone; Xi below follows the same
  // split.
  for (std::size_t i = 0; i < ph.Strain.size(); ++i) Store_Derivative(st, ph.Strain[i], d * mi.dS[i] * SI, Q::Strain);
  Store_Derivative(st, ph[Tof_Slot::Xi], d * SI, Q::Xi);
  if (ph.Size_Active)
    for (std::size_t i = 0; i < ph.Size.size(); ++i) Store_Derivative(st, ph.Size[i], d2 * mi.dFS[i] * SI, Q::Gamma);

  // Exponentials.
  switch (npr) {
    case 9:
      Store_Derivative(st, ph[Tof_Slot::Alph0], SI, Q::Alpha);
      Store_Derivative(st, ph[Tof_Slot::Alph1], SI / d, Q::Alpha);
      Store_Derivative(st, ph[Tof_Slot::Beta0], SI, Q::Beta);
      Store_Derivative(st, ph[Tof_Slot::Beta1], SI / (d2 * d2), Q::Beta);
      break;
    case 13: {
      // Uses Pa rather than alpha, since alpha also contains ALFI and -alpha^2 would be the wrong
      // slope whenever ALFI is not zero.
      const float g = -1.0f / (Pa * Pa);
      Store_Derivative(st, ph[Tof_Slot::Alph0], g * SI, Q::Alpha);
      Store_Derivative(st, ph[Tof_Slot::Alph1], g * lam * SI, Q::Alpha);
      Store_Derivative(st, ph[Tof_Slot::Beta0], -SI / (b0 * b0), Q::Beta);
      Store_Derivative(st, ph[Tof_Slot::Beta1], SI, Q::Kappa);
      break;
    }
    case 10: {
      const float ga = -alpha * alpha, gb = -beta * beta;
      Store_Derivative(st, ph[Tof_Slot::Alph0], ga * ne * SI, Q::Alpha);
      Store_Derivative(st, ph[Tof_Slot::Alph1], ga * ne * d * SI, Q::Alpha);
      Store_Derivative(st, ph[Tof_Slot::Alph0t], ga * (1.0f - ne) * SI, Q::Alpha);
      Store_Derivative(st, ph[Tof_Slot::Alph1t], -ga * (1.0f - ne) / d * SI, Q::Alpha);
      Store_Derivative(st, ph[Tof_Slot::Beta0], gb * ne * SI, Q::Beta);
      Store_Derivative(st, ph[Tof_Slot::Beta1], gb * ne * d * SI, Q::Beta);
      Store_Derivative(st, ph[Tof_Slot::Beta0t], gb * (1.0f - ne) * SI, Q::Beta);
      Store_Derivative(st, ph[Tof_Slot::Beta1t], -gb * (1.0f - ne) / d * SI, Q::Beta);
      break;
    }
    default:
      break;
  }
}

// Sums the reflections first to last, zero-based and inclusive, clipped to the shorter of the two
// lists. Derivatives are added to what deriv already holds, so the caller decides when it is
// cleared; an empty span asks for the count only.
float Calc_Profile_Tof(float x, int first, int last, const Tof_Pattern& pat,
                       std::span<const Tof_Phase> phases, std::span<const Tof_Peak> peaks,
                       std::span<const Tof_Reflection> refl, std::span<float> deriv) {
  float yc = 0.0f;
  const bool with_deriv = !deriv.empty() && std::abs(pat.Job) < 2;
  const int n = static_cast<int>(std::min(peaks.size(), refl.size()));
  for (int j = std::max(first, 0); j <= last && j < n; ++j) {
    const Tof_Peak& pk = peaks[static_cast<std::size_t>(j)];
    // A reflection not computed this cycle (out of reach, inactive phase, not a
    // time-of-flight shape) contributes nothing, whatever it held before.
    if (!pk.Computed) continue;
    const Tof_Reflection& r = refl[static_cast<std::size_t>(j)];
    const Tof_Phase& ph = phases[static_cast<std::size_t>(r.Phase - 1)];
    const int npr = ph.Npr;
    const double T = Tof_Peak_Position(pk, pat, npr);
    // Subtracted in double before narrowing: near 20000 a float has steps of about 0.002, which
    // would blur the offset from the peak.
    const float Delta = static_cast<float>(static_cast<double>(x) - T);
    float om = 0.0f, dOm_dT = 0.0f, dOm_dA = 0.0f, dOm_dB = 0.0f, dOm_dH = 0.0f, dOm_dEta = 0.0f,
          dOm_dK = 0.0f;
    // A shared library setting, so it is renewed for each peak before its shape is evaluated.
    gemlat::Use_Lorentzian = pk.Gamma > 0.001f;
    switch (npr) {
      case 9:
      case 10: {
        std::array<float, 6> g{};
        gemlat::Calc_Back_To_Back_Gauss(Delta, pk.Alpha, pk.Beta, pk.H, pk.Eta, om,
                                        with_deriv ? std::span<float>(g) : std::span<float>());
        dOm_dA = g[0];
        dOm_dB = g[1];
        // The slope returned is with Delta = x - T, hence the minus sign for the position. Shape 7
        // receives dOm_dT directly and needs no change of sign.
        dOm_dT = -g[2];
        dOm_dH = g[4];
        dOm_dEta = g[5];
        break;
      }
      case 13: {
        std::array<float, 7> g{};
        gemlat::Calc_Ikeda_Carpenter_Gauss(Delta, pk.d, pk.Alpha, pk.Beta, pk.H, pk.Eta,
                                           Val(ph, Tof_Slot::Beta1), pat.Lambda_Factor, om,
                                           with_deriv ? std::span<float>(g) : std::span<float>());
        dOm_dA = g[0];
        dOm_dB = g[1];
        dOm_dT = -g[2];
        dOm_dH = g[4];
        dOm_dEta = g[5];
        dOm_dK = g[6];
        break;
      }
      case 7: {
        float dSL = 0.0f, dDL = 0.0f;
        gemlat::Calc_PV_Axial_Asymmetry(pk.Eta, pk.H, 0.0f, 0.0f, x, T, dOm_dT, dOm_dH, dOm_dEta, dSL,
                                        dDL, om, false, false);
        break;
      }
      default:
        continue;
    }
    const float K = pk.Intensity_Factor * om;
    yc += Val(ph, Tof_Slot::Scale) * pk.FF * K;
    if (!with_deriv || pk.Stored.empty()) continue;
    std::array<float, Tof_Quantity_Count> g{};
    g[static_cast<std::size_t>(Tof_Quantity::Intensity)] = 1.0f;
    // Below this value the divisions by om are skipped and the shape factors stay zero, while
    // intensity parameters still contribute with factor 1.
    if (om > 1.0e-10f) {
      float dH_dHG = 1.0f, dH_dHL = 0.0f, deta_dHG = 0.0f, deta_dHL = 0.0f;
      const float HG = kFwhmPerSigma * std::sqrt(pk.Sigma2);
      if (pk.Gamma > 0.001f) Calc_TCH_Derivatives(HG, pk.Gamma, pk.H, dH_dHG, dH_dHL, deta_dHG, deta_dHL);
      // A fixed (clamped) sigma^2 has no derivative, not the 1/sigma of the square root.
      const float dHG_ds2 = pk.Sigma2 > 0.0f && !pk.Sigma2_Clamped ? 1.17741f / std::sqrt(pk.Sigma2) : 0.0f;
      const float gG = (dOm_dH * dH_dHG + dOm_dEta * deta_dHG) * dHG_ds2 / om;
      const float gL = (dOm_dH * dH_dHL + dOm_dEta * deta_dHL) / om;
      const float xi = Val(ph, Tof_Slot::Xi), Hs = pk.Hss;
      float gS = 0.0f, gX = 0.0f;
      // Without strain broadening the division by Hs would fail, so both strain and Xi factors
      // remain zero.
      if (Hs >= 1.0e-10f) {
        const float s = Hs / kFwhmPerSigma;
        gS = xi * kFourLn2 * gL / Hs + gG * (1.0f - xi) * (1.0f - xi) * pk.d;
        // Raising xi adds Hs to the Lorentzian width and removes 2 (1 - xi) s^2 from the variance,
        // where s^2 is the strain variance recovered from Hss.
        gX = Hs * gL - 2.0f * (1.0f - xi) * gG * s * s * pk.d;
      }
      auto set = [&g](Tof_Quantity c, float v) { g[static_cast<std::size_t>(c)] = v; };
      set(Tof_Quantity::Position, dOm_dT / om);
      set(Tof_Quantity::Sigma2, gG);
      set(Tof_Quantity::Gamma, gL);
      set(Tof_Quantity::Strain, gS);
      set(Tof_Quantity::Xi, gX);
      set(Tof_Quantity::Alpha, dOm_dA / om);
      set(Tof_Quantity::Beta, dOm_dB / om);
      set(Tof_Quantity::Kappa, dOm_dK / om);
    }
    for (const Tof_Stored& e : pk.Stored) {
      // Parameter numbers count from 1. A number of 0 wraps to a huge index and fails the bounds
      // test, so it adds nothing.
      const auto v = static_cast<std::size_t>(e.number - 1);
      if (v < deriv.size()) deriv[v] += e.value * K * g[static_cast<std::size_t>(e.quantity)];
    }
  }
  return yc;
}

}  // namespace rivano
