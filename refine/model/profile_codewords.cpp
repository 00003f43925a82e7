/*
 * Writes the codeword report of one phase in one pattern, line by line, to output unit 7. The one
 * entry point picks the integrated-intensity layout or the profile layout, then adds the optional
 * blocks that the phase's settings call for, so the order of the calls is the order of the printed
 * lines. The helpers share the global model state, reached through Ph and PPP, and build rows from
 * slot numbers in the parameter array. Clamp is the one step that changes the model: it overwrites
 * mode amplitudes in place while the report is being written.
 */
#include "refine/model/profile_codewords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/model/profile_block_parts.h"

namespace rivano {

namespace {

constexpr int kListing = 7;
constexpr std::array<const char*, 14> kLaueText = {" -1  ", " 2/m ", " mmm ", " 4/m ", "4/mmm", " -3 R", "-3m R",
                                                   " -3  ", " -3m1", " -31m", " 6/m ", "6/mmm", " m3  ", " m3m "};

void L(const std::string& text) { units::Write_Record(kListing, text); }
// Phase numbers count from 1 and are not checked here, so callers must pass a p that exists.
Phase_Record& Ph(int p) { return Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)]; }
// V(p, k, n) is the value and C(p, k, n) the codeword of slot k for phase p in pattern n. The
// three numbers are passed as they are, without taking off 1.
Phase_Pattern_Parameter_Array& PPP() { return Pcr_Model_State().Phase_Pattern_Parameters; }

// Joins the codewords in the order in which the slots are listed, so one row can hold scattered
// slots such as 14, 35, 36, 37. Each value is formatted alone, so edit must describe a single
// field.
std::string Codes(int p, int n, std::initializer_list<int> slots, const char* edit) {
  std::string s;
  for (int k : slots) s += fortio::Format(edit, PPP().C(p, k, n));
  return s;
}
// Takes slot lists built at run time. A braced list of integers in a call goes to the overload
// above.
std::string Codes(int p, int n, const std::vector<int>& slots, const char* edit) {
  std::string s;
  for (int k : slots) s += fortio::Format(edit, PPP().C(p, k, n));
  return s;
}
// Both ends are included, and last below first gives an empty string. The flag values picks the
// parameters themselves, otherwise their codewords are printed.
std::string Range(int p, int n, int first, int last, const char* edit, bool values) {
  std::string s;
  for (int k = first; k <= last; ++k) s += fortio::Format(edit, values ? PPP().V(p, k, n) : PPP().C(p, k, n));
  return s;
}

