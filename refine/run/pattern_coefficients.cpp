/*
 * Lists a pattern's microabsorption, background and calibration parameters with their refinement
 * codes in the listing, with two short notes for the summary. A value in V and its code in C share
 * the same slot and pattern number, while derived totals and settings come from the pattern's
 * instrument record. The three public functions do not depend on each other and only read the
 * model; each tests the pattern header and writes nothing when its block does not apply.
 */
#include "refine/run/pattern_coefficients.h"

#include <string>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

constexpr int kListing = 7;
constexpr int kSummary = 8;

void L(const std::string& text) { units::Write_Record(kListing, text); }
// Patterns are numbered from 1 and the arrays from 0. The number is not tested here, so callers
// must pass an existing pattern.
Pattern_Header& Pat(int n) { return Pcr_Model_State().Head.Pat[static_cast<std::size_t>(n - 1)]; }
Pattern_Instrument& Inst(int n) { return Pcr_Model_State().Head.Inst[static_cast<std::size_t>(n - 1)]; }
Pattern_Global_Parameter_Array& PG() { return Pcr_Model_State().Pattern_Global_Parameters; }

// Background coefficients first..first+count-1 (coefficient j is slot 13+j), then their codes.
void Coefficients(int n, int first, int count, const char* value_edit) {
  // Values and codes are gathered side by side and written as two records. With a value edit
  // twelve columns wide, each code stands right below its value.
  std::string v, c;
  for (int j = first; j < first + count; ++j) {
    v += fortio::Format(value_edit, PG().V(global_slot::Background_Base + j, n));
    c += fortio::Format("(F12.2)", PG().C(global_slot::Background_Base + j, n));
  }
  L(v);
  L(c);
}

void Polynomial_Block(int n) {
  L(" => Background parameters and codes ==>");
  L(fortio::Format("(A,F8.3)", " => Origin of polynomial at 2theta/TOF/E(KeV): ", Inst(n).Bkpos));
  Coefficients(n, 1, 6, "(G12.5)");
}

std::string Pair(const char* label, float value, float code) {
  return fortio::Format("(A,2F10.3)", label, value, code);
}

}  // namespace

void Write_Microabsorption_Lines(int n) {
  const Pattern_Header& p = Pat(n);
  if (p.Uni == 10) return;
  const int more = Inst(n).MORE;
  if (more != 1 && more != 3) return;
  if (p.Ilo != 0 && p.Ilo != 3 && p.Ilo != -1) return;
  units::Write_Record(kSummary, " => Microabsorption is refined");
  // The repeated group takes value and code in turn from three consecutive slots, so the arguments
  // must stay in that order.
  L(fortio::Format("(A,3(F8.4,F8.2))", " => Microabsorption parameters P0,Cp,Tau: ",
                   PG().V(global_slot::Microabsorption, n), PG().C(global_slot::Microabsorption, n),
                   PG().V(global_slot::Microabsorption + 1, n), PG().C(global_slot::Microabsorption + 1, n),
                   PG().V(global_slot::Microabsorption + 2, n), PG().C(global_slot::Microabsorption + 2, n)));
}

