/*
 * Builds the correction factor of one reflection in stages, each multiplying the product so far,
 * and stores it in CORR. Every stage divides its derivatives by its own factor; since the factors
 * multiply, these are already relative derivatives of the whole product and later stages need not
 * touch them. The refinable histogram and the Chebyshev differences have their own functions,
 * which the main one calls. Between calls the code itself keeps only the flags of patterns that
 * have reported a wavelength outside their histogram.
 */
#include "refine/sxtal/laue_corrections.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/math/general_maths.h"
#include "platform/fortio/fortio.h"
#include "refine/base/message_sink.h"
#include "refine/base/run_error.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/model/laue_pattern_report.h"
#include "refine/sxtal/laue_wavelengths.h"

namespace rivano {

namespace {

// Bounds both the scan for coefficients in use and the array of their Chebyshev differences.
constexpr int kMaxSpectrumTerms = 60;
constexpr int kEfficiencyTerms = 12;
constexpr int kFirstSpectrumSlot = global_slot::Laue_Spectrum;   // c_i (or F_i) in global element 40 + i

// One flag per pattern, kept across calls until Reset_Laue_Corrections clears them.
std::array<bool, NPATT>& Told_Outside() {
  static std::array<bool, NPATT> t{};
  return t;
}

// A pattern beyond the stored ones reads as 0, which for an extinction parameter means a factor of
// 1.
float PPV(int p, int s, int n) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  return n <= pp.patterns ? pp.V(p, s, n) : 0.0f;
}
int PPN(int p, int s, int n) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  return n <= pp.patterns ? pp.N(p, s, n) : 0;
}

// Parameter numbers count from 1, so number 3 fills element 2. Number 0 (not refined) and numbers
// past the end are dropped, which lets a caller that wants no derivatives pass an empty span.
void Set_Deriv(std::span<float> deriv, int number, float v) {
  if (number >= 1 && static_cast<std::size_t>(number) <= deriv.size()) deriv[static_cast<std::size_t>(number - 1)] = v;
}

// The text is only noted here; the intensity passes fetch it at their end and write it once,
// instead of a line for each reflection.
void Extinction_Warning(const std::array<float, 3>& H) {
  char idx[40];
  std::snprintf(idx, sizeof idx, "%8.2f%8.2f%8.2f", static_cast<double>(H[0]), static_cast<double>(H[1]),
                static_cast<double>(H[2]));
  // [bound: extinction-correction]
  Note_Extinction_Warning(std::string(" ----> WARNING!: Extinction correction fixed to 1.0 for reflection: ") + idx +
                          "  Check cell parameters !!!");
}

// Clamped before rounding so that the result fits an int; an index of 2.9997 becomes 3.
int Nearest(float v) { return static_cast<int>(std::lround(std::clamp(v, -1.0e6f, 1.0e6f))); }

}  // namespace

void Reset_Laue_Corrections() { Told_Outside().fill(false); }

void Chebyshev_Differences(int n, float lambda, int k, std::span<float> d) {
  const Pattern_Instrument& in = pcr::Inst(n);
  const float mid = 0.5f * (in.Lambda_min + in.Lambda_max);
  const float w = in.Lambda_max - in.Lambda_min;
  // A range of zero width reduces every wavelength to 0, so all differences vanish instead of
  // dividing by zero.
  auto reduced = [&](float l) { return w != 0.0f ? std::clamp(2.0f * (l - mid) / w, -1.0f, 1.0f) : 0.0f; };
  const float ax = std::acos(reduced(lambda)), an = std::acos(reduced(in.Lambda_norm));
  for (int i = 1; i <= k && static_cast<std::size_t>(i) <= d.size(); ++i)
    d[static_cast<std::size_t>(i - 1)] = std::cos(static_cast<float>(i) * ax) - std::cos(static_cast<float>(i) * an);
}

