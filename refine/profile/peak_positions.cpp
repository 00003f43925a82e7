/*
 * Works out the position, widths, corrected intensity and parameter derivatives of a reflection,
 * then sums such peaks at a profile point. Calc_Peaks_Cm_Pv comes first and fills a Peak_Output,
 * whose Computed flag tells the later routines whether there is a peak to use. Its DERSTO entries
 * hold the part that is the same at all points of the profile; Pv_Width_Classes says which
 * quantity a parameter moves, and Calc_Profile_Cm_Pv passes both to Calc_Width_Derivatives. The
 * entries and the classes are built separately under matching conditions, so a new parameter has
 * to be added to both.
 */
#include "refine/profile/peak_positions.h"

#include <cmath>

#include "platform/fortio/fortio.h"
#include "lib/peaks/axial_peak_shapes.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

namespace {

constexpr float kTwoThetaDeg = 114.59155f;   // 360 / pi: theta in radians to 2theta in degrees

}  // namespace

namespace peak_detail {

// Solves Bragg's law for one reflection from the six reciprocal metric coefficients. On a false
// return the angles are not set and must not be read.
bool Angle_Of(const std::array<Refined_Value, 6>& cell, const std::array<float, 3>& h, float lambda,
              Reflection_Angle& a) {
  const float A = cell[0].Value, B = cell[1].Value, C = cell[2].Value;
  const float D = cell[3].Value, E = cell[4].Value, F = cell[5].Value;
  // The cross terms are stored whole and in the upper triangle only: s adds D*k*l once, with no
  // factor 2.
  a.M = {{{A, F, E}, {0, B, D}, {0, 0, C}}};
  a.s = A * h[0] * h[0] + B * h[1] * h[1] + C * h[2] * h[2] + D * h[1] * h[2] + E * h[0] * h[2] + F * h[0] * h[1];
  a.q = lambda * lambda / 4;
  // For lambda = 1.54 and s = 0.25 (d = 2), q = 0.5929 and sin2 = 0.1482, so sin(theta) = 0.385
  // and 2theta is about 45.29 degrees.
  a.sin2 = a.s * a.q;
  // Written as a negated condition so that a NaN from bad cell values is turned away too.
  if (!(a.sin2 > 0 && a.sin2 <= 1)) return false;   // beyond the wavelength's limit (or no lattice vector)
  a.cos2 = 1 - a.sin2;
  a.t = std::sqrt(a.sin2 / a.cos2);
  a.theta = std::atan(a.t);
  a.cs = std::sqrt(a.cos2);
  a.tan2t = std::tan(2 * a.theta);
  // The position is worked out again in double, because float keeps about seven digits and small
  // differences from a profile point matter. If the double sine falls outside the open range, the
  // float angle is used.
  const double hd = h[0], kd = h[1], ld = h[2];
  const double s_d = static_cast<double>(A) * hd * hd + static_cast<double>(B) * kd * kd + static_cast<double>(C) * ld * ld +
                     static_cast<double>(D) * kd * ld + static_cast<double>(E) * hd * ld + static_cast<double>(F) * hd * kd;
  const double sin2_d = s_d * static_cast<double>(lambda) * static_cast<double>(lambda) / 4.0;
  a.two_theta = sin2_d > 0.0 && sin2_d < 1.0 ? 2.0 * std::asin(std::sqrt(sin2_d)) * (180.0 / 3.14159265358979323846)
                                              : static_cast<double>(kTwoThetaDeg * a.theta);
  return true;
}

// A held intensity takes the place of the main structure-factor call, but a separate magnetic
// member is still evaluated and added. Without a strf function the result is ff_held or 0.
float Intensity_Of(const Strf_Plan& plan, const Strf_Call& base, float ff_held, const Strf_Function& strf,
                   std::span<float> deriv, float& magnetic) {
  Strf_Call call = base;
  float I = 0;
  magnetic = 0;
  if (plan.Held) {
    I = ff_held;
  } else if (plan.main != Strf_Member::None && strf) {
    call.member = plan.main;
    float f = 0, fm = 0;
    strf(call, f, fm, deriv);
    I = f;
    // The joint members return their magnetic share in fm, which has to be added to f; for other
    // main members fm is ignored.
    if (plan.main == Strf_Member::Nuclear_Magnetic || plan.main == Strf_Member::Modes_Magnetic) {
      magnetic = fm;
      I += fm;
    }
  }
  if (plan.magnetic != Strf_Member::None && strf) {
    call.member = plan.magnetic;
    float f = 0, fm = 0;
    strf(call, f, fm, deriv);
    magnetic = f;
    I += f;
  }
  return I;
}

void Common_Entries(const Pv_Pattern& pat, const Pv_Phase& ph, const Reflection_Angle& a,
                    const std::array<float, 3>& h, float I, bool asym, float two_theta, std::span<float> deriv) {
  const int npar = static_cast<int>(deriv.size());
  auto add = [&](const auto& code, float v) {
    // Adding, not assigning, lets several values share one parameter number. Number 0 and numbers
    // beyond npar are skipped.
    if (code.Number >= 1 && code.Number <= npar) deriv[static_cast<std::size_t>(code.Number - 1)] += code.Multiplier * v;
  };
  // The profile factor yr already contains the scale, so dividing by it here leaves the
  // derivative. A scale of zero gets no entry.
  if (ph.Scale.Value != 0) add(ph.Scale, I / ph.Scale.Value);
  const float K = a.q * kTwoThetaDeg * I / std::sqrt(a.sin2 * a.cos2);
  // The order must follow the cell coefficients in Angle_Of: hh, kk, ll, kl, hl, hk.
  const std::array<float, 6> cell{h[0] * h[0], h[1] * h[1], h[2] * h[2], h[1] * h[2], h[0] * h[2], h[0] * h[1]};
  for (int i = 0; i < 6; ++i) add(ph.Cell[i], K * cell[i]);
  // The minus signs come from A = 1 - ca in Place_Of. The factors Fa and Fb depend on the profile
  // point and are left to the classes Asym_Fa and Asym_Fb.
  if (asym) {
    add(ph.S_L, I);
    add(ph.D_L, I);
    add(ph.Asy[0], -I / a.t);
    add(ph.Asy[1], -I / a.t);
    add(ph.Asy[2], -I / a.tan2t);
    add(ph.Asy[3], -I / a.tan2t);
  }
  add(pat.Zero_Number, I);
  // The profile places the peak at the stored 2theta (with the reflection's own shift and
  // the anisotropic shift): the systematic shifts move with the functions of that angle.
  constexpr float deg = 3.14159265f / 180.0f;
  // Must use the same cosine as Shifted_Position_Of: at 2theta = 60 it is 0.5 with Displacement
  // and 0.866 without.
  add(pat.SyCos_Number, I * (pat.Displacement ? std::cos(two_theta * deg) : std::cos(0.5f * two_theta * deg)));
  add(pat.SySin_Number, I * std::sin(two_theta * deg));
  if (pat.Lambda[0] != 0) add(pat.Lambda_Number, I * kTwoThetaDeg * a.t / pat.Lambda[0]);
}

PO_Reflection PO_Of(const Reflection_Angle& a, const std::array<float, 3>& h, float d, float I) {
  PO_Reflection po;
  po.Q = a.s;
  po.S2 = a.s / 4;
  po.H = h;
  po.M = a.M;
  po.Sin2 = a.sin2;
  po.D = d;
  po.FF = I;
  return po;
}

// The set holds pointers into ph, so it must not outlive the phase record. The second wavelength
// uses its own U, V, W only when Lambda2_Widths is set.
Gaussian_Set Gaussian_Of(const Pv_Pattern& pat, const Pv_Phase& ph, int kk) {
  const bool lam2 = kk == 2 && pat.Lambda2_Widths;
  return lam2 ? Gaussian_Set{&ph.U2, &ph.V2, &ph.W2} : Gaussian_Set{&ph.U, &ph.V, &ph.W};
}

std::string Fixed_Width_Line(std::string_view what, float two_theta, int phase, std::string_view fix) {
  return fortio::Format("(A,F10.4,A,I3,A)", what, two_theta, " for phase no. ", phase, fix);
}

// Here a class is assigned and not added, so for a parameter shared by values of different classes
// the last call wins and the order of the calls matters.
void Common_Classes(const Pv_Pattern& pat, const Pv_Phase& ph, std::vector<Width_Factor>& c) {
  const int npar = static_cast<int>(c.size());
  auto set = [&](int n, Width_Factor f) {
    if (n >= 1 && n <= npar) c[static_cast<std::size_t>(n - 1)] = f;
  };
  using WF = Width_Factor;
  for (const Refined_Value* v : {&ph.U, &ph.V, &ph.W, &ph.U2, &ph.V2, &ph.W2, &ph.GauSiz}) set(v->Number, WF::Gauss_Width);
  for (const Refined_Value& v : ph.Cell) set(v.Number, WF::Cell);
  for (const Refined_Code* n : {&pat.Zero_Number, &pat.SyCos_Number, &pat.SySin_Number, &pat.Lambda_Number})
    set(n->Number, WF::Position);
  set(ph.S_L.Number, WF::Asym_SL);
  set(ph.D_L.Number, WF::Asym_DL);
  set(ph.Asy[0].Number, WF::Asym_Fa);
  set(ph.Asy[2].Number, WF::Asym_Fa);
  set(ph.Asy[1].Number, WF::Asym_Fb);
  set(ph.Asy[3].Number, WF::Asym_Fb);
}

// Zero and the systematic shifts are applied here and are not part of pk.Two_Theta. With Two_Theta
// = 60, Zero = 0.02, SyCos = 0.1, SySin = 0 and Displacement set, the result is 60 + 0.02 + 0.05 =
// 60.07.
double Shifted_Position_Of(const Pv_Profile_Pattern& pat, const Peak_Output& pk) {
  constexpr float deg = 3.14159265f / 180.0f;
  const float tth = static_cast<float>(pk.Two_Theta);
  const float c = pat.Displacement ? std::cos(tth * deg) : std::cos(0.5f * tth * deg);
  return pk.Two_Theta + static_cast<double>(pat.Zero) + static_cast<double>(pat.SySin * std::sin(tth * deg)) +
         static_cast<double>(pat.SyCos * c);
}

Point_Place Place_Of(float x, const Pv_Profile_Pattern& pat, const Peak_Output& pk, const Pv_Phase& ph) {
  Point_Place p;
  const float H = pk.Fwhm;
  // Tests the stored angle before the pattern's shifts, as Asym_Corrected does, so that the
  // asymmetry entries and the asymmetry factor apply to the same reflections.
  p.asym = pk.Two_Theta <= pat.AsyLim;
  p.pos = Shifted_Position_Of(pat, pk);
  // The subtraction is done in double; two nearby angles cast to float first would lose the digits
  // of their difference.
  p.delta = static_cast<float>(static_cast<double>(x) - p.pos);
  p.z = H > 0 ? p.delta / H : 0.0f;
  if (p.asym) {
    Calc_Asymmetry_Functions(p.z, p.Fa, p.Fb);
    const float ca = (ph.Asy[0].Value * p.Fa + ph.Asy[1].Value * p.Fb) / pk.Tan_Theta +
                     (ph.Asy[2].Value * p.Fa + ph.Asy[3].Value * p.Fb) / pk.Tan_2Theta;
    p.A = 1 - ca;
    p.clamped = Clamp_Asymmetry_Factor(p.A);
    // A clamped factor no longer follows z, so the slope keeps its initial value.
    if (!p.clamped)
      p.slope = Asymmetry_Sum_Slope(p.z, ph.Asy[0].Value, ph.Asy[1].Value, ph.Asy[2].Value, ph.Asy[3].Value,
                                    pk.Tan_Theta, pk.Tan_2Theta);
  }
  return p;
}

}  // namespace peak_detail

