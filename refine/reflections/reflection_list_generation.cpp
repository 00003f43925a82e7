/*
 * Turns a phase's unit cell, symmetry and propagation vectors into entries of the shared
 * reflection arrays for one pattern. Generate_Reflections_Laue derives the limits, picks the
 * group, asks the library for base reflections, adds the satellites and passes the vectors it
 * keeps through Reflection_Entry_Position and then Fill_Reflection_Entry, once per wavelength. The
 * arrays and the counts are program-wide state: a phase's entries start after those counted for
 * lower phase numbers, so the phases of a pattern must be generated in ascending order. The
 * positions, widths and starting intensities written here are put in their final order by the
 * closing sort.
 */
#include "refine/reflections/reflection_list_generation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/math/general_maths.h"
#include "lib/reflections/reflection_generation.h"
#include "lib/reflections/reflections.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/peaks/tof_peak_shapes.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/reader_support.h"
#include "refine/profile/peak_shapes.h"
#include "refine/reflections/near_vectors.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"

namespace rivano {

namespace {

// Caps theta at the upper limit, so that sin(theta) still grows with the angle when a margin is
// added to a pattern ending near 180 degrees.
constexpr float Max_Bragg_Angle = 1.5620697f;   // 89.5 degrees in radians

// Phase-parameter indices of the width rules.
enum : int {
  P_Scale = 1, P_U = 3, P_V = 4, P_W = 5, P_Alpha0 = 14, P_X = 15, P_Y = 16, P_LorStr = 33,
  P_GauSiz = 34, P_Beta0 = 35, P_Alpha1 = 36, P_Beta1 = 37, P_Shp1 = 41, P_Shp2 = 42, P_Ur = 46,
  P_Vr = 47, P_Wr = 48, P_LStr = 49, P_Alph0t = 60, P_Beta0t = 61, P_Alph1t = 62, P_Beta1t = 63
};

// A width polynomial can go negative for some parameter values; the width is then taken as zero
// instead of becoming NaN. A NaN argument fails the comparison and still comes out as NaN.
float Sqrt_Or_Zero(float x) { return x < 0.0f ? 0.0f : std::sqrt(x); }

bool Two_Wavelengths(const Generation_Pattern& p) {
  return std::fabs(p.Lambda[1]) >= 0.001f && std::fabs(p.Lambda[1] - p.Lambda[0]) >= 1e-6f;
}

int Nint(float x) { return Nint_Index(x); }

// Does not return: reader::Stop ends the run. The listing line is optional, the screen line is
// written in both cases.
[[noreturn]] void Too_Many_Reflections(int max_reflt, bool listing) {
  if (listing) reader::Listing(fortio::Format("(I4,A)", max_reflt, "  Too many reflections"));
  Write_Screen_Line(fortio::Format("(A,I8)", " Too many reflections", max_reflt));
  reader::Stop(" Too many reflections ");
}

// Arrays are indexed (entry, pattern), REFS (entry, column, pattern), with 1-based entries. The
// REFS columns filled here are 1 the width, 2 X0, 3 the intensity factor, 4 sin2(theta) or d, and
// 5 and 6 the two asymmetry terms of time-of-flight profiles.
Reflection_Arrays_Type& RA() { return Dims().Arrays.Reflection_Arrays; }

}  // namespace

// The symbols start with a blank so that they can be appended directly to a lattice letter: "F"
// and class "m-3m" give "F m -3 m". A class not in the table falls back to " -1", the lowest Laue
// symmetry.
std::string Laue_Spaced_Symbol(std::string_view laue_text) {
  static const std::array<std::pair<const char*, const char*>, 11> table{{
      {"-1", " -1"}, {"2/m", " 2/m"}, {"mmm", " m m m"}, {"4/m", " 4/m"}, {"4/mmm", " 4/m m m"},
      {"-3", " -3"}, {"-3m", " -3 m"}, {"6/m", " 6/m"}, {"6/mmm", " 6/m m m"}, {"m-3", " m -3"},
      {"m-3m", " m -3 m"}}};
  const std::string_view t = ftext::Trim(laue_text);
  for (const auto& [laue, spaced] : table)
    if (t == laue) return spaced;
  return " -1";
}

// Returns a 1-based point number, kept within the pattern. It is 1 even for a pattern without
// points, so a caller must still check the column size before reading.
int Observed_Point_At(const Generation_Pattern& pat, float x) {
  const int npts = static_cast<int>(pat.TXV.size() > 0 ? pat.TXV.size() : pat.Y.size());
  if (npts < 1) return 1;
  // NaN marks that the step formula is not available, and the same test catches a NaN position.
  // Adding 1.5 before truncation picks the nearest point: with Xmin 10, Step 0.1 and x 10.32 the
  // value is 4.7, hence point 4 at 10.3.
  double q = std::numeric_limits<double>::quiet_NaN();
  if (pat.Constant_Step && pat.Step != 0.0f) q = (static_cast<double>(x) - pat.Xmin) / pat.Step + 1.5;
  // The clamp works on the double, before the conversion, because casting a value outside the
  // range of int is undefined.
  if (!std::isnan(q)) return static_cast<int>(std::clamp(q, 1.0, static_cast<double>(npts)));
  if (pat.TXV.empty() || std::isnan(x)) return 1;
  return std::clamp(gemlat::Locate_Real_N_At_Or_Below(pat.TXV, npts, x), 1, npts);
}

// ------------------------------------------------------------------ one entry

Entry_Position Reflection_Entry_Position(const Generation_Setup& g, const Entry_Candidate& c, int entry) {
  // Valid is set only at the end of the function; the early returns leave it as Entry_Position
  // initialises it, and make_entries skips a position that is not valid.
  const Generation_Pattern& pat = g.Pattern;
  const Generation_Phase& ph = g.Phase;
  Entry_Position e;
  const float s = c.s;
  // s is sin(theta)/lambda, so d = 1/(2s): s = 0.25 gives d = 2 and q = 0.25. A zero s gives d =
  // 0, which the branches below test before dividing by it.
  e.D = s > 0.0f ? 0.5f / s : 0.0f;
  const float q = 4.0f * s * s;   // 1/d^2
  // The variable t handed to the shift differs by kind of pattern: tan(theta) for angles, d for
  // time of flight, 1/d for energy. Without a shift model the result is zero.
  auto shift = [&](float t) {
    float delta = 0.0f;
    if (ph.Shift) Calc_Anisotropic_Shift(*ph.Shift, c.w, c.v[0], c.v[1], c.v[2], t, delta, q, ph.GR);
    (void)entry;
    return delta;
  };
  switch (pat.Uni) {
    case 0: {
      const float lam = pat.Lambda[static_cast<std::size_t>(c.w - 1)];
      e.Sin2 = s * s * lam * lam;
      // At this wavelength the reflection may lie beyond sin(theta) = 1 even if the other
      // wavelength reaches it. With s = 0.25 and lambda = 1.5 Sin2 is 0.1406, with lambda = 4.5 it
      // is 1.27 and there is no entry. The negated form also turns away NaN.
      if (!(e.Sin2 >= 1e-10f && e.Sin2 < 1.0f)) return e;
      e.Tan2 = e.Sin2 / (1.0f - e.Sin2);
      e.Cos = std::sqrt(1.0f - e.Sin2);
      e.Sin = std::sqrt(e.Sin2);
      e.Tan = std::sqrt(e.Tan2);
      const float theta = std::atan(e.Tan);
      const float delta = shift(e.Tan);
      // Here the anisotropic shift is already part of X0, unlike in the time-of-flight and energy
      // branches, where it enters X alone. X0 is what goes to the intensity factor and into REFS,
      // X is what is compared with the pattern's range.
      e.X0 = 2.0f * theta * 57.29578f + delta;
      const float c2 = pat.Cos_2Theta ? std::cos(2.0f * theta) : e.Cos;
      const float disp = pat.SySin * std::sin(2.0f * theta) + pat.SyCos * c2;
      e.X = pat.Zero + disp + e.X0;
      // Density estimates how many reflections crowd around this position; Fill_Reflection_Entry
      // divides the observed height by it.
      e.Density = c.Rho * e.Sin2 * e.Cos;
      break;
    }
    case 1: {
      const float d = e.D;
      const float delta = shift(d);
      if (pat.Npr == 10) {
        // Nu blends two calibration curves around 1/d = X_Cross, where erfc(0) makes it 0.5. With
        // a positive Width it tends to 1 for short d, leaving epi, and to 0 for long d, leaving
        // th. Both curves contain their own zero, so X adds no further zero in this branch.
        const float u = (pat.X_Cross - (d > 0.0f ? 1.0f / d : 0.0f)) * pat.Width;
        e.Nu = 0.5f * gemlat::Calc_Erfc_SP(u);
        const float epi = pat.Zero + pat.Dtt1 * d;
        const float th = pat.Zerot + pat.Dtt1t * d - (d > 0.0f ? pat.Dtt2t / d : 0.0f);
        e.X0 = e.Nu * epi + (1.0f - e.Nu) * th;
        e.X = delta + e.X0;
      } else {
        e.X0 = pat.Dtt1 * d;
        e.X = pat.Zero + pat.Dtt2 * d * d + delta + e.X0;
      }
      e.Density = d > 0.0f ? c.Rho / (d * d * d * d) : 0.0f;
      break;
    }
    case 2: {
      const float d = e.D;
      const float inv_d = d > 0.0f ? 1.0f / d : 0.0f;
      e.E0 = pat.Dtt1 * inv_d;
      const float delta = shift(inv_d);
      e.X0 = e.E0;
      e.X = pat.Zero + pat.Dtt2 * inv_d * inv_d + delta + e.X0;
      e.Density = c.Rho * inv_d * inv_d;
      break;
    }
    case 3:
      // 2s is 1/d, so this is Q = 2 pi/d. Generation_Limits inverts the same relation when it
      // divides Xmin and Xmax by 4 pi; the two must stay in step.
      e.X0 = 6.2831855f * (2.0f * s);
      e.X = pat.Zero + e.X0;
      break;
    case 4:
      e.X0 = 2.0f * s;
      e.X = pat.Zero + e.X0;
      break;
    default:
      return e;
  }
  e.Valid = true;
  return e;
}

// Writes entry n of pattern p from a position worked out beforehand, and returns the
// Lorentz-polarisation factor. MLT(n, p) must be set before the call when a starting intensity is
// wanted, because the divisor reads it. zero_division is raised but not cleared here, so one flag
// can collect the outcome of many calls.
float Fill_Reflection_Entry(const Generation_Setup& g, const Entry_Candidate& c, const Entry_Position& pos,
                            int n, int p, int phase, bool& zero_division, bool starting_intensity) {
  const Generation_Pattern& pat = g.Pattern;
  const Generation_Phase& ph = g.Phase;
  Reflection_Arrays_Type& a = RA();
  const float s = c.s;
  const float q = 4.0f * s * s;
  const float d = pos.D;
  const auto& P = ph.P;
  // Adds the instrumental part to the phase's own parameter of the same index; terms read through
  // P directly are without it.
  auto Pi = [&](int i) { return ph.P[static_cast<std::size_t>(i)] + ph.Inst[static_cast<std::size_t>(i)]; };
  const float xi = P[P_LorStr];
  const std::size_t wi = static_cast<std::size_t>(c.w - 1);
  const float Uw = pat.UVW[wi][0], Vw = pat.UVW[wi][1], Ww = pat.UVW[wi][2];

  // Intensity factor.
  float lp = 1.0f;
  // For the Q and 1/d patterns (Uni 3 and 4) the factor stays 1.
  if (pat.Uni <= 2) {
    const float v = pat.Uni == 0 ? pos.Sin2 : d;
    lp = Calc_LP_Factor(pat.LP, phase, v, pos.Sin, pos.Cos, pos.X0, c.w);
  }
  const int h = Nint(c.v[0]), k = Nint(c.v[1]), l = Nint(c.v[2]);
  const int m = std::max(ph.Layer_Order, 1);
  float f = 1.0f;
  // Reflections along the layer axis whose order is a multiple of Layer_Order are multiplied by
  // it. With axis 3 and order 2, (0 0 4) gets 2 and (1 0 4) gets 1; the generator has already
  // dropped (0 0 3).
  switch (ph.Layer_Axis) {
    case 1: if (k == 0 && l == 0 && h % m == 0) f = static_cast<float>(m); break;
    case 2: if (h == 0 && l == 0 && k % m == 0) f = static_cast<float>(m); break;
    case 3: if (h == 0 && k == 0 && l % m == 0) f = static_cast<float>(m); break;
    default: break;
  }
  a.REFS(n, 2, p) = pos.X0;
  a.REFS(n, 3, p) = lp * c.M * f;
  a.REFS(n, 4, p) = pat.Uni == 0 ? pos.Sin2 : d;

  // Instrumental terms.
  Instrumental_Terms it;
  if (pat.Res != 0 && pat.Resolution) {
    if (pat.Uni == 0) {
      Calc_Instrumental_Widths(*pat.Resolution, c.w, pos.X0, pos.Tan2, pos.Tan, pos.Cos, it);
    } else if (pat.Uni == 2) {
      // The energy pattern uses the same routine with E0 in place of tan(theta), its square in
      // place of tan2(theta) and 1 for the cosine, so any term divided by the cosine is constant
      // in energy.
      Calc_Instrumental_Widths(*pat.Resolution, c.w, pos.E0, pos.E0 * pos.E0, pos.E0, 1.0f, it);
    } else if (pat.Uni == 1 && pat.Tabulated_Widths) {
      Interpolate_Resolution_Table(*pat.Resolution, d, it);
    }
  }
  a.GGI(n, p) = it.GGI;
  a.CCI(n, p) = it.CCI;
  a.ALFI(n, p) = it.ALFI;
  a.BETI(n, p) = it.BETI;
  a.SL_I(n, p) = it.SL_I;
  a.DL_I(n, p) = it.DL_I;

  // Sample terms.
  float DS = 0.0f, S = 0.0f;
  if (ph.Strain) STRAIN(*ph.Strain, n, c.v[0], c.v[1], c.v[2], DS, q, ph.GR);
  if (ph.Size) Calc_Size_Broadening(*ph.Size, c.w, c.v[0], c.v[1], c.v[2], S, q, ph.GR, c.Ihkl);
  // As 2s is 1/d, the value is the index times the squared reciprocal length times d. It stays
  // zero for reflections along the layer axis, and the test on s keeps the division defined.
  float L = 0.0f;
  if (s > 0.0f) {
    const auto& rl = ph.Cell.Recip_Lengths;
    switch (ph.Layer_Axis) {
      case 1: if (k != 0 || l != 0) L = c.v[0] * rl[0] * rl[0] / (2.0f * s); break;
      case 2: if (h != 0 || l != 0) L = c.v[1] * rl[1] * rl[1] / (2.0f * s); break;
      case 3: if (h != 0 || k != 0) L = c.v[2] * rl[2] * rl[2] / (2.0f * s); break;
      default: break;
    }
  }

  // Widths.
  const float gausiz = P[P_GauSiz];
  float H = 0.0f;
  // Time-of-flight widths, shared by the profile-7 branch and the general one. HALFG receives the
  // Gaussian variance here, whereas the other two profile-7 branches store a full width in it; a
  // reader of HALFG must know the kind of pattern. H is set through the capture.
  auto tof_widths = [&](float layer) {
    const float L1 = layer * pat.Dtt1 * d;
    const float G2 = Pi(P_U) + P[P_GauSiz];
    // DS is a squared width divided by the mixing parameter xi: the Gaussian part takes (1 - xi)
    // squared times DS, the Lorentzian part xi times its root. With xi = 0.25 and DS = 0.16 these
    // are 0.09 in the variance and 0.1 in gam.
    const float sig2 = L1 * L1 / 5.5451775f + Pi(P_W) + it.GGI +
                       (G2 * d * d + Pi(P_V) + (1.0f - xi) * (1.0f - xi) * DS) * d * d;
    const float gam = (Pi(P_Ur) + S) * d * d + Pi(P_Wr) + (xi * Sqrt_Or_Zero(DS) + Pi(P_Vr) + P[P_LStr]) * d;
    // 5.5451775 is 8 ln 2, which converts a variance to a squared full width at half maximum: sig2
    // = 4 gives HG = 4.71. The layer term above is divided by it because it starts as a full
    // width.
    const float HG = Sqrt_Or_Zero(5.5451775f * sig2);
    float eta = 0.0f;
    Calc_TCH_Fwhm_Eta(HG, gam, H, eta);
    a.HALFG(n, p) = sig2;
    a.HALFL(n, p) = gam;
    a.GAM(n, p) = eta;
  };
  // Profile 7 keeps Gaussian and Lorentzian widths apart and lets Calc_TCH_Fwhm_Eta combine them
  // into the total width H and the mixing eta, stored in GAM. Other profiles, time of flight
  // excepted, get a single width from one polynomial.
  if (ph.Npr == 7 && pat.Uni <= 2) {
    float HG = 0.0f, HL = 0.0f, eta = 0.0f;
    if (pat.Uni == 0) {
      const float lam = pat.Lambda[wi];
      const float c2 = pos.Cos * pos.Cos;
      // The layer term is turned into degrees of 2theta (114.59156 is twice 57.29578) and squared,
      // because it is added to the squared Gaussian width.
      const float L2 = (L * 114.59156f * lam) * (L * 114.59156f * lam) / c2;
      const float hg2 = it.GGI + L2 + Vw * pos.Tan + Ww + ((1.0f - xi) * (1.0f - xi) * DS + Uw) * pos.Tan2 +
                        gausiz / c2;
      HL = (S + pat.Yp) / pos.Cos + it.CCI + xi * pat.Xp * pos.Tan * Sqrt_Or_Zero(DS);
      HG = Sqrt_Or_Zero(hg2);
      a.HALFL(n, p) = HL;
      a.HALFG(n, p) = HG;
      Calc_TCH_Fwhm_Eta(HG, HL, H, eta);
      a.GAM(n, p) = eta;
    } else if (pat.Uni == 1) {
      tof_widths(L);
      a.REFS(n, 5, p) = 0.0f;
      a.REFS(n, 6, p) = 0.0f;
    } else {
      const float E0 = pos.E0;
      const float hg2 = it.GGI + Ww + gausiz + (((1.0f - xi) * (1.0f - xi) * DS + Uw) * E0 + Vw) * E0;
      HG = Sqrt_Or_Zero(hg2);
      HL = S + pat.Yp + it.CCI + E0 * (xi * Sqrt_Or_Zero(DS) + pat.Xp);
      a.HALFG(n, p) = HG;
      a.HALFL(n, p) = HL;
      Calc_TCH_Fwhm_Eta(HG, HL, H, eta);
      a.GAM(n, p) = eta;
    }
  } else {
    switch (pat.Uni) {
      case 0: {
        const float c2 = pos.Cos * pos.Cos;
        float h2 = Vw * pos.Tan + Ww + gausiz / c2 + (DS + Uw) * pos.Tan2;
        // Profile 11 carries two widths: H from h2 and a second one, built from the phase's Ur, Vr
        // and Wr, in HALFL. The 1/tan2 term goes to h2 up to X = 90 degrees and to the second
        // width above; the test on Tan2 avoids a division by zero.
        if (ph.Npr == 11) {
          if (pos.X <= 90.0f && pos.Tan2 > 0.0f) h2 += P[P_Shp1] / pos.Tan2;
          float hr2 = gausiz / c2 + P[P_Vr] * pos.Tan + P[P_Wr] + (P[P_Ur] + DS) * pos.Tan2;
          if (pos.X > 90.0f && pos.Tan2 > 0.0f) hr2 += P[P_Shp2] / pos.Tan2;
          a.HALFL(n, p) = Sqrt_Or_Zero(hr2);
        }
        H = Sqrt_Or_Zero(h2);
        break;
      }
      case 1: {
        tof_widths(0.0f);
        const bool asym = ph.Npr >= 8;
        // Asymmetry parameters are read only for phase profiles 8 and above; for lower ones they
        // count as zero, so that at most the instrumental terms remain in columns 5 and 6.
        auto A = [&](int i) { return asym ? Pi(i) : 0.0f; };
        const float inv_d = d > 0.0f ? 1.0f / d : 0.0f;
        auto inv = [](float x) { return x != 0.0f ? 1.0f / x : 0.0f; };
        if (pat.Npr == 10) {
          // The stored value is the reciprocal of the Nu-weighted mean of the two branches' terms,
          // with the same Nu that blended the position. inv gives 0 for a zero sum instead of
          // infinity.
          a.REFS(n, 5, p) = inv((A(P_Alpha1) * d + A(P_Alpha0)) * pos.Nu +
                                (A(P_Alph0t) - A(P_Alph1t) * inv_d) * (1.0f - pos.Nu));
          a.REFS(n, 6, p) = inv((A(P_Beta1) * d + A(P_Beta0)) * pos.Nu +
                                (A(P_Beta0t) - A(P_Beta1t) * inv_d) * (1.0f - pos.Nu));
        } else if (pat.Npr == 9) {
          a.REFS(n, 5, p) = A(P_Alpha0) + it.ALFI + A(P_Alpha1) * inv_d;
          a.REFS(n, 6, p) = A(P_Beta1) * inv_d * inv_d * inv_d * inv_d + A(P_Beta0) + it.BETI;
        } else if (pat.Npr == 13) {
          a.REFS(n, 5, p) = inv(A(P_Alpha1) * pat.Tof_2Theta * d + A(P_Alpha0)) + it.ALFI;
          a.REFS(n, 6, p) = it.BETI + inv(A(P_Beta0));
        }
        break;
      }
      case 2: {
        const float E0 = pos.E0;
        H = Sqrt_Or_Zero(S + gausiz + Ww + ((DS + Uw) * E0 + Vw) * E0);
        break;
      }
      case 3:
        // For Uni 3 and 4 the polynomial in 1/d is the width itself, not its square, hence fabs
        // and no root. Both cases use the same polynomial; this one is scaled by 2 pi because Q is
        // 2 pi/d.
        H = std::fabs(6.2831855f * (S + gausiz + Ww + (DS + Vw + Uw * (2.0f * s)) * (2.0f * s)));
        break;
      case 4:
        H = std::fabs(S + gausiz + Ww + (2.0f * s) * (Uw * (2.0f * s) + DS + Vw));
        break;
      default:
        break;
    }
  }
  a.REFS(n, 1, p) = H;

  // Starting intensity of a profile-matching phase without atoms (one with atoms starts from
  // its structure factors, set once the pattern's scattering species are).
  if (starting_intensity && std::abs(ph.Jbt) == 2 && ph.Nat == 0) {
    const float corr = Reflection_PO_Correction(g, c.v, s, pos, c.w);
    a.CORR(n, p) = corr;
    // The height is taken at X, the shifted position, where the peak is expected in the data. A
    // column shorter than the point number reads as zero, which covers a pattern without points.
    const int i = Observed_Point_At(pat, pos.X);
    const auto at = [&](std::span<const float> col) {
      return static_cast<std::size_t>(i) <= col.size() ? col[static_cast<std::size_t>(i - 1)] : 0.0f;
    };
    const float N = std::max(pos.Density, 1.0f);
    // The peak area (height over background times width) is shared among the overlapping
    // reflections, then divided by the factors that the calculated intensity contains. Height 100,
    // H 0.2 and Density 4 give e = 5; with lp 2, scale 0.5, corr 1 and multiplicity 5 the divisor
    // is 5 and FF is 1. N is at least 1 and e at least 0.001, so no reflection starts from zero.
    const float e = std::max(std::fabs(at(pat.Y) - at(pat.BK)) * H / N, 0.001f);
    const float den = lp * P[P_Scale] * corr * static_cast<float>(a.MLT(n, p));
    // A zero or non-finite divisor keeps the raw estimate, and the caller reports it once for the
    // whole phase.
    if (den == 0.0f || !std::isfinite(den)) {
      zero_division = true;
      a.FF(n, p) = e;
    } else {
      a.FF(n, p) = e / den;
    }
  }
  return lp;
}

// ------------------------------------------------------------------ the generation

namespace {

// smin and smax steer the library's generation and the test on satellites, xlo and xhi the test on
// positions of a phase without propagation vectors, and rho scales the density. smax below smin
// means that nothing is generated.
struct Limits {
  float smin = 0, smax = 0, dmin = 0, dmax = 0, xlo = 0, xhi = 0, rho = 0;
};

// The average spacing of the tabulated positions, which also serves patterns with a variable step;
// Step is used only when fewer than two positions are tabulated.
float Mean_Step(const Generation_Pattern& pat) {
  const std::size_t n = pat.TXV.size();
  if (n >= 2) return (pat.TXV[n - 1] - pat.TXV[0]) / static_cast<float>(n - 1);
  return pat.Step;
}

// The full width at half maximum of the phase's peaks at the middle of a 2theta pattern's
// range (theta = Xmax / 4).
float Mid_Range_Width(const Generation_Pattern& pat, const Generation_Phase& ph) {
  const float half = pat.Xmax * 0.25f / 57.29578f;
  const float t = std::tan(half), c = std::cos(half);
  const auto& P = ph.P;
  float hg2 = (P[P_U] * t + P[P_V]) * t + P[P_W] + P[P_GauSiz] / (c * c);
  // A polynomial that is zero or negative at mid range gives a tiny positive width instead of NaN,
  // so the margin derived from it stays a number.
  const float HG = hg2 < 1e-20f ? 1e-10f : std::sqrt(hg2);
  float H = HG;
  if (ph.Npr == 7) {
    const float HL = P[P_X] * t + P[P_Y] / c;
    float eta = 0.0f;
    Calc_TCH_Fwhm_Eta(HG, HL, H, eta);
  }
  return H;
}

Limits Generation_Limits(const Generation_Setup& g) {
  const Generation_Pattern& pat = g.Pattern;
  const Generation_Phase& ph = g.Phase;
  Limits L;
  const float V = ph.Cell.Direct_Volume;
  const float dx = Mean_Step(pat);
  const bool user_dmin = ph.Dmin_User > 0.001f;
  const float lam1 = pat.Lambda[0], lam2 = pat.Lambda[1];
  switch (pat.Uni) {
    case 0: {
      // The floor of 0.001 keeps dmax = 0.5/smin finite: a pattern starting at 0 degrees gets dmax
      // = 500.
      L.smin = std::max(std::sin(pat.Xmin * 0.5f / 57.29578f) / lam1, 0.001f);
      const float H = Mid_Range_Width(pat, ph);
      // This margin, larger with propagation vectors and scaled for short or long wavelengths,
      // serves phases with calculated intensities; a phase with free intensities replaces it
      // below.
      float m = H * pat.Wdt * (ph.K.empty() ? 2.0f : 6.0f);
      if (lam1 < 0.5f) m *= 0.5f;
      if (lam1 > 2.5f) m *= 3.0f;
      // A profile-matching phase with free intensities keeps, at both ends, the reflections
      // whose peaks stand within half a peak window of the pattern: their tails reach its
      // points, and a cell refined from a start a little off the truth moves reflections
      // across its ends (0.3 % of the cell moves a peak at 150 degrees by more than a degree).
      const bool free = std::abs(ph.Jbt) == 2;
      if (free) m = Free_Intensity_Margin(pat, ph);
      // Xmax and m are in 2theta, so both are halved to theta: Xmax 120 with m 2 gives 61 degrees.
      const float upper = std::min((pat.Xmax * 0.5f + m * 0.5f) / 57.29578f, Max_Bragg_Angle);
      L.smax = std::sin(upper) / lam1;
      L.xlo = pat.Xmin;
      if (free && pat.Xmin - m > 0.0f) {
        L.smin = std::max(std::sin((pat.Xmin - m) * 0.5f / 57.29578f) / lam1, 0.001f);
        L.xlo = pat.Xmin - m;
      }
      L.xhi = std::min(pat.Xmax + m, 179.0f);
      // The limits so far hold for the first wavelength. With a longer second one a reflection
      // reaches Xmin at a smaller s, so smin is lowered by the ratio: 1.5 against 1.6 multiplies
      // it by 0.9375. With a shorter second one smax is raised in the same way.
      if (lam1 < lam2) L.smin *= lam1 / lam2;
      if (lam2 > 0.0f && lam2 < lam1) L.smax *= lam1 / lam2;
      if (user_dmin) L.smax = std::min(L.smax, 0.5f / ph.Dmin_User);
      L.dmax = 0.5f / L.smin;
      L.dmin = 0.5f / L.smax;
      L.rho = V * 0.8772982f * dx / (lam1 * lam1 * lam1);
      break;
    }
    case 1: {
      float t0 = pat.Xmin;
      // When an excluded region covers the start of the pattern, the usable range begins at its
      // end, which raises dmin and spares reflections that no point would show.
      if (!pat.Excluded.empty() && pat.Excluded[0][0] <= t0 && t0 < pat.Excluded[0][1]) t0 = pat.Excluded[0][1];
      L.dmax = pat.Xmax / (pat.Npr == 10 ? pat.Dtt1t : pat.Dtt1);
      float d0 = t0 / pat.Dtt1;
      // The lower d limit is widened by a margin that grows with d, so that peaks just below the
      // start are kept: d0 = 0.65 becomes 0.55. The result does not go below 0.1, and the user's
      // limit can only raise it.
      if (d0 < 0.5f) d0 -= 0.05f;
      else if (d0 < 0.6f) d0 -= 0.08f;
      else if (d0 < 0.7f) d0 -= 0.1f;
      else d0 -= 0.15f;
      L.dmin = std::max(d0, 0.1f);
      if (user_dmin && ph.Dmin_User >= L.dmin) L.dmin = ph.Dmin_User;
      L.smax = 0.5f / L.dmin;
      // The long-d end is left open in s; without propagation vectors, xhi cuts it through the
      // position test.
      L.smin = 0.0f;
      L.xlo = pat.Dtt1 * L.dmin;
      L.xhi = pat.Xmax;
      L.rho = dx * 12.566371f * V / pat.Dtt1;
      break;
    }
    case 2: {
      float e1 = pat.Xmax;
      if (!pat.Excluded.empty()) {
        // The mirror case of time of flight: high energy means small d, so a last excluded region
        // covering Xmax moves the end used for dmin down to its start.
        const auto& last = pat.Excluded.back();
        if (last[0] < e1 && e1 < last[1]) e1 = last[0];
      }
      L.dmax = pat.Dtt1 / pat.Xmin;
      L.dmin = pat.Dtt1 / e1;
      L.smin = 0.5f / L.dmax;
      L.smax = 0.5f / L.dmin;
      if (user_dmin && 0.5f / ph.Dmin_User < L.smax) {
        L.smax = 0.5f / ph.Dmin_User;
        L.dmin = 0.5f / L.smax;
      }
      L.xlo = pat.Xmin;
      L.xhi = pat.Xmax;
      L.rho = dx * 12.566371f * V / pat.Dtt1;
      break;
    }
    case 3:
      // Inverts X0 = 2 pi * 2s. rho stays zero for this case and the next, so the density sets no
      // share between neighbours there.
      L.smin = pat.Xmin / 12.566371f;
      L.smax = pat.Xmax / 12.566371f;
      L.xlo = pat.Xmin;
      L.xhi = pat.Xmax;
      break;
    case 4:
      L.smin = pat.Xmin * 0.5f;
      L.smax = pat.Xmax * 0.5f;
      L.xlo = pat.Xmin;
      L.xhi = pat.Xmax;
      break;
    default:
      // No range can be derived for another kind of abscissa: nothing is generated.
      L.smin = 1.0f;
      L.smax = 0.0f;
      break;
  }
  // Limits that are not numbers (a zero wavelength or calibration) generate nothing.
  for (float* v : {&L.smin, &L.smax, &L.xlo, &L.xhi})
    if (!std::isfinite(*v)) {
      L.smin = 1.0f;
      L.smax = 0.0f;
      break;
    }
  if (!std::isfinite(L.rho)) L.rho = 0.0f;
  return L;
}

std::string Pattern_Tag(int p) { return fortio::Format("(I3)", p); }

float Reciprocal_Or_Zero(float d) { return d > 0.0f && std::isfinite(d) ? 1.0f / d : 0.0f; }

}  // namespace

float Free_Intensity_Margin(const Generation_Pattern& pat, const Generation_Phase& ph) {
  // Wdt counts full widths in the whole peak window, and half of it reaches to one side: a width
  // of 0.2 with Wdt 8 gives 0.8 degrees.
  return 0.5f * Mid_Range_Width(pat, ph) * pat.Wdt;
}

void Build_Generation_Group(std::string_view symbol, gemlat::Space_Group_Type& G) {
  // Set_SpaceGroup reports failure through a global flag and message, so both are read before any
  // other symmetry call. On an error the run ends here and no caller sees a half-built group.
  gemlat::Set_SpaceGroup(symbol, G);
  if (gemlat::Symmetry_Error) {
    const std::string msg(ftext::Trim(gemlat::Symmetry_Error_Message));
    reader::Listing(" => Error building the space group \"" + std::string(ftext::Trim(symbol)) +
                    "\" for the generation of reflections: " + msg);
    Write_Screen_Line(" => Error building the space group \"" + std::string(ftext::Trim(symbol)) + "\": " + msg);
    reader::Stop(" Error in the symmetry used to generate reflections ");
  }
}

void Report_Generation_Range(float dmin, float dmax) {
  reader::Listing(fortio::Format("(A,F8.4,A,F8.4,A)", " => Reflections generated between S(1/d)min:",
                                 Reciprocal_Or_Zero(dmax), " A-1 and S(1/d)max:", Reciprocal_Or_Zero(dmin), " A-1"));
  reader::Listing(fortio::Format("(A,F8.4,A,F8.4,A)", " =>                                    dmax:", dmax,
                                 " A   and      dmin:", dmin, " A"));
}

void Warn_Generation_Cap(int generated, int max_reflt) {
  // A count equal to the limit is treated as cut, because the library's list cannot show whether
  // more reflections would have followed.
  if (generated < max_reflt || max_reflt <= 0) return;
  // The library stops at the size of the work list: say that the list is cut.
  const std::string w = fortio::Format("(A,I8,A)", " => WARNING: the generation stopped at", max_reflt,
                                       " reflections (MaxREFLT): reflections beyond are not listed");
  reader::Listing(w);
  Write_Screen_Line(w);
}

void Mark_Special_Reflection(const Generation_Phase& ph, const std::array<int, 3>& hkl, int j, int n, int p) {
  Reflection_Arrays_Type& a = RA();
  for (std::size_t e = 0; e < ph.Special.size(); ++e) {
    const auto& sp = ph.Special[e];
    // A special reflection matches on its base indices and on the number of its propagation
    // vector, 0 being the fundamental one. Its codes come in blocks of five: the third one (e = 2)
    // with Last_Further_Index 10 and offset 0 gets 21. The loop goes on after a match, so the last
    // of several equal definitions wins.
    if (std::abs(sp[0] - hkl[0]) + std::abs(sp[1] - hkl[1]) + std::abs(sp[2] - hkl[2]) + std::abs(sp[3] - j) == 0) {
      a.SPEC_REF(n, p) = Logical_True;
      a.ICOD(n, p) = 5 * static_cast<int>(e) + ph.Last_Further_Index + 1 + ph.Special_Offset;
    }
  }
}

float Reflection_PO_Correction(const Generation_Setup& g, const std::array<float, 3>& v, float s,
                               const Entry_Position& pos, int w) {
  const Generation_Phase& ph = g.Phase;
  const int uni = g.Pattern.Uni;
  float corr = 1.0f;
  // Without a preferred-orientation model, or for a kind of pattern the model does not cover, the
  // factor is neutral.
  if (!ph.PO || uni > 2 || uni < 0) return corr;
  PO_Reflection r;
  r.Q = 4.0f * s * s;
  r.S2 = s * s;
  r.H = v;
  r.M = ph.GR;
  r.Sin2 = pos.Sin2;
  r.D = pos.D;
  float running = 0.0f;
  if (uni == 0) Calc_PO_Cw(*ph.PO, w, r, corr, running, {}, false);
  else if (uni == 1) Calc_PO_Tof(*ph.PO, r, corr, running, {}, false);
  else Calc_PO_Energy(*ph.PO, r, corr, running, {}, false);
  return corr;
}

void Generate_Reflections_Laue(Generation_Setup& setup, int p, int max_reflt, int phase) {
  Generation_Pattern& pat = setup.Pattern;
  Generation_Phase& ph = setup.Phase;
  Reflection_Arrays_Type& a = RA();
  // Out-of-range numbers or arrays not yet allocated leave quietly, with the counts unchanged.
  if (p < 1 || p > NPATT || phase < 1 || phase > NPHT || !a.REFS.Allocated()) return;
  // The arrays bound the entries whatever limit the caller gives.
  max_reflt = std::min<std::int64_t>(max_reflt, a.REFS.Extent(0)) > 0
                  ? static_cast<int>(std::min<std::int64_t>(max_reflt, a.REFS.Extent(0)))
                  : 0;
  if (p > a.REFS.Extent(2)) return;

  Reflection_Counts& rc = Reflection_Count();
  int nb = 0;
  // Entries of the earlier phases are skipped over: counts of 40 and 25 make phase 3 begin at
  // entry 66.
  for (int i = 1; i < phase; ++i) nb += rc(i, p);
  int n = nb;
  const int nvk = static_cast<int>(ph.K.size());
  // With effective moments the comparison of satellites is stricter and M, which multiplies the
  // intensity factor of the entries, becomes the number of propagation vectors.
  const bool eff = ph.Minus_K && ph.Eff_Moment;
  const float tol = eff ? 1e-5f : 1e-4f;
  const float M = eff ? static_cast<float>(nvk) : 1.0f;
  const bool two = Two_Wavelengths(pat);

  // Limits.
  Limits L = Generation_Limits(setup);

  // Symmetry and the first report line. The phase's own group is used where it stands.
  gemlat::Space_Group_Type built;
  // Points either at the group built here or at the phase's own. In the Shubnikov case it keeps
  // pointing at the empty one, which is not used because that generation works from its own
  // operators.
  const gemlat::Space_Group_Type* group = &built;
  const std::string tag = Pattern_Tag(p);
  reader::Listing("");
  if (ph.Isy == 0 || ph.Shubnikov) {
    const int aj = std::abs(ph.Jbt);
    // A magnetic space group given as text generates with all its operators: its first line
    // may hold "Mag" after the symbol (its own "<--Magnetic Space Group"), and the group built
    // from the text has no lattice letter or Laue class to build a Laue group from.
    if (ph.Magnetic_Marker && !ph.Shubnikov && (aj == 10 || aj == 15)) {
      Build_Generation_Group(std::string(ftext::Trim(ph.Group.Lattice_Letter)) + Laue_Spaced_Symbol(ph.Group.Laue_Class), built);
      reader::Listing(" => Laue symmetry " + ftext::Fixed(built.Laue_Class, 5) +
                      " will be used to generate HKL for pattern# " + tag);
      reader::Listing(" => Only Lattice reflection conditions are considered (magnetic phase)");
    } else if (ph.Shubnikov) {
      reader::Listing(" => Full List of symmetry operators for the Shubnikov group " +
                      std::string(ftext::Trim(ftext::Fixed(ph.Shubnikov->BNS_Symbol, 34))) +
                      " will be used to generate HKL for pattern# " + tag);
    } else {
      group = &ph.Group;
      reader::Listing(" => Laue symmetry " + ftext::Fixed(ph.Group.Laue_Class, 5) +
                      " will be used to generate HKL for pattern# " + tag);
    }
  } else {
    const int aj = std::abs(ph.Jbt);
    const std::string_view sym = ftext::Trim(ph.Symbol);
    if ((aj == 1 || aj == 5 || aj == 10) && sym.size() == 3 && sym.substr(1) == " 1" &&
        std::string_view("PABCIFR").find(sym[0]) != std::string_view::npos) {
      // "P 1" becomes "P -1", and likewise for the other lattice letters. The change is made in
      // the caller's setup, so the phase keeps the new symbol after the return.
      ph.Symbol = ftext::Fixed(std::string(1, sym[0]) + " -1", 20);
    }
    if (ph.Own_Group) {
      // No symbol builds the group of the operators: its own Laue class and conditions.
      group = &ph.Group;
    } else {
      Build_Generation_Group(ph.Symbol, built);
    }
    reader::Listing(" => Laue symmetry " + ftext::Fixed(group->Laue_Class, 5) +
                    " will be used to generate HKL for pattern# " + tag);
    if (ph.Own_Group) reader::Listing(" => The reflection conditions are those of the operators of the phase");
  }

  // Primary generation.
  std::vector<gemlat::Reflection_Entry_Type> list;
  int N = 0;
  if (L.smax > 0.0f && L.smax >= L.smin) {
    if (ph.Shubnikov) {
      // The magnetic generator takes no lower limit and no maximum count: the list is cut
      // afterwards, and smin is applied by the test on s in the loop below.
      gemlat::Generate_Magnetic_Reflections(ph.Cell, *ph.Shubnikov, L.smax, N, list);
      if (N > max_reflt) {
        N = max_reflt;
        list.resize(static_cast<std::size_t>(N));
      }
    } else {
      gemlat::Generate_Reflections(ph.Cell, *group, true, L.smin, L.smax, max_reflt, N, list);
    }
  }
  // Guards the loop against a count that disagrees with the size of the list.
  N = std::clamp(N, 0, static_cast<int>(list.size()));
  Report_Generation_Range(L.dmin, L.dmax);
  reader::Listing(fortio::Format("(A,I6)", " => The number of reflections generated is: ", N));
  reader::Listing(fortio::Format("(A,F14.4)", " => The max. scatt. variable (gen.ref.) is: ", L.xhi));
  Warn_Generation_Cap(N, max_reflt);
  if (ph.Isy != 0) {
    if (!ph.Shubnikov && ph.Irf == 0) {
      reader::Listing(" => A new file with relevant HKLs for the present model will be written");
      reader::Listing("    because isym/=0");
    } else if (ph.Irf < 0) {
      reader::Listing(" => (hkl) progenitors generated from space group symbol");
      reader::Listing("     a file with hkl-satellites relevant to the present model");
      reader::Listing("     will be written");
    }
  }
  if (ph.Dmin_User > 0.001f) {
    reader::Listing(fortio::Format("(A,F14.6,A)", " => Generation of reflections limited by user to d > dmin: ",
                                   ph.Dmin_User, " Angstroms"));
    if (pat.Uni == 0) {
      // Bragg's law at the user's limit: lambda 1.5 with dmin 1.5 gives asin(0.5) = 30 degrees,
      // hence 2theta(max) = 60. The limit in s was applied earlier; this one trims the margin that
      // xhi still contains.
      L.xhi = std::min(L.xhi, 2.0f * gemlat::Asind_sp(pat.Lambda[0] * 0.5f / ph.Dmin_User));
      reader::Listing(fortio::Format("(A,F14.6,A)", "                                         2Theta(max) = ",
                                     L.xhi, " degrees "));
    } else if (pat.Uni == 1) {
      L.xlo = std::max(L.xlo, pat.Dtt1 * ph.Dmin_User);
      reader::Listing(fortio::Format("(A,F14.6,A)", "                                         T.O.F.(min) = ",
                                     L.xlo, " micro-seconds "));
    } else if (pat.Uni == 2) {
      L.xhi = std::min(L.xhi, pat.Dtt1 / ph.Dmin_User);
      reader::Listing(fortio::Format("(A,F14.6,A)", "                                         Energy(max) = ",
                                     L.xhi, " KeV "));
    }
  }

  // Candidates and entries.
  std::vector<std::array<float, 3>> accepted;
  Near_Vectors near;   // the accepted vectors by where they are
  // The satellites of the origin belong to no listed reflection, so they are made once, just
  // before the first base reflection that passes the checks.
  bool origin_pending = nvk != 0;
  bool zero_division = false;
  int dropped_indices = 0;

  // The second-wavelength twin of a reflection shares its intensity: a starting estimate is
  // that of the first wavelength's entry (the observed count at the twin's own position holds
  // a weaker peak on the neighbours' tails), so that the profile starts from one intensity
  // per reflection, as every later update keeps it.
  const bool estimated = std::abs(ph.Jbt) == 2 && ph.Nat == 0;
  auto make_entries = [&](const std::array<float, 3>& v, float s, const std::array<int, 3>& base, int j,
                          int mult, int ihkl) {
    // Stays 0 when the first wavelength gives no entry; the second one then keeps its own
    // estimate.
    int first_wavelength = 0;
    for (int w = 1; w <= (two ? 2 : 1); ++w) {
      Entry_Candidate c;
      c.v = v;
      c.s = s;
      c.w = w;
      c.M = M;
      c.Rho = L.rho;
      c.Ihkl = ihkl;
      const Entry_Position pos = Reflection_Entry_Position(setup, c, n + 1);
      if (!pos.Valid) continue;
      // The position is tested only for a phase without propagation vectors; with them the limits
      // on s decide.
      if (!(nvk != 0 || (pos.X >= L.xlo && pos.X <= L.xhi))) continue;
      // Tested before n grows, so no array is written past the limit.
      if (n + 1 > max_reflt) Too_Many_Reflections(max_reflt, true);
      ++n;
      if (nvk != 0) {
        if (static_cast<int>(accepted.size()) > max_reflt) Too_Many_Reflections(max_reflt, false);
        // The number stored is the size before push_back, which is the slot v is about to take.
        // Swapping the two statements would make the searches compare with the wrong vector.
        near.Insert(v, static_cast<int>(accepted.size()));
        accepted.push_back(v);
      }
      Reflection_Code code = 0;
      // The code holds the integer base indices, not the fractional ones of a satellite, together
      // with the wavelength and the phase.
      Encode_Reflection_Code({base[0], base[1], base[2], w, phase}, code);
      a.IREFS(n, p) = code;
      a.MLT(n, p) = mult;
      a.IHKL(n, p) = ihkl;
      Mark_Special_Reflection(ph, base, j, n, p);
      Fill_Reflection_Entry(setup, c, pos, n, p, phase, zero_division);
      if (w == 1) first_wavelength = n;
      else if (estimated && first_wavelength > 0) a.FF(n, p) = a.FF(first_wavelength, p);
    }
  };

  // A satellite met already, as its opposite or (without the effective moments) as itself:
  // only the accepted vectors near -v and v can be.
  auto duplicate = [&](const std::array<float, 3>& v) {
    // Any_Near proposes the candidates and the callback decides component by component. With K =
    // (0, 0, 0.5) the origin gives (0, 0, 0.5); later (0 0 1) in the negative pass gives (0, 0,
    // -0.5), its opposite, and is dropped.
    if (nvk == 0 || accepted.empty()) return false;
    const bool plus = near.Any_Near({-v[0], -v[1], -v[2]}, tol, [&](int j) {
      const auto& w = accepted[static_cast<std::size_t>(j)];
      return std::fabs(v[0] + w[0]) < tol && std::fabs(v[1] + w[1]) < tol && std::fabs(v[2] + w[2]) < tol;
    });
    if (plus) return true;
    if (eff) return false;
    return near.Any_Near(v, tol, [&](int j) {
      const auto& w = accepted[static_cast<std::size_t>(j)];
      return std::fabs(v[0] - w[0]) < tol && std::fabs(v[1] - w[1]) < tol && std::fabs(v[2] - w[2]) < tol;
    });
  };

  for (int i = 0; i < N; ++i) {
    const gemlat::Reflection_Entry_Type& r = list[static_cast<std::size_t>(i)];
    const int h = r.Hkl[0], k = r.Hkl[1], l = r.Hkl[2];
    // Both signs must fit the code, because the negative pass below encodes -h, -k, -l. A
    // reflection that does not fit is left out with its satellites and counted for the warning.
    if (!Reflection_Indices_Fit(h, k, l) || !Reflection_Indices_Fit(-h, -k, -l)) {
      ++dropped_indices;
      continue;
    }
    const int m = std::max(ph.Layer_Order, 1);
    // Along the layer axis only multiples of Layer_Order survive; Fill_Reflection_Entry raises the
    // intensity factor of those that do.
    if ((ph.Layer_Axis == 1 && k == 0 && l == 0 && h % m != 0) ||
        (ph.Layer_Axis == 2 && h == 0 && l == 0 && k % m != 0) ||
        (ph.Layer_Axis == 3 && h == 0 && k == 0 && l % m != 0))
      continue;
    if (origin_pending) {
      for (int j = 1; j <= nvk; ++j) {
        const auto& kv = ph.K[static_cast<std::size_t>(j - 1)];
        // A zero propagation vector would give the reflection 0 0 0 itself, which has no position.
        if (std::fabs(kv[0]) + std::fabs(kv[1]) + std::fabs(kv[2]) < 1e-5f) continue;
        const float s = gemlat::Calc_SinTh_Lda(kv, ph.Cell);
        make_entries(kv, s, {0, 0, 0}, j, ph.Minus_K ? 1 : 2, j);
      }
      origin_pending = false;
    }
    const int ihkl_shub = ph.Shubnikov ? r.Mag_Kind : -1;
    for (int sign : {1, -1}) {
      // The negative pass exists for satellites: with k = (0, 0, 0.25), (1 0 0) gives (1, 0, 0.25)
      // and (-1, 0, 0.25), which are different. It starts at j = 1 because the opposite of a
      // fundamental reflection adds nothing new.
      if (sign < 0 && nvk == 0) break;
      for (int j = (sign > 0 ? 0 : 1); j <= nvk; ++j) {
        // Irf = -1 lists satellites only.
        if (j == 0 && ph.Irf == -1) continue;
        std::array<float, 3> v{static_cast<float>(sign * h), static_cast<float>(sign * k),
                               static_cast<float>(sign * l)};
        if (j > 0) {
          const auto& kv = ph.K[static_cast<std::size_t>(j - 1)];
          for (int c = 0; c < 3; ++c) v[static_cast<std::size_t>(c)] += kv[static_cast<std::size_t>(c)];
        }
        if (duplicate(v)) continue;
        const float s = gemlat::Calc_SinTh_Lda(v, ph.Cell);
        if (s > L.smax || s < L.smin) continue;
        // Room for two entries is asked for at once, since make_entries may add one per
        // wavelength.
        if (n > max_reflt - 2) Too_Many_Reflections(max_reflt, true);
        make_entries(v, s, {sign * h, sign * k, sign * l}, j, r.Mult, ihkl_shub >= 0 ? ihkl_shub : j);
      }
    }
  }

  if (dropped_indices > 0) {
    const std::string w = fortio::Format("(A,I8,A)", " => WARNING:", dropped_indices,
                                         " reflections with indices beyond the reflection code are not listed");
    reader::Listing(w);
    Write_Screen_Line(w);
  }
  if (zero_division) {
    reader::Listing(" => WARNING: zero scale, correction or multiplicity: the starting intensities of some"
                    " reflections are the raw estimates");
  }

  // n also counts the earlier phases, so only the difference is stored; the next phase relies on
  // it to find its first entry.
  rc(phase, p) = n - nb;
  if (ph.Dmin_User > 0.001f)
    reader::Listing(fortio::Format("(A,I8)", " => The effective number of generated reflections is: ", n));
  // Must come last: the entry numbers used above, such as first_wavelength, need not hold after
  // the reordering.
  Sort_Reflection_Arrays(p, phase);
}

}  // namespace rivano
