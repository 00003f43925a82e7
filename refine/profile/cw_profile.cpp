/*
 * Calculates the constant-wavelength Bragg profile in two stages. Calc_Peaks_Cw runs per
 * reflection and fixes its position, widths and intensity, with a list of derivatives each tagged
 * by the quantity its parameter moves. Calc_Profile_Cw then sums, at one point, the peaks whose
 * windows hold it and multiplies each stored derivative by the factor of its tag there, so the
 * work per parameter is not repeated at every point. The peaks must therefore be computed before
 * the points. The point pass hands values to the shape functions through the shared Peak_Shapes
 * state, so it sets them before each shape call.
 */
#include "refine/profile/cw_profile.h"

#include <algorithm>
#include <cmath>

#include "lib/peaks/axial_peak_shapes.h"
#include "platform/units/units.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

namespace {

constexpr float kRad = 57.29578f;
// 4 ln 2, the Gaussian exponent when t is the squared distance in full widths: at half a width t =
// 0.25 and exp(-0.693) = 0.5.
constexpr float kFourLn2 = 2.7725887f;

float Val(const Cw_Phase& ph, Cw_Slot s) { return ph[s].value; }

}  // namespace

// The sign counts for type 4 alone: 4 has an intensity and -4 has not, while the other listed
// types have one with either sign.
bool Cw_Job_Has_Intensity(int jbt) {
  switch (jbt < 0 ? -jbt : jbt) {
    case 0: case 1: case 2: case 3: case 5: case 6: case 10: case 15:
      return true;
    case 4:
      return jbt == 4;
    default:
      return false;
  }
}

