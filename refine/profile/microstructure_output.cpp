/*
 * Splits the widths of a reflection into instrument and sample parts and turns the sample part
 * into integral breadths, an apparent size and a maximum strain. The listed betaG and betaL come
 * from observed minus instrumental widths, whereas size and strain come from the refined width
 * parameters. The caller's Mic_Sums links the calls: the reflection routine adds to its sums,
 * Add_Mic_Reflection raises its counters, and Write_Mic_Summary divides one by the other. A caller
 * that uses Write_Mic_Reflection_List directly therefore has to do the counting from the two flags
 * itself.
 */
#include "refine/profile/microstructure_output.h"

#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kSqrtPiLn2 = 2.1289341f;   // sqrt(pi / ln 2)
constexpr float kSigmaToFwhm = 2.35482f;   // 2 sqrt(2 ln 2)

// Integral breadth of a pseudo-Voigt of FWHM H and mixing eta.
float Breadth(float H, float eta) { return 0.5f * H / (eta / kPi + (1.0f - eta) / kSqrtPiLn2); }

// TCH width and mixing of a Gaussian and a Lorentzian part; nothing for no width at all.
void Tch(float HG, float HL, float& H, float& eta) {
  // Zeroed outputs still work in Breadth: with H = 0 and eta = 0 its denominator is 1 / 2.1289 =
  // 0.47, so the breadth is 0 and not a division by zero.
  if (std::fabs(HG) + std::fabs(HL) < 1.0e-6f) {
    H = eta = 0;
    return;
  }
  Calc_TCH_Fwhm_Eta(HG, HL, H, eta);
}

// One element is one record. Neighbouring literals without a comma join, as the two halves of the
// column titles do, so a lost comma would merge two lines. The titles must keep the order of the
// values written by Write_Mic_Reflection_List.
const char* const kHeader[] = {
    "!  Micro-structural analysis based in the parameters used in the input control file PCR",
    "!  The values are given for each individual reflection in order to take into account eventual anisotropic "
    "broadening",
    "!  In some cases the comment \"<- Resolution limited\" appears, this means that the reflection is not broadened",
    "!  In such a case the items are: s, HGo, HGi, HLo, HLi, HG^2, HL, h, k, l, ivk",
    "!  If negative values for HG^2 or HL are calculated, the resolution may be wrong",
    "!   ",
    "!  A summary of Micro-structural model is given at the end of the file.",
    "!  FWHM (HG, HL, ...) are given in the same unit as that of the scattering variable",
    "!  Integral breadths (Beta) are given in reciprocal lattice units (1/angstroms) x 1000",
    "!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)",
    "!  Strains are given in %% (x 10000) (Strain= e = 1/2 * beta * d)",
    "!  The strain here correspond to 1/4 of the apparent strain defined by Stokes and Wilson",
    "!  It is the so-called Maximum (upper limit) strain, related by a constant factor to the ",
    "!  root-mean-square-strain (RMSS). In case of Gaussian distribution; e(RMS)=SQRT(2/pi) e ",
    "!",
    "!  An apparent size equal to 99999 means no size broadening",
    "!  The following items are output:",
    "!     s=1/d : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM    ",
    "!                                    HLo, HLi: observed and instrumental Lorentzian FWHM    ",
    "!     betaG, betaL, beta: Gaussian, Lorentzian and total Sample Integral Breadth   ",
    "!      ",
    "!     \"beta\" is calculated using the De Keijser formula (J.Appl.Cryst. 1982, 15, 308-31)  ",
    "!     For internal calculations we use beta_TCH  (see below)  ",
    "!      ",
    "!     betaVo, HpVo,  eta: Integral Breadth, FWHM and eta values of the total observed pseudo-Voigt profile ",
    "!      ",
    "!     The apparent sizes/strains are calculated for each reflection using the formula:  ",
    "!      ",
    "!      App-size (Angstroms) =  1/(Beta-size)",
    "!      Max-strain (%%) =  1/2 (Beta-strain) * d(hkl) = 1/4 eta(app-strain Stokes-Wilson)",
    "!      ",
    "!      (Beta-size) is obtained from the size parameters contributing to the FWHM:",
    "!              FWHM^2 (G-size) = Hgz^2 = IG/cos^2(theta)",
    "!              FWHM   (L-size) = Hlz   = ( Y + F(Sz))/cos(theta) ",
    "!     (Beta-strain) is obtained from the strain parameters contributing to the FWHM: ",
    "!              FWHM^2 (G-strain) = Hgs^2 =   = (U+[(1-z)DST]^2) tan^2(theta) ",
    "!              FWHM   (L-strain) = Hls   = (X+ z DST) tan(theta) ",
    "!      ",
    "!       In both cases (H,eta) are calculated from TCH formula and then Beta-pV is calculated",
    "!                beta-pV= 0.5*H/( eta/pi+(1.0-eta)/sqrt(pi/Ln2))",
    "!      ",
    "!      The standard deviations appearing in the global average apparent size and strain is",
    "!      calculated using the different reciprocal lattice directions. ",
    "!      It is a measure of the degree of anisotropy, not of the estimated error!",
    "!      ",
    "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo  App-size Max-strain"
    "    h     k     l     twtet/TOF       HpVo     eta     Icalc     Iobs   Beta_TCH",
};

}  // namespace