// Applies the window test of Calc_Profile_Cm_Pv without evaluating the peak.
bool Mode_Peak_Reaches(float x, const Pv_Profile_Pattern& pat, const Peak_Output& pk) {
  if (!pk.Computed) return false;
  const float delta = static_cast<float>(static_cast<double>(x) - peak_detail::Shifted_Position_Of(pat, pk));
  return peak_detail::In_Window(delta, pk.Fwhm, pat.Wdt);
}

std::pair<double, double> Mode_Window_Extent(const Pv_Profile_Pattern& pat, const Peak_Output& pk) {
  // Low above high marks an empty range, so a caller that compares a point with both ends finds
  // nothing inside.
  if (!pk.Computed || !(pk.Fwhm > 0)) return {1.0, 0.0};
  // The 0.1 percent margin keeps rounding from cutting off points at the edge of the window: Wdt =
  // 8 and Fwhm = 0.1 give w = 0.8008.
  const double T = peak_detail::Shifted_Position_Of(pat, pk), w = 1.001 * static_cast<double>(pat.Wdt) * pk.Fwhm;
  return {T - w, T + w};
}

Strf_Plan Select_Strf_Members(const Strf_Description& d, int ivk) {
  Strf_Phase_Codes c;
  c.Jbt = d.Jbt;
  c.Hel = d.Hel;
  c.Isy = d.Isy;
  c.MagMat = d.MagMat;
  c.Nvk = d.Nvk;
  const bool kvec_magnetic = ivk >= 1 && ivk <= static_cast<int>(d.Kvec_Magnetic.size()) &&
                             d.Kvec_Magnetic[static_cast<std::size_t>(ivk - 1)] == 1;
  const Strf_Job j = Select_Strf_Job(c, ivk, kvec_magnetic, Strf_Road::Refinement);
  Strf_Plan p;
  p.main = j.First;
  p.magnetic = j.Second;
  // For these phases Intensity_Of takes the stored intensity in place of the main member.
  p.Held = std::abs(d.Jbt) == 2 || std::abs(d.Jbt) == 3;
  return p;
}

