/*
 * Calculates the profile of an energy-dispersive powder pattern in two stages that share the
 * Energy_Peak records. Calc_Peaks_Energy runs first, reflection by reflection, and stores
 * position, widths, intensity and a sparse derivative list. Calc_Profile_Energy then sums the
 * peaks that reach a point and scales the stored derivatives by factors that depend on the point.
 * Computed links the stages: a peak without it is skipped. Calc_Profile_Energy passes shape
 * parameters through the shared Peak_Shapes state, so they have to be set before the shape is
 * evaluated.
 */
#include "refine/profile/energy_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/units/units.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

namespace {

float Val(const Energy_Phase& ph, Energy_Slot s) { return ph[s].value; }

// Shape 4 and codes above 7 are refused here; their reflections stay uncomputed and are counted in
// Other_Shape.
bool Energy_Shape(int npr) { return (npr >= 0 && npr <= 3) || npr == 5 || npr == 6 || npr == 7; }

}  // namespace

// Codes 2 and 3 count with either sign, 4 only when positive. For other codes Peak_Intensity gives
// zero.
bool Energy_Job_Has_Intensity(int jbt) {
  return jbt == 0 || jbt == 4 || std::abs(jbt) == 2 || std::abs(jbt) == 3;
}

// Zero and StE2 are added here, not in E0, so the profile and the window tests must take the
// position from this function. With E0 = 10, Zero = 0.1, StE2 = 0.02 and d = 2 the peak lies at 10
// + 0.1 + 0.005 = 10.105.
double Energy_Peak_Position(const Energy_Peak& pk, const Energy_Pattern& pat) {
  return pk.E0 + static_cast<double>(pat.Zero.value) + static_cast<double>(pat.StE2.value / (pk.d * pk.d));
}