// Without domains the scale factors fill up to four rows of six. With domains there is one scale
// factor, and the slots of the further scale factors carry the domain fractions instead.
void Integrated_Codewords(int p, int n) {
  const int nd = Ph(p).N_Domains;
  if (nd == 0) {
    L("");
    L(fortio::Format("(A,I2)", " ==> CODEWORDS FOR Scale and Extinction PARAMETERS for Pattern ", n));
    const int count = Profile_Of(p).Pp[static_cast<std::size_t>(n - 1)].Num_ScaleFact;
    static const char* const kLabels[4] = {" => Scale factors ( 1: 6): ", " => Scale factors ( 7:12): ",
                                           " => Scale factors (13:18): ", " => Scale factors (19:24): "};
    for (int line = 0; line < 4; ++line) {
      // The first row is written whatever the count, a later one only when the count passes the
      // rows before it. A count of 7 writes the rows 1 to 6 and 7 to 12, the second one with all
      // its six slots.
      if (line > 0 && count <= 6 * line) break;
      const auto row = phase_slot::Scale_Factor_Slots.begin() + 6 * line;
      std::vector<int> slots(row, row + 6);
      L("");
      L(kLabels[line] + Codes(p, n, slots, "(F8.3)"));
    }
  } else {
    L("");
    L(" ==> CODEWORDS FOR Scale, Domain Fractons and Extinction PARAMETERS:");
    L("");
    L(" => Scale factor : " + Codes(p, n, {1}, "(F8.3)"));
    // nd domains have nd - 1 fractions in the list; the last domain has no codeword of its own
    // here.
    const int fractions = nd - 1;
    auto slots_of = [&](int first, int last) {
      std::vector<int> s;
      // fraction j: the slot of scale factor j + 1
      for (int j = first; j <= last; ++j) s.push_back(phase_slot::Scale_Factor_Slots[static_cast<std::size_t>(j)]);
      return s;
    };
    // With a single domain the slot list is empty and the label stands alone; with 6 domains the
    // row holds 5 fractions.
    if (nd <= 6) {
      L("");
      L(" => Domain Fractions ( 1: 5): " + Codes(p, n, slots_of(1, fractions), "(F8.3)"));
    } else if (nd <= 24) {
      L("");
      L(" => Domain Fractions ( 1: 6): " + Codes(p, n, slots_of(1, 6), "(F8.3)"));
      static const char* const kMore[3] = {"                     ( 7:12): ", "                     (13:18): ",
                                           "                     (19:24): "};
      for (int line = 0; line < 3; ++line) {
        const int first = 7 + 6 * line;
        // The (7:12) row is exempt from the test and is written even without codes. With 15
        // domains there are 14 fractions: the rows hold 7 to 12 and 13 to 14, and the third stops
        // the loop because 19 is above 14.
        if (first > fractions && line > 0) break;
        L(kMore[line] + Codes(p, n, slots_of(first, std::min(fractions, first + 5)), "(F8.3)"));
      }
    }
  }
  L("");
  // The meaning of a slot depends on the layout: 13 to 19 are extinction here, while Profile_Lines
  // prints the same slots as orientation, asymmetry, X and Y, shape and strain.
  L(" => Extinction parameters: " + Range(p, n, 13, 19, "(F8.3)", false));
  L("");
}

// Uni equal to 1 selects the time-of-flight wording. Both branches read largely the same slots
// under other labels: slot 17 is ETA or M in one and the extinction parameter in the other. The
// lines after the branches depend on the wavelength ratio and on the profile number, not on Uni.
void Profile_Lines(int p, int n) {
  const Pattern_Header& h = Pcr_Model_State().Head.Pat[static_cast<std::size_t>(n - 1)];
  const Pattern_Instrument& in = Pcr_Model_State().Head.Inst[static_cast<std::size_t>(n - 1)];
  const Phase_Record& ph = Ph(p);
  const int npr = ph.Pp[static_cast<std::size_t>(n - 1)].Npr;
  L("");
  L(fortio::Format("(A,I3)", " ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#", n));
  if (h.Uni != 1) {
    L(" => Overall scale factor: " + Codes(p, n, {1}, "(F8.3)"));
    L(" => ETA (p-Voigt) OR M (Pearson VII): " + Codes(p, n, {17}, "(F8.3)"));
    L(" => Overall temperature factor: " + Codes(p, n, {2}, "(F8.3)"));
    L(" => Halfwidth U,V,W: " + Codes(p, n, {3, 4, 5}, "(F8.3)"));
    L(" => X and Y parameters: " + Codes(p, n, {15, 16}, "(F8.3)"));
    L(" => Direct cell parameters: " + Range(p, n, 6, 11, "(F8.3)", false));
    L(" => Preferred orientation parameters: " + Codes(p, n, {12, 13}, "(F8.3)"));
    L(" => Asymmetry parameters     : " + Codes(p, n, {14, 35, 36, 37}, "(F8.3)"));
    // With Str non-zero three zeros take the place of slots 18 to 20, because Strain_Block, when
    // it runs, prints from slot 18 on with its own headings.
    L(" => Strain parameters        : " +
      (ph.Str != 0 ? fortio::Format("(3F8.3)", 0.0f, 0.0f, 0.0f) : Codes(p, n, {18, 19, 20}, "(F8.3)")));
    L(" => Size   parameters        : " + Codes(p, n, {34, 51}, "(F8.3)"));
  } else {
    L(" => Codeword - Overall scale factor: " + Codes(p, n, {1}, "(G13.6)"));
    L(" => Codeword  - T.O.F. Extinction parameter: " + Codes(p, n, {17}, "(F8.4)"));
    L(" => Codeword  - Overall temperature factor: " + Codes(p, n, {2}, "(F12.5)"));
    L(" => Codewords - T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: " + Codes(p, n, {3, 4, 5}, "(F12.5)"));
    L(" => Codewords - T.O.F. <Unused> Xt,Yt parameters: " + Codes(p, n, {15, 16}, "(F12.4)"));
    L(" => Codewords - T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : " + Codes(p, n, {34, 51}, "(F12.5)"));
    L(" => Codewords - T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: " + Codes(p, n, {46, 47, 48}, "(F12.5)"));
    L(" => Codewords - T.O.F. Lorentzian strain and size parameters (LStr,LSiz): " + Codes(p, n, {49, 50}, "(F12.5)"));
    L(" => Codewords - Direct cell parameters: " + Range(p, n, 6, 11, "(F9.4)", false));
    L(" => Codewords - Preferred orientation parameters: " + Codes(p, n, {12, 13}, "(F8.4)"));
    L(" => Codewords - T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: " +
      Codes(p, n, {14, 35, 36, 37}, "(F12.5)"));
    L(" => Codewords - Strain parameters s2,s1,s0: " + Codes(p, n, {18, 19, 20}, "(F12.5)"));
    L("");
    if (npr == 10)
      L(" => Codewords - Thermal alpha0t,beta0t,alpha1t,beta1t (epithermal-thermal cross-over shape): " +
        Range(p, n, 60, 63, "(F10.4)", false));
  }
  if (in.Ratio_Sign == 1) L(" => CU2,CV2,CW2 for lambda(2) :" + Codes(p, n, {43, 44, 45}, "(F8.3)"));
  // Profile 11 uses slots 46 to 50 for the right half of the peak; the time-of-flight lines above
  // print those same slots as Lorentzian widths, strain and size.
  if (npr == 11) {
    L(" => Split pV right halfwidth parameters CUr,CVr,CWr: " + Codes(p, n, {46, 47, 48}, "(F8.3)"));
    L(" => Split pV right CEtaR0 and CXr parameters: " + Codes(p, n, {49, 50}, "(F8.3)"));
    L(" => Left and right CPar (FWHM~Par/TanT):" + Codes(p, n, {41, 42}, "(F8.3)"));
  } else if (npr == 4) {
    L(" => Further shape parameters :" + Codes(p, n, {41, 42}, "(F8.3)"));
  }
}