void Write_Mic_Header(int unit, int pattern, int phase, std::string_view phase_name, std::string_view code,
                      std::string_view date_time) {
  units::Write_Record(unit, "!  MICRO-STRUCTURAL ANALYSIS FROM RIVANO (still under development!)");
  units::Write_Record(unit, "!  " + std::string(66, '='));
  units::Write(unit, "(2(A,I3),1X,A30)", "!  Pattern No:", pattern, " Phase No: ", phase, ftext::Fixed(phase_name, 30));
  units::Write_Record(unit, "!  Code of PCR-file: " + ftext::Fixed(code, 512));
  units::Write_Record(unit, "!  Date and Time   : " + ftext::Fixed(date_time, 70));
  for (const char* line : kHeader) units::Write_Record(unit, line);
}

// There are three ways out: a short line for a resolution-limited reflection, no line for a
// pattern other than 2theta, and the full analysis. The first two set both flags and leave the
// sums untouched. The counters in sums are not changed here.
void Write_Mic_Reflection_List(int unit, const Mic_Phase_Data& ph, const Mic_Reflection& r, float Iobs, float Icalc,
                               Mic_Sums& sums, bool& no_size, bool& no_strain) {
  no_size = no_strain = false;
  float h = static_cast<float>(r.h), k = static_cast<float>(r.k), l = static_cast<float>(r.l);
  // ivk counts from 1. A number beyond the stored vectors makes the reflection a main one, with
  // its integer indices.
  const bool satellite = !ph.Kvec.empty() && r.ivk > 0 && r.ivk <= static_cast<int>(ph.Kvec.size());
  if (satellite) {
    const auto& kv = ph.Kvec[static_cast<std::size_t>(r.ivk - 1)];
    h += kv[0];
    k += kv[1];
    l += kv[2];
  }
  const float d = r.d;
  const float s = d > 0 ? 1.0f / d : 0.0f, M = s * s;
  const float eta_o = r.GAM, HpVo = r.Fwhm;
  float HGo = r.HALFG, HLo = r.HALFL, HGi = 0, HLi = 0;
  if (ph.Uni == 0) {
    HGi = std::sqrt(std::fabs(r.GGI));
    HLi = r.CCI;
  } else if (ph.Uni == 1) {
    const Tof_Resolution& t = ph.Tof;
    // For time of flight HALFG is a variance, hence the root and the sigma-to-FWHM factor; for
    // 2theta it is used as a FWHM directly.
    HGo = kSigmaToFwhm * std::sqrt(std::fabs(r.HALFG));
    // The nesting gives Sig2 d^4 + Sig1 d^2 + Sig0: for d = 2, 16 Sig2 + 4 Sig1 + Sig0.
    HGi = kSigmaToFwhm * std::sqrt(std::fabs((t.Sig2_i * d * d + t.Sig1_i) * d * d + t.Sig0_i));
    HLi = t.Gamma1_i * d + t.Gamma0_i + t.Gamma2_i * d * d;
  }
  // Gaussian widths subtract as squares, Lorentzian ones directly. HGo = 0.5 and HGi = 0.3 give
  // HG2 = 0.16, a sample width of 0.4; HLo = 0.12 and HLi = 0.05 give HL = 0.07.
  const float HG2 = HGo * HGo - HGi * HGi, HL = HLo - HLi;
  float betaVo = Breadth(HpVo, eta_o);
  float H, eta;
  Tch(std::sqrt(std::fabs(HG2)), HL, H, eta);
  float beta_tch = Breadth(H, eta);
  // The signs are tested on the raw differences, since the fabs above hides a negative HG2. A
  // difference of exactly zero goes on to the full analysis.
  if (HG2 < 0 || HL < 0) {
    units::Write(unit, "(7F8.4,3I6,I6,A)", s, HGo, HGi, HLo, HLi, HG2, HL, r.h, r.k, r.l, r.ivk,
                 " <- Resolution limited");
    no_size = no_strain = true;
    return;
  }
  if (ph.Uni != 0) {
    // No analysis for these patterns: the reflection is in neither average.
    no_size = no_strain = true;
    return;
  }
  float dst2 = 0, fsz = 0;
  STRAIN(ph.Strain, r.iref, h, k, l, dst2, M, ph.GR);
  Calc_Size_Broadening(ph.Size, 1, h, k, l, fsz, M, ph.GR, r.ivk);

  constexpr float deg = kPi / 180.0f;
  const float theta = 0.5f * r.Two_Theta;
  const float tn = std::tan(theta * deg), cs = std::cos(theta * deg);
  // Takes a breadth in radians of 2theta to reciprocal angstroms, as 1/d = 2 sin(theta) / lambda.
  // A breadth of 0.1 degrees at theta = 30 and lambda = 1.54 becomes 0.0017453 * 0.8660 / 1.54 =
  // 0.00098, an apparent size near 1019.
  const float kr = cs / ph.Lambda1;
  const float xi = ph.Xi;
  // Strain widths grow with tan(theta) and size widths with 1/cos(theta), which is what separates
  // the two. Xi shares the anisotropic strain out: xi of the width to the Lorentzian part, (1 -
  // xi) squared of the variance to the Gaussian part.
  const float Hls = (std::sqrt(std::fabs(dst2)) * xi + ph.X) * tn;
  const float Hgs = tn * std::sqrt(std::fabs(r.DUS1_ref + dst2 * (1.0f - xi) * (1.0f - xi) + ph.U));
  const float Hlz = (r.DYG2_ref + fsz + ph.Y) / cs;
  const float Hgz = std::sqrt(std::fabs(ph.GauSiz)) / cs;
  float Hs, eta_s, Hz, eta_z;
  Tch(Hgs, Hls, Hs, eta_s);
  Tch(Hgz, Hlz, Hz, eta_z);
  float betaL = HL * 0.027415568f * kr;
  betaVo = betaVo * deg * kr;
  float betaG = std::sqrt(std::fabs((0.018578455f * HGo) * (0.018578455f * HGo) -
                                    (0.018578455f * HGi) * (0.018578455f * HGi))) * kr;
  float beta;
  // A vanishing Gaussian part would make phi divide by zero, so the Lorentzian breadth stands
  // alone. At the other end, betaL = 0 gives phi = 0 and a denominator of 0.5 * sqrt(4) = 1, hence
  // beta = betaG.
  if (betaG <= 1.0e-8f) {
    beta = betaL;
  } else {
    const float phi = std::fabs(betaL / (std::sqrt(kPi) * betaG));
    beta = betaG / ((-0.88622695f - 0.234f * std::exp(-2.176f * phi)) * phi + 0.5f * std::sqrt(kPi * phi * phi + 4.0f));
  }
  const float beta_s = Breadth(Hs, eta_s) * deg * kr;
  const float beta_z = Breadth(Hz, eta_z) * deg * kr;
  beta_tch = beta_tch * deg * kr;
  // These values are printed when a breadth is under its threshold, but they stay out of the sums.
  // With the limit of 1.0e-5 a size that does enter is at most about 100000.
  float app_size = 99999.0f, max_strain = 0.0f;
  if (beta_z >= 1.0e-5f) {
    app_size = 1.0f / beta_z;
    sums.Size += app_size;
    sums.Size2 += static_cast<double>(app_size) * app_size;
  } else {
    no_size = true;
  }
  if (beta_s >= 1.0e-5f) {
    // Dividing by s multiplies by d: beta_s = 0.002 at s = 0.5 gives 0.5 * 0.002 / 0.5 * 10000 =
    // 20.
    max_strain = 0.5f * beta_s / s * 10000.0f;
    sums.Strain += max_strain;
    sums.Strain2 += static_cast<double>(max_strain) * max_strain;
  } else {
    no_strain = true;
  }
  const float m = 1000.0f;
  // A satellite has fractional indices and needs F6.2 where a main reflection takes I6. The field
  // width is the same, so the columns stay aligned; a change to one format has to be made in both.
  if (satellite)
    units::Write(unit, "(9F10.4,F10.2,F10.4,3F6.2,2X,3F8.4,2F10.2,F10.4)", s, HGo, HGi, HLo, HLi, betaG * m, betaL * m,
                 beta * m, betaVo * m, app_size, max_strain, h, k, l, r.Two_Theta, HpVo, eta_o, Icalc, Iobs,
                 beta_tch * m);
  else
    units::Write(unit, "(9F10.4,F10.2,F10.4,3I6,2X,3F8.4,2F10.2,F10.4)", s, HGo, HGi, HLo, HLi, betaG * m, betaL * m,
                 beta * m, betaVo * m, app_size, max_strain, r.h, r.k, r.l, r.Two_Theta, HpVo, eta_o, Icalc, Iobs,
                 beta_tch * m);
}

