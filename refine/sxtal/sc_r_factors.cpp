/*
 * Compares observed and calculated integrated intensities of one phase in one pattern, forms the
 * R-factors and chi-square, and writes the listings that go with them. Calc_Sc_R_Factors walks the
 * slots downward, gathers the calculated parts of a cluster in G until an observation closes it,
 * and adds the residual to the sums. It reads FF and CORR as they stand, so the intensity pass has
 * to run first. Results are kept by phase and pattern: the chi-square can rescale the variances of
 * the next evaluation, and the largest difference of a cycle report sets the bad-reflection
 * threshold of the final listing.
 */
#include "refine/sxtal/sc_r_factors.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/lsq/refined_cell.h"
#include "refine/pcr/phase_commands.h"
#include "refine/reflections/export_files.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/mem_exports.h"
#include "refine/reflections/reflection_merging.h"
#include "refine/pcr/run_files.h"
#include "refine/sxtal/calc_int_file.h"
#include "refine/sxtal/sc_factor_sums.h"
#include "refine/sxtal/sc_intensities.h"
#include "refine/sxtal/sc_live_plot.h"
#include "refine/sxtal/sc_phase_walk.h"
#include "refine/sxtal/sc_structure_factor.h"

namespace rivano {

using namespace sc_sums;

namespace {

// One record for each pair of phase and pattern, with the pattern varying fastest: the pair (p, n)
// sits at (p - 1) * NPATT + (n - 1). The functions that index the table directly must all keep to
// this order.
constexpr std::size_t kCells = static_cast<std::size_t>(NPHT) * NPATT;
std::array<Sc_Factors, kCells>& Factors() {
  static std::array<Sc_Factors, kCells> f{};
  return f;
}
std::array<int, NPHT>& Npar() {
  static std::array<int, NPHT> a{};
  return a;
}
bool Valid(int n, int p) { return n >= 1 && n <= NPATT && p >= 1 && p <= NPHT; }




constexpr int Out_Unit = 7, Sum_Unit = 8, Fourier_Unit = 9, Hkl_Unit = 10, Prf_Unit = 17;
// Degrees in one radian. Phases are multiplied by it on their way into the lists and divided by it
// again before a cosine or sine is taken.
constexpr float Degrees = 57.29578f;
const char* const Excluded_Mark = " Excl";
const char* const Counted_Mark = "     ";

// The column titles of the magnetic structure factor and of its perpendicular part.
const char* const Msf_Titles = "    RMsFx       IMsFx       RMsFy       IMsFy       RMsFz       IMsFz";
const char* const Miv_Titles = "         RMiVx       IMiVx       RMiVy       IMiVy       RMiVz       IMiVz";

// What one observation (or cluster member) shows in the listings.
struct Row {
  std::array<int, 3> hkl{};
  int ivk = 0;
  float I = 0.0f, M = 0.0f, L = 0.0f;   // calculated intensity, magnetic part, half-wavelength part
  float s = 0.0f;                        // scale of the reflection
  // Real and imaginary parts alternate, x first, in the order of the column titles above.
  std::array<float, 6> Msf{}, Miv{};     // magnetic structure factor and its perpendicular part
};

// The listing layouts, by iPow and the kind of data.
enum class Layout { Groups, Clusters, Flipping, Intensities };
// Flipping ratios are recognised before iPow is looked at. An iPow of 1 means groups, 2 or -2
// clusters, and any other value, -1 included, the plain intensity layout.
Layout Layout_Of(const Int_Phase_Data& id) {
  if (id.Itypdata == 2) return Layout::Flipping;
  if (id.iPow == 1) return Layout::Groups;
  if (std::abs(id.iPow) == 2) return Layout::Clusters;
  return Layout::Intensities;
}

// The magnetic structure factor of slot i and its part perpendicular to the scattering
// vector H (s = sin(theta)/lambda), real and imaginary parts apart.
void Magnetic_Vectors(const Sc_Phase_Metric& pm, int i, const std::array<float, 3>& H, float s, Row& row) {
  // Without a slot in Mhv the row keeps its zeros. Mhv has no pattern index, so its slots have to
  // hold the values of the pattern being listed.
  const auto& mhv = Dims().Arrays.Reflection_Arrays.Mhv;
  if (!mhv.Allocated() || i > mhv.Extent(1)) return;
  const std::array<std::complex<float>, 3> M{mhv(1, i), mhv(2, i), mhv(3, i)};
  Sc_Magnetic_Vectors(pm, M, H, s, row.Msf, row.Miv);
}

std::string Extra_Text(int i, int n) {
  const auto& x = Dims().Arrays.Reflection_Arrays.extraSXinfo;
  if (!x.Allocated() || i > x.Extent(0) || n > x.Extent(1)) return "  ";
  return "  " + std::string(ftext::Trim(x(i, n).View()));
}

// The text of slot i's line in the profile list.
std::string Prf_Text_Of(int i, int n) {
  const auto& x = Dims().Arrays.Reflection_Arrays.extraSXinfo;
  if (!x.Allocated() || i > x.Extent(0) || n > x.Extent(1)) return {};
  return Sc_Prf_Text(x(i, n).View());
}

// The title of the run without a leading "COMM".
std::string Job_Title() {
  std::string t(ftext::Trim(Pcr_Model_State().Head.Title));
  if (t.rfind("COMM", 0) == 0) t = t.substr(4);
  return t;
}

// The heads of the final listing in .out (and of the pattern's .hkl for flipping ratios).
void Write_Listing_Head(Layout layout, const Int_Phase_Data& id, int fou, bool hkl) {
  // The titles are fixed text and have to stay in step with the row formats in Calc_Sc_R_Factors.
  // For flipping ratios a Fou of 6 or -6 adds four columns in both places.
  switch (layout) {
    case Layout::Clusters:
      if (id.iPow == 2) {
        units::Write(Out_Unit, "(A)", " => Ical= scale*j*LP*Corr*F2  (C.W.)");
        units::Write(Out_Unit, "(4A)", "   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)",
                     "      Dif/sig        F2cal(Nuc+Mag)        jLP     Sinthet/lamb", Msf_Titles, Miv_Titles);
      } else {
        units::Write(Out_Unit, "(A)", " => Ical=  j*F2  (T.O.F.)");
        units::Write(Out_Unit, "(4A)", "   h   k   l ivk   Mult       Iobs         Ical       Ical(mag)",
                     "      Dif/sig        F2cal(Nuc+Mag)        j      Sinthet/lamb", Msf_Titles, Miv_Titles);
      }
      break;
    case Layout::Flipping:
      if (std::abs(fou) == 6) {
        units::Write(Out_Unit, "(A)", " => Flipping Ratios (I+/I-), Mag(A)&Mag(B) in 10^-12 cm, Mag(Obs) in uB:");
        units::Write(Out_Unit, "(2A)",
                     "   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)      Mag(A)      Mag(B)",
                     "   Extinction(y)     Sinthet/lamb  q2=sin^2(alpha)  Mag(Obs)     Sig(Mag)      Sol.(+)        Sol.(-)");
      } else {
        units::Write(Out_Unit, "(A)", " => Flipping Ratios (I+/I-), Mag(A)&Mag(B) in 10^-12 cm:");
        units::Write(Out_Unit, "(2A)", "   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)",
                     "      Mag(A)      Mag(B)   Extinction(y)     Sinthet/lamb    q2=sin^2(alpha)");
      }
      if (hkl) {
        units::Write(Hkl_Unit, "(A)", " => Flipping Ratios (I+/I-):");
        units::Write(Hkl_Unit, "(2A)", "   h   k   l   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      Nucl(A)     Nucl(B)",
                     "      Mag(A)      Mag(B)   Extinction(y)     Sinthet/lamb    q2=sin^2(alpha)    Mag(Obs)  Sig(Mag)");
      }
      break;
    case Layout::Groups:
    case Layout::Intensities:
      units::Write(Out_Unit, "(A)", " => F2cal= scale*Corr*F2");
      units::Write(Out_Unit, "(4A)", "   h   k   l ivk   cod      F2obs         F2cal      F2cal(mag)",
                   "     Dif/sig   Extinction(y)      Sinthet/lamb  Lambda/2-Contr", Msf_Titles, Miv_Titles);
      break;
  }
  // Flipping ratios have written their own head to this unit above; the other layouts share one,
  // which writes nothing when the unit is not open.
  if (hkl && layout != Layout::Flipping) Write_Sc_Reflection_File_Head(false);
}

}  // namespace

Sc_Phase_Metric Sc_Metric_Of(const std::array<float, 6>& m) {
  Sc_Phase_Metric pm;
  auto& g = pm.GR;
  // GR is the symmetric matrix of the 1/d^2 form. Each off-diagonal element occurs twice in the
  // product with H, so it takes half of the cross coefficient.
  g = {{{m[0], 0.5 * m[5], 0.5 * m[4]}, {0.5 * m[5], m[1], 0.5 * m[3]}, {0.5 * m[4], 0.5 * m[3], m[2]}}};
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  // The values d0 to d2 are the diagonal of the inverse matrix, the squares of the cell lengths:
  // in a cell with right angles a coefficient of 0.04 gives 25 and a length of 5. A determinant
  // near 0, or a diagonal element that is not positive, leaves the length at its default.
  if (std::abs(det) > 1e-30) {
    const double d0 = (g[1][1] * g[2][2] - g[1][2] * g[2][1]) / det;
    const double d1 = (g[0][0] * g[2][2] - g[0][2] * g[2][0]) / det;
    const double d2 = (g[0][0] * g[1][1] - g[0][1] * g[1][0]) / det;
    for (int x = 0; x < 3; ++x) {
      const double v = x == 0 ? d0 : x == 1 ? d1 : d2;
      if (v > 0.0) pm.a[static_cast<std::size_t>(x)] = std::sqrt(v);
    }
  }
  // Finiteness is settled once for the phase, so Sc_Magnetic_Vectors can decide on its shortcut
  // for each reflection without going through the matrix again.
  pm.Finite = true;
  for (const auto& row : g)
    for (double x : row) pm.Finite = pm.Finite && std::isfinite(x);
  for (double x : pm.a) pm.Finite = pm.Finite && std::isfinite(x);
  return pm;
}

void Sc_Magnetic_Vectors(const Sc_Phase_Metric& pm, const std::array<std::complex<float>, 3>& m,
                         const std::array<float, 3>& H, float s, std::array<float, 6>& msf, std::array<float, 6>& miv) {
  // A structure factor of positive zeros, with a finite metric and scattering vector and an
  // s that is a number, gives positive zeros throughout: when msf and miv hold them already,
  // they are left as they are.
  bool zero = pm.Finite && !std::isnan(s) && std::isfinite(H[0]) && std::isfinite(H[1]) && std::isfinite(H[2]);
  // Bit patterns are compared because -0.0f == 0.0f is true: a negative zero would otherwise pass
  // for a positive one, and its sign would not reach msf.
  for (const std::complex<float>& c : m)
    zero = zero && std::bit_cast<std::uint32_t>(c.real()) == 0u && std::bit_cast<std::uint32_t>(c.imag()) == 0u;
  if (zero && std::all_of(msf.begin(), msf.end(), [](float x) { return std::bit_cast<std::uint32_t>(x) == 0u; }) &&
      std::all_of(miv.begin(), miv.end(), [](float x) { return std::bit_cast<std::uint32_t>(x) == 0u; }))
    return;
  std::array<std::complex<double>, 3> M{};
  for (int x = 0; x < 3; ++x) M[static_cast<std::size_t>(x)] = std::complex<double>(m[static_cast<std::size_t>(x)]);
  for (int x = 0; x < 3; ++x) {
    msf[static_cast<std::size_t>(2 * x)] = static_cast<float>(M[static_cast<std::size_t>(x)].real());
    msf[static_cast<std::size_t>(2 * x + 1)] = static_cast<float>(M[static_cast<std::size_t>(x)].imag());
  }
  // An s of 0 or below defines no direction, so only msf is written and miv keeps what the caller
  // had in it.
  if (s <= 0.0f) return;
  std::array<double, 3> v{}, e{};
  // H has the length 1/d = 2s, so v is the unit vector along it. Multiplying by GR turns its
  // components into e, which refers to the direct cell axes and can be subtracted from u below.
  for (int x = 0; x < 3; ++x) v[static_cast<std::size_t>(x)] = H[static_cast<std::size_t>(x)] / (2.0 * s);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) e[static_cast<std::size_t>(x)] += pm.GR[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] * v[static_cast<std::size_t>(y)];
  for (int part = 0; part < 2; ++part) {
    std::array<double, 3> u{};
    double tau = 0.0;
    // This removes the part of M along H. Take right angles, a = 5, H = (1, 0, 0), s = 0.1 and M =
    // (3, 4, 0): v is (5, 0, 0) and e is (0.2, 0, 0). The first u is 3/5 = 0.6 and tau is 3, so x
    // becomes 5 * (0.6 - 3 * 0.2) = 0 while y stays 4.
    for (int x = 0; x < 3; ++x) {
      const auto k = static_cast<std::size_t>(x);
      const double c = part == 0 ? M[k].real() : M[k].imag();
      u[k] = c / pm.a[k];
      tau += u[k] * v[k];
    }
    for (int x = 0; x < 3; ++x) {
      const auto k = static_cast<std::size_t>(x);
      miv[static_cast<std::size_t>(2 * x + part)] = static_cast<float>(pm.a[k] * (u[k] - tau * e[k]));
    }
  }
}

