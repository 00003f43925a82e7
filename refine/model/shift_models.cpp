/*
 * Writes the block of a phase's hkl-dependent shift model to the listing on unit 7. The block
 * writer takes the model number from the phase's profile record, has the description routine print
 * the matching formulas, then adds the parameter values with their codes. Models 1 and -1 also get
 * their axis, and models -2 to -10 their table of hkl conditions. Listing that table refreshes a
 * per-phase count of all-zero conditions, which is kept between calls and handed out by reference.
 */
#include "refine/model/shift_models.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/refinement_codes.h"

namespace rivano {

namespace {

constexpr int kListing = 7;

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}
void Out(const std::string& line) { units::Write_Record(kListing, line); }

// The code word of slot s of phase p in pattern n, whichever form the codes are in.
float Code_Of(int p, int s, int n) {
  // Until the codes are decoded, C holds the whole code word; afterwards the word has to be put
  // together again from the number in N and the value in C.
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  if (!Codes_Decoded) return pp.C(p, s, n);
  return Code_Word(pp.N(p, s, n), pp.C(p, s, n), false);
}

void Space_Forms(const char* shift) {
  const std::string s(shift);
  Out("        Shv =  " + s + " * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)");
  Out("        Shv = -" + s + " * d^3* Dtt1         *1.E-02   (T.O.F.   space)");
  Out("        Shv =  " + s + " * 0.5* Dtt1/d       *1.E-02   (Energy   space)");
}

// The counts start at zero and live as long as the program, so a reference handed out stays valid.
std::array<int, lim::NPHT>& Zero_Counts() {
  static std::array<int, lim::NPHT> counts{};
  return counts;
}

}  // namespace

// A phase number out of range is clamped, not refused: 0 reaches the count of phase 1.
int& Shift_Zero_Conditions(int p) { return Zero_Counts()[static_cast<std::size_t>(std::clamp(p, 1, lim::NPHT) - 1)]; }

// The model is only read, though it is taken by reference. An unknown number, such as 0, 3 or 115,
// gets the apology line and returns before the closing blank line.
void Write_Shift_Model_Description(int& model) {
  if (model == 1 || model == -1) {
    Out(" => Uniaxial shifts along a direction [S1,S2,S3] ");
    Out("     Shift of Bragg reflections of the form: ");
    Out("             Shv = Shift1 * cos(Phi)    (Ishif= 1)");
    Out("          or Shv = Shift1 * sin(Phi)    (Ishif=-1)");
    Out("     Where Phi is the angle: between [hkl] and [S1,S2,S3]");
  } else if (model == 2) {
    Out(" =>  Shift of Bragg reflections of the form (Ishif= 2): ");
    Out("        Shv = coeff(hkl) * Shift1 * tan(theta)  ");
    Out("     Where coeff(hkl) is a user-given coefficient for each");
    Out("     reflection read in CODFILn.hkl");
  } else if (model >= -10 && model <= -2) {
    Out(" =>  Shifts of Bragg reflections according to the expressions: ");
    Space_Forms("Shift(i)");
    Out("     Shift(i) is the refined parameter for reflections with hkl satisfying the ");
    Out("     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5");
    Out("     The presence of this type of shifts is typical of stacking and twin faults ");
  } else if ((model >= 101 && model <= 114) || model == -102) {
    Out(" =>  Shifts of Bragg reflections according to the expressions: ");
    Space_Forms("Shift");
    Out("     Shift is calculated according to a general expression of the form:");
    Out("     Shift = SUM(H+K+L=2){ D2_HKL h^H k^K l^L } + SUM(H+K+L=4){ D4_HKL h^H k^K l^L}");
    Out("     The refined parameters are the coefficients of the quadratic, D2_HKL,");
    Out("     and quartic, D4_HKL, forms. A maximum of 21 (6+15) parameters are refinable ");
  } else {
    // A number too wide for its field is shown whole.
    Out(" ==> Sorry, no shift model available! " + (std::abs(model) < 100 ? F("(I3)", model) : std::to_string(model)));
    return;
  }
  Out("");
}

void Write_Shift_Model_Block(int p, int n) {
  if (p < 1 || p > lim::NPHT || n < 1 || n > lim::NPATT) return;
  Pcr_Model& m = Pcr_Model_State();
  // The pattern limit alone is not enough: the parameter table may be sized for fewer patterns
  // than NPATT.
  if (n > m.Phase_Pattern_Parameters.patterns) return;
  Phase_Profile_Record& pr = Profile_Of(p);
  int mods = pr.ModS;
  if (mods == 0) return;
  auto& pp = m.Phase_Pattern_Parameters;
  Out("");
  // I2 has two places, so -9 to 99 fit; -10 and 101 need three and are written whole.
  Out(" => The " + (std::abs(mods) < 10 || (mods > 0 && mods < 100) ? F("(I2)", mods) : std::to_string(mods)) +
      "th model for hkl-dependent Shift is used");
  Out("");
  Write_Shift_Model_Description(mods);
  Out("");
  Out(F("(A,3F10.5)", " => Shift parameters: ", pp.V(p, phase_slot::Shift, n), pp.V(p, phase_slot::Shift + 1, n),
        pp.V(p, phase_slot::Shift + 2, n)));
  Out(F("(A,3F10.5)", "              Codes : ", Code_Of(p, 38, n), Code_Of(p, 39, n), Code_Of(p, 40, n)));
  Out("");
  if (mods == 1 || mods == -1) {
    Out(F("(A,3F8.4)", " => Shift-cos(1) or Shift-sin(-1) axis: ", pr.Shift_Axis[0], pr.Shift_Axis[1],
          pr.Shift_Axis[2]));
    Out("");
  }
  if (mods >= -10 && mods <= -2) {
    Out(" => Shift conditions and shift parameters");
    int& zero = Shift_Zero_Conditions(p);
    // Counting restarts here so that a second listing does not add to the first. Other models
    // leave the old count standing.
    zero = 0;
    // The model number gives the number of conditions: -3 lists conditions 1 to 3, with their
    // codes in slots 64 to 66.
    for (int j = 1; j <= -mods; ++j) {
      const auto& c = pr.Shift_Conditions[static_cast<std::size_t>(j - 1)];
      // Only the three hkl coefficients decide: 0 0 0 2 1 is counted, 1 0 0 0 0 is not.
      if (c[0] == 0 && c[1] == 0 && c[2] == 0) ++zero;
      Out(F("(I3,A,I3,A,I3,A,I3,A,I3,A,A,F12.5,A,F10.3)", c[0], "H + ", c[1], "K + ", c[2], "L = ", c[3], "n +/- ",
            c[4], " ; ", "   Shift-param:", pp.V(p, phase_slot::Peak_Shift_Base + j, n),
            "  Code: ", Code_Of(p, 63 + j, n)));
    }
  }
}

}  // namespace rivano