// Goes from the reflection vector to the angle, then the widths, the intensity and last the
// derivatives. A return before Computed is set leaves a peak that the point pass skips.
void Calc_Peaks_Cw(int index, const Cw_Reflection& r, const Cw_Pattern& pat,
                   std::span<const Cw_Phase> phases, const Cw_Intensity_Function& intensity,
                   const Cw_Angle_Factor& angle_factor, bool derivatives, Cw_Peak& out,
                   Cw_Cycle_Flags& flags, int listing_unit) {
  // Cleared before the early returns, so that nothing from the previous cycle survives in a peak
  // that is not computed now.
  out.Stored.clear();
  out.Computed = false;
  out.HG_Clamped = false;
  out.HL_Clamped = false;
  if (r.Phase < 1 || static_cast<std::size_t>(r.Phase) > phases.size()) return;
  const Cw_Phase& ph = phases[static_cast<std::size_t>(r.Phase - 1)];
  if (!ph.Active) return;
  // The second wavelength takes its own U, V and W only when the pattern has them; the references
  // also decide which parameters receive the derivatives.
  const bool lam2 = r.K == 2 && pat.Lambda2_UVW;
  const Refined_Term& rU = ph[lam2 ? Cw_Slot::U2 : Cw_Slot::U];
  const Refined_Term& rV = ph[lam2 ? Cw_Slot::V2 : Cw_Slot::V];
  const Refined_Term& rW = ph[lam2 ? Cw_Slot::W2 : Cw_Slot::W];
  // Individual corrections, zero when the reflection has none: 0 adds to HG^2 and 2 to the
  // position for every shape, while 1, 3 and 4 add to HL, U and Y for shape 7 only.
  std::array<float, 5> sp{};
  if (r.Special)
    for (int i = 0; i < 5; ++i) sp[static_cast<std::size_t>(i)] = (*r.Special)[static_cast<std::size_t>(i)].value;

  const Reflection_Vector rv = Vector_Of<Cw_Slot>(r, ph);
  const float h = rv.h, k = rv.k, l = rv.l;
  const std::array<Refined_Term, 3>* kv = rv.kv;
  const float Q = rv.Q;
  // The metric terms give Q = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk, which is 1/d^2.
  const auto [A, B, C, D, E, F] = rv.G;
  // The negated test also turns away a NaN.
  if (!(Q > 0.0f)) return;
  const float dstar = std::sqrt(Q);
  const float lambda = r.K == 2 ? pat.Lambda2 : pat.Lambda1;
  // Bragg's law squared. With d = 2 and lambda = 1.54, Q = 0.25 and sin2 = 0.1482, so sin(theta) =
  // 0.385 and 2theta is about 45.3 degrees.
  const float sin2 = Q * lambda * lambda / 4.0f;
  if (!(sin2 <= 1.0f) || sin2 >= 1.0f) return;  // unreachable at this wavelength
  // sin2 = 1 has been turned away above because it would divide by zero here.
  const float tan2 = sin2 / (1.0f - sin2);
  const float cos_th = std::sqrt(1.0f - sin2);
  const float tan_th = std::sqrt(tan2);
  const float sin_th = std::sqrt(sin2);
  const float tt = 2.0f * std::atan(tan_th);
  // The Bragg angle itself in double, from the metric terms (the single-precision angle
  // moves in steps of its ulp; the other terms of the peak vary slowly with it).
  const double sin2_d = rv.Q_Double * static_cast<double>(lambda) * static_cast<double>(lambda) / 4.0;
  // Falls back on the single-precision angle if the double value of sin2 lands outside 0 to 1.
  const double tt_d = sin2_d > 0.0 && sin2_d < 1.0 ? 2.0 * std::asin(std::sqrt(sin2_d)) : static_cast<double>(tt);
  const float sin_2th = std::sin(tt), cos_2th = std::cos(tt);
  const float tan_2th = sin_2th / cos_2th;
  out.Tan_Th = tan_th;
  out.Tan_2Th = tan_2th;
  out.Cos_Th = cos_th;
  out.Sin_2Th = sin_2th;

  // Axial size broadening.
  float Gs = 0.0f;
  if (ph.Axial_Size >= 1 && ph.Axial_Size <= 3) {
    const std::array<float, 3> q{h, k, l};
    const int m = ph.Axial_Size - 1;
    // o1 and o2 are the two axes other than the chosen one. For Axial_Size 3 they are the first
    // and second, so a reflection of type 00l gets no axial broadening.
    const int o1 = (m + 1) % 3, o2 = (m + 2) % 3;
    if (std::lround(q[static_cast<std::size_t>(o1)]) != 0 || std::lround(q[static_cast<std::size_t>(o2)]) != 0) {
      const float rm = ph.Recip_Axes[static_cast<std::size_t>(m)];
      const float Bz = q[static_cast<std::size_t>(m)] * rm * rm / dstar;
      Gs = lambda * (360.0f / 3.1415927f) * Bz / cos_th;
    }
  }
  const Cw_Microstructure& mi = r.Micro;
  const int npr = ph.Npr;
  const float xi = Val(ph, Cw_Slot::Xi);
  float Up = rU.value, Xp = Val(ph, Cw_Slot::X), Yp = Val(ph, Cw_Slot::Y);
  out.Hss = 0.0f;
  if (npr == 7) {
    // The absolute value keeps the root real when S comes out negative.
    out.Hss = std::sqrt(std::abs(mi.S));
    // xi divides the strain S between the two parts: the Gaussian takes (1 - xi)^2 S and the
    // Lorentzian xi sqrt|S|. With S = 0.04 and xi = 0.25, U gains 0.0225 and X gains 0.05. The
    // other shapes give all of S to U.
    Up += sp[3] + (1.0f - xi) * (1.0f - xi) * mi.S;
    Xp += xi * out.Hss;
    Yp += mi.FS + sp[4];
  } else {
    Up += mi.S;
  }
  const double T_B = static_cast<double>(sp[2]) + static_cast<double>(mi.dT) + tt_d * static_cast<double>(kRad);
  out.T_B = T_B;
  out.d = 1.0f / dstar;
  const bool asym = T_B <= pat.AsyLim;
  const float cos2 = cos_th * cos_th;
  // The terms may have either sign, V in particular, so the sum can fall below zero; that case is
  // handled below.
  float hg2 = Up * tan2 + rV.value * tan_th + rW.value + Val(ph, Cw_Slot::GauSiz) / cos2 + r.GGI + sp[0] + Gs * Gs;
  // The systematic shifts are taken at the reflection's own angle T_B, as the profile does.
  const float T_Bf = static_cast<float>(T_B);
  // The cosine shift goes with 2theta or with theta, as the pattern asks; the derivatives of SyCos
  // use this same value.
  const float c_shift = pat.Cos2theta_Shift ? std::cos(T_Bf / kRad) : std::cos(T_Bf / (2.0f * kRad));
  const float s_shift = std::sin(T_Bf / kRad);
  out.Cos_Shift = c_shift;
  out.Sin_Shift = s_shift;
  // Tp leaves out the zero and the phase's shifts. It serves only to decide on which side of 90
  // degrees a split peak lies, for SL here and DL further down.
  const float Tp = T_Bf + pat.SyCos.value * c_shift + pat.SySin.value * s_shift;
  if (npr == 11 && Tp <= 90.0f) hg2 += Val(ph, Cw_Slot::SL) / tan2;
  out.HG2 = hg2;
  if (hg2 >= 0.0f) {
    out.HG = std::sqrt(hg2);
  } else {
    // A tiny positive width keeps the later divisions by the width finite, while HG2 keeps the
    // negative value. HG_Clamped makes the plain factors for terms of HG^2 zero.
    out.HG = 1.0e-10f;
    out.HG_Clamped = true;
    flags.hg_flag = -1;
    if (listing_unit > 0)
      // [bound: width-floor]
      units::Write(listing_unit, "(A,F8.3,A,I4,A)", " => Square of FWHM(G) < 0 at 2theta: ", T_B,
                   " for phase no. ", r.Phase, " -> Fixing to HG=1.0e-10");
  }
  // The width of every shape but 7, which replaces it below with the combined Gaussian and
  // Lorentzian width.
  out.H = out.HG;
  out.HL = 0.0f;
  out.Eta = 0.0f;
  if (npr == 7) {
    float HL = sp[1] + r.CCI + Xp * tan_th + Yp / cos_th;
    if (HL < 0.0f) {
      HL = 1.0e-10f;
      out.HL_Clamped = true;
      flags.hl_flag = -1;
      if (listing_unit > 0)
        // [bound: width-floor]
        units::Write(listing_unit, "(A,F8.3,A,I4,A)", " => Lorentzian FWHM < 0 at 2theta: ", T_B,
                     " for phase no. ", r.Phase, " -> Fixing to HL=1.0e-10");
    }
    out.HL = HL;
    Calc_TCH_Fwhm_Eta(out.HG, HL, out.H, out.Eta);
  } else if (npr == 11) {
    // For the split shape HL holds the high-side width, not a Lorentzian one, and H remains the
    // low-side width. The window test and the point pass rely on this.
    float hr2 = Val(ph, Cw_Slot::GauSiz) / cos2 +
                tan_th * ((mi.S + Val(ph, Cw_Slot::Ur)) * tan_th + Val(ph, Cw_Slot::Vr)) + Val(ph, Cw_Slot::Wr);
    if (Tp > 90.0f) hr2 += Val(ph, Cw_Slot::DL) / tan2;
    out.HL_Clamped = hr2 < 0.0f;
    out.HL = out.HL_Clamped ? 1.0e-10f : std::sqrt(hr2);
  }

  std::vector<std::pair<int, float>> dI;
  // Q / 4 is (sin(theta) / lambda)^2. dI receives the derivatives of the intensity, stored further
  // down.
  out.FF = Peak_Intensity(Cw_Job_Has_Intensity(ph.Jbt), intensity, index, r, Q / 4.0f, dI, flags.No_Structure_Factor);
  out.Intensity_Factor = r.Multiplicity * (angle_factor ? angle_factor(r, sin_th, cos_th, T_Bf) : 1.0f);
  out.Computed = true;
  // Stored stays empty in this case, and Calc_Profile_Cw then adds only the value of the peak.
  if (!derivatives) return;

  // Every entry is d(quantity)/d(parameter) times Scale * I: the point's common factor
  // leaves the scale out, so a zero scale still has its derivative.
  const float I = out.FF;
  const float scale = Val(ph, Cw_Slot::Scale);
  // Multiplicity and the angle factor are not in SI: they reach the derivatives through Kp at each
  // point, and including them here would count them twice.
  const float SI = scale * I;
  auto& st = out.Stored;
  using WF = Width_Factor;
  Store_Intensity_Derivatives(st, ph[Cw_Slot::Scale], I, dI, WF::Intensity);
  if (ph.Shift_Model)
    for (std::size_t i = 0; i < ph.Shift.size(); ++i) Store_Derivative(st, ph.Shift[i], mi.ddT[i] * SI, WF::Position);
  // From sin2 = Q lambda^2 / 4, d(2theta)/dQ in degrees is (180/pi) lambda^2 / (4 sin cos). Fq is
  // twice that, and the Cell factor, half the Position one, makes up for it.
  const float Fq = (lambda * lambda / 4.0f) * (360.0f / 3.1415927f) / (sin_th * cos_th) * SI;
  Store_Derivative(st, ph[Cw_Slot::Cell_A], h * h * Fq, WF::Cell);
  Store_Derivative(st, ph[Cw_Slot::Cell_B], k * k * Fq, WF::Cell);
  Store_Derivative(st, ph[Cw_Slot::Cell_C], l * l * Fq, WF::Cell);
  Store_Derivative(st, ph[Cw_Slot::Cell_D], k * l * Fq, WF::Cell);
  Store_Derivative(st, ph[Cw_Slot::Cell_E], h * l * Fq, WF::Cell);
  Store_Derivative(st, ph[Cw_Slot::Cell_F], h * k * Fq, WF::Cell);
  // A refined propagation vector moves h, k and l themselves, so its entries are the derivatives
  // of Q by each index, for example 2Ah + Fk + El for the first.
  if (kv) {
    Store_Derivative(st, (*kv)[0], (2.0f * A * h + F * k + E * l) * Fq, WF::Cell);
    Store_Derivative(st, (*kv)[1], (F * h + 2.0f * B * k + D * l) * Fq, WF::Cell);
    Store_Derivative(st, (*kv)[2], (E * h + D * k + 2.0f * C * l) * Fq, WF::Cell);
  }
  Store_Derivative(st, rU, tan2 * SI, WF::Gauss_Width);
  Store_Derivative(st, rV, tan_th * SI, WF::Gauss_Width);
  Store_Derivative(st, rW, SI, WF::Gauss_Width);
  const Refined_Term& rSL = ph[Cw_Slot::SL];
  const Refined_Term& rDL = ph[Cw_Slot::DL];
  if (npr == 7) {
    Store_Derivative(st, ph[Cw_Slot::GauSiz], SI / cos2, WF::Gauss_Width);
    for (std::size_t i = 0; i < ph.Strain.size(); ++i)
      Store_Derivative(st, ph.Strain[i], mi.dS[i] * 0.5f * tan_th * SI, WF::Strain);
    Store_Derivative(st, ph[Cw_Slot::Xi], tan_th * SI * out.Hss, WF::Xi);
    Store_Derivative(st, ph[Cw_Slot::X], SI, WF::X_Tan);
    Store_Derivative(st, ph[Cw_Slot::Y], SI / cos_th, WF::Lorentz);
    if (ph.Size_Active)
      for (std::size_t i = 0; i < ph.Size.size(); ++i) Store_Derivative(st, ph.Size[i], mi.dFS[i] * SI / cos_th, WF::Lorentz);
    if (asym) {
      Store_Derivative(st, rSL, SI, WF::Asym_SL);
      Store_Derivative(st, rDL, SI, WF::Asym_DL);
    }
  } else if (npr == 11) {
    // Ur, Vr and Wr move only the high-side width, whereas the size and strain terms stand in both
    // sums and so use Both_Widths.
    Store_Derivative(st, ph[Cw_Slot::Ur], tan2 * SI, WF::Right_Width);
    Store_Derivative(st, ph[Cw_Slot::Vr], tan_th * SI, WF::Right_Width);
    Store_Derivative(st, ph[Cw_Slot::Wr], SI, WF::Right_Width);
    Store_Derivative(st, ph[Cw_Slot::GauSiz], SI / cos2, WF::Both_Widths);
    for (std::size_t i = 0; i < ph.Strain.size(); ++i)
      Store_Derivative(st, ph.Strain[i], mi.dS[i] * tan2 * SI, WF::Both_Widths);
    // Must use the same limit as the widths above: SL widens the low side up to 90 degrees, DL the
    // high side beyond it.
    if (Tp <= 90.0f)
      Store_Derivative(st, rSL, SI / tan2, WF::Gauss_Width);
    else
      Store_Derivative(st, rDL, SI / tan2, WF::Right_Width);
  } else {
    Store_Derivative(st, ph[Cw_Slot::GauSiz], SI / cos2, WF::Gauss_Width);
    for (std::size_t i = 0; i < ph.Strain.size(); ++i)
      Store_Derivative(st, ph.Strain[i], mi.dS[i] * tan2 * SI, WF::Gauss_Width);
  }
  switch (npr) {
    case 4:
      Store_Derivative(st, ph[Cw_Slot::Shape1], SI, WF::Eta);
      Store_Derivative(st, ph[Cw_Slot::X], SI, WF::Triple_X);
      Store_Derivative(st, ph[Cw_Slot::Y], SI, WF::Triple_Y);
      // S = Shp1 tan(theta) 57.29578, Y' = Y + Shp2 tan(theta)
      Store_Derivative(st, rSL, tan_th * kRad * SI, WF::Triple_Sep);
      Store_Derivative(st, rDL, tan_th * SI, WF::Triple_Y);
      break;
    case 5:
    case 11:
    case 12:
      // The mixing is Shape1 + X 2theta + Xi H, so the entries are 1, 2theta and H times SI.
      Store_Derivative(st, ph[Cw_Slot::Shape1], SI, WF::Eta);
      Store_Derivative(st, ph[Cw_Slot::X], T_Bf * SI, WF::Eta);
      Store_Derivative(st, ph[Cw_Slot::Xi], out.H * SI, WF::Eta);
      if (npr == 11) {
        Store_Derivative(st, ph[Cw_Slot::Etar0], SI, WF::Eta_Right);
        Store_Derivative(st, ph[Cw_Slot::Xr], T_Bf * SI, WF::Eta_Right);
      }
      if (npr == 12 && asym) {
        Store_Derivative(st, rSL, SI, WF::Asym_SL);
        Store_Derivative(st, rDL, SI, WF::Asym_DL);
      }
      break;
    case 6:
      // The exponent is Shape1 + 100 X / 2theta + 10000 Y / 2theta^2; at 2theta = 50 the entries
      // of X and Y are 2 and 4 times SI.
      Store_Derivative(st, ph[Cw_Slot::Shape1], SI, WF::Pearson_M);
      Store_Derivative(st, ph[Cw_Slot::X], 100.0f * SI / T_Bf, WF::Pearson_M);
      Store_Derivative(st, ph[Cw_Slot::Y], 10000.0f * SI / (T_Bf * T_Bf), WF::Pearson_M);
      break;
    default:
      break;
  }
  if (r.Special) {
    const auto& s = *r.Special;
    Store_Derivative(st, s[0], SI, WF::Gauss_Width);
    Store_Derivative(st, s[2], SI, WF::Position);
    if (npr == 7) {
      // S1 and S4 widen the Lorentzian part and S3 the Gaussian one: only the TCH shape has
      // them.
      Store_Derivative(st, s[1], SI, WF::Lorentz);
      Store_Derivative(st, s[3], SI * tan2, WF::Gauss_Width);
      Store_Derivative(st, s[4], SI / cos_th, WF::Lorentz);
    }
  }
  Store_Derivative(st, pat.Zero, SI, WF::Position);
  Store_Derivative(st, pat.SyCos, SI * c_shift, WF::Position);
  Store_Derivative(st, pat.SySin, SI * s_shift, WF::Position);
  // d(2theta)/d(lambda) is 2 tan(theta) / lambda, here in degrees. Dividing by Lambda1 also holds
  // for a second-wavelength peak as long as Lambda2 keeps its ratio to Lambda1.
  Store_Derivative(st, pat.Lambda, (360.0f / 3.1415927f) * SI * tan_th / pat.Lambda1, WF::Position);
  if (ph.Ph_Shift) {
    Store_Derivative(st, ph[Cw_Slot::Zero_ph], SI, WF::Position);
    Store_Derivative(st, ph[Cw_Slot::SyCos_ph], SI * c_shift, WF::Position);
    Store_Derivative(st, ph[Cw_Slot::SySin_ph], SI * s_shift, WF::Position);
  }
  if (asym) {
    // Negative because the asymmetry factor is 1 minus the sum. Asy1 and Asy3 go with Fa, Asy2 and
    // Asy4 with Fb.
    Store_Derivative(st, ph[Cw_Slot::Asy1], -SI / tan_th, WF::Asym_Fa);
    Store_Derivative(st, ph[Cw_Slot::Asy2], -SI / tan_th, WF::Asym_Fb);
    Store_Derivative(st, ph[Cw_Slot::Asy3], -SI / tan_2th, WF::Asym_Fa);
    Store_Derivative(st, ph[Cw_Slot::Asy4], -SI / tan_2th, WF::Asym_Fb);
  }
}