std::string Sc_Prf_Text(std::string_view field) {
  // Cutting the text can leave a blank at its new end, hence the second trim below. A blank field
  // gives an empty string and not the two leading blanks alone.
  std::string_view t = ftext::Trim(field).substr(0, 58);   // 60 characters with the lead
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t.empty()) return {};
  std::string out;
  out.reserve(t.size() + 2);
  out.append("  ").append(t);
  return out;
}

// Keys with equal s keep the order in which they were entered, which for the profile list is the
// order of the walk.
void Sc_Stable_Sort_Keys(std::vector<Sc_Sort_Key>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const Sc_Sort_Key& a, const Sc_Sort_Key& c) { return a.s < c.s; });
}

void Write_Sc_Reflection_File_Head(bool laue) {
  if (!units::Inquire_Unit(Hkl_Unit).opened) return;
  units::Write(Hkl_Unit, "(A)", " => F2cal= scale*Corr*F2");
  units::Write(Hkl_Unit, "(2A)", "   h   k   l ivk   cod         F2obs         Sigma         F2cal  Sinthet/lamb",
               laue ? "        Lambda" : "");
}

void Write_Sc_Reflection_File_Row(const std::array<int, 3>& hkl, int ivk, int code, float obs, float sigma, float calc,
                                  float sinl, float lambda) {
  if (!units::Inquire_Unit(Hkl_Unit).opened) return;
  // A positive lambda adds a last column, the one that the head titles when laue is set.
  if (lambda > 0.0f)
    units::Write(Hkl_Unit, "(4I4,I6,3F14.4,2F14.5)", hkl, ivk, code, obs, sigma, calc, sinl, lambda);
  else
    units::Write(Hkl_Unit, "(4I4,I6,3F14.4,F14.5)", hkl, ivk, code, obs, sigma, calc, sinl);
}