void Write_Background_Coefficient_Lines(int n) {
  const Pattern_Header& p = Pat(n);
  if (p.Uni == 10) return;
  // Nba holds the size and Background_Sign the sign: 3 with sign -1 selects case -3, while 3 with
  // a sign of 0 or more stays 3 and falls to the default, which writes nothing.
  const int nba = p.Nba * (p.Background_Sign < 0 ? -1 : 1);
  switch (nba) {
    case 0:
      Polynomial_Block(n);
      break;
    case -3:
      Polynomial_Block(n);
      // Continues the polynomial block with coefficients 7 to 12, slots 20 to 25.
      Coefficients(n, 7, 6, "(G15.6)");
      break;
    case -1:
      L(" => Background Polynomial parameters and codes ==>");
      L("");
      Coefficients(n, 1, 6, "(G12.5)");
      L(" => Background Bc(i) parameters and codes ==>");
      L("");
      // This form goes from coefficient 6 straight to 13; 7 to 12 are not listed for it.
      Coefficients(n, 13, 6, "(G12.5)");
      L(" => Background D(i) parameters and codes ==>");
      L("");
      Coefficients(n, 19, 6, "(G12.5)");
      break;
    case 1:
      L("");
      L(" => Background read from file and transformed according to:");
      L("    Back(2q) = a * BackRead[ (1+c)*2q+d ] + b");
      L("");
      L(" => Background coefficients a,b,c,d and codes ==>");
      L("");
      Coefficients(n, 1, 4, "(F12.6)");
      break;
    // The braces are needed because line is initialised here and the later labels may not jump
    // past that into its scope. No coefficients belong to this form, only the window, which also
    // goes to the summary.
    case -2: {
      const std::string line = fortio::Format("(A,F8.2)", " => Window for Fourier filtering :", Inst(n).Fourier_Window);
      L(line);
      units::Write_Record(kSummary, line);
      break;
    }
    case -4:
      L(" => Background parameters and codes for cosine Fourier series ==>");
      for (int first : {1, 7, 13}) Coefficients(n, first, 6, "(G12.5)");
      break;
    case -5:
      L(" => Background parameters and codes for Chebychev polynomials ==>");
      // Four rows of six cover coefficients 1 to 24; the cosine series above stops at 18.
      for (int first : {1, 7, 13, 19}) Coefficients(n, first, 6, "(F12.5)");
      break;
    default:
      break;
  }
}

void Write_Calibration_Lines(int n) {
  const Pattern_Header& p = Pat(n);
  const Pattern_Instrument& in = Inst(n);
  if (p.Uni == 2) {
    // The value shown is the total from the instrument record, not V of the slot; only the code
    // comes from the slot.
    L(Pair(" =>    s=1/d to Energy(Kev) coefficient dtt1 and code: ", in.Dtt1_Total, PG().C(global_slot::Dtt1, n)));
    L(Pair(" =>    s=1/d to Energy(Kev) coefficient dtt2 and code: ", in.Dtt2_Total, PG().C(global_slot::Dtt2, n)));
    L(fortio::Format("(A,F10.3)", " => X-rays Energy Dispersive 2theta detector angle: ", in.Bank_Two_Theta));
  } else if (p.Uni == 1) {
    L(Pair(" => D-spacing to T.O.F. coefficient dtt1 and code: ", in.Dtt1_Total, PG().C(global_slot::Dtt1, n)));
    L(Pair(" => D-spacing to T.O.F. coefficient dtt2 and code: ", in.Dtt2_Total, PG().C(global_slot::Dtt2, n)));
    L(fortio::Format("(A,F10.3)", " => T.O.F. 2theta average detector angle      : ", in.Bank_Two_Theta));
    if (p.Npr == 10) {
      // Profile 10 adds five consecutive slots from Thermal on. The zero, cross-over and width are
      // read from V, but the two coefficients between them are again totals from the instrument
      // record.
      L(Pair(" => T.O.F. Zero for Thermal spectrum and code : ", PG().V(global_slot::Thermal, n),
             PG().C(global_slot::Thermal, n)));
      L(Pair(" => D-spacing to T.O.F. coefficient 1 and code: ", in.Dtt1t_Total, PG().C(global_slot::Thermal + 1, n)));
      L(Pair(" => D-spacing to T.O.F. coefficient 2 and code: ", in.Dtt2t_Total, PG().C(global_slot::Thermal + 2, n)));
      L(Pair(" => Cross-over position in s=1/d      and code: ", PG().V(global_slot::Thermal + 3, n),
             PG().C(global_slot::Thermal + 3, n)));
      L(Pair(" => Width of the cross-over region    and code: ", PG().V(global_slot::Thermal + 4, n),
             PG().C(global_slot::Thermal + 4, n)));
    }
  }
}

}  // namespace rivano