void Add_Mic_Reflection(int unit, const Mic_Phase_Data& ph, const Mic_Reflection& r, float Iobs, float Icalc,
                        Mic_Sums& sums) {
  bool no_size, no_strain;
  Write_Mic_Reflection_List(unit, ph, r, Iobs, Icalc, sums, no_size, no_strain);
  // The flags mirror the additions to the sums, so each counter matches the number of terms in its
  // sum.
  if (!no_size) ++sums.N_Size;
  if (!no_strain) ++sums.N_Strain;
}

void Write_Mic_Summary(int unit, const Mic_Sums& sums) {
  // The average of one quantity over the reflections that showed it, or why there is none.
  auto average = [&](int n, double sum, double sum2, const char* none, const char* what, const char* fmt,
                     const char* label) {
    if (n < 1) {
      units::Write_Record(unit, "");
      units::Write_Record(unit, none);
      units::Write_Record(unit, "  Possible reasons: (1) The broadening of reflections is resolution limited");
      units::Write_Record(unit, std::string("                    (2) No ") + what + " parameter has been refined");
      units::Write_Record(unit, "                    (3) The resolution function is not properly given");
      return;
    }
    const double a = sum / n;
    // The spread is the root of the mean square minus the squared mean. Sizes 100 and 300 give a =
    // 200 and 50000 - 40000 = 10000, so 100. For equal values rounding can leave a tiny negative
    // difference, which fabs keeps out of the root.
    units::Write(unit, fmt, label, static_cast<float>(a), " (", static_cast<float>(std::sqrt(std::fabs(sum2 / n - a * a))),
                 ")");
  };
  average(sums.N_Size, sums.Size, sums.Size2, "  Average apparent size cannot be calculated (no size broadening)! ",
          "size", "(/,2(A,F9.2),A)", "  Average apparent size   and standard deviation (anisotropy): ");
  average(sums.N_Strain, sums.Strain, sums.Strain2, "  Average apparent strain cannot be calculated! ", "strain",
          "(/,2(A,F9.4),A)", "  Average maximum strain and standard deviation (anisotropy): ");
}

}  // namespace rivano