namespace {

// The bad-reflection list of the run, replaced whole at every final listing.
bool Open_Bad_Reflection_List() {
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  // When the file cannot be opened the result is false, and the caller goes on with its listing
  // without this list.
  if (units::Open(Sc_Bad_Reflection_Unit, Run_File_Code() + "_bad_refl.hkl", o) != 0) return false;
  units::Write(Sc_Bad_Reflection_Unit, "(A)", "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)");
  units::Write(Sc_Bad_Reflection_Unit, "(A)", "  ------------------------------------------------------------");
  units::Write(Sc_Bad_Reflection_Unit, "(2A)", "  => PCR-file:", Run_File_Code() + ".pcr");
  units::Write(Sc_Bad_Reflection_Unit, "(A)", "  => F2cal= scale*Corr*F2");
  units::Write(Sc_Bad_Reflection_Unit, "(A)", "   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   ");
  return true;
}

// One entry of the profile list of the final listing.
struct Prf_Entry {
  float s = 0, obs = 0, cal = 0, sigma = 0, ds = 0;
  // The fourth number is the propagation vector index of the row, 0 for a fundamental reflection.
  std::array<int, 4> hkl{};
  std::string text;
};

// One entry of the Fourier list of an observation.
struct Fourier_Entry {
  std::array<int, 3> hkl{};
  // phi is in degrees and s is sin(theta)/lambda. For flipping ratios with a Fou of 6 or -6, Fo
  // and sFo carry ALFI and BETI and not an amplitude derived from the intensity.
  float Fc = 0, Fo = 0, sFo = 0, phi = 0, A = 0, B = 0, s = 0;
};

void Write_Fourier_Lines(int fou, bool flipping, const std::vector<Fourier_Entry>& list, const std::string& mark9,
                         int mem_unit, float alfi, float beti) {
  // The magnitude of Fou picks the layout. Its sign matters for 6 alone, where a positive value
  // writes observed quantities and a negative one observed minus calculated.
  const int a = std::abs(fou);
  for (const Fourier_Entry& e : list) {
    const int h = e.hkl[0], k = e.hkl[1], l = e.hkl[2];
    const float c = std::cos(e.phi / Degrees), sn = std::sin(e.phi / Degrees);
    if (flipping) {
      // For layouts 4 and 5 the entry of a flipping ratio has Fo equal to Fc and no deviation of
      // its own, so layout 5 prints 0.000001 in the column where sFo would be 0.
      if (a == 4) units::Write(Fourier_Unit, "(3I4,3F12.4,A)", h, k, l, e.Fo, e.Fc, e.phi, mark9);
      else if (a == 5) units::Write(Fourier_Unit, "(3I4,5F14.6,A)", h, k, l, e.Fc, e.phi, e.Fo, 0.000001f, e.s, mark9);
      else if (fou == 6) {
        // The cosine gives ALFI the sign of the calculated phase: 1.2 at 180 degrees is written as
        // -1.2. The maximum-entropy file also gets an imaginary part, written as 0.
        units::Write(Fourier_Unit, "(3I4,2F14.6,A)", h, k, l, c * alfi, beti, mark9);
        if (mem_unit > 0) units::Write(mem_unit, "(3I4,3F14.6,A)", h, k, l, c * alfi, 0.0f, beti, mark9);
      } else if (fou == -6) {
        units::Write(Fourier_Unit, "(3I4,4F14.6,A)", h, k, l, e.Fo, e.Fc, e.phi, e.sFo, mark9);
        if (mem_unit > 0)
          units::Write(mem_unit, "(3I4,3F14.6,A)", h, k, l, (e.Fo - e.Fc) * c, (e.Fo - e.Fc) * sn, e.sFo, mark9);
      } else if (a >= 1 && a <= 3) {
        // The short layouts carry no phase for a flipping ratio: the amplitudes as in the
        // intensity layouts.
        if (a == 1) units::Write(Fourier_Unit, "(3I5,4F10.4)", h, k, l, e.Fc, e.phi, e.Fo, e.sFo);
        else if (a == 2) units::Write_Record(Fourier_Unit, Shelx_Hklf3_Line(h, k, l, e.Fo, e.sFo));
        else units::Write(Fourier_Unit, "(3I4,3F10.4,F8.5)", h, k, l, e.A, e.B, e.Fo, e.s);
      }
      continue;
    }
    switch (a) {
      case 1: units::Write(Fourier_Unit, "(3I5,4F10.4)", h, k, l, e.Fc, e.phi, e.Fo, e.sFo); break;
      case 2: units::Write_Record(Fourier_Unit, Shelx_Hklf3_Line(h, k, l, e.Fo, e.sFo)); break;
      case 3: units::Write(Fourier_Unit, "(3I4,3F10.4,F8.5)", h, k, l, e.A, e.B, e.Fo, e.s); break;
      case 4: units::Write(Fourier_Unit, "(3I4,3F12.4,A)", h, k, l, e.Fo, e.Fc, e.phi, mark9); break;
      case 5: units::Write(Fourier_Unit, "(3I4,5F14.6,A)", h, k, l, e.Fc, e.phi, e.Fo, e.sFo, e.s, mark9); break;
      case 6: {
        // The amplitude is split into real and imaginary parts with the calculated phase. With Fo
        // = 10, Fc = 8 and phi = 90 degrees, Fou 6 writes about (0, 10) and Fou -6 about (0, 2).
        const float x = fou == 6 ? e.Fo : e.Fo - e.Fc;
        units::Write(Fourier_Unit, "(3I4,3F14.6,A)", h, k, l, x * c, x * sn, e.sFo, mark9);
        if (mem_unit > 0) units::Write(mem_unit, "(3I4,3F14.6,A)", h, k, l, x * c, x * sn, e.sFo, mark9);
        break;
      }
      default: break;
    }
  }
}

// The factor block of the phase: on the screen and in .out for the cycle report (mode 0),
// in .sum and .out for the final listing (mode 1).
void Write_Factor_Block(int n, int p, int mode, const Int_Phase_Data& id, const Sc_Factors& f, float r_mag,
                        bool have_r_mag) {
  const bool flipping = id.Itypdata == 2;
  // An iPow of magnitude 2 or more takes the short block with RF2, RF2w and Chi2. It is tested
  // before the flipping ratios and never gets satellite lines.
  const bool small = std::abs(id.iPow) < 2;
  const int nvk = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)].Nvk;
  if (mode == 1)
    for (int u : {Out_Unit, Sum_Unit}) {
      units::Write(u, "(/,A)", "     -----------------------------------------------------");
      units::Write(u, "(A,I3)", "     R-Factors and Chi2 for Integrated Intensity Pattern #", n);
      units::Write(u, "(A)", "     -----------------------------------------------------");
    }
  static const char* const Intensity_Format =
      "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ ' =>    RF  -factor : ',g10.3/' =>    Chi2(Intens): ',g10.3)";
  // RF2 and RF2w fill the R(1-Flip) places of this format; Calc_Sc_R_Factors forms the weighted
  // denominator from o - 1 for flipping ratios. The argument order in the write below has to
  // follow the text.
  static const char* const Flipping_Format =
      "(' => Phase:',i3/' =>    RFlip-factor      = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |Flipobs|}        = ',g11.4/' =>    RFlipW-factor     = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|Flipobs|^2})     = ',g11.4/"
      "' =>    R(1-Flip)-factor  = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |1.0-Flipobs|}    = ',g11.4/"
      "' =>    R(1-Flip)W-factor = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|1.0-Flipobs|^2}) = ',g11.4/"
      "' =>    Chi2(I+/I-)       =           (Sum{w|Flipobs-Flipcalc|^2})/(N-P)                  = ',g11.4)";
  static const char* const Cluster_Format =
      "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ ' =>    Chi2(Intens): ',g10.3)";
  auto write = [&](int u) {
    if (!small)
      units::Write(u, Cluster_Format, p, f.RF2, f.RF2w, f.Chi2);
    else if (flipping)
      units::Write(u, Flipping_Format, p, f.RFlip, f.RFlipW, f.RF2, f.RF2w, f.Chi2);
    else
      units::Write(u, Intensity_Format, p, f.RF2, f.RF2w, f.RF, f.Chi2);
  };
  if (mode == 0) {
    Write_Screen_Values(" => Phase:", p, 0.0f, 1);
    if (!small) {
      Write_Screen_Values(" =>    RF2 -factor : ", 0, f.RF2, 2);
      Write_Screen_Values(" =>    RF2w-factor : ", 0, f.RF2w, 2);
      Write_Screen_Values(" =>    Chi2(Intens): ", 0, f.Chi2, 2);
    } else if (flipping) {
      Write_Screen_Values(" =>    R(Flip)   -factor : ", 0, f.RFlip, 2);
      Write_Screen_Values(" =>    R(Flip)W  -factor : ", 0, f.RFlipW, 2);
      Write_Screen_Values(" =>    R(1-Flip) -factor : ", 0, f.RF2, 2);
      Write_Screen_Values(" =>    R(1-Flip)W-factor : ", 0, f.RF2w, 2);
      Write_Screen_Values(" =>    Chi2(I+/I-)       : ", 0, f.Chi2, 2);
    } else {
      Write_Screen_Values(" =>    RF2 -factor : ", 0, f.RF2, 2);
      Write_Screen_Values(" =>    RF2w-factor : ", 0, f.RF2w, 2);
      Write_Screen_Values(" =>    RF  -factor : ", 0, f.RF, 2);
      Write_Screen_Values(" =>    Chi2(Intens): ", 0, f.Chi2, 2);
    }
    write(Out_Unit);
    if (small && !flipping && nvk != 0) {
      Write_Screen_Values(" => RF2-satellites : ", 0, f.RF2_Sat, 2);
      Write_Screen_Values(" => RF -satellites : ", 0, f.RF_Sat, 2);
    }
    return;
  }
  write(Sum_Unit);
  write(Out_Unit);
  if (small && !flipping && nvk != 0) {
    for (int u : {Sum_Unit, Out_Unit}) {
      units::Write(u, "(A,G10.3)", " =>    RF2 - fundamental reflections: ", f.RF2_Fund);
      units::Write(u, "(A,G10.3)", " =>    RF  - fundamental reflections: ", f.RF_Fund);
      units::Write(u, "(A,G10.3)", " =>    RF2w- fundamental reflections: ", f.RF2w_Fund);
    }
    for (int u : {Sum_Unit, Out_Unit}) {
      units::Write(u, "(A,G10.3)", " =>    RF2 - satellite   reflections: ", f.RF2_Sat);
      units::Write(u, "(A,G10.3)", " =>    RF  - satellite   reflections: ", f.RF_Sat);
      units::Write(u, "(A,G10.3)", " =>    RF2w- satellite   reflections: ", f.RF2w_Sat);
    }
  }
  if (small && flipping && have_r_mag) {
    for (int u : {Sum_Unit, Out_Unit})
      units::Write(u, "(A,G11.4)",
                   " =>    R_Mag-factor      = 100 x      Sum(||Fmag(obs)|-|Fmag(cal)||)/Sum(|Fmag(obs)|)    =", r_mag);
    Write_Screen_Values(" =>    R_Mag-factor(%)   : ", 0, r_mag, 2);
  }
}