// [bound: read-mode-amplitude] The amplitudes read start within their limits, and the run
// says which it took to a limit.
void Clamp(int p, int n, int first, int count, float limit) {
  const Phase_Modes& m = Modes_Of(p);
  // The second condition keeps the slot inside the parameter array when the count read is larger
  // than the room left.
  for (int k = first; k < first + count && k <= lim::MPAR; ++k) {
    // A reference into the model, so the limited value is what later calculations find.
    float& v = PPP().V(p, k, n);
    const float given = v;
    // The limit is taken as a positive half-width: with 0.5, a value of 0.8 becomes 0.5 and -0.7
    // becomes -0.5.
    v = std::min(limit, std::max(-limit, v));
    // The exact comparison of floats works because a value inside the interval comes back from min
    // and max unchanged.
    if (v == given) continue;
    // Slot Further_Base + 1 has index 0 in the name list. An amplitude without a name, or with a
    // blank one, is reported by its number instead.
    const auto i = static_cast<std::size_t>(k - phase_slot::Further_Base - 1);
    const std::string name = i < m.Amplitude_Names.size() ? ftext::Trimmed_Both(m.Amplitude_Names[i]) : std::string();
    Report_Value_Note(" => The amplitude " + (name.empty() ? std::to_string(k - phase_slot::Further_Base) : name) +
                      " of phase " + std::to_string(p) + " is taken to " + Noted_Value(v) + " (the file gave " +
                      Noted_Value(given) + "): the amplitudes of its modes are limited to +/-" + Noted_Value(limit));
  }
}

