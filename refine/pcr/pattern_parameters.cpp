/*
 * Reads and writes the part of a control file that holds the count of refined parameters and, for
 * each pattern, the zero shift, calibration or wavelength, microabsorption and background. Values
 * and codes live side by side in Pattern_Global_Parameters, which reader and writer address
 * through the same slot names. The reader takes the count, then one block per pattern, then the
 * phase blocks and the run tail, and stops at the first failure. Since which lines follow depends
 * on Uni, Npr, MORE and the background kind, the writer must branch on the same settings in the
 * same order, or its output will not read back.
 */
#include "refine/pcr/pattern_parameters.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/instrument_lines.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/resolution_file.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/phase_header.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/restraints_tail.h"

namespace rivano {
namespace {

// Kept in double because the degree conversions below work in double and round to float only at
// the end.
constexpr double kPi = 3.14159265358979323846;

using namespace pcr;
namespace gs = global_slot;

// VARY then FIX: a VARY keyword asks to refine the codes that are still 0, a FIX keyword fixes them.
void Keyword_Codes(int q, std::initializer_list<std::string_view> keys, int from, int to, bool vary = true) {
  // A keyword counts when it occurs anywhere in the line's text, so the match is a plain substring
  // test. FIX is applied last and therefore wins when both lines name the same parameter. A code
  // already set in the file, say 21.0, survives VARY; only one smaller than 0.001 in size becomes
  // 1. With vary false only the FIX line is looked at.
  const Pattern_Instrument& in = Inst(q);
  auto has = [&](const std::string& t) {
    for (auto k : keys)
      if (t.find(k) != std::string::npos) return true;
    return false;
  };
  if (vary && in.Vary && has(in.Vary_Text))
    for (int s = from; s <= to; ++s)
      if (std::fabs(PG().C(s, q)) < 0.001f) PG().C(s, q) = 1.0f;
  if (in.Fix && has(in.Fix_Text))
    for (int s = from; s <= to; ++s) PG().C(s, q) = 0.0f;
}

// Reads values and codes lines of n slots from first, their fields named by values.
bool Read_Pair(const Pcr_Fields& values, int q, int first, int n) {
  // Both lines are read into local arrays first, so the slots are written only once the values and
  // the codes have both been read; a failure in either leaves them as they were.
  std::vector<float> v(static_cast<std::size_t>(n)), c(static_cast<std::size_t>(n));
  const std::string pattern(static_cast<std::size_t>(n), 'f');
  if (!Read_Data(values, pattern, v) || !Read_Data(Codes_Of(values), pattern, c)) return false;
  for (int k = 0; k < n; ++k) {
    PG().V(first + k, q) = v[static_cast<std::size_t>(k)];
    PG().C(first + k, q) = c[static_cast<std::size_t>(k)];
  }
  return true;
}

// An optional pair: absent when the next line begins with "!" (that line is used up).
bool Read_Optional_Pair(const Pcr_Fields& values, int q, int first, int n) {
  // The next line has to be looked at raw, because a comment line is here the sign that the pair
  // was left out. In that case the slots are not touched and keep what they held.
  std::string l;
  if (!Read_Whole_Line(l)) return Read_Pair(values, q, first, n);   // end of file reported there
  if (ftext::Adjustl(l).front() == '!') {
    // The raw line is consumed here, so the counter is moved on by hand to keep later line numbers
    // in step.
    gemlat::Advance_Line_Counter(1);
    return true;
  }
  // The line was only looked at; it is the values line itself and must be returned before
  // Read_Pair can take it.
  Give_Back_Line();
  return Read_Pair(values, q, first, n);
}

// The background coefficients of slots from (0 the first) to from + 5, named.
Pcr_Fields Background_Fields(int q, int from) { return {Numbered_Names("Back", from + 1, 6), Of_Pattern(q)}; }

// Coefficients a background kind has room for.
int Background_Coefficients(int nba) {
  // These are upper bounds for the number after back_, and the term number of the last slot a kind
  // uses. Kind -1 reads 18 values, but they sit in terms 1-6 and 13-24, so its bound is 24. Kinds
  // that have no coefficients get 0.
  switch (nba) {
    case 0: return 6;
    case -1: return 24;
    case -3: return 12;
    case -4: return 18;
    case -5: return 24;
    default: return 0;
  }
}

const char* Background_Kind_Text(int nba) {
  switch (nba) {
    case 0: return "  (Polynomial of 6th degree)";
    case -1: return "  (Debye-like + Polynomial of 6th degree)";
    case -3: return "  (Polynomial of 9th degree + terms 1/T, 1/T^2, and 1/T^3)";
    case -4: return "  (Fourier cosine series, up to 18 coefficients)";
    case -5: return "  (Chebychev polynomials, up to 24 coefficients)";
    default: return "";
  }
}

// Applies back_n from the VARY line in the first pass and from the FIX line in the second, so FIX
// has the last word. The number says how many leading coefficients are meant: back_3 covers slots
// 14 to 16, and back_0 covers none. A count outside 0 to room is reported and returns false before
// that pass changes a code.
bool Back_Keyword(int q, int nba) {
  const Pattern_Instrument& in = Inst(q);
  const int room = Background_Coefficients(nba);
  for (int pass = 0; pass < 2; ++pass) {
    const bool vary = pass == 0;
    if (vary ? !in.Vary : !in.Fix) continue;
    int n = 0;
    if (!Keyword_Count(vary ? in.Vary_Text : in.Fix_Text, "back_", n, vary ? in.Vary_Line : in.Fix_Line)) continue;
    if (n < 0 || n > room) {
      Reject_Count(std::string("Count after back_ on the ") + (vary ? "VARY" : "FIX") + " line of pattern " +
                       std::to_string(q) + ":",
                   n, 0, room, Pcr_Context().Code + ".pcr", vary ? in.Vary_Line : in.Fix_Line);
      return false;
    }
    // The last slot is Background_Base + n because coefficients are counted from 1, and the check
    // above keeps it inside the slots of this background kind.
    for (int s = gs::Background; s <= gs::Background_Base + n; ++s) {
      float& c = PG().C(s, q);
      if (vary && std::fabs(c) < 0.001f) c = 1.0f;
      if (!vary) c = 0.0f;
    }
  }
  return true;
}

// Reads one pattern's block in file order: the zero line, the thermal lines of Npr 10, the
// microabsorption line, the additional background profiles, and the background itself. Each
// keyword step comes directly after the read it belongs to, since reading a codes line would
// overwrite codes set earlier. Returns false at the first line that cannot be read or is rejected,
// leaving what was stored up to then.
bool Read_Pattern_Block(int q) {
  Pattern_Header& p = Pat(q);
  Pattern_Instrument& in = Inst(q);
  auto& pg = PG();
  // The three layouts fill the same slots, with Dtt1 or StE1 in the SyCos slot and the bank angle
  // in the Lambda slot; only the names given to the reader differ.
  const bool tof = p.Uni == 1, energy = p.Uni == 2;
  const char* zero_names = tof      ? "Zero Code(Zero) Dtt1 Code(Dtt1) Dtt2 Code(Dtt2) 2ThetaBank Code(2ThetaBank) MORE"
                           : energy ? "Zero Code(Zero) StE1 Code(StE1) StE2 Code(StE2) 2ThetaBank Code(2ThetaBank) MORE"
                                    : "Zero Code(Zero) SyCos Code(SyCos) SySin Code(SySin) Lambda Code(Lambda) MORE";
  // Each value is followed by its own code on one line, and the ninth field, MORE, decides which
  // optional sections come next.
  if (!Read_Data({zero_names, Of_Pattern(q)}, "ffffffffi", pg.V(gs::Zero, q), pg.C(gs::Zero, q), pg.V(gs::SyCos, q), pg.C(gs::SyCos, q),
                 pg.V(gs::SySin, q), pg.C(gs::SySin, q), pg.V(gs::Lambda, q), pg.C(gs::Lambda, q), in.MORE))
    return false;
  Keyword_Codes(q, {"zero"}, gs::Zero, gs::Zero);
  Keyword_Codes(q, {"sycos", "dtt1"}, gs::SyCos, gs::SyCos);
  Keyword_Codes(q, {"sysin", "dtt2"}, gs::SySin, gs::SySin);
  if (p.Uni == 1 || p.Uni == 2) {
    // The calibration in use is the slot (the refined shift) plus the initial value of the
    // resolution file; without one that value is 0. Resolution kinds 1, 5 and 6 give the
    // bank angle too.
    const Tof_Resolution& t = Resolution_Files()(q).Tof;
    const bool res = p.Res != 0;
    in.Dtt1_Total = pg.V(gs::Dtt1, q) + (res ? t.Dtt1_i : 0.0f);
    in.Dtt2_Total = pg.V(gs::Dtt2, q) + (res ? t.Dtt2_i : 0.0f);
    if (p.Res == 1 || p.Res == 5 || p.Res == 6) pg.V(gs::Bank_Angle, q) = t.TwoThetaBank;
    // [bound: bank-angle-form] A bank angle above 2 is its 2theta, kept as 2 sin(theta).
    const float a = pg.V(gs::Bank_Angle, q);
    // For example 90 is stored as 2 sin(45) = 1.41421 with Bank_Two_Theta 90, while 1.5 is taken
    // as already in sine form and gives Bank_Two_Theta 97.18. The slot thus holds the sine form in
    // both cases, and the angle in degrees is kept apart for writing.
    if (a > 2.0f) {
      in.Bank_Two_Theta = a;
      pg.V(gs::Bank_Angle, q) = 2.0f * Sind_sp(a / 2.0f);
    } else {
      in.Bank_Two_Theta = 2.0f * Asind_sp(a / 2.0f);
    }
    // The bank angle is not refinable, so whatever code the file gave is dropped.
    pg.C(gs::Bank_Angle, q) = 0.0f;
    // [bound: energy-dtt1-default]
    if (p.Uni == 2 && p.Res == 0 && in.Dtt1_Total <= 1.0e-6f && pg.V(gs::Bank_Angle, q) >= 0.001f) {
      // This must follow the conversion above, as it divides by the sine form: a bank at 90
      // degrees gives 12.398419 / 1.41421 = 8.767. The lower bound of 0.001 on the angle avoids
      // dividing by zero. Dtt1_Total was computed from the old slot value and has to be set again.
      pg.V(gs::Dtt1, q) = 12.398419f / pg.V(gs::Bank_Angle, q);
      in.Dtt1_Total = pg.V(gs::Dtt1, q);
    }
    if (p.Npr == 10) {
      if (!Read_Pair({"Zerot Dtt1t Dtt2t x-cross Width", Of_Pattern(q)}, q, gs::Thermal, 5)) return false;
      Keyword_Codes(q, {"Zt"}, gs::Thermal, gs::Thermal);
      Keyword_Codes(q, {"dtt1t"}, gs::Thermal + 1, gs::Thermal + 1);
      Keyword_Codes(q, {"dtt2t"}, gs::Thermal + 2, gs::Thermal + 2);
      Keyword_Codes(q, {"xcross"}, gs::Thermal + 3, gs::Thermal + 3);
      Keyword_Codes(q, {"width"}, gs::Thermal + 4, gs::Thermal + 4);
      in.Dtt1t_Total = pg.V(gs::Thermal + 1, q) + (res ? t.Dtt1t_i : 0.0f);
      in.Dtt2t_Total = pg.V(gs::Thermal + 2, q) + (res ? t.Dtt2t_i : 0.0f);
    }
  }
  // MORE works as two switches: 1 adds microabsorption, 2 adds background profiles, and 3 adds
  // both, in this order.
  if (in.MORE == 1 || in.MORE == 3) {
    if (!Read_Data({"P0 Cod_P0 Cp Cod_Cp Tau Cod_Tau", Of_Pattern(q)}, "ffffff", pg.V(gs::Microabsorption, q), pg.C(gs::Microabsorption, q),
                   pg.V(gs::Microabsorption + 1, q), pg.C(gs::Microabsorption + 1, q), pg.V(gs::Microabsorption + 2, q),
                   pg.C(gs::Microabsorption + 2, q)))
      return false;
    Keyword_Codes(q, {"P0"}, gs::Microabsorption, gs::Microabsorption);
    Keyword_Codes(q, {"Cp"}, gs::Microabsorption + 1, gs::Microabsorption + 1);
    Keyword_Codes(q, {"Tau"}, gs::Microabsorption + 2, gs::Microabsorption + 2);
    // This keyword covers all three parameters at once but only for FIX; refining them together
    // cannot be asked for this way.
    Keyword_Codes(q, {"Microabs"}, gs::Microabsorption, gs::Microabsorption + 2, false);
    // Runs after the keywords because it changes only parameters whose code is not 0, and the
    // keywords may just have set or cleared those codes.
    if (Reading_For_Run()) Keep_Read_Microabsorption(q);
  }
  // Cleared whether or not the section follows, so that names from an earlier reading cannot
  // remain with a pattern that has none.
  for (auto& c : in.Background_Profile_Codes) c.clear();
  if (in.MORE == 2 || in.MORE == 3) {
    int n = 0;
    std::array<float, 10> v{}, c{};
    if (!Read_Data({"Number Profile*", "of the background profiles " + Of_Pattern(q)}, "iffffffffff", n, v)) return false;
    // Both arrays and the slots 291-300 hold ten entries, so the count is checked on both sides
    // before it is used as an index.
    if (n > 10) {
      Set_Pcr_Error({fortio::Format("(A,I3)", " Too many profiles contributing to background of pattern# ", q)});
      return false;
    }
    if (n < 0) {
      Reject_Count("Number of additional background profiles of pattern " + std::to_string(q) + ":", n, 0, 10);
      return false;
    }
    if (!Read_Data({"Code(Profile)*", "of the background profiles " + Of_Pattern(q)}, "ffffffffff", c)) return false;
    in.Background_Profile_Count = n;
    for (int k = 0; k < n; ++k) {
      pg.V(gs::Background_Profiles + k, q) = v[static_cast<std::size_t>(k)];
      pg.C(gs::Background_Profiles + k, q) = c[static_cast<std::size_t>(k)];
    }
    // The end slot is the start plus n minus 1; with n = 0 the range is empty and no code changes.
    Keyword_Codes(q, {"add_back"}, gs::Background_Profiles, gs::Background_Profiles - 1 + n);
    std::string l;
    if (Read_Whole_Line(l)) {
      // The file names are optional and are recognised only by the word Codes, with this capital,
      // in the line before them. The writer's heading contains it and must go on doing so. Any
      // other line belongs to the background that follows and is given back.
      if (l.find("Codes") != std::string::npos) {
        gemlat::Advance_Line_Counter(1);
        std::array<std::string, 10> codes;
        // Each string must have its nine characters before the read, since the targets below refer
        // to the strings' own storage at that width.
        for (auto& s : codes) s.assign(9, ' ');
        fortio::Targets t;
        for (auto& s : codes) t.Add(fortio::Chars{s, 9});
        if (!Read_Data_Line({"File*", "of the background profiles " + Of_Pattern(q)}, "9999999999", t)) return false;
        for (int k = 0; k < 10; ++k)
          in.Background_Profile_Codes[static_cast<std::size_t>(k)] = ftext::Trimmed(codes[static_cast<std::size_t>(k)]);
      } else {
        Give_Back_Line();
      }
    }
  }
  // The size and the sign of the kind are held apart in the header; their product is the signed
  // number the cases use, for instance 3 with sign -1 selects the polynomial with 1/T terms.
  const int nba = p.Background_Sign * p.Nba;
  switch (nba) {
    case 0:
      if (!Read_Pair(Background_Fields(q, 0), q, gs::Background, 6)) return false;
      break;
    case -1:
      if (!Read_Pair(Background_Fields(q, 0), q, gs::Background, 6) ||
          !Read_Pair(Background_Fields(q, 12), q, gs::Background + 12, 6) ||
          !Read_Pair(Background_Fields(q, 18), q, gs::Background + 18, 6))
        return false;
      // [bound: read-background-debye] A Debye term's distance below 1e-5 is taken as 1 (by a
      // run; the model read for editing keeps the file's).
      for (int s = gs::Background + 18; s <= gs::Background + 23 && Reading_For_Run(); ++s)
        if (pg.V(s, q) < 1.0e-5f) {
          Note_Replaced_Value("Background term " + std::to_string(s - gs::Background + 1), Of_Pattern(q), pg.V(s, q), 1.0f,
                              pg.C(s, q), "a distance of the Debye-like background below 1.E-5 is taken as 1.0");
          pg.V(s, q) = 1.0f;
        }
      break;
    case -2:
      if (!Read_Data({"Window", "for Fourier filtering " + Of_Pattern(q)}, "f", in.Fourier_Window)) return false;
      break;
    case -3:
      if (!Read_Pair(Background_Fields(q, 0), q, gs::Background, 6) ||
          !Read_Pair(Background_Fields(q, 6), q, gs::Background + 6, 6))
        return false;
      break;
    case -4:
      if (!Read_Pair(Background_Fields(q, 0), q, gs::Background, 6) ||
          !Read_Pair(Background_Fields(q, 6), q, gs::Background + 6, 6) ||
          !Read_Optional_Pair(Background_Fields(q, 12), q, gs::Background + 12, 6))
        return false;
      break;
    case -5:
      if (!Read_Pair(Background_Fields(q, 0), q, gs::Background, 6) ||
          !Read_Pair(Background_Fields(q, 6), q, gs::Background + 6, 6) ||
          !Read_Optional_Pair(Background_Fields(q, 12), q, gs::Background + 12, 6) ||
          !Read_Optional_Pair(Background_Fields(q, 18), q, gs::Background + 18, 6))
        return false;
      break;
    case 1:
      // A neutral transformation, scale 1 and the rest 0, stands in the slots until the read
      // succeeds; Read_Pair then replaces all four values and codes.
      pg.V(gs::Background, q) = 1.0f;
      for (int s = gs::Background + 1; s <= gs::Background + 3; ++s) pg.V(s, q) = 0.0f;
      for (int s = gs::Background; s <= gs::Background + 3; ++s) pg.C(s, q) = 0.0f;
      if (!Read_Pair({"Tranf1 Tranf2 Tranf3 Tranf4", "of the background " + Of_Pattern(q)}, q, gs::Background, 4))
        return false;
      // [bound: read-background-file-scale] The scale of a background read from a file is
      // positive (for a run; the model read for editing keeps the file's).
      if (pg.V(gs::Background, q) < 1.0e-10f && Reading_For_Run()) {
        Note_Replaced_Value("Tranf1", Of_Pattern(q), pg.V(gs::Background, q), 1.0f, pg.C(gs::Background, q),
                            "the scale of the background read from a file is taken as 1.0 where it is not positive");
        pg.V(gs::Background, q) = 1.0f;
      }
      break;
    default:
      break;
  }
  // Only kinds with coefficients understand back_n. The keywords come after the whole background
  // is read, because one count can span several codes lines.
  if (nba == 0 || nba == -1 || nba == -3 || nba == -4 || nba == -5) return Back_Keyword(q, nba);
  return true;
}

// The phase blocks in file order (header with commands and symmetry, atoms, modes,
// per-pattern lines, restraints), then the run tail.
bool Read_Phase_Blocks() {
  Pcr_Model& m = Pcr_Model_State();
  // The reflection counts of a previous file mean nothing for this one.
  Reflection_Count() = Reflection_Counts{};
  for (int iph = 1; iph <= H().Nph; ++iph) {
    if (!Read_Phase_Header(iph)) return false;
    // Updated as each header is finished, so if the atoms of phase 2 fail to read, this says 2 and
    // not the number of phases announced.
    m.Phase_Headers_Read = iph;
    // Atoms, with the mode lines of a mode phase before its transformation lines.
    if (Phase_Has_Atom_Section(iph) && !Read_Atom_Section(iph)) return false;
    if (!Read_Phase_Pattern_Parameters(iph)) return false;
    if (!Read_Distance_Angle_Restraints(iph)) return false;
  }
  return Read_Run_Tail();
}

// The values of slots first .. first + n - 1 and their codes on the line below; the values
// named "NAME<k>" (or "NAME k" when the name ends with a blank), k from number on, where a
// name is given.
void Write_Values_Codes(Pcr_Text& out, int q, int first, int n, const char* vfmt, const char* cfmt,
                        std::string_view name = {}, int number = 1) {
  // The names follow the term numbers and not the slots: first 26 with number 13 gives "Background
  // term 13" for slot 26. Without a name, no names are passed on and the caller's heading line is
  // all there is.
  std::vector<float> v, c;
  std::vector<std::string> names;
  for (int s = first; s < first + n; ++s) {
    v.push_back(PG().V(s, q));
    c.push_back(PG().C(s, q));
    if (!name.empty()) names.push_back(std::string(name) + std::to_string(number + s - first));
  }
  if (!names.empty()) out.Names(names);
  out.Put(vfmt, v);
  out.Put(cfmt, c);
}

}  // namespace

// The largest u(1-u) for u from tau upwards. The curve peaks at u = 0.5 with 0.25, so a tau up to
// 0.5 still meets the peak; beyond it the curve falls and the start is the largest, for example
// 0.16 at tau 0.8. Above tau = 1 the result is negative, which the callers clamp or test for.
float Largest_Microabsorption_Term(float tau) { return tau <= 0.5f ? 0.25f : tau * (1.0f - tau); }

// The smallest value SR = 1 - P0 - Cp u(1-u) can take over those u. A negative Cp only raises SR,
// so it is counted as 0 and the bound is then 1 - P0.
float Lowest_Microabsorption_Factor(float p0, float cp, float tau) {
  return 1.0f - p0 - std::max(cp, 0.0f) * std::max(Largest_Microabsorption_Term(tau), 0.0f);
}

// The bound that one parameter must keep for SR to stay at the floor while the other two are held:
// an upper bound for P0 (which 0) and Cp (which 1), a lower bound for Tau (which 2). The bound for
// Cp is infinite when the u(1-u) term is not positive, because Cp then cannot lower SR.
float Microabsorption_Limit(int which, float p0, float cp, float tau) {
  const float room = 1.0f - Microabsorption_SR_Floor;
  const float term = Largest_Microabsorption_Term(tau);
  if (which == 0) return std::max(room - std::max(cp, 0.0f) * std::max(term, 0.0f), 0.0f);
  if (which == 1) return term > 0.0f ? std::max((room - p0) / term, 0.0f) : std::numeric_limits<float>::infinity();
  // Tau needs a bound only if the peak 0.25 would push SR below the floor. The larger root is
  // taken because u(1-u) falls beyond 0.5. With a floor of 0.001, P0 = 0 and Cp = 8, g is 0.124875
  // and the bound is 0.8537. Where g is above 0.25 the square root is clamped to 0.
  if (cp > 0.0f && p0 + 0.25f * cp > room) {
    // Cp Tau (1 - Tau) = room - P0 above Tau = 1/2.
    const float g = (room - p0) / cp;
    return 0.5f * (1.0f + std::sqrt(std::max(1.0f - 4.0f * g, 0.0f)));
  }
  return 0.0f;
}

// Tries P0, then Cp, then Tau, and stops as soon as SR meets the floor, so later parameters move
// only if the earlier ones were not enough. With a floor of 0.001, P0 = 0.5, Cp = 4, Tau = 0.3 and
// codes on all three, P0 goes to 0, which leaves SR at 0, and then Cp goes to 3.996.
void Keep_Read_Microabsorption(int q) {
  auto& pg = Pcr_Model_State().Pattern_Global_Parameters;
  const int m0 = gs::Microabsorption;
  static constexpr const char* kNames[3] = {"P0", "Cp", "Tau"};
  for (int which = 0; which < 3; ++which) {
    if (Lowest_Microabsorption_Factor(pg.V(m0, q), pg.V(m0 + 1, q), pg.V(m0 + 2, q)) >= Microabsorption_SR_Floor) return;
    const int s = m0 + which;
    // A parameter with code 0 is held at the value the user gave and is not moved, even if SR then
    // stays below the floor.
    if (pg.C(s, q) == 0.0f) continue;
    const float limit = Microabsorption_Limit(which, pg.V(m0, q), pg.V(m0 + 1, q), pg.V(m0 + 2, q));
    float& v = pg.V(s, q);
    const float given = v;
    // [bound: read-microabsorption]
    if (which == 2 ? !(v < limit) : !(v > limit)) continue;
    v = limit;
    // Smaller changes are made without a note; at the four decimals this line is written with they
    // would hardly show.
    if (std::fabs(given - limit) > 5.0e-5f)
      Note_Replaced_Value(kNames[which], Of_Pattern(q), given, limit, pg.C(s, q),
                          "the microabsorption factor SR = 1 - P0 - Cp u(1-u) is kept at least 1.E-3 at every angle");
  }
}

float Sind_sp(float degrees) {
  return static_cast<float>(std::sin(static_cast<double>(degrees) * kPi / 180.0));
}

// Arguments at or beyond 1 in size give 90 or -90 degrees, so a ratio that rounding pushed just
// past 1 does not produce a NaN.
float Asind_sp(float x) {
  if (x >= 1.0f) return 90.0f;
  if (x <= -1.0f) return -90.0f;
  return static_cast<float>(std::asin(static_cast<double>(x)) * 180.0 / kPi);
}

// Reads the count line, then the pattern blocks, then the phase blocks and the tail. Blocks are
// read only when Cry is 0, and not for patterns with Int set; the writer skips them under the same
// conditions.
bool Read_Pattern_Global_Parameters() {
  Run_Header& h = H();
  if (!Read_Data({"Number-of-refined-parameters", ""}, "i", h.Refined_Parameter_Count)) return false;
  // With a calculated pattern nothing is refined, so the count in use becomes 0 and the file's
  // count is kept aside, a negative one as 0. As this comes before the range check, such a file is
  // not rejected for its count.
  if (Has_Calculated_Pattern(h)) {
    h.Held_Refined_Parameter_Count = std::max(h.Refined_Parameter_Count, 0);
    h.Refined_Parameter_Count = 0;
  }
  if (h.Refined_Parameter_Count < 0 || h.Refined_Parameter_Count > Dims().Dimension_Limits.MaxPARAM) {
    Reject_Count("Number of refined parameters:", h.Refined_Parameter_Count, 0, Dims().Dimension_Limits.MaxPARAM);
    return false;
  }
  // Cry 4 runs without refined parameters and with Nre at 0, whatever the file gave, and goes
  // straight to the phases.
  if (h.Cry == 4) {
    h.Refined_Parameter_Count = 0;
    h.Nre = 0;
  } else if (h.Cry == 0) {
    for (int q = 1; q <= h.NPATT; ++q)
      if (!Pat(q).Int && !Read_Pattern_Block(q)) return false;
  }
  return Read_Phase_Blocks();
}

void Write_Pattern_Global_Parameters(Pcr_Text& out) {
  Run_Header& h = H();
  auto& pg = PG();
  out.Line("!");
  out.Names({"The count of refined parameters"});
  out.Put("(I8,A)", Written_Refined_Parameter_Count(h), "    !Number of refined parameters");
  if (h.Cry != 0) return;
  for (int q = 1; q <= h.NPATT; ++q) {
    const Pattern_Header& p = Pat(q);
    const Pattern_Instrument& in = Inst(q);
    if (p.Int) continue;
    out.Owner(Of_Pattern(q));
    out.Line("!");
    if (p.Uni == 1 || p.Uni == 2) {
      // The bank angle's code (always 0) and MORE are written too: the line is read with
      // nine fields, and without them MORE would be taken for the code and lost.
      const Tof_Resolution& t = Resolution_Files()(q).Tof;
      if (p.Uni == 1) {
        if (p.Res == 5) {
          // The sums of initial value and shift are for the reader of the file only. They stand on
          // lines beginning with "!", while the data line below carries the bare shifts, to which
          // the initial values are added again on reading.
          out.Line("!    Zero_i+SHF    Dtt1_i+SHF    Dtt2_i+SHF    TwoThetaBank (Only shifts are refined)");
          out.Put("(A,4F14.5)", "!", t.Zero_i + pg.V(gs::Zero, q), t.Dtt1_i + pg.V(gs::Dtt1, q),
                  t.Dtt2_i + pg.V(gs::Dtt2, q), t.TwoThetaBank);
        } else if (p.Res == 6) {
          out.Line("! Zero_i+SHF      Dtt1_i+SHF     TwoThetaBank (Only shifts are refined)");
          out.Put("(A,3F14.5)", "!", t.Zero_i + pg.V(gs::Zero, q), t.Dtt1_i + pg.V(gs::Dtt1, q), t.TwoThetaBank);
        }
        out.Put("(A,A,I2)", "!    Zero    Code      Dtt1    Code", "      Dtt2    Code   2ThetaBank  -> Patt#", q);
        // Bank_Two_Theta is written and not the slot, which holds 2 sin(theta); on reading, an
        // angle above 2 is converted back.
        out.Put("(3(F10.3,f8.2),f10.3,f8.2,i4)", pg.V(gs::Zero, q), pg.C(gs::Zero, q), pg.V(gs::Dtt1, q),
                pg.C(gs::Dtt1, q), pg.V(gs::Dtt2, q), pg.C(gs::Dtt2, q), in.Bank_Two_Theta, 0.0f, in.MORE);
      } else {
        if (p.Res != 0) {
          out.Line("!    Zero_i+SHF    StE1_i+SHF    StE2_i+SHF    TwoThetaBank (Only shifts are refined)");
          out.Put("(A,4F14.5)", "!", t.Zero_i + pg.V(gs::Zero, q), t.Dtt1_i + pg.V(gs::Dtt1, q),
                  t.Dtt2_i + pg.V(gs::Dtt2, q), t.TwoThetaBank);
        }
        out.Put("(A,A,I2)", "!    Zero    Code      StE1    Code", "      StE2    Code    2ThetaBank  -> Patt#", q);
        out.Put("(3(F10.5,f8.2),f10.3,f8.2,i4)", pg.V(gs::Zero, q), pg.C(gs::Zero, q), pg.V(gs::Dtt1, q),
                pg.C(gs::Dtt1, q), pg.V(gs::Dtt2, q), pg.C(gs::Dtt2, q), in.Bank_Two_Theta, 0.0f, in.MORE);
      }
      if (p.Npr == 10) {   // read for both kinds, so written for both
        if (p.Res == 6) {
          out.Line("! Zerot_i+SHF    Dtt1t_i+SHF    Dtt2t_i+SHF   xcross_i+SHF   wcross_i+SHF");
          out.Put("(A,5F14.5)", "!", t.Zerot_i + pg.V(gs::Thermal, q), t.Dtt1t_i + pg.V(gs::Thermal + 1, q),
                  t.Dtt2t_i + pg.V(gs::Thermal + 2, q), t.xcross_i + pg.V(gs::Thermal + 3, q),
                  t.wcross_i + pg.V(gs::Thermal + 4, q));
        }
        out.Line("!   Zerot/Code    Dtt1t/Code    Dtt2t/Code    x-cross/Code   Width/Code");
        Write_Values_Codes(out, q, gs::Thermal, 5, "(5F14.4)", "(5F14.2)");
      }
    } else {
      out.Put("(A,A,I2)", "!  Zero    Code    SyCos    Code   SySin", "    Code  Lambda     Code MORE ->Patt#", q);
      out.Put("(3(F9.5,f7.1),f9.6,f8.2,i4)", pg.V(gs::Zero, q), pg.C(gs::Zero, q), pg.V(gs::SyCos, q),
              pg.C(gs::SyCos, q), pg.V(gs::SySin, q), pg.C(gs::SySin, q), pg.V(gs::Lambda, q), pg.C(gs::Lambda, q),
              in.MORE);
    }
    if (in.MORE == 1 || in.MORE == 3) {
      out.Line("!");
      out.Put("(A,I3)", "! Microabsorption coefficients for Pattern#", q);
      out.Line("!   P0    Cod_P0    Cp   Cod_Cp     Tau  Cod_Tau");
      out.Put("(3(F8.4,F8.2))", pg.V(gs::Microabsorption, q), pg.C(gs::Microabsorption, q),
              pg.V(gs::Microabsorption + 1, q), pg.C(gs::Microabsorption + 1, q), pg.V(gs::Microabsorption + 2, q),
              pg.C(gs::Microabsorption + 2, q));
    }
    if (in.MORE == 2 || in.MORE == 3) {
      const int n = in.Background_Profile_Count;
      std::vector<float> v, c;
      for (int k = 0; k < n; ++k) {
        v.push_back(pg.V(gs::Background_Profiles + k, q));
        c.push_back(pg.C(gs::Background_Profiles + k, q));
      }
      if (c.empty()) c.push_back(0.0f);   // a blank codes line would be skipped on reading
      out.Line("!");
      out.Put("(A,I3)", "! Number and coefficients of profiles contributing to background of Pattern#", q);
      out.Put("(I4,10F12.4)", n, v);
      out.Put("(4X,10F12.4)", c);
      // The first name decides for the whole list. When it is empty neither heading nor names are
      // written, and the reader then finds no line with Codes and goes on to the background.
      if (!in.Background_Profile_Codes[0].empty()) {
        out.Line("! Codes of files containing additional background profiles");
        std::string l = "    ";
        for (int k = 0; k < n; ++k)
          l += ftext::Trimmed(in.Background_Profile_Codes[static_cast<std::size_t>(k)]) + "  ";
        out.Line(l);
      }
    }
    const int nba = p.Background_Sign * p.Nba;
    if (nba == -2) {
      out.Line("!");
      out.Put("(F10.2,A,I3)", in.Fourier_Window, "    Window for Fourier filtering for Pattern#", q);
    } else if (nba == 0 || nba == -1 || nba == -3 || nba == -4 || nba == -5) {
      if (nba == -4 || nba == -5) out.Line("!");
      out.Put("(A,I3,A)", "!   Background coefficients/codes  for Pattern#", q,
              ftext::Trimmed(Background_Kind_Text(nba)));
      const char* term = "Background term ";
      Write_Values_Codes(out, q, gs::Background, 6, "(6F12.3)", "(6F12.2)", term, 1);
      if (nba == -3 || nba == -4 || nba == -5)
        Write_Values_Codes(out, q, gs::Background + 6, 6, "(6F12.3)", "(6F12.2)", term, 7);
      // The groups that are optional on reading are written even when they are all zero, so the
      // next section's "!" line cannot be met where a pair is looked for.
      if (nba == -4 || nba == -5) Write_Values_Codes(out, q, gs::Background + 12, 6, "(6F12.3)", "(6F12.2)", term, 13);
      if (nba == -5) Write_Values_Codes(out, q, gs::Background + 18, 6, "(6F12.3)", "(6F12.2)", term, 19);
      // The second part starts at term 13, matching the slots the reader fills for this kind;
      // writing terms 7 to 12 as well would shift the lines that follow.
      if (nba == -1) {
        out.Put("(A,I3)", "!  Additional background coefficients/codes for Pattern#", q);
        Write_Values_Codes(out, q, gs::Background + 12, 6, "(6F12.3)", "(6F12.2)", term, 13);
        Write_Values_Codes(out, q, gs::Background + 18, 6, "(6F12.3)", "(6F12.2)", term, 19);
      }
    } else if (nba == 1) {
      out.Put("(A,I3)", "!   Background Tranf_coefficients/codes for Pattern#", q);
      Write_Values_Codes(out, q, gs::Background, 4, "(4F14.5)", "(4F14.5)", "Tranf", 1);
    }
  }
  out.Owner("");
}

}  // namespace rivano