namespace {

// The factors of the shapes without axial divergence.
Width_Factor_Table Plain_Factors(int npr, int pattern, float t, float Delta, float H, float Hs,
                                 float Hr, float eta_l, float eta_r, float xi, float omega,
                                 float A, float dam_dz, bool hg_clamped, bool hr_clamped) {
  using WF = Width_Factor;
  // Each factor is the relative slope of omega times A with the quantity, since the caller
  // multiplies it by Kp, which already holds both. A new kind of quantity needs its factor set
  // here for every shape that stores it.
  Width_Factor_Table f;
  // Kinds not set below, such as Intensity, pass their stored entry through unchanged.
  f.fill(1.0f);
  auto set = [&f](WF c, float v) { f[static_cast<std::size_t>(c)] = v; };
  Peak_Shape_State& ps = Peak_Shapes();
  const Profile_Work_Type& w = ps.Profile_Work;
  // Belongs to the shape evaluated last, so Calc_Profile_Value must have run for this same peak
  // just before.
  const float D = w.Dlog_Dt;
  // A = 1 - am(z), z = Delta/H: its slopes with the position and with H.
  float aT = 0.0f, aH = 0.0f;
  if (dam_dz != 0.0f && H > 0.0f && A != 0.0f) {
    // z falls by 1/H per unit of position and by z/H per unit of width. Both slopes stay 0 when A
    // was clamped, because the caller then passes dam_dz = 0.
    aT = dam_dz / (A * H);
    aH = dam_dz * (Delta / H) / (A * H);
  }
  float dT = 0.0f, dH = 0.0f, dHr = 0.0f, dEta = 0.0f, dEtaR = 0.0f;
  switch (npr) {
    case 4: {
      const float eta = ps.Shape_Eta(w.Current_Phase, pattern);
      const float S = w.Triple_Sep, X = w.Triple_X, Y = w.Triple_Y;
      // Undoes the 1/H of the normalisation, leaving the weighted sum of the three components. If
      // it is zero there is no relative slope, and the factors are set to 0.
      const float Fv = omega * H;
      if (Fv != 0.0f && H > 0.0f) {
        // The components sit at T - S, T and T + S with weights X, 1 - X - Y and Y; X = 0.2 and Y
        // = 0.3 leave 0.5 for the middle one.
        const float dc = Delta + S, de = Delta - S;
        const float tc = dc * dc / (H * H), te = de * de / (H * H);
        const float Dc = Pseudo_Voigt_Deriv_T(eta, tc), D0 = Pseudo_Voigt_Deriv_T(eta, t),
                    De = Pseudo_Voigt_Deriv_T(eta, te);
        const float wc = X, w0 = 1.0f - X - Y, we = Y;
        const float sum_t = wc * Dc * tc + w0 * D0 * t + we * De * te;
        const float sum_d = wc * Dc * dc + w0 * D0 * Delta + we * De * de;
        dH = (2.0f * sum_t / Fv - 1.0f) / H;
        dT = 2.0f * sum_d / (H * H * Fv);
        const float c = dc / H, e = de / H, u = Delta / H;
        dEta = (X * Pseudo_Voigt_Deriv_Eta(c * c) + w0 * Pseudo_Voigt_Deriv_Eta(u * u) +
                Y * Pseudo_Voigt_Deriv_Eta(e * e)) / Fv;
        const float v0 = Pseudo_Voigt_Value(eta, u * u);
        set(WF::Triple_X, (Pseudo_Voigt_Value(eta, c * c) - v0) / Fv);
        set(WF::Triple_Y, (Pseudo_Voigt_Value(eta, e * e) - v0) / Fv);
        set(WF::Triple_Sep, 2.0f * (Y * e * De - X * c * Dc) / (H * Fv));
      } else {
        set(WF::Triple_X, 0.0f);
        set(WF::Triple_Y, 0.0f);
        set(WF::Triple_Sep, 0.0f);
      }
      break;
    }
    case 11: {
      const float cl = 1.0126586f * eta_l + 2.128934f, cr = 1.0126586f * eta_r + 2.128934f;
      // N is the area of a split peak of unit height: each side adds a quarter of its width times
      // 1.0126586 eta + 2.128934. Both widths and both mixings therefore act on every point
      // through N.
      const float N = 0.25f * (cl * H + cr * Hr);
      const bool right = Delta > 0.0f;
      const float es = right ? eta_r : eta_l;
      const float L = 1.0f / (1.0f + 4.0f * t), G = std::exp(-kFourLn2 * t);
      const float Fv = es * L + (1.0f - es) * G;
      if (N > 0.0f && Hs > 0.0f) {
        // Only the side on which the point lies has its shape changed by its own width; the other
        // side acts through N alone.
        const float own = 2.0f * t * D / Hs;
        const float dEs = Fv != 0.0f ? (L - G) / Fv : 0.0f;
        dH = (right ? 0.0f : own) - cl / (4.0f * N);
        dHr = (right ? own : 0.0f) - cr / (4.0f * N);
        dEta = (right ? 0.0f : dEs) - 0.2531646f * H / N;
        dEtaR = (right ? dEs : 0.0f) - 0.2531646f * Hr / N;
        dT = 2.0f * Delta * D / (Hs * Hs);
      }
      break;
    }
    case 6: {
      const int ph = w.Current_Phase;
      // The curve falls as lc to the power -M, which gives the -log(lc) term of the exponent's
      // factor. The case then falls through for the usual width and position slopes.
      const float lc = 1.0f + t * ps.P7_C(ph, pattern);
      set(WF::Pearson_M, t * ps.P7_A(ph, pattern) / lc + ps.P7_Dlnorm(ph, pattern) - std::log(lc));
      [[fallthrough]];
    }
    default:
      if (H > 0.0f) {
        // Widening the peak lowers t = Delta^2 / H^2, which gives 2 t D / H, and lowers the 1/H of
        // the normalisation, which gives -1/H.
        dH = (2.0f * t * D - 1.0f) / H;
        dT = 2.0f * Delta * D / (H * H);
      }
      if (npr == 5) {
        const float v = omega * H;
        dEta = v != 0.0f ? Pseudo_Voigt_Deriv_Eta(t) / v : 0.0f;
      }
      break;
  }
  // The mixing eta0 + X 2theta + xi H of shapes 5 and 11 moves with the (low-side) width.
  if (npr == 5 || npr == 11) dH += xi * dEta;
  dH += aH;
  dT += aT;
  // A fixed (clamped) Gaussian width does not move with the terms of HG^2.
  const float wl = H > 0.0f && !hg_clamped ? dH / (2.0f * H) : 0.0f;
  const float wr = Hr > 0.0f && !hr_clamped ? dHr / (2.0f * Hr) : 0.0f;
  set(WF::Gauss_Width, wl);
  set(WF::Right_Width, wr);
  set(WF::Both_Widths, wl + wr);
  set(WF::Position, dT);
  set(WF::Cell, 0.5f * dT);
  set(WF::Eta, dEta);
  set(WF::Eta_Right, dEtaR);
  return f;
}

// The peak's position at this point's cycle: its Bragg angle with the pattern's zero and
// shifts and, when the phase has them, the phase's own.
// In double: the point's distance from it is formed in double and then rounded, so that the
// peak moves smoothly with the values that place it.
inline double Shifted_Position(const Cw_Peak& pk, const Cw_Pattern& pat, const Cw_Phase& ph) {
  // The cosine and sine were taken at T_B by Calc_Peaks_Cw, so the position follows directly from
  // the shifts without iteration.
  const float c = pk.Cos_Shift, s2 = pk.Sin_Shift;
  double T = pk.T_B + static_cast<double>(pat.Zero.value) + static_cast<double>(pat.SyCos.value * c) +
             static_cast<double>(pat.SySin.value * s2);
  if (ph.Ph_Shift)
    T += static_cast<double>(Val(ph, Cw_Slot::Zero_ph)) + static_cast<double>(Val(ph, Cw_Slot::SyCos_ph) * c) +
         static_cast<double>(Val(ph, Cw_Slot::SySin_ph) * s2);
  return T;
}

// Whether a point at the distance Delta from a peak lies in its window of wdt2 squared widths
// Hs: the one test of the profile and of Cw_Peak_Reaches.
inline bool In_Window(float Delta, float Hs, float wdt2) { return Hs > 0.0f && !(Delta * Delta / (Hs * Hs) > wdt2); }

// The asymmetry sum (a1 Fa + a2 Fb) / tan(theta) + (a3 Fa + a4 Fb) / tan(2 theta) at z, the
// distance from the peak in widths, with the functions Fa and Fb it takes.
inline float Asymmetry_Sum(float z, const Cw_Peak& pk, const Cw_Phase& ph, float& Fa, float& Fb) {
  Calc_Asymmetry_Functions(z, Fa, Fb);
  const float a1 = Val(ph, Cw_Slot::Asy1), a2 = Val(ph, Cw_Slot::Asy2);
  const float a3 = Val(ph, Cw_Slot::Asy3), a4 = Val(ph, Cw_Slot::Asy4);
  return (a1 * Fa + a2 * Fb) / pk.Tan_Th + (a3 * Fa + a4 * Fb) / pk.Tan_2Th;
}

}  // namespace