void Calc_Peaks_Energy(int index, const Energy_Reflection& r, const Energy_Pattern& pat,
                       std::span<const Energy_Phase> phases, const Cw_Intensity_Function& intensity,
                       const Tof_Intensity_Factor& factor, bool derivatives, Energy_Peak& out,
                       Energy_Cycle_Flags& flags, int listing_unit) {
  // Whatever the reflection held from an earlier cycle is no longer used at any point.
  out.Stored.clear();
  // Set back to true only after the intensity is known, so an early return leaves a peak that the
  // profile skips, whatever its other fields hold.
  out.Computed = false;
  if (r.Phase < 1 || static_cast<std::size_t>(r.Phase) > phases.size()) return;
  const Energy_Phase& ph = phases[static_cast<std::size_t>(r.Phase - 1)];
  // A phase not in the pattern leaves the peak data as they were.
  if (!ph.Active) return;

  const Reflection_Vector rv = Vector_Of<Energy_Slot>(r, ph);
  const float h = rv.h, k = rv.k, l = rv.l;
  const std::array<Refined_Term, 3>* kv = rv.kv;
  const float q = rv.Q;
  const auto [A, B, C, D, E, F] = rv.G;
  // Written as a negated comparison so that NaN is rejected along with zero and negative values,
  // before the root and the division.
  if (!(q > 0.0f) || !std::isfinite(q)) return;
  const float dinv = std::sqrt(q);
  const float d = 1.0f / dinv;
  const float ste1 = pat.StE1.value;
  const float E1 = ste1 * dinv;
  out.E1 = E1;
  const Cw_Microstructure& mi = r.Micro;
  const int npr = ph.Npr;
  const float xi = Val(ph, Energy_Slot::Xi);
  float Xp = 0.0f, Yp = 0.0f, spart = mi.S;
  out.Hss = 0.0f;
  // For shape 7, Xi splits the strain between the two widths: a share xi of the root goes to the
  // Lorentzian, the square of the rest to the Gaussian. With xi = 0.5 and S = 4, Hss is 2, Xp
  // gains 1 and spart is 1. Other shapes put all of S in the Gaussian.
  if (npr == 7) {
    out.Hss = std::sqrt(std::abs(mi.S));
    Xp = xi * out.Hss + Val(ph, Energy_Slot::X);
    Yp = mi.FS + Val(ph, Energy_Slot::Y);
    spart = (1.0f - xi) * (1.0f - xi) * mi.S;
  }
  const float E0 = mi.dT + E1;
  // The position itself from the metric summed in double.
  out.E0 = static_cast<double>(mi.dT) + static_cast<double>(ste1) * std::sqrt(std::max(rv.Q_Double, 0.0));
  out.d = d;
  const float U = Val(ph, Energy_Slot::U), V = Val(ph, Energy_Slot::V);
  // A quadratic in E1, the energy before the shift dT, which is why the StE1 width derivative
  // below differentiates with respect to E1.
  const float hg2 = r.GGI + Val(ph, Energy_Slot::W) + Val(ph, Energy_Slot::GauSiz) + V * E1 + (spart + U) * E1 * E1;
  out.HG_Clamped = hg2 < 0.0f;
  out.HG2 = hg2;
  out.HL_Clamped = false;
  if (hg2 < 0.0f) {
    out.HG = 1.0e-10f;
    flags.hg_flag = -1;
    if (listing_unit > 0)
      // [bound: width-floor]
      units::Write(listing_unit, "(A,F8.3,A,I4,A)", " => Square of FWHM(G) < 0 at Energy: ", E0,
                   " for phase no. ", r.Phase, " -> Fixing to HG=1.0e-10");
  } else {
    // A square of exactly zero is not clamped: HG becomes 0, and if H is then also zero the
    // profile skips the peak.
    out.HG = std::sqrt(hg2);
  }
  out.H = out.HG;
  out.HL = 0.0f;
  out.Eta = 0.0f;
  if (npr == 7) {
    float HL = Xp * E1 + r.CCI + Yp;
    out.HL_Clamped = HL < 0.0f;
    if (HL < 0.0f) {
      HL = 1.0e-10f;
      flags.hl_flag = -1;
      if (listing_unit > 0)
        // [bound: width-floor]
        units::Write(listing_unit, "(A,F8.3,A,I4,A)", " => Lorentzian FWHM < 0 at Energy: ", E0,
                     " for phase no. ", r.Phase, " -> Fixing to HL=1.0e-10");
    }
    out.HL = HL;
    // Combines both widths into the total H and the mixing Eta, so it must follow the two clamps.
    Calc_TCH_Fwhm_Eta(out.HG, HL, out.H, out.Eta);
  }
  if (!Energy_Shape(npr)) {
    // A shape the energy profile does not evaluate: it contributes nothing.
    ++flags.Other_Shape;
    return;
  }

  std::vector<std::pair<int, float>> dI;
  // q / 4 is 1/(4d^2), which equals (sin theta / lambda)^2, the argument the intensity function
  // expects.
  out.FF = Peak_Intensity(Energy_Job_Has_Intensity(ph.Jbt), intensity, index, r, q / 4.0f, dI, flags.No_Structure_Factor);
  out.Intensity_Factor = factor ? factor(r, d) : r.Multiplicity;
  out.Computed = true;
  // Calc_Profile_Energy applies the same limit on Job; change both together.
  if (!derivatives || std::abs(pat.Job) >= 2) return;

  const float I = out.FF;
  const float scale = Val(ph, Energy_Slot::Scale);
  // Entries other than the intensity ones carry scale times intensity, because the profile later
  // multiplies them only by Kp and a logarithmic derivative.
  const float SI = scale * I;
  auto& st = out.Stored;
  using WF = Width_Factor;
  Store_Intensity_Derivatives(st, ph[Energy_Slot::Scale], I, dI, WF::Intensity);

  // Position.
  Store_Derivative(st, pat.Zero, SI, WF::Position);
  Store_Derivative(st, pat.StE1, SI * dinv, WF::Position);
  Store_Derivative(st, pat.StE2, SI * q, WF::Position);
  if (ph.Shift_Model)
    for (std::size_t i = 0; i < ph.Shift.size(); ++i) Store_Derivative(st, ph.Shift[i], mi.ddT[i] * SI, WF::Position);
  // Chain rule through q = 1/d^2: the position is StE1 sqrt(q) + StE2 q, so its slope is 0.5 StE1
  // d + StE2. With StE1 = 6, d = 2 and StE2 = 0 the slope is 6, and raising A by 0.01 for h = 1
  // moves the peak by about 0.06.
  const float Fq = (0.5f * ste1 * d + pat.StE2.value) * SI;
  Store_Derivative(st, ph[Energy_Slot::Cell_A], h * h * Fq, WF::Position);
  Store_Derivative(st, ph[Energy_Slot::Cell_B], k * k * Fq, WF::Position);
  Store_Derivative(st, ph[Energy_Slot::Cell_C], l * l * Fq, WF::Position);
  Store_Derivative(st, ph[Energy_Slot::Cell_D], k * l * Fq, WF::Position);
  Store_Derivative(st, ph[Energy_Slot::Cell_E], h * l * Fq, WF::Position);
  Store_Derivative(st, ph[Energy_Slot::Cell_F], h * k * Fq, WF::Position);
  if (kv) {
    // These are the derivatives of q by h, k and l, taken at the indices with the propagation
    // vector already added.
    Store_Derivative(st, (*kv)[0], (2.0f * A * h + F * k + E * l) * Fq, WF::Position);
    Store_Derivative(st, (*kv)[1], (F * h + 2.0f * B * k + D * l) * Fq, WF::Position);
    Store_Derivative(st, (*kv)[2], (E * h + D * k + 2.0f * C * l) * Fq, WF::Position);
  }
  // StE1 also scales E1 in the widths (and in the mixing of shape 5).
  Store_Derivative(st, pat.StE1, (V + 2.0f * (spart + U) * E1) * dinv * SI, WF::Gauss_Width);

  // Widths.
  Store_Derivative(st, ph[Energy_Slot::U], E1 * E1 * SI, WF::Gauss_Width);
  Store_Derivative(st, ph[Energy_Slot::V], E1 * SI, WF::Gauss_Width);
  Store_Derivative(st, ph[Energy_Slot::W], SI, WF::Gauss_Width);
  Store_Derivative(st, ph[Energy_Slot::GauSiz], SI, WF::Gauss_Width);
  if (npr == 7) {
    for (std::size_t i = 0; i < ph.Strain.size(); ++i) Store_Derivative(st, ph.Strain[i], 0.5f * E1 * mi.dS[i] * SI, WF::Strain);
    Store_Derivative(st, ph[Energy_Slot::X], SI, WF::X_Tan);
    Store_Derivative(st, ph[Energy_Slot::Y], SI, WF::Lorentz);
    Store_Derivative(st, ph[Energy_Slot::Xi], out.Hss * E1 * SI, WF::Xi);
    // E1 also enters the Lorentzian width through Xp, so StE1 gets a further entry here; entries
    // with the same parameter number add up in the profile.
    Store_Derivative(st, pat.StE1, Xp * dinv * SI, WF::Lorentz);
    if (ph.Size_Active)
      for (std::size_t i = 0; i < ph.Size.size(); ++i) Store_Derivative(st, ph.Size[i], mi.dFS[i] * SI, WF::Lorentz);
  } else {
    for (std::size_t i = 0; i < ph.Strain.size(); ++i) Store_Derivative(st, ph.Strain[i], E1 * E1 * mi.dS[i] * SI, WF::Gauss_Width);
    if (npr == 5) {
      Store_Derivative(st, ph[Energy_Slot::Shape1], SI, WF::Eta);
      Store_Derivative(st, ph[Energy_Slot::X], E0 * SI, WF::Eta);
      // The mixing of shape 5 is X E0 + Shape1, and E0 contains StE1 times dinv.
      Store_Derivative(st, pat.StE1, Val(ph, Energy_Slot::X) * dinv * SI, WF::Eta);
    } else if (npr == 6) {
      Store_Derivative(st, ph[Energy_Slot::Shape1], SI, WF::Pearson_M);
    }
  }
}