bool Last_Phase(int p) {
  const Pcr_Model& m = Pcr_Model_State();
  return p >= std::clamp(m.Head.Nph, 0, NPHT);
}

}  // namespace

// Arguments run phase, then pattern, the reverse of Valid and Calc_Sc_R_Factors. A pair out of
// range reads a record of defaults, so the reference can always be used.
const Sc_Factors& Sc_R_Factors_Of(int p, int n) {
  static const Sc_Factors none{};
  return Valid(n, p) ? Factors()[static_cast<std::size_t>(p - 1) * NPATT + static_cast<std::size_t>(n - 1)] : none;
}

// Stores factors the caller has already worked out and passes on their chi-square. The largest
// difference already kept survives and the one in f is dropped, since it belongs to the last cycle
// report.
void Keep_Sc_R_Factors(int p, int n, const Sc_Factors& f) {
  if (!Valid(n, p)) return;
  Sc_Factors& kept = Factors()[static_cast<std::size_t>(p - 1) * NPATT + static_cast<std::size_t>(n - 1)];
  const float max_report = kept.Max_Delta_Sigma;
  kept = f;
  kept.Max_Delta_Sigma = max_report;
  Sc_Chi2_Intens(p, n) = f.Chi2;
}

// A phase out of range gets a shared dummy that is set back to 0 on each such call, so a value
// written to it is not seen by the next one.
int& Sc_Npar_Phase(int p) {
  static int none = 0;
  if (p < 1 || p > NPHT) return none = 0;
  return Npar()[static_cast<std::size_t>(p - 1)];
}