// Uses the position, side width and window test of Calc_Profile_Cw; a change to one must be made
// in the other, or points would be skipped that the profile counts.
bool Cw_Peak_Reaches(float x, const Cw_Pattern& pat, const Cw_Phase& ph, const Cw_Peak& pk) {
  if (!pk.Computed) return false;
  const double T = Shifted_Position(pk, pat, ph);
  const float Delta = static_cast<float>(static_cast<double>(x) - T);
  const float Hs = ph.Npr == 11 && Delta > 0.0f ? pk.HL : pk.H;
  return In_Window(Delta, Hs, pat.Wdt * pat.Wdt);
}

std::pair<double, double> Cw_Window_Extent(const Cw_Pattern& pat, const Cw_Phase& ph, const Cw_Peak& pk) {
  const float Hr = ph.Npr == 11 ? pk.HL : pk.H;
  // A low end above the high end stands for an empty window.
  if (!pk.Computed || !(pk.H > 0.0f) || !(Hr > 0.0f)) return {1.0, 0.0};
  // The margin of 0.1 % keeps points at the very edge from being lost to rounding. With Wdt 8 and
  // H 0.2 the window extends 1.6016 to each side rather than 1.6.
  const double T = Shifted_Position(pk, pat, ph), w = 1.001 * static_cast<double>(pat.Wdt);
  return {T - w * pk.H, T + w * Hr};
}