namespace {

// Whether a point at the distance Delta from a peak lies in its window of wdt2 squared widths
// H: the one test of the profile and of Energy_Peak_Reaches.
inline bool In_Window(float Delta, float H, float wdt2) { return H > 0.0f && !(Delta * Delta / (H * H) > wdt2); }

}  // namespace

bool Energy_Peak_Reaches(float x, const Energy_Pattern& pat, const Energy_Peak& pk) {
  if (!pk.Computed) return false;
  // The difference is formed in double and only then narrowed, so that the small distance keeps
  // its digits.
  const float Delta = static_cast<float>(static_cast<double>(x) - Energy_Peak_Position(pk, pat));
  return In_Window(Delta, pk.H, pat.Wdt * pat.Wdt);
}

std::pair<double, double> Energy_Window_Extent(const Energy_Pattern& pat, const Energy_Peak& pk) {
  // The reversed pair marks an empty window.
  if (!pk.Computed || !(pk.H > 0.0f)) return {1.0, 0.0};
  // The 0.1 percent margin keeps rounding from excluding a point that In_Window accepts. With Wdt
  // = 8 and H = 0.2 the half-width is 1.6016 instead of 1.6.
  const double T = Energy_Peak_Position(pk, pat), w = 1.001 * static_cast<double>(pat.Wdt) * pk.H;
  return {T - w, T + w};
}