// The parameter counts are cleared with the factors, so Count_Sc_Npar_Phases has to run after
// this; until then chi-square is divided by the number of observations alone.
void Reset_Sc_R_Factors() {
  Factors().fill(Sc_Factors{});
  Npar().fill(0);
}

// Counts the distinct parameter numbers among the atoms of each phase. Numbers 3, 5, 3 and 0 give
// 2: a shared number counts once and 0 means not refined. Scale, extinction and half-wavelength
// parameters do not enter.
void Count_Sc_Npar_Phases() {
  Pcr_Model& m = Pcr_Model_State();
  const int nph = std::clamp(m.Head.Nph, 0, NPHT);
  for (int p = 1; p <= nph; ++p) {
    const int first = m.Atom_Offset(p) + 1;
    const int last = std::min(first + m.Phases[static_cast<std::size_t>(p - 1)].Nat - 1, lim::NATS.Value());
    std::vector<int> numbers;
    for (int g = first; g <= last; ++g)
      for (int s = 1; s <= lim::NAT_P; ++s)
        if (const int k = m.Atom_Parameters.N(g, s); k > 0) numbers.push_back(k);
    // unique drops equal neighbours only, so the numbers have to be sorted first.
    std::sort(numbers.begin(), numbers.end());
    Sc_Npar_Phase(p) = static_cast<int>(std::unique(numbers.begin(), numbers.end()) - numbers.begin());
  }
}