Histogram_Flux Incident_Spectrum_Interpolate(int n, float lambda) {
  Histogram_Flux out;
  const Pattern_Instrument& in = pcr::Inst(n);
  const int npts = std::min(in.Inc_Spect, static_cast<int>(in.Histogram_Wavelength.size()));
  if (npts < 2) return out;
  const std::vector<float>& x = in.Histogram_Wavelength;
  // Both end points belong to the histogram; beyond them nothing is extrapolated and ok stays
  // false.
  if (lambda < x.front() || lambda > x[static_cast<std::size_t>(npts - 1)]) return out;
  int i = gemlat::Locate_Real_N(x, npts, lambda);
  if (i < 1) return out;
  // Keeps point i + 1 inside the table when the search ends on the last point.
  i = std::min(i, npts - 1);
  const float x0 = x[static_cast<std::size_t>(i - 1)], x1 = x[static_cast<std::size_t>(i)];
  const float m = x1 != x0 ? (lambda - x0) / (x1 - x0) : 0.0f;
  Pattern_Global_Parameter_Array& pg = pcr::PG();
  // Points count from 1: the flux of point i is held in slot kFirstSpectrumSlot + i - 1, its
  // wavelength in x[i - 1].
  const int s0 = kFirstSpectrumSlot + i - 1, s1 = s0 + 1;
  const float f0 = pg.V(s0, n), f1 = pg.V(s1, n);
  out.f = f0 + m * (f1 - f0);
  out.p_left = pg.N(s0, n);
  out.p_right = pg.N(s1, n);
  // The weights are the derivatives of f by the two point values, not yet divided by f. A quarter
  // of the way from flux 4 to flux 6, f is 4.5 and the weights are 0.75 and 0.25.
  out.w_left = out.p_left != 0 ? 1.0f - m : 0.0f;
  out.w_right = out.p_right != 0 ? m : 0.0f;
  out.ok = true;
  return out;
}