// Returns the calculated value at x, summed over the inclusive range first to last. Derivatives
// are added to deriv, which the caller must clear; an empty deriv asks for the value alone.
float Calc_Profile_Energy(float x, int first, int last, const Energy_Pattern& pat,
                          std::span<const Energy_Phase> phases, std::span<const Energy_Peak> peaks,
                          std::span<const Energy_Reflection> refl, std::span<float> deriv) {
  Peak_Shape_State& ps = Peak_Shapes();
  Profile_Work_Type& w = ps.Profile_Work;
  w.X_Point = x;
  const int n = pat.Number;
  const bool with_deriv = !deriv.empty() && std::abs(pat.Job) < 2;
  const float wdt2 = pat.Wdt * pat.Wdt;
  float yc = 0.0f;
  const int nr = static_cast<int>(std::min(peaks.size(), refl.size()));
  for (int j = std::max(first, 0); j <= last && j < nr; ++j) {
    const Energy_Peak& pk = peaks[static_cast<std::size_t>(j)];
    if (!pk.Computed) continue;
    const Energy_Reflection& r = refl[static_cast<std::size_t>(j)];
    // The index needs no test here because Computed is set only after the phase number was
    // checked, provided the same phase table is passed to both stages.
    const Energy_Phase& ph = phases[static_cast<std::size_t>(r.Phase - 1)];
    const int p = r.Phase, npr = ph.Npr;
    w.Current_Phase = p;
    const float H = pk.H;
    if (!(H > 0.0f)) continue;
    switch (npr) {
      case 5:
        // The slot is per phase and pattern, but the mixing varies with the peak's energy, so it
        // is rewritten for each reflection before evaluation.
        ps.Shape_Eta(p, n) = Val(ph, Energy_Slot::X) * pk.E0 + Val(ph, Energy_Slot::Shape1);
        break;
      case 6:
        ps.Shape_Eta(p, n) = Val(ph, Energy_Slot::Shape1);
        // A failed normalisation ends the point with the sum reached so far; a shape error below
        // does the same.
        if (!Calc_Pearson7_Norm(n)) return yc;
        break;
      case 7:
        ps.Shape_Eta(p, n) = pk.Eta;
        break;
      default:
        break;
    }
    const double T = Energy_Peak_Position(pk, pat);
    const float Delta = static_cast<float>(static_cast<double>(x) - T);
    w.Peak_Pos = T;
    w.Delta = Delta;
    w.Fwhm = H;
    w.Asym_Flag = false;
    w.Asym_SL = w.Asym_DL = 0.0f;
    if (!In_Window(Delta, H, wdt2)) continue;
    const float t = Delta * Delta / (H * H);
    const float om = Calc_Profile_Value(n, npr, t, T);
    if (ps.Error) return yc;
    const float Kp = om * pk.Intensity_Factor;
    yc += Val(ph, Energy_Slot::Scale) * pk.FF * Kp;
    if (!with_deriv || pk.Stored.empty()) continue;
    Width_Factor_Table f;
    const float xi = Val(ph, Energy_Slot::Xi);
    if (npr == 7) {
      f = Tch_Width_Factors({pk.HG, pk.HL, pk.Hss, pk.E1, xi, Kp, om, 0.0f, 0.0f, 1.0f, 0.0f, pk.HG_Clamped, pk.HL_Clamped});
    } else {
      // Starting from 1 leaves the Intensity factor neutral: those entries already hold the full
      // derivative apart from Kp.
      f.fill(1.0f);
      const float Dl = w.Dlog_Dt;
      // These factors are derivatives of the logarithm of the profile, by HG^2, position or shape
      // parameter. A clamped width gets zero because it no longer follows its parameters.
      auto set = [&f](Width_Factor c, float v) { f[static_cast<std::size_t>(c)] = v; };
      set(Width_Factor::Gauss_Width, pk.HG_Clamped ? 0.0f : (2.0f * t * Dl - 1.0f) / (2.0f * H * H));
      set(Width_Factor::Position, 2.0f * Delta * Dl / (H * H));
      if (npr == 5) {
        set(Width_Factor::Eta, om != 0.0f ? Pseudo_Voigt_Deriv_Eta(t) / (H * om) : 0.0f);
      } else if (npr == 6) {
        const float lc = 1.0f + t * ps.P7_C(p, n);
        set(Width_Factor::Pearson_M, t * ps.P7_A(p, n) / lc + ps.P7_Dlnorm(p, n) - std::log(lc));
      }
    }
    for (const Stored_Derivative& e : pk.Stored) {
      // Parameter numbers start at 1, so number 3 goes to deriv[2]; numbers beyond the span are
      // ignored.
      const auto v = static_cast<std::size_t>(e.number - 1);
      if (v < deriv.size()) deriv[v] += e.value * Kp * f[static_cast<std::size_t>(e.quantity)];
    }
  }
  return yc;
}

}  // namespace rivano