// Adds to deriv without clearing it, so the caller sets it to zero before the first call for a
// point. An empty deriv asks for the value alone.
Cw_Point_Result Calc_Profile_Cw(float x, int first, int last, int pattern, const Cw_Pattern& pat,
                                std::span<const Cw_Phase> phases,
                                std::span<const Cw_Reflection> refl, std::span<const Cw_Peak> peaks,
                                std::span<float> deriv) {
  Cw_Point_Result res;
  Peak_Shape_State& ps = Peak_Shapes();
  Profile_Work_Type& w = ps.Profile_Work;
  w.X_Point = x;
  const float wdt2 = pat.Wdt * pat.Wdt;
  const int n = std::min<int>(static_cast<int>(refl.size()), static_cast<int>(peaks.size()));
  // A point without reflections has first and last at -1: the loop starts at 0 and ends at once.
  for (int b = std::max(first, 0); b <= last && b < n; ++b) {
    const Cw_Peak& pk = peaks[static_cast<std::size_t>(b)];
    // A reflection that was not computed this cycle contributes nothing.
    if (!pk.Computed) continue;
    const Cw_Reflection& r = refl[static_cast<std::size_t>(b)];
    const Cw_Phase& ph = phases[static_cast<std::size_t>(r.Phase - 1)];
    const int p = r.Phase, npr = ph.Npr;
    // Set before the Pearson normalisation and the shape calls; Plain_Factors also reads its
    // per-phase entries through it.
    w.Current_Phase = p;
    const float T_B = static_cast<float>(pk.T_B), H = pk.H;
    // Most reflections of a point's range lie beyond the window of their peak: they are left
    // before their shape is set up (the state they would set is set again by every
    // reflection that is evaluated). A Pearson VII is set up first all the same, since its
    // normalisation can stop the point.
    const double T = Shifted_Position(pk, pat, ph);
    const float Delta = static_cast<float>(static_cast<double>(x) - T);
    const float Hs = npr == 11 && Delta > 0.0f ? pk.HL : H;
    if (npr != 6 && !In_Window(Delta, Hs, wdt2)) continue;
    const float xi = Val(ph, Cw_Slot::Xi);
    float eta_l = 0.0f, eta_r = 0.0f;
    switch (npr) {
      case 5:
      case 11:
      case 12:
        eta_l = Val(ph, Cw_Slot::Shape1) + Val(ph, Cw_Slot::X) * T_B + xi * H;
        ps.Shape_Eta(p, pattern) = eta_l;
        if (npr == 11) {
          eta_r = Val(ph, Cw_Slot::Xr) * T_B + Val(ph, Cw_Slot::Etar0);
          ps.Shape_Eta_Right(p, pattern) = eta_r;
          w.Fwhm_Right = pk.HL;
        }
        break;
      case 6:
        ps.Shape_Eta(p, pattern) = Val(ph, Cw_Slot::Shape1) + 100.0f * Val(ph, Cw_Slot::X) / T_B +
                                   10000.0f * Val(ph, Cw_Slot::Y) / (T_B * T_B);
        // A failed normalisation ends the point with the sum reached so far.
        if (!Calc_Pearson7_Norm(pattern)) return res;
        break;
      case 7:
        ps.Shape_Eta(p, pattern) = pk.Eta;
        break;
      case 4:
        ps.Shape_Eta(p, pattern) = Val(ph, Cw_Slot::Shape1);
        break;
      default:
        break;
    }
    w.Asym_Flag = pat.AsyLim >= T_B;
    w.Peak_Pos = T;
    w.Delta = Delta;
    w.Fwhm = H;
    if (npr == 7 || npr == 12) {
      w.Asym_SL = r.SL_I + Val(ph, Cw_Slot::SL);
      w.Asym_DL = r.DL_I + Val(ph, Cw_Slot::DL);
    }
    // Decides only for the Pearson shape; the others have passed the same test above.
    if (!In_Window(Delta, Hs, wdt2)) continue;
    const float t = Delta * Delta / (Hs * Hs);
    if (npr == 4) {
      // The separation is SL tan(theta) turned into degrees, the unit of Delta.
      w.Triple_Sep = Val(ph, Cw_Slot::SL) * pk.Tan_Th * kRad;
      w.Triple_X = Val(ph, Cw_Slot::X);
      w.Triple_Y = Val(ph, Cw_Slot::Y) + Val(ph, Cw_Slot::DL) * pk.Tan_Th;
    }
    float Fa = 0.0f, Fb = 0.0f, A = 1.0f, dam = 0.0f;
    if (w.Asym_Flag) {
      const float z = Delta / H;
      // For a split peak too, z is measured in low-side widths H, on either side.
      A = 1.0f - Asymmetry_Sum(z, pk, ph, Fa, Fb);
      if (Clamp_Asymmetry_Factor(A)) {
        // A clamped: it no longer moves with the asymmetry parameters, z or the width.
        Fa = Fb = 0.0f;
      } else {
        dam = Asymmetry_Sum_Slope(z, Val(ph, Cw_Slot::Asy1), Val(ph, Cw_Slot::Asy2), Val(ph, Cw_Slot::Asy3),
                                  Val(ph, Cw_Slot::Asy4), pk.Tan_Th, pk.Tan_2Th);
      }
    }
    // A pass without derivatives takes the value alone (the same bits), without the slopes
    // that only the derivatives read; the axial pseudo-Voigt from this peak's values, its
    // plain case inline.
    float omega;
    if (!deriv.empty())
      omega = Calc_Profile_Value(pattern, npr, t, static_cast<float>(T));
    else if (npr == 7 || npr == 12)
      omega = gemlat::PV_Axial_Asymmetry_Value(npr == 7 ? pk.Eta : eta_l, H, w.Asym_SL, w.Asym_DL, x, T, w.Asym_Flag,
                                               w.Dl_Zero_Flag);
    else
      omega = Calc_Profile_Value_Only(pattern, npr, t, static_cast<float>(T));
    if (ps.Error) return res;
    // Scale and FF are left out because the stored entries already carry them; the value adds them
    // in the next step.
    const float Kp = omega * A * pk.Intensity_Factor;
    res.yc += Kp * Val(ph, Cw_Slot::Scale) * pk.FF;
    if (deriv.empty() || pk.Stored.empty()) continue;
    Width_Factor_Table f;
    if (npr == 7) {
      // Shapes 7 and 12 receive Fa, Fb and the slope of A, so their tables need no asymmetry
      // entries afterwards, unlike those of Plain_Factors.
      f = Tch_Width_Factors({pk.HG, pk.HL, pk.Hss, pk.Tan_Th, xi, Kp, omega, Fa, Fb, A, dam, pk.HG_Clamped, pk.HL_Clamped});
    } else if (npr == 12) {
      f = Axial_PV_Width_Factors({pk.HG, 0.0f, 0.0f, pk.Tan_Th, xi, Kp, omega, Fa, Fb, A, dam, pk.HG_Clamped});
    } else {
      f = Plain_Factors(npr, pattern, t, Delta, H, Hs, pk.HL, eta_l, eta_r, xi, omega, A, dam, pk.HG_Clamped,
                        pk.HL_Clamped);
      if (w.Asym_Flag) {
        // Kp contains A, so dividing by it leaves Fa times the symmetric part of the peak.
        f[static_cast<std::size_t>(Width_Factor::Asym_Fa)] = Fa / A;
        f[static_cast<std::size_t>(Width_Factor::Asym_Fb)] = Fb / A;
      }
    }
    for (const Stored_Derivative& e : pk.Stored) {
      // Parameter numbers are 1-based. An unrefined number 0 wraps to the largest size_t and fails
      // the test, as does a number beyond deriv.
      const std::size_t v = static_cast<std::size_t>(e.number - 1);
      if (v < deriv.size()) deriv[v] += e.value * Kp * f[static_cast<std::size_t>(e.quantity)];
    }
  }
  return res;
}