// Mode 0 is the cycle report and mode 1 the final listing; another mode works out and keeps the
// factors without writing the factor block. An invalid pair, or FF without the pattern, returns
// with the kept values untouched.
void Calc_Sc_R_Factors(int n, int p, int mode, int plot_arg) {
  if (!Valid(n, p)) return;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  if (!ra.FF.Allocated() || n > ra.FF.Extent(1)) return;
  const Integer_Array& iww = Dims().Arrays.Pattern_Arrays.IWW;
  // The magnitude of IWW, or 0 outside the array. Where it is not 0 the observation has a
  // half-wavelength companion, and it serves as scale code when ICOD is 0.
  auto iww_of = [&](int i) {
    return iww.Allocated() && i <= iww.Extent(0) && n <= iww.Extent(1) ? std::abs(iww(i, n)) : 0;
  };
  const Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  const Int_Phase_Data& id = Integrated_Intensities()(p, n);
  const auto& pp = ph.Pp[static_cast<std::size_t>(n - 1)];
  const float rmub = pp.RMu[1], rmuc = pp.RMu[2];
  float& chi2_intens = Sc_Chi2_Intens(p, n);
  // chi2_intens refers to the stored value, which is replaced at the end of this call, so the walk
  // uses the chi-square of the evaluation before. A value of 4 multiplies the variances by 4 and
  // halves the normalised differences.
  const bool rescale = rmuc > 0.9f && chi2_intens > 0.1f;
  const Pattern_Header& pat = pcr::Pat(n);
  const int iwg = pat.Iwg;
  const bool flipping = id.Itypdata == 2;
  const bool satellites = ph.Nvk != 0;
  const Layout layout = Layout_Of(id);
  const bool listing = mode == 1;
  const bool simulation = m.Head.Cry == 4;

  const Sc_Block b = Sc_Phase_Block(n, p);
  const Sc_Phase_Terms t = Sc_Phase_Terms_Of(n, p);
  const Sc_Phase_Metric metric = Sc_Metric_Of(t.Metric);
  // Twin fractions: the last domain takes what the others leave.
  const int nd = std::max(ph.N_Domains, 0);
  std::array<float, 25> fraction{};
  if (nd >= 1) {
    float sum = 0.0f;
    // Domain k takes its fraction from the slot of scale code k + 1. With three domains, values of
    // 0.5 and 0.3 leave 0.2 for the last; a single domain reads nothing and gets 1.
    for (int k = 1; k < std::min(nd, 24); ++k) sum += fraction[static_cast<std::size_t>(k)] = PPV(p, Scale_Slot_Of_Code(k + 1), n);
    if (nd <= 24) fraction[static_cast<std::size_t>(nd)] = 1.0f - sum;
  }
  const float s0 = PPV(p, 1, n);
  // Companions of the phases before this one: each phase has its own range.
  int companions = 0;
  for (int q = 1; q < p; ++q) {
    const Sc_Block bq = Sc_Phase_Block(n, q);
    if (!Sc_Phase_Terms_Of(n, q).Half_Wavelength) continue;
    // The count has to agree with the pass that filled the companion slots, or the walk below
    // would read the companion of another observation. If the earlier phases made 40, the first
    // one here is number 41.
    if (std::abs(m.Phases[static_cast<std::size_t>(q - 1)].Irf[static_cast<std::size_t>(n - 1)]) != 4 && !simulation) continue;
    for (int i = bq.Last; i >= bq.First; --i) companions += iww_of(i) != 0;
  }

  // This record still holds the previous evaluation. A largest difference of 5 in the last cycle
  // report gives a threshold of 3.
  Sc_Factors& kept = Factors()[static_cast<std::size_t>(p - 1) * NPATT + static_cast<std::size_t>(n - 1)];
  // The bad-reflection threshold of the final listing: the largest normalised difference of
  // this pattern and phase in the last cycle report.
  const float threshold = 0.6f * kept.Max_Delta_Sigma;

  // The files of the final listing.
  bool bad_open = false, prf_open = false, hkl_open = false;
  int mem_unit = 0;
  std::vector<Prf_Entry> prf;
  if (listing) {
    Write_Listing_Head(layout, id, pat.Fou, false);
    if (flipping && pat.Hkl == 2) {
      Open_Run_File(8, n);
      hkl_open = !Run_Files().Open_Error;
      if (hkl_open) Write_Listing_Head(layout, id, pat.Fou, true);
      // A failed open costs this one file: the flag is cleared and the listing goes on.
      Clear_Open_Error();
    } else if (pat.Hkl != 0 && units::Inquire_Unit(Hkl_Unit).opened) {
      // Any other reflection file of the pattern receives the final list of the phase.
      hkl_open = true;
      Write_Listing_Head(flipping ? Layout::Flipping : layout, id, pat.Fou, true);
    }
    if (!simulation) bad_open = Open_Bad_Reflection_List();
    if (pat.Prf != 0) {
      Open_Run_File(11, n, -p);
      // A profile list that cannot be opened ends the call before a factor is worked out, so the
      // kept factors and the chi-square stay as they were.
      if (Run_Files().Open_Error) {
        Show_Stop_Warning_Box(Run_Files().Open_Error_Message, true);
        return;
      }
      prf_open = true;
      units::Write(Prf_Unit, "(A)", Job_Title());
      units::Write(Prf_Unit, "(A,A)", " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv",
                   "        Additional information            ");
      prf.reserve(static_cast<std::size_t>(std::max(b.Last - b.First + 1, 0)));
    }
    if (pat.Fou != 0 && units::Inquire_Unit(Fourier_Unit).opened) {
      const int a = std::abs(pat.Fou);
      // The SHELX reflection file (2) holds reflection lines only.
      if (a == 1) {
        std::string name = ph.Phase_Name;
        // A Fortran A30 field sets a shorter text to the right; padding the name to 30 characters
        // keeps it at the left.
        name.resize(30, ' ');
        units::Write(Fourier_Unit, "(A,I3,1X,A30)", " Phase no.: ", p, name);
      }
    }
    // The maximum-entropy data file of the phase, whose reflection lines the walk writes.
    if (std::abs(pat.Fou) == 6) {
      Mem_Setup ms = Mem_Setup_Of(p, n);
      ms.Reflection_Count = std::max(id.Phase_Reflection_Count, 0);
      // A result of 0 or below counts as no file, and the tests of mem_unit further down then skip
      // its lines and its closing.
      mem_unit = std::max(Write_Mem_Data_File(ms), 0);
    }
  }
  // The unit is tested and not opened here: when the Fourier file is not already open, no entries
  // are formed.
  const bool fourier = listing && pat.Fou != 0 && std::abs(pat.Fou) <= 6 && units::Inquire_Unit(Fourier_Unit).opened;

  Sums all, fund, sat;
  Sc_Factors f;
  Sc_Live_Plot plot(n);
  double rmag_num = 0.0, rmag_den = 0.0;
  // The calculated sum of the open group. It lives across turns of the loop and returns to 0 when
  // an observation closes the group. Being double, it does not pile up single-precision rounding.
  double G = 0.0;
  int cluster_start = 0;   // the highest slot of the open cluster (0: none)
  std::vector<Fourier_Entry> fl;
  // The scale of slot j.
  auto scale_of = [&](int j) {
    // The order of the cases matters. A flipping ratio is not scaled. ICOD 0 still gets a scale,
    // by the IWW code, while the half-wavelength term is active. In a twinned crystal the code is
    // the number of a domain, and one above nd gives 0.
    const int c = std::abs(ra.ICOD(j, n));
    if (flipping) return 1.0f;
    if (c == 0) return t.Half_Wavelength ? PPV(p, Scale_Slot_Of_Code(iww_of(j)), n) : 0.0f;
    if (nd >= 1) return c <= nd ? s0 * fraction[static_cast<std::size_t>(c)] : 0.0f;
    return PPV(p, Scale_Slot_Of_Code(c), n);
  };
  // Going down the slots follows the order of the data file, so the members of a cluster come
  // before the observation that closes it.
  for (int i = b.Last; i >= b.First; --i) {
    const int icod = std::abs(ra.ICOD(i, n));
    // The indices, the scattering vector and the magnetic part serve the listing only.
    const Sc_Reflection r = listing ? Sc_Reflection_Of(n, i, p, t) : Sc_Reflection{};
    Row row;
    row.hkl = r.hkl;
    // Taken from IHKL and not from r, which is blank outside the listing: the split into
    // fundamental and satellite sums needs it in every mode.
    row.ivk = ra.IHKL(i, n);
    row.s = scale_of(i);
    const char* mark = Counted_Mark;
    if (icod != 0 || t.Half_Wavelength) {
      if (t.Half_Wavelength && iww_of(i) != 0) {
        // The counter has to advance for each observation with a non-zero IWW, even one that is
        // excluded later or whose slot falls outside the arrays; otherwise the companions after it
        // would be shifted by one.
        const int j = Sc_Companion_Slot(b.Total, ++companions);
        if (j >= 1) row.L = row.s * t.Kappa * ra.CORR(j, n) * ra.FF(j, n);
      }
      // With a scale of 2, CORR 0.9 and FF 100 the main part is 180. A kappa of 0.01 and a
      // companion with CORR 1 and FF 400 add 2 * 0.01 * 400 = 8, which gives 188.
      row.I = row.s * ra.CORR(i, n) * ra.FF(i, n) + row.L;
      if (listing) row.M = row.s * ra.CORR(i, n) * Sc_Magnetic_Part(n, i);
      // Stored before FOBS is read as o below, so a simulated observation is compared with its own
      // calculated value.
      if (simulation) ra.FOBS(i, n) = row.I;
    } else {
      mark = Excluded_Mark;
    }
    // Members of a cluster add their part as well: 10 and 20 from two members and 30 from the
    // closing reflection give G = 60, which is compared with the closing observation.
    G += row.I;
    const float sinl = ra.REFS(i, 4, n);
    if (listing) Magnetic_Vectors(metric, i, r.H, sinl, row);
    const float o = ra.FOBS(i, n), sigma = ra.SIGM(i, n);
    const Sc_Use use = Sc_Observation_Use(o, sigma, rmub, id.iPow != 0, icod != 0 && !(nd >= 1 && icod > nd));
    if (use == Sc_Use::Cluster_Member) {
      // A member of the cluster closed further on.
      if (cluster_start == 0) cluster_start = i;
      if (listing) {
        if (id.iPow == 2)
          units::Write(Out_Unit, "(4I4,I6,13X,F13.4,F14.4,20X,2F14.4,F14.5,2X,6F12.5,2X,6F12.5,2X,A)", row.hkl, row.ivk,
                       ra.MLT(i, n), row.I, row.M, ra.FF(i, n), ra.CORR(i, n), sinl, row.Msf, row.Miv, Extra_Text(i, n));
        else
          units::Write(Out_Unit, "(4I4,I6,13X,F13.4,F14.4,14X,F12.5,A,2F14.5,2X,6F12.5,2X,6F12.5,2X,A)", row.hkl, row.ivk,
                       icod, row.I, row.M, ra.CORR(i, n), mark, sinl, row.L, row.Msf, row.Miv, Extra_Text(i, n));
      }
      // Leaving here skips the resets at the foot of the loop, so G and cluster_start stay open
      // for the observation that closes the cluster.
      continue;
    }
    const bool excluded = use == Sc_Use::Excluded;
    double delta = 0.0, ds = 0.0;
    // For an excluded observation delta and ds remain 0: it adds nothing to the sums and cannot
    // raise the largest difference, but it still gets its line in the listing.
    if (excluded) {
      mark = Excluded_Mark;
    } else {
      mark = Counted_Mark;
      delta = o - G;
      Sc_Variance v = Sc_Observation_Variance(iwg, n, o, sigma, static_cast<float>(G), sinl, id.Mean_Variance);
      if (rescale) v.V *= chi2_intens;
      // The floor keeps the division below finite when the weighting scheme returns a variance of
      // 0.
      v.V = std::max(v.V, 1e-10f);
      // The weight here is q/V alone; the factors RMua and W_PAT of the least-squares weight do
      // not enter the reported factors.
      const double w = v.q / v.V;
      // The weighted denominator of a flipping ratio measures its distance from 1, so a ratio of
      // 1.05 enters as 0.05.
      const double x = flipping ? o - 1.0 : o;
      // Both roots in double: an observation equal to its calculated value (a calculation,
      // Cry 4, compares the two) differs by 0, not by the rounding of a single-precision root.
      const double dF = std::fabs(std::sqrt(std::max(0.0, static_cast<double>(o))) - std::sqrt(std::fabs(G)));
      // The closing reflection decides for its whole cluster whether the residual goes to the
      // fundamental or the satellite sums.
      Sums& part = row.ivk == 0 ? fund : sat;
      for (Sums* sm : {&all, &part}) {
        sm->d += std::fabs(delta);
        sm->dF += dF;
        sm->wd2 += w * delta * delta;
        sm->wF2 += w * x * x;
      }
      // The difference in units of the weighted deviation: with delta = 6, V = 4 and q = 1 the
      // weight is 0.25 and ds is 3, and wd2 has grown by its square, 9.
      ds = delta * std::sqrt(w);
      ++f.Used;
      plot.Add(o, static_cast<float>(G), sinl);
    }
    f.Max_Delta_Sigma = std::max(f.Max_Delta_Sigma, static_cast<float>(std::fabs(ds)));

    if (listing) {
      // Four blanks and the five characters of the mark fill the last nine columns of the Fourier
      // lines.
      const std::string mark9 = std::string("    ") + mark;
      // The Fourier entries of the observation: every member of its cluster.
      if (fourier) {
        fl.clear();
        if (flipping) {
          Fourier_Entry e;
          e.hkl = r.hkl;
          e.A = ra.ASFA(i, n);
          e.B = ra.BSFA(i, n);
          e.Fc = e.Fo = std::sqrt(e.A * e.A + e.B * e.B);
          e.phi = ra.FHASEN(i, n) * Degrees;
          e.s = sinl;
          if (std::abs(pat.Fou) == 6) {
            e.Fo = ra.ALFI(i, n);
            e.sFo = ra.BETI(i, n);
            // The factor takes ALFI from uB to the 10^-12 cm of the magnetic amplitude in e.A, the
            // units named in the listing head. An ALFI of 2 gives 0.539084, and with e.A = 0.5 it
            // adds 0.039084 to the numerator.
            const double fo = std::fabs(0.269542 * ra.ALFI(i, n));
            rmag_den += fo;
            rmag_num += std::fabs(fo - std::fabs(e.A));
          }
          fl.push_back(e);
        } else {
          // Without an open cluster the loop below handles slot i alone; otherwise it starts at
          // the first member met and runs down to the closing reflection.
          const int first = cluster_start != 0 ? cluster_start : i;
          for (int j = first; j >= i; --j) {
            // A member with no use code gets no Fourier line, though its half-wavelength part may
            // have gone into G.
            if (ra.ICOD(j, n) == 0) continue;
            Fourier_Entry e;
            e.hkl = Sc_Reflection_Of(n, j, p, t).hkl;
            e.Fc = std::sqrt(std::max(0.0f, ra.FF(j, n)));
            e.phi = ra.FHASEN(j, n) * Degrees;
            e.A = ra.ASFA(j, n);
            e.B = ra.BSFA(j, n);
            e.s = ra.REFS(j, 4, n);
            // The members of a cluster share o, sigma and G; the entry's own Fc is what tells one
            // call from the next.
            const Sc_Amplitude fo = Sc_Observed_Amplitude(e.Fc, o, sigma, G);
            e.Fo = static_cast<float>(fo.Fo);
            e.sFo = static_cast<float>(fo.Sigma);
            fl.push_back(e);
          }
        }
        Write_Fourier_Lines(pat.Fou, flipping, fl, mark9, mem_unit, ra.ALFI(i, n), ra.BETI(i, n));
      }
      const float d32 = static_cast<float>(ds);
      switch (layout) {
        case Layout::Groups:
          units::Write(Out_Unit, "(4I4,I6,13X,F13.4,F14.4,14X,F12.5,A,2F14.5,2X,6F12.5,2X,6F12.5)", row.hkl, row.ivk, icod,
                       row.I, row.M, ra.CORR(i, n), mark, sinl, row.L, row.Msf, row.Miv);
          // The observed value, the sum and their difference belong to the whole group, so they go
          // on a line of their own below that of the closing reflection.
          units::Write(Out_Unit, "(22X,2F13.4,14X,F14.4)", o, static_cast<float>(G), d32);
          break;
        case Layout::Clusters:
          units::Write(Out_Unit, "(4I4,I6,13X,F13.4,F14.4,20X,2F14.4,F14.5,2X,6F12.5,2X,6F12.5)", row.hkl, row.ivk,
                       ra.MLT(i, n), row.I, row.M, ra.FF(i, n), ra.CORR(i, n), sinl, row.Msf, row.Miv);
          units::Write(Out_Unit, "(22X,2F13.4,14X,F14.4,A)", o, static_cast<float>(G), d32, mark);
          break;
        case Layout::Flipping: {
          // The listed difference of a flipping ratio is divided by sigma itself and not by the
          // weighted deviation behind ds. It also decides on the bad-reflection list; a sigma of 0
          // gives 0.
          const float D = sigma != 0.0f ? (o - ra.FF(i, n)) / sigma : 0.0f;
          const float phi = ra.FHASEN(i, n) * Degrees;
          const float mag_obs = std::abs(pat.Fou) == 6 ? std::cos(phi / Degrees) * ra.ALFI(i, n) : 0.0f;
          const float sig_mag = std::abs(pat.Fou) == 6 ? ra.BETI(i, n) : 0.0f;
          const auto& mhv = ra.Mhv;
          // For flipping ratios the first component of Mhv fills the columns Sol.(+) and Sol.(-)
          // as its real and imaginary parts.
          const std::complex<float> m1 = mhv.Allocated() && i <= mhv.Extent(1) ? mhv(1, i) : std::complex<float>{};
          if (std::abs(pat.Fou) == 6)
            units::Write(Out_Unit, "(4I4,I6,8F12.4,A,6F14.5)", row.hkl, row.ivk, icod, o, ra.FF(i, n), D, ra.GGI(i, n),
                         ra.CCI(i, n), ra.ASFA(i, n), ra.BSFA(i, n), ra.CORR(i, n), mark, sinl, ra.GAM(i, n), mag_obs, sig_mag,
                         m1.real(), m1.imag());
          else
            units::Write(Out_Unit, "(4I4,I6,8F12.4,A,2F14.5)", row.hkl, row.ivk, icod, o, ra.FF(i, n), D, ra.GGI(i, n),
                         ra.CCI(i, n), ra.ASFA(i, n), ra.BSFA(i, n), ra.CORR(i, n), mark, sinl, ra.GAM(i, n));
          if (hkl_open)
            units::Write(Hkl_Unit, "(3I4,I6,8F12.4,A,4F14.5)", row.hkl, icod, o, ra.FF(i, n), D, ra.GGI(i, n), ra.CCI(i, n),
                         ra.ASFA(i, n), ra.BSFA(i, n), ra.CORR(i, n), mark, sinl, ra.GAM(i, n), mag_obs, sig_mag);
          if (bad_open && std::fabs(D) > threshold)
            units::Write(Sc_Bad_Reflection_Unit, "(4I4,I6,2F13.4,F14.4)", row.hkl, row.ivk, icod, o, ra.FF(i, n), D);
          break;
        }
        case Layout::Intensities:
          units::Write(Out_Unit, "(4I4,I6,2F13.4,2F14.4,F12.5,A,2F14.5,2X,6F12.5,2X,6F12.5)", row.hkl, row.ivk, icod, o,
                       static_cast<float>(G), row.M, d32, ra.CORR(i, n), mark, sinl, row.L, row.Msf, row.Miv);
          // An excluded observation has a d32 of 0, which does not exceed the threshold, so it
          // stays out of this list.
          if (bad_open && std::fabs(d32) > threshold)
            units::Write(Sc_Bad_Reflection_Unit, "(4I4,I6,2F13.4,F14.4)", row.hkl, row.ivk, icod, o, static_cast<float>(G), d32);
          break;
      }
      if (hkl_open && !flipping) Write_Sc_Reflection_File_Row(row.hkl, row.ivk, icod, o, sigma, static_cast<float>(G), sinl);
      if (prf_open && !excluded) {
        Prf_Entry e;
        e.s = sinl;
        e.obs = o;
        // The profile list takes a flipping ratio from FF directly; for other data the calculated
        // value is the sum over the cluster.
        e.cal = flipping ? ra.FF(i, n) : static_cast<float>(G);
        e.sigma = sigma;
        e.ds = static_cast<float>(ds);
        e.hkl = {r.hkl[0], r.hkl[1], r.hkl[2], row.ivk};
        e.text = Prf_Text_Of(i, n);
        prf.push_back(std::move(e));
      }
    }
    // Counted and excluded observations both come through here, so an excluded one also discards
    // the cluster it closes and the next group starts from 0.
    G = 0.0;
    cluster_start = 0;
  }

  // The plain factors are divided by sums kept with the data of the phase, the weighted one by the
  // sum gathered in this walk with the same weights as its numerator.
  f.RF2 = Percent(all.d, id.All.SumF2);
  f.RF = Percent(all.dF, id.All.SumF);
  f.RF2w = Percent_Sqrt(all.wd2, all.wF2);
  if (flipping) {
    // A denominator below 1 is taken as 1, so a phase without usable ratios does not divide by 0.
    f.RFlip = static_cast<float>(100.0 * all.d / std::max(1.0, id.SumR));
    f.RFlipW = static_cast<float>(100.0 * std::sqrt(all.wd2 / std::max(1.0, id.SumR2)));
  }
  // Nobs is the number kept with the data, not f.Used. Without a positive difference chi-square is
  // 0, which also switches off the rescaling of the next evaluation, since that needs a value
  // above 0.1.
  const int dof = id.Nobs - Sc_Npar_Phase(p);
  f.Chi2 = dof > 0 ? static_cast<float>(all.wd2 / dof) : 0.0f;
  if (satellites) {
    // The separate factors of fundamentals and satellites are formed when their observed sum is
    // above 1; otherwise they keep the defaults of the record.
    if (id.Fundamental.SumF > 1.0) {
      f.RF2_Fund = Percent(fund.d, id.Fundamental.SumF2);
      f.RF_Fund = Percent(fund.dF, id.Fundamental.SumF);
      f.RF2w_Fund = Percent_Sqrt(fund.wd2, fund.wF2);
    }
    if (id.Satellite.SumF > 1.0) {
      f.RF2_Sat = Percent(sat.d, id.Satellite.SumF2);
      f.RF_Sat = Percent(sat.dF, id.Satellite.SumF);
      f.RF2w_Sat = Percent_Sqrt(sat.wd2, sat.wF2);
    }
  }
  const float r_mag = Percent(rmag_num, rmag_den);
  // The plot is finished in every mode, after the walk has added its last point and before the
  // files are closed.
  plot.Finish(plot_arg);

  if (listing) {
    if (prf_open) {
      // The entries in the order a stable sort by sin(theta)/lambda gives them, sorted as
      // keys with their places so that the entries themselves stay where they are.
      std::vector<Sc_Sort_Key> order(prf.size());
      for (std::size_t k = 0; k < prf.size(); ++k) order[k] = {prf[k].s, static_cast<int>(k)};
      Sc_Stable_Sort_Keys(order);
      const char* fmt = flipping ? "(F12.5,4F12.6,3I4,I5,A)" : "(F12.5,4F12.2,3I4,I5,A)";
      for (const Sc_Sort_Key& o : order) {
        const Prf_Entry& e = prf[static_cast<std::size_t>(o.Place)];
        units::Write(Prf_Unit, fmt, e.s, e.obs, e.cal, e.sigma, e.ds, e.hkl, e.text);
      }
      units::Close(Prf_Unit);
    }
    // After the last phase the Fourier file of Fou 5 is merged into unique reflections.
    if (pat.Fou == 5 && Last_Phase(p) && units::Inquire_Unit(Fourier_Unit).opened) {
      Merge_Fourier_File_Reflections();
    }
    if (mem_unit > 0) units::Close(mem_unit);
    if (bad_open) units::Close(Sc_Bad_Reflection_Unit);
    // The merged intensities of a magnetic phase that asks for them.
    if ((std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 5) && Commands_Of(p).Mag_Merge) {
      Merged_Int_Setup ms;
      ms.Code = Run_File_Code();
      ms.Title = std::string(ftext::Trim(m.Head.Title));
      // The count is held to the vectors actually stored, so a negative Nvk copies none and a
      // large one cannot run past the end.
      const int nvk = std::clamp(ph.Nvk, 0, static_cast<int>(ph.Propagation_Vectors.size()));
      ms.K.assign(ph.Propagation_Vectors.begin(), ph.Propagation_Vectors.begin() + nvk);
      ms.Has_UB = id.UB_Mat != 0;
      // Codes outside 1 to 24 give 0 here, whereas Scale_Slot_Of_Code alone would lead them to the
      // overall scale. The numbers p and n are captured by value.
      ms.Domain_Value = [p, n](int cod) { return cod >= 1 && cod <= 24 ? PPV(p, Scale_Slot_Of_Code(cod), n) : 0.0f; };
      Write_Merged_Int_File(n, p, ms);
    }
  }
  // The largest normalised difference of the cycle report stays with its own pattern and phase.
  const float max_report = mode == 0 ? f.Max_Delta_Sigma : kept.Max_Delta_Sigma;
  // The old maximum was read on the line above because this assignment overwrites it; the next
  // line puts the chosen one back.
  kept = f;
  kept.Max_Delta_Sigma = max_report;
  // This value enters the variances of the next evaluation of this phase and pattern when RMuc
  // asks for it, so it is stored after the walk has finished with the old one.
  chi2_intens = f.Chi2;
  if (mode == 0 || mode == 1) Write_Factor_Block(n, p, mode, id, f, r_mag, listing && std::abs(pat.Fou) == 6);
  // A simulation leaves its calculated intensities as a file of observations, every call:
  // the blocks of this phase and the ones before it, so that the last phase leaves them all.
  if (simulation) Write_Calc_Int_File(p, n, listing);
}

}  // namespace rivano