// Only |Jbt| 4 and 6 write anything. The first lists names with values and codewords, the second
// reports the limits of the mode amplitudes and applies them.
void Further_Parameters(int p, int n) {
  const Phase_Record& ph = Ph(p);
  if (ph.Furth == 0) return;
  if (std::abs(ph.Jbt) == 4) {
    L("");
    L("");
    L(" => TLS parameters : ");
    L("");
    L("");
    const auto& names = Profile_Of(p).Further_Names;
    for (int j = 1; j <= ph.Furth && 97 + j <= lim::MPAR; ++j) {
      // When fewer names than parameters are stored, the name is left empty and the value and
      // codeword are still listed.
      const std::string name = j <= static_cast<int>(names.size()) ? names[static_cast<std::size_t>(j - 1)] : "";
      L("  " + ftext::Fixed(name, 14) +
        fortio::Format("(2F12.4)", PPP().V(p, phase_slot::Further_Base + j, n),
                       PPP().C(p, phase_slot::Further_Base + j, n)));
    }
  } else if (std::abs(ph.Jbt) == 6) {
    const Phase_Modes& m = Modes_Of(p);
    // [bound: read-mode-amplitude]
    if (m.Max_Given)
      L(fortio::Format("(A,2F8.4,A)", " => Amplitudes of symmetry modes limited to interval: (", -m.Max_Amplitude,
                       m.Max_Amplitude, " )"));
    else
      L(" => Amplitudes of symmetry modes not constrained ");
    // The amplitudes start at slot 98, the first of the further parameters. Without a given limit
    // no value is touched.
    if (m.N_amplitudes > 0 && m.Max_Given) Clamp(p, n, 98, m.N_amplitudes, m.Max_Amplitude);
    // Magnetic modes are handled for Jbt -6 only; +6 stops after the limits above.
    if (ph.Jbt == -6) {
      if (m.Max_Magnetic_Given)
        L(fortio::Format("(A,2F8.4,A)", " => Amplitudes of magnetic symmetry modes limited to interval: (",
                         -m.Max_Magnetic_Amplitude, m.Max_Magnetic_Amplitude, " )"));
      else
        L(" => Amplitudes of magnetic symmetry modes not constrained ");
      // Magnetic amplitudes follow directly after the others: 5 amplitudes fill slots 98 to 102,
      // so these start at 103. A negative count is taken as 0 so that the start cannot fall below
      // 98.
      if (m.N_magnetic_amplitudes > 0 && m.Max_Magnetic_Given)
        Clamp(p, n, 98 + std::max(m.N_amplitudes, 0), m.N_magnetic_amplitudes, m.Max_Magnetic_Amplitude);
    }
  }
}

// Each inner list is one printed row of headings, and its length also tells Strain_Block how many
// slots the row uses.
struct Strain_Class {
  std::vector<std::vector<const char*>> headers;
};

// The order of the names is the order of the slots from 18 on, so inserting or moving a name
// relabels the values after it. A model outside the cases gives no rows, and Strain_Block then
// writes only the title.
Strain_Class Strain_Headers(int model) {
  switch (model) {
    case 1:
      return {{{"S_400", "S_040", "S_004", "S_220", "S_202"},
               {"S_022", "S_211", "S_121", "S_112", "S_310"},
               {"S_301", "S_130", "S_103", "S_013", "S_031"}}};
    case 2:
      return {{{"S_400", "S_040", "S_004", "S_220", "S_202"}, {"S_022", "S_121", "S_301", "S_103"}}};
    // The sign matters for this class alone: model 2 lists terms with an even second index (S_121,
    // S_301, S_103), model -2 terms with an even third index (S_112, S_310, S_130).
    case -2:
      return {{{"S_400", "S_040", "S_004", "S_220", "S_202"}, {"S_022", "S_112", "S_310", "S_130"}}};
    case 3:
      return {{{"S_400", "S_040", "S_004", "S_220", "S_202", "S_022"}}};
    case 4:
    case 5:
      return {{{"S_400", "S_004", "S_220", "S_202"}}};
    case 6:
    case 7:
      return {{{"S_400", "S_004", "S_112", "S_211"}}};
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      return {{{"S_400", "S_004", "S_112"}}};
    case 13:
    case 14:
      return {{{"S_400", "S_220"}}};
    default:
      return {};
  }
}