// s is sin(theta)/lambda, and F2 enters only through the extinction; the scale is left to the
// caller. REFS and BETI of the slot must be filled before. Only elements of refined parameters are
// written to deriv, so the caller has to clear it first. With a pattern, phase or slot out of
// range nothing is written, CORR included.
void Calc_Laue_Corrections(int n, int iref, int ip, const std::array<float, 3>& H, float s, float lambda, float F2,
                           int iobs, std::span<float> deriv) {
  if (n < 1 || n > NPATT || ip < 1 || ip > NPHT) return;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  if (!ra.CORR.Allocated() || iref < 1 || iref > ra.CORR.Extent(0) || n > ra.CORR.Extent(1)) return;
  const Pattern_Instrument& in = pcr::Inst(n);
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(ip - 1)];
  Laue_Data_Type& L = Laue_Data();
  const bool obs = iobs >= 1 && static_cast<std::size_t>(iobs) <= L.Laue_Obs_Flux.size() &&
                   static_cast<std::size_t>(iobs) <= L.Laue_Obs_Eff.size() && static_cast<std::size_t>(iobs) <= L.Laue_Obs_Ext.size() &&
                   static_cast<std::size_t>(iobs) <= L.Laue_Obs_Hkl.size();
  // Wraps to a huge index when iobs is 0, so it may be used only where obs holds.
  const auto o = static_cast<std::size_t>(iobs - 1);

  // 1-4. Lorentz factor.
  const bool all_zero = in.Inc_Spect == 0 && in.Abs_Model == 0 && in.Det_Eff == 0;
  // With spectrum, absorption and efficiency models all 0, neither the Lorentz factor nor 1/cos nu
  // is applied, and the function ends after the extinction.
  float lp = all_zero ? 1.0f : ra.REFS(iref, 3, n);
  const float cos_nu = std::cos(ra.BETI(iref, n) / 57.29578f);
  if (ph.Minus_K == 'Y' && Commands_Of(ip).Eff_Moment && ra.IHKL(iref, n) != 0) lp *= static_cast<float>(ph.Nvk);
  // Indices 0 0 0 get no extinction, flux or efficiency, no derivatives and no entry in the
  // observation arrays.
  if (std::fabs(H[0]) + std::fabs(H[1]) + std::fabs(H[2]) <= 1.0e-5f) {
    ra.CORR(iref, n) = lp;
    return;
  }

  // 5-6. Extinction.
  float ext = 1.0f;
  const int model = Profile_Of(ip).Ext_Model;
  if (model == 1 || model == 4) {
    // By Bragg's law s times lambda is sin(theta). The negated test below also catches a NaN, for
    // which asin would give nothing usable.
    const float a = s * lambda;
    if (!(std::fabs(a) <= 1.0f)) {
      Extinction_Warning(H);
    } else {
      const float s2t = std::sin(2.0f * std::asin(a));
      const float l3 = lambda * lambda * lambda;
      if (model == 1) {
        const float U = s2t != 0.0f ? 0.001f * F2 * l3 / s2t : 0.0f;
        // [bound: ext1-floor]
        float x = PPV(ip, 13, n);
        // A negative parameter would make the factor larger than 1. The small positive value
        // replacing it is also written to the model, so the refinement goes on from there.
        if (x < 0.0f) {
          x = 1.0e-5f;
          auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
          if (n <= pp.patterns) pp.V(ip, phase_slot::Extinction, n) = x;
        }
        // With x = 2 and U = 1.5, arg is 4 and ext 0.5; the relative derivative is -0.5 * 1.5 *
        // 0.125 / 0.5 = -0.1875.
        const float arg = 1.0f + x * U;
        ext = arg > 0.0f ? 1.0f / std::sqrt(arg) : 1.0f;
        const float inv = ext < 1.0e-10f ? 0.0f : 1.0f / ext;
        if (const int num = PPN(ip, 13, n)) Set_Deriv(deriv, num, -0.5f * U * ext * ext * ext * inv);
      } else {
        const int jtyp = ph.Pp[static_cast<std::size_t>(n - 1)].Jtyp;
        const float kf = jtyp == 0 || jtyp == 2 ? 1.0e-6f : 0.001f;
        const float den = s2t * s * s;
        const float u = den != 0.0f ? 0.25f * kf * F2 * l3 / den : 0.0f;
        // The order has to match the six parameters from slot 13 on: hh, kk, ll, hk, hl, kl.
        const std::array<float, 6> t = {H[0] * H[0], H[1] * H[1], H[2] * H[2], H[0] * H[1], H[0] * H[2], H[1] * H[2]};
        float Q = 0.0f;
        for (int j = 0; j < 6; ++j) Q += PPV(ip, 13 + j, n) * t[static_cast<std::size_t>(j)];
        // Q takes the place of the single parameter and, unlike it, may be negative; where arg is
        // not positive there is no root to take and ext is 1.
        const float arg = 1.0f + u * Q;
        ext = arg > 0.0f ? 1.0f / std::sqrt(arg) : 1.0f;
        const float inv = ext < 1.0e-10f ? 0.0f : 1.0f / ext;
        for (int j = 0; j < 6; ++j)
          if (const int num = PPN(ip, 13 + j, n))
            Set_Deriv(deriv, num, t[static_cast<std::size_t>(j)] * (-0.5f * u * ext * ext * ext) * inv);
      }
      if (obs) L.Laue_Obs_Ext[o] = ext;
    }
  }
  float corr = lp * ext;
  // Stored already here for the exit on the next line; otherwise the full product replaces it at
  // the end.
  ra.CORR(iref, n) = corr;
  if (all_zero) return;

  // 8-9. Incident spectrum.
  float f = 1.0f;
  Pattern_Global_Parameter_Array& pg = pcr::PG();
  if (in.Inc_Spect == 1) {
    // The terms in use end at the first coefficient that is practically zero, so coefficients have
    // to be given without gaps: 0.3, 0, 0.2 counts as one term.
    int k = 0;
    while (k < kMaxSpectrumTerms && std::fabs(pg.V(kFirstSpectrumSlot + k, n)) > 1.0e-10f) ++k;
    if (k > 0) {
      std::array<float, kMaxSpectrumTerms> d{};
      Chebyshev_Differences(n, lambda, k, d);
      float sum = 0.0f;
      for (int i = 0; i < k; ++i) sum += pg.V(kFirstSpectrumSlot + i, n) * d[static_cast<std::size_t>(i)];
      f = std::exp(-sum);
      const float inv = f < 1.0e-10f ? 0.0f : 1.0f / f;
      for (int i = 0; i < k; ++i)
        if (const int num = pg.N(kFirstSpectrumSlot + i, n)) Set_Deriv(deriv, num, (-f * d[static_cast<std::size_t>(i)]) * inv);
    }
  } else if (in.Inc_Spect == 2) {
    // The fixed histogram has no parameters and so no derivatives. Where no histogram is stored
    // for the pattern, the flux stays 1.
    const Laue_Histogram_State& hs = Laue_Histograms();
    const auto u = static_cast<std::size_t>(n - 1);
    const auto& bk = Dims().Arrays.Pattern_Arrays.BK;
    if (u < hs.Points.size() && u < hs.Histogram_Lambdas.size() && bk.Allocated() && n <= bk.Extent(1)) {
      const int npts = std::min<int>(hs.Points[u], static_cast<int>(std::min<std::int64_t>(bk.Extent(0), hs.Histogram_Lambdas[u].size())));
      const std::vector<float>& x = hs.Histogram_Lambdas[u];
      if (npts == 1) {
        f = bk(1, n);
      } else if (npts >= 2) {
        const int i = std::clamp(gemlat::Locate_Real_N(x, npts, lambda), 1, npts);
        if (i >= npts || lambda >= x[static_cast<std::size_t>(npts - 1)]) {
          // At and past the last wavelength the histogram keeps its last value.
          f = bk(npts, n);
        } else {
          // x counts from 0 and bk from 1, so x[i - 1] and bk(i, n) belong to the same point.
          const float x0 = x[static_cast<std::size_t>(i - 1)], x1 = x[static_cast<std::size_t>(i)];
          f = x1 != x0 ? bk(i, n) + (lambda - x0) * (bk(i + 1, n) - bk(i, n)) / (x1 - x0) : bk(i, n);
        }
      }
    }
  } else if (in.Inc_Spect >= 3) {
    const Histogram_Flux h = Incident_Spectrum_Interpolate(n, lambda);
    if (!h.ok) {
      bool& told = Told_Outside()[static_cast<std::size_t>(n - 1)];
      if (!told) {
        told = true;
        Write_Screen_Line(fortio::Format("(A,I3,A)", "  Error in Incident_Spectrum_Interpolate: pattern", n,
                                         ", wavelength outside the histogram (flux 1)"));
      }
    } else {
      f = h.f;
      // Turns the weights into relative derivatives; a flux that is practically zero or negative
      // gives 0 instead of a quotient.
      const float inv = f < 1.0e-10f ? 0.0f : 1.0f / f;
      if (h.p_left) Set_Deriv(deriv, h.p_left, h.w_left * inv);
      if (h.p_right) Set_Deriv(deriv, h.p_right, h.w_right * inv);
    }
  }
  if (obs) L.Laue_Obs_Flux[o] = f;
  corr *= f;

  // 10-11. Detector efficiency.
  float E = 1.0f;
  if (in.Det_Eff == 0) {
    E = cos_nu != 0.0f ? 1.0f / cos_nu : 1.0f;
  } else if (in.Det_Eff == 1) {
    std::array<float, kEfficiencyTerms> d{};
    Chebyshev_Differences(n, lambda, kEfficiencyTerms, d);
    float sum = 0.0f;
    for (int i = 0; i < kEfficiencyTerms; ++i)
      sum += pg.V(global_slot::Laue_Efficiency + i, n) * d[static_cast<std::size_t>(i)];
    // With a sum of 0.2 and cos nu = 0.8 the efficiency is 1.25. The derivative by coefficient i
    // is d_i / cos nu, divided by E like the others.
    E = cos_nu != 0.0f ? 1.0f + sum / cos_nu : 1.0f;
    const float inv = E < 1.0e-10f ? 0.0f : 1.0f / E;
    for (int i = 0; i < kEfficiencyTerms; ++i)
      if (const int num = pg.N(global_slot::Laue_Efficiency + i, n); num && cos_nu != 0.0f)
        Set_Deriv(deriv, num, d[static_cast<std::size_t>(i)] / cos_nu * inv);
  }
  if (obs) {
    L.Laue_Obs_Eff[o] = E;
    L.Laue_Obs_Hkl[o] = {Nearest(H[0]), Nearest(H[1]), Nearest(H[2])};
  }
  ra.CORR(iref, n) = corr * E;
}

}  // namespace rivano