// Takes shapes 7 and 12 straight from the peak records, so it writes nothing to the shared state
// and reads one flag from it. A change to the value in Calc_Profile_Cw must be repeated here to
// keep the two equal.
Cw_Point_Result Calc_Profile_Cw_Value(float x, int first, int last, int pattern, const Cw_Pattern& pat,
                                      std::span<const Cw_Phase> phases, std::span<const Cw_Reflection> refl,
                                      std::span<const Cw_Peak> peaks) {
  Cw_Point_Result res;
  const bool dl_zero = Peak_Shapes().Profile_Work.Dl_Zero_Flag;
  const float wdt2 = pat.Wdt * pat.Wdt;
  const int n = std::min<int>(static_cast<int>(refl.size()), static_cast<int>(peaks.size()));
  // Each value below is formed by the operations of Calc_Profile_Cw, in the same order.
  for (int b = std::max(first, 0); b <= last && b < n; ++b) {
    const Cw_Peak& pk = peaks[static_cast<std::size_t>(b)];
    if (!pk.Computed) continue;
    const Cw_Reflection& r = refl[static_cast<std::size_t>(b)];
    const Cw_Phase& ph = phases[static_cast<std::size_t>(r.Phase - 1)];
    const int npr = ph.Npr;
    // The first computed reflection of another shape hands over the whole point. The partial sum
    // is dropped, since the full pass starts again from first.
    if (npr != 7 && npr != 12) return Calc_Profile_Cw(x, first, last, pattern, pat, phases, refl, peaks, {});
    const float T_B = static_cast<float>(pk.T_B), H = pk.H;
    const double T = Shifted_Position(pk, pat, ph);
    const float Delta = static_cast<float>(static_cast<double>(x) - T);
    if (!In_Window(Delta, H, wdt2)) continue;
    const float eta = npr == 7 ? pk.Eta : Val(ph, Cw_Slot::Shape1) + Val(ph, Cw_Slot::X) * T_B + Val(ph, Cw_Slot::Xi) * H;
    const bool asym = pat.AsyLim >= T_B;
    float A = 1.0f;
    if (asym) {
      const float z = Delta / H;
      float Fa = 0.0f, Fb = 0.0f;
      A = 1.0f - Asymmetry_Sum(z, pk, ph, Fa, Fb);
      // The returned flag is not needed, as no slopes are formed here; only the clamping of A
      // matters.
      Clamp_Asymmetry_Factor(A);
    }
    const float omega = gemlat::PV_Axial_Asymmetry_Value(eta, H, r.SL_I + Val(ph, Cw_Slot::SL), r.DL_I + Val(ph, Cw_Slot::DL),
                                                         x, T, asym, dl_zero);
    const float Kp = omega * A * pk.Intensity_Factor;
    res.yc += Kp * Val(ph, Cw_Slot::Scale) * pk.FF;
  }
  return res;
}

}  // namespace rivano