void Strain_Block(int p, int n) {
  const int model = Profile_Of(p).Strain_Model;
  if (model != 0) {
    L("");
    L("");
    const int a = std::abs(model);
    const std::string text = a >= 1 && a <= 14 ? kLaueText[static_cast<std::size_t>(a - 1)] : " ??? ";
    L(" => Generalized S_HKL Strain parameters and codes for Laue Class " + text);
    // Model 3 has six terms on one row, which take 78 characters at width 13 and would take 84 at
    // width 14.
    const char* edit = model == 3 ? "(F13.6)" : "(F14.6)";
    const int width = model == 3 ? 13 : 14;
    int slot = 18;
    for (const auto& names : Strain_Headers(model).headers) {
      std::string head;
      // Every name has five characters, so width - 5 blanks before it align it with the right edge
      // of its number.
      for (const char* c : names) head += std::string(static_cast<std::size_t>(width - 5), ' ') + c;
      L(head);
      const int last = slot + static_cast<int>(names.size()) - 1;
      L(Range(p, n, slot, last, edit, true));
      L(Range(p, n, slot, last, edit, false));
      // The next row continues where this one ended: model 1 prints slots 18 to 22, 23 to 27 and
      // 28 to 32.
      slot = last + 1;
    }
  } else {
    L("");
    L("");
    L(" => Generalized Strain parameters and codes");
    L("");
    L("");
    // Without a Laue class model ten parameters are shown in two groups of five, values first and
    // codewords below them.
    L(Range(p, n, 18, 22, "(G14.6)", true));
    L(Range(p, n, 18, 22, "(F14.6)", false));
    L(Range(p, n, 23, 27, "(G14.6)", true));
    L(Range(p, n, 23, 27, "(F14.6)", false));
  }
}

void Size_Block(int p, int n) {
  L("");
  L("");
  L(" => Generalized Size parameters and codes");
  L("");
  L("");
  L(Range(p, n, 51, 56, "(G14.6)", true));
  L(Range(p, n, 51, 56, "(F14.6)", false));
}

}  // namespace

// Both p and n count from 1. The blocks come in a fixed order, and each one tests its own
// condition.
void Write_Profile_Codewords(int p, int n) {
  const Phase_Record& ph = Ph(p);
  // A phase that does not contribute to the pattern leaves here, so its amplitudes are not limited
  // by this call either.
  if (ph.Phase_Contribution[static_cast<std::size_t>(n - 1)] == 0) return;
  // Cry equal to 4 selects the integrated layout for all patterns, |Irf| equal to 4 for this phase
  // and pattern only.
  const bool integrated =
      std::abs(ph.Irf[static_cast<std::size_t>(n - 1)]) == 4 || Pcr_Model_State().Head.Cry == 4;
  if (integrated)
    Integrated_Codewords(p, n);
  else
    Profile_Lines(p, n);
  const int model = Profile_Of(p).Strain_Model;
  // The classes above 8 have at most three terms, in slots 18 to 20, so slots 21 to 25 would not
  // appear in Strain_Block.
  if (model > 8) {
    L(" => Additional strain parameters and codes: ");
    L(Range(p, n, 21, 25, "(G14.5)", true));
    L(Range(p, n, 21, 25, "(G14.5)", false));
  }
  Further_Parameters(p, n);
  const int str = ph.Str;
  // Str 1 or any negative value prints strain only, 2 prints size only, 3 and above print both,
  // and 0 prints neither.
  if (str == 1 || str < 0 || str >= 3) Strain_Block(p, n);
  if (str == 2 || str >= 3) Size_Block(p, n);
  // This test does not look at Str, so the line can appear without a strain block above it.
  if (model != 0 && ph.Pp[static_cast<std::size_t>(n - 1)].Npr >= 7) {
    L(" =>  Lorentzian strain coeff.+ code ");
    L(fortio::Format("(2F14.6)", PPP().V(p, phase_slot::Lor_Strain, n), PPP().C(p, phase_slot::Lor_Strain, n)));
  }
}

}  // namespace rivano
