/*
 * Writes listing lines straight from the model's phase-pattern table, through small accessors that
 * take 1-based phase, pattern and slot numbers. One shared test on Irf and Cry decides whether the
 * parameter lines appear; the public query adds Jtyp to that test and checks its bounds first.
 * Fixing the scale is the one step here that changes the model, by clearing a refinement code.
 */
#include "refine/model/integrated_phase_parameters.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/model/profile_block_parts.h"

namespace rivano {

namespace {

constexpr int kListing = 7;

void L(const std::string& text) { units::Write_Record(kListing, text); }
Phase_Record& Ph(int p) { return Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)]; }
float V(int p, int s, int n) { return Pcr_Model_State().Phase_Pattern_Parameters.V(p, s, n); }
// j is the position in the scale series, from 1; the slot table turns it into the parameter slot.
float Scale(int p, int j, int n) { return V(p, phase_slot::Scale_Factor_Slots[static_cast<std::size_t>(j - 1)], n); }

// Values first..last of a 1-based series, F10.5 each, after the label.
template <class Get>
std::string Series(const char* label, int first, int last, Get get) {
  // Both ends are included. A last below first leaves the label alone, as for a single domain,
  // where fractions 1 to 0 are asked for.
  std::string s = label;
  for (int j = first; j <= last; ++j) s += fortio::Format("(F10.5)", get(j));
  return s;
}

// Indexes without a range check, so p and n must already be valid.
bool Integrated(int p, int n) {
  return std::abs(Ph(p).Irf[static_cast<std::size_t>(n - 1)]) == 4 || Pcr_Model_State().Head.Cry == 4;
}

}  // namespace

bool Integrated_Intensity_Phase(int p, int n) {
  // The bounds come first because Integrated and the Jtyp test index with p and n.
  if (p < 1 || p > NPHT || n < 1 || n > NPATT) return false;
  return Integrated(p, n) || std::abs(Ph(p).Pp[static_cast<std::size_t>(n - 1)].Jtyp) == 4;
}

bool Write_Integrated_Phase_Heading(int p, int n) {
  if (Ph(p).Irf[static_cast<std::size_t>(n - 1)] != 4 && Pcr_Model_State().Head.Cry != 4) return false;
  L(fortio::Format("(A,I3)", " =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:", n));
  return true;
}

void Fix_Profile_Matching_Scale(int p, int n) {
  if (std::abs(Ph(p).Jbt) != 2) return;
  float& code = Pcr_Model_State().Phase_Pattern_Parameters.C(p, phase_slot::Scale, n);
  // A code this small counts as already fixed, so a second call for the same phase and pattern
  // writes nothing.
  if (std::fabs(code) < 1.0e-7f) return;
  Write_Screen_Line(fortio::Format("(A,I3)", " Scale factor fixed for phase:", p));
  // The note is given the code before the next line clears it. The scale value itself is left as
  // it is.
  Note_Dropped_Code(code, "the scale " + Of_Phase_Pattern(p, n), "which a profile-matching phase (Jbt 2) keeps fixed");
  code = 0.0f;
}

void Write_Integrated_Phase_Parameters(int p, int n) {
  if (!Integrated(p, n)) return;
  const int nd = Ph(p).N_Domains;
  // With domains, position 1 of the series holds the common scale, so fraction j sits at position
  // j + 1: nd 4 lists fractions 1 to 3 from positions 2 to 4.
  auto fraction = [&](int j) { return Scale(p, j + 1, n); };
  auto scale = [&](int j) { return Scale(p, j, n); };
  if (nd != 0) {
    L(" ==> Scale and Domain Fractions:");
    L(fortio::Format("(A,F10.5)", " => Scale factor : ", Scale(p, 1, n)));
    if (nd < 7) {
      L(Series(" => Domain Fractions ( 1: 5): ", 1, nd - 1, fraction));
    } else if (nd < 25) {
      L(Series(" => Domain Fractions ( 1: 6): ", 1, 6, fraction));
      L(Series("                     ( 7:12): ", 7, std::min(nd - 1, 12), fraction));
      // For nd 20 the rows are 1 to 6, 7 to 12, 13 to 18 and then 19 alone, 19 being nd - 1.
      if (nd >= 13) L(Series("                     (13:18): ", 13, std::min(nd - 1, 18), fraction));
      if (nd >= 19) L(Series("                     (19:24): ", 19, std::min(nd - 1, 23), fraction));
    }
  } else {
    // Rows are written whole: the first appears whatever the count is, and a count of 8 adds
    // positions 7 to 12.
    const int count = Profile_Of(p).Pp[static_cast<std::size_t>(n - 1)].Num_ScaleFact;
    L(Series(" => Scale factors ( 1: 6) : ", 1, 6, scale));
    if (count >= 7) L(Series(" => Scale factors ( 7:12) :", 7, 12, scale));
    if (count >= 13) L(Series(" => Scale factors (13:18) :", 13, 18, scale));
    if (count >= 19) L(Series(" => Scale factors (19:24) :", 19, 24, scale));
  }
  L(Series(" => Extinction  parameters: ", 13, 19, [&](int s) { return V(p, s, n); }));
  // The cell of the phase in the pattern (slots 6 to 11 hold its reciprocal metric).
  const auto& cell = Ph(p).Constrained_Cell[static_cast<std::size_t>(n - 1)];
  L(Series(" => Direct cell parameters: ", 1, 6, [&](int j) { return cell[static_cast<std::size_t>(j - 1)]; }));
  L(fortio::Format("(A,F10.5)", " => Lambda/2    parameters: ", V(p, 35, n)));
}

// The names the profile block calls.
void Write_Integrated_Phase_Header(int p, int n) { Write_Integrated_Phase_Heading(p, n); }
void Fix_Constant_Scale(int p, int n) { Fix_Profile_Matching_Scale(p, n); }
void Write_Integrated_Phase_Lines(int p, int n) { Write_Integrated_Phase_Parameters(p, n); }

}  // namespace rivano