void Calc_Peaks_Cm_Pv(const Pv_Pattern& pat, const Pv_Phase& ph, const Pv_Reflection& r, const Strf_Function& strf,
                      Peak_Output& out) {
  const int npar = std::max(pat.NPAR, 0);
  std::vector<float> deriv(static_cast<std::size_t>(npar), 0.0f);
  out.Computed = false;
  out.Listing.clear();
  if (!ph.Contributes) return;
  // Each entry carries the multiplier of the code that moves the value.
  auto add = [&](const auto& code, float v) {
    if (code.Number >= 1 && code.Number <= npar) deriv[static_cast<std::size_t>(code.Number - 1)] += code.Multiplier * v;
  };

  // 1. Gaussian parameters of the reflection's wavelength.
  const peak_detail::Gaussian_Set g = peak_detail::Gaussian_Of(pat, ph, r.kk);
  const Refined_Value &U = *g.U, &V = *g.V, &W = *g.W;
  const float IG = ph.GauSiz.Value;

  // 2. The reflection vector: a satellite carries its propagation vector (a magnetic space
  // group's class code names none).
  const Strf_Description& desc = ph.Description;
  const bool class_code = std::abs(desc.Jbt) == 10 && desc.Isy == 2;
  const bool satellite = !class_code && r.ivk >= 1 && r.ivk <= static_cast<int>(ph.Kvec.size());
  std::array<float, 3> h{static_cast<float>(r.hkl[0]), static_cast<float>(r.hkl[1]), static_cast<float>(r.hkl[2])};
  if (satellite)
    for (int i = 0; i < 3; ++i) h[i] += ph.Kvec[static_cast<std::size_t>(r.ivk - 1)][i].Value;
  // Zeros for an ordinary reflection let the sums below include the five corrections without a
  // test.
  std::array<float, 5> c{};
  if (r.Spec_Ref)
    for (int i = 0; i < 5; ++i) c[i] = r.Corr[i].Value;
  const float DHG2 = c[0], DHLo = c[1], Shft = c[2], DUS1 = c[3], DYG2 = c[4];

  // 3. Metric and angle.
  peak_detail::Reflection_Angle ang;
  if (!peak_detail::Angle_Of(ph.Cell, h, pat.Lambda[r.kk == 2 ? 1 : 0], ang)) return;
  const Metric_Matrix& M = ang.M;
  const float s = ang.s, q = ang.q, sin2 = ang.sin2, cos2 = ang.cos2, t = ang.t, cs = ang.cs;
  const float A = M[0][0], B = M[1][1], C = M[2][2], D = M[1][2], E = M[0][2], F = M[0][1];
  out.Tan_Theta = t;
  out.Tan_2Theta = ang.tan2t;

  // 4. Sample broadening and shift.
  std::array<float, Strain_Derivs> dstr{}, dsiz{}, dsft{};
  float dst2 = 0, fs = 0, shift = 0;
  STRAIN(ph.Strain, r.iref, h[0], h[1], h[2], dst2, s, M, dstr);
  const float hss = std::sqrt(std::fabs(dst2));
  out.HSS = hss;
  Calc_Size_Broadening(ph.Size, r.kk, h[0], h[1], h[2], fs, s, M, satellite ? r.ivk : 0, dsiz);
  Calc_Anisotropic_Shift(ph.Shift, r.kk, h[0], h[1], h[2], t, shift, s, M, r.FHASEN, dsft);

  // 5. Position.
  out.Two_Theta = static_cast<double>(Shft) + static_cast<double>(shift) + ang.two_theta;
  out.d = std::sqrt(1 / s);
  out.Asym_Corrected = out.Two_Theta <= pat.AsyLim;

  // 6-8. Widths.
  const float xi = ph.Xi.Value;
  // The nesting is the usual U t^2 + V t + W with additions. U = 0.1, V = -0.05, W = 0.02 at t =
  // 0.5 give 0.025 - 0.025 + 0.02 = 0.02, so HG is 0.141. The strain term takes (1 - xi) squared
  // because it adds as a variance.
  float HG2 = W.Value + r.GGI + DHG2 + IG / cos2 + (V.Value + (U.Value + DUS1 + (1 - xi) * (1 - xi) * dst2) * t) * t;
  float HG;
  out.HG2 = HG2;
  // [bound: width-floor]
  if (HG2 >= 0) {
    HG = std::sqrt(HG2);
  } else {
    // out.HG2 keeps the negative value; the small positive floor goes on to the width formula, and
    // the flag reaches Calc_Width_Derivatives as HG_Clamped.
    HG = 1.0e-10f;
    out.HG_Negative = true;
    out.Listing.push_back(peak_detail::Fixed_Width_Line(" => Square of FWHM(G) < 0 at 2theta: ", out.Two_Theta,
                                                        ph.Number, " -> Fixing to HG=1.0e-10"));
  }
  // Lorentzian contributions add linearly, so the strain enters as xi times hss and not as a
  // square.
  float HL = DHLo + r.CCI + (ph.Y.Value + fs + DYG2) / cs + (ph.X.Value + xi * hss) * t;
  // [bound: width-floor]
  if (HL < 0) {
    HL = 1.0e-10f;
    out.HL_Negative = true;
    out.Listing.push_back(peak_detail::Fixed_Width_Line(" => Lorentzian FWHM < 0 at 2theta: ", out.Two_Theta,
                                                        ph.Number, " -> Fixing to HL=1.0e-10"));
  }
  out.HG = HG;
  out.HL = HL;
  Calc_TCH_Fwhm_Eta(HG, HL, out.Fwhm, out.Eta);

  // 9. Intensity factor.
  const Strf_Plan plan = Select_Strf_Members(desc, class_code ? 0 : r.ivk);
  Strf_Call call;
  call.iref = r.iref;
  call.hkl = h;
  call.ihkl = r.hkl;
  call.ivk = r.ivk;
  call.ss = s / 4;
  float mag = 0;
  float I = peak_detail::Intensity_Of(plan, call, r.FF, strf, deriv, mag);
  out.Has_Magnetic = plan.Keeps_Magnetic();
  out.Magnetic = mag;
  // Stored before the corrections: the profile multiplies FF by CORR itself, and a corrected value
  // here would count CORR twice.
  out.FF = I;

  // 10. Preferred orientation and the other corrections.
  const PO_Reflection po = peak_detail::PO_Of(ang, h, out.d, I);
  Calc_PO_Cw(ph.PO, r.kk, po, out.CORR, I, deriv, npar != 0);

  // 11. Derivatives: I times the derivative of the quantity each parameter moves.
  if (npar != 0) {
    peak_detail::Common_Entries(pat, ph, ang, h, I, out.Asym_Corrected, out.Two_Theta, deriv);
    if (ph.ModS != 0) {
      for (int k = 0; k < 21; ++k) add(ph.Shift_Number[k], I * dsft[k]);
      // The first two shift derivatives serve two sets of codes, the pair here and the first two
      // entries of Shift_Number.
      add(ph.Shift_Number_1_2[0], I * dsft[0]);
      add(ph.Shift_Number_1_2[1], I * dsft[1]);
    }
    // The same factor as in Common_Entries. Cell and propagation-vector parameters share the class
    // Cell, so the two expressions must stay alike.
    const float K = q * kTwoThetaDeg * I / std::sqrt(sin2 * cos2);
    if (satellite) {
      const auto& kv = ph.Kvec[static_cast<std::size_t>(r.ivk - 1)];
      // Derivatives of s with respect to h, k and l. A component of the propagation vector adds
      // directly to its index, so they hold for it as well.
      const std::array<float, 3> ds{E * h[2] + F * h[1] + 2 * A * h[0], D * h[2] + 2 * B * h[1] + F * h[0],
                                    2 * C * h[2] + D * h[1] + E * h[0]};
      for (int i = 0; i < 3; ++i) add(kv[i], K * ds[i]);
    }
    add(U, I * t * t);
    add(V, I * t);
    add(W, I);
    add(ph.GauSiz, I / cos2);
    for (int k = 0; k < 15; ++k) add(ph.Strain_Number[k], I * (t / 2) * dstr[k]);
    add(ph.Xi, hss * I * t);
    // X is stored without its tan(theta), unlike Y with its 1/cos(theta); it has a class of its
    // own, X_Tan, and Tan_Theta is handed over with the point.
    add(ph.X, I);
    add(ph.Y, I / cs);
    // Pv_Width_Classes has to test the same condition, or these entries would be treated as
    // intensity derivatives.
    if (ph.Size_Model != 0 || ph.Str > 1)
      for (int k = 0; k < 9; ++k) add(ph.Size_Number[k], I * dsiz[k] / cs);
    if (r.Spec_Ref) {
      add(r.Corr[0], I);
      add(r.Corr[1], I);
      add(r.Corr[2], I);
      add(r.Corr[3], I * t * t);
      add(r.Corr[4], I / cs);
    }
  }
  out.DERSTO = std::move(deriv);
  out.Computed = true;
}

}  // namespace rivano

namespace rivano {

// Parameters not named below keep the class Intensity, meaning they change the height and not the
// shape or place. A null r gives the classes common to the phase; a reflection with its own
// corrections needs its own set.
std::vector<Width_Factor> Pv_Width_Classes(const Pv_Pattern& pat, const Pv_Phase& ph, const Pv_Reflection* r) {
  const int npar = std::max(pat.NPAR, 0);
  std::vector<Width_Factor> c(static_cast<std::size_t>(npar), Width_Factor::Intensity);
  auto set = [&](int n, Width_Factor f) {
    if (n >= 1 && n <= npar) c[static_cast<std::size_t>(n - 1)] = f;
  };
  using WF = Width_Factor;
  peak_detail::Common_Classes(pat, ph, c);
  for (const Refined_Code& n : ph.Strain_Number) set(n.Number, WF::Strain);
  set(ph.Xi.Number, WF::Xi);
  set(ph.X.Number, WF::X_Tan);
  set(ph.Y.Number, WF::Lorentz);
  if (ph.Size_Model != 0 || ph.Str > 1)
    for (const Refined_Code& n : ph.Size_Number) set(n.Number, WF::Lorentz);
  if (ph.ModS != 0) {
    for (const Refined_Code& n : ph.Shift_Number) set(n.Number, WF::Position);
    for (const Refined_Code& n : ph.Shift_Number_1_2) set(n.Number, WF::Position);
  }
  // Covers all vectors of the phase, though a reflection has entries just for its own; the others
  // contribute zero whatever their class.
  for (const auto& k : ph.Kvec)
    for (const Kvec_Component& comp : k) set(comp.Number, WF::Cell);
  if (r && r->Spec_Ref) {
    set(r->Corr[0].Number, WF::Gauss_Width);
    set(r->Corr[1].Number, WF::Lorentz);
    set(r->Corr[2].Number, WF::Position);
    set(r->Corr[3].Number, WF::Gauss_Width);
    set(r->Corr[4].Number, WF::Lorentz);
  }
  return c;
}

float Calc_Profile_Cm_Pv(float x, const Pv_Profile_Pattern& pat, std::span<const Pv_Profile_Reflection> refl,
                         std::span<float> deriv) {
  float yc = 0;
  Profile_Work_Type& w = Peak_Shapes().Profile_Work;
  // An empty deriv or a Job of 2 or more in absolute value gives the intensity alone.
  const bool derivatives = !deriv.empty() && std::abs(pat.Job) < 2;
  for (const Pv_Profile_Reflection& rr : refl) {
    if (!rr.Peak || !rr.Phase || !rr.Peak->Computed) continue;
    const Peak_Output& pk = *rr.Peak;
    const Pv_Phase& ph = *rr.Phase;
    const float H = pk.Fwhm;
    if (!(H > 0)) continue;
    const peak_detail::Point_Place pl = peak_detail::Place_Of(x, pat, pk, ph);
    const double pos = pl.pos;
    const float delta = pl.delta, A = pl.A, Fa = pl.Fa, Fb = pl.Fb, slope = pl.slope;
    const bool asym = pl.asym;
    const float eta = pk.Eta;
    const float SL = rr.SL_I + ph.S_L.Value;
    float DL = rr.DL_I + ph.D_L.Value;
    bool no_dl = false;
    // A negative DL is set to zero here too, and the flag tells the shape routine that this term
    // is absent.
    if (DL < 1.0e-5f) {
      DL = 0;
      no_dl = true;
    }
    if (!peak_detail::In_Window(delta, H, pat.Wdt)) continue;
    float omega = 0;
    // The partial derivatives go into the shared work record w. Calc_Width_Derivatives must run
    // before the next peak is evaluated, which would overwrite them.
    gemlat::Calc_PV_Axial_Asymmetry(eta, H, SL, DL, x, pos, w.dOm_dT, w.dOm_dH, w.dOm_dEta, w.dOm_dSL, w.dOm_dDL,
                                    omega, asym, no_dl);
    // Leaves out FF and CORR because the DERSTO entries already contain the corrected intensity.
    // With yr = 0.5, FF = 200 and CORR = 1.1 the peak adds 110 to yc, while K stays 0.5.
    const float yr = A * omega * ph.Scale.Value * rr.L;
    yc += yr * pk.FF * pk.CORR;
    if (derivatives) {
      w.Fwhm = H;
      w.Delta = delta;
      w.Asym_Flag = asym;
      w.Dl_Zero_Flag = no_dl;
      w.X_Point = x;
      w.Peak_Pos = pos;
      Width_Point p;
      p.HG = pk.HG;
      p.HL = pk.HL;
      p.Hs = pk.HSS;
      p.Tan_Theta = pk.Tan_Theta;
      p.Xi = ph.Xi.Value;
      p.K = yr;
      p.Omega = omega;
      p.Fa = Fa;
      p.Fb = Fb;
      p.A = A;
      p.dAm_dz = slope;
      p.HG_Clamped = pk.HG_Negative;
      p.HL_Clamped = pk.HL_Negative;
      Calc_Width_Derivatives(rr.Classes, pk.DERSTO, p, deriv);
    }
  }
  return yc;
}

}  // namespace rivano
