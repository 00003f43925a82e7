/*
 * Reads and writes the control file's instrument lines, cycle and range lines, background points,
 * excluded regions and extra scattering factors. Read_Instrument_Lines calls the readers in file
 * order, and Write_Instrument_Lines must put out the same blocks in that order, since most are
 * known by their place and not by a label. Header fields such as Uni, Job, Nba, Nsc and Cry decide
 * which lines are expected, so they must be set beforehand. Refinable numbers go to the PG value
 * and code tables by slot number, so readers, writers and the VARY and FIX keywords have to agree
 * on the slots.
 */
#include "refine/pcr/instrument_lines.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/read_notes.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/resolution_file.h"

namespace rivano {
namespace {

constexpr int kMaxLaueSets = 100;     // intensity files of one pattern
// The flux_ keywords reach this many slots, 41 to 300, so a larger limit needs their ranges
// changed too.
constexpr int kMaxHistogram = 260;    // points of the incident-spectrum histogram
constexpr int kMaxTable = 59;         // lines of a scattering-factor table
constexpr int kMaxExtraPairs = 59;
constexpr std::size_t kNameLineWidth = 80;   // columns of a file-name line the reader takes

using namespace pcr;

bool Has(const std::string& text, std::string_view key) { return text.find(key) != std::string::npos; }
// Looks only at a VARY line that was read: text left in Vary_Text counts for nothing while the
// flag is off.
bool Vary_Has(int q, std::string_view key) { return Inst(q).Vary && Has(Inst(q).Vary_Text, key); }
bool Fix_Has(int q, std::string_view key) { return Inst(q).Fix && Has(Inst(q).Fix_Text, key); }

// Reads lines, left-adjusted, skipping those that begin with "!" or "#".
bool Next_Name_Line(std::string& text, int& count, std::string_view must_hold = {}) {
  std::string l;
  while (Read_Whole_Line(l)) {
    // Skipped lines are counted too, because the caller hands the total to Advance_Line_Counter
    // and the line numbers in messages depend on it.
    ++count;
    // The cut to 80 columns comes before the left adjustment, so leading blanks use up room: after
    // five of them only 75 characters of a name are kept.
    const std::string a = ftext::Trimmed(ftext::Adjustl(ftext::Fixed(l, kNameLineWidth)));
    if (a.empty() || a[0] == '!' || a[0] == '#') continue;
    if (!must_hold.empty() && !Has(a, must_hold)) continue;
    text = a;
    return true;
  }
  return false;
}

// Takes a line of n values and then a line of n codes into slots first to first + n - 1. The
// pattern needs one letter for each of the n numbers. Both lines go into local arrays first, so a
// failure in the codes leaves the slots as they were.
bool Read_Values_And_Codes(const Pcr_Fields& f, std::string_view pattern, int q, int first, int n) {
  auto& pg = PG();
  std::vector<float> v(static_cast<std::size_t>(n)), c(static_cast<std::size_t>(n));
  if (!Read_Data(f, pattern, v) || !Read_Data(Codes_Of(f), pattern, c)) return false;
  for (int k = 0; k < n; ++k) {
    pg.V(first + k, q) = v[static_cast<std::size_t>(k)];
    pg.C(first + k, q) = c[static_cast<std::size_t>(k)];
  }
  return true;
}

// The form for coefficients whose codes do not stand in the file: the code slots are not touched
// here, and the VARY and FIX keywords set them later.
bool Read_Values(const Pcr_Fields& f, std::string_view pattern, int q, int first, int n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  if (!Read_Data(f, pattern, v)) return false;
  for (int k = 0; k < n; ++k) PG().V(first + k, q) = v[static_cast<std::size_t>(k)];
  return true;
}

// Collects slots in the order Read_Values fills them: first 13 and n 4 give slots 13, 14, 15 and
// 16.
std::vector<float> Slot_Values(int q, int first, int n) {
  std::vector<float> v;
  for (int s = first; s < first + n; ++s) v.push_back(PG().V(s, q));
  return v;
}
std::vector<float> Slot_Codes(int q, int first, int n) {
  std::vector<float> v;
  for (int s = first; s < first + n; ++s) v.push_back(PG().C(s, q));
  return v;
}

// Sets the codes of a range of slots, both ends included, cut to 1 to NGL; an empty range such as
// 41 to 40 does nothing. With only_unset, a code of 0.001 or more in size is kept, so a code
// already given wins over the keyword.
void Set_Codes_To(int q, int from, int to, float code, bool only_unset) {
  for (int s = std::max(from, 1); s <= std::min(to, lim::NGL); ++s)
    if (!only_unset || std::fabs(PG().C(s, q)) < 0.001f) PG().C(s, q) = code;
}

// Two signs on this line mean more than the number: a negative ratio sets Ratio_Sign and a
// negative muR sets Iabscor to 4. Both numbers are stored without their sign, and
// Write_Instrument_Lines puts the signs back.
bool Read_Wavelength_Line(int q) {
  Pattern_Instrument& in = Inst(q);
  float l1, l2, ratio, bkpos, wdt, cthm, mur, asylim, rpol, mur2;
  if (!Read_Data({"Lambda1 Lambda2 Ratio Bkpos Wdt Cthm muR AsyLim Rpolarz 2nd-muR", Of_Pattern(q)}, "ffffffffff", l1, l2,
                 ratio, bkpos, wdt, cthm, mur, asylim, rpol, mur2))
    return false;
  // Without a resolution file every value of the line is taken; with one, the wavelengths,
  // the monochromator angle and the polarisation that the file gave stay (the file's Ratio
  // keeps its sign flag through the rules below).
  const Resolution_Data* res = Pat(q).Res != 0 ? &Resolution_Files()(q) : nullptr;
  if (!res || !res->Res_Has_Wave) {
    in.Lambda = {l1, l2};
    in.Weight[1] = ratio;
  } else if (in.Ratio_Sign == 1) {
    in.Weight[1] = -std::fabs(in.Weight[1]);
  }
  if (!res || !res->Res_Has_Cthm) in.Cthm = cthm;
  if (!res || !res->Res_Has_Rpolarz) in.Rpolarz = rpol;
  in.Bkpos = bkpos;
  in.Wdt = wdt;
  in.AsyLim = asylim;
  in.muR = mur;
  in.muR2 = mur2;
  // A muR of -0.3 becomes Iabscor 4 with muR 0.3, while 0.3 gives Iabscor 1 when Ilo is 2 and
  // Iabscor 2 otherwise. From 0 to 0.0001 Iabscor keeps the value it had.
  if (in.muR < 0.0f) {
    in.Iabscor = 4;
    in.muR = std::fabs(in.muR);
  } else if (in.muR > 0.0001f) {
    in.Iabscor = Pat(q).Ilo == 2 ? 1 : 2;
  }
  // A ratio of -0.5 is kept as weight 0.5 with Ratio_Sign 1. The branch above gives the ratio of a
  // resolution file its minus back for this test; without it the flag would be cleared here.
  if (in.Weight[1] < 0.0f) {
    in.Ratio_Sign = 1;
    in.Weight[1] = std::fabs(in.Weight[1]);
  } else {
    in.Ratio_Sign = 0;
  }
  in.Weight[0] = 1.0f;
  // A second wavelength with a weight strictly between 0 and 1 and no muR of its own takes the muR
  // of the first. This must follow the sign rules above, which leave both numbers positive.
  if (in.Weight[1] > 0.0f && in.Weight[1] < 1.0f && in.muR2 < 1.0e-9f) in.muR2 = in.muR;
  if (in.Wdt < 3.0f) in.Wdt = 3.0f;   // stored files rely on it
  // The VARY and FIX lines stand directly below the line just read, so they have to be taken
  // before anything else is read.
  Read_Vary_Fix_Lines(q);
  // The ratio has no code column on its line, so the keyword is what gives it a code; the slot
  // starts from the weight without its sign.
  if (Vary_Has(q, "ratio")) {
    PG().V(global_slot::Ratio, q) = in.Weight[1];
    PG().C(global_slot::Ratio, q) = 1.0f;
  }
  return true;
}

// Reads the short line of Uni 1 and Uni 2 patterns. It holds no wavelengths, so both wavelengths
// and both weights are set to 1 instead of being read.
bool Read_Bank_Line(int q) {
  Pattern_Instrument& in = Inst(q);
  Pattern_Header& p = Pat(q);
  if (!Read_Data({"Bkpos Wdt Iabscor", Of_Pattern(q)}, "ffi", in.Bkpos, in.Wdt, in.Iabscor)) return false;
  Read_Vary_Fix_Lines(q);
  in.Lambda = {1.0f, 1.0f};
  in.Weight = {1.0f, 1.0f};
  if (p.Uni == 1) {
    // A run writes the column layout; the model read for editing keeps the file's Prf.
    if ((std::abs(p.Job) == 3 || p.Prf == 1) && p.Prf != 3 && Reading_For_Run()) {
      p.Prf = 3;
      Note_Written_Value("Prf", Of_Pattern(q), "the profile file of a time-of-flight pattern takes the column layout (Prf 3)");
    }
    // For Uni 1 only the Npr values 7, 9, 10 and 13 are kept; another one, for example 5, becomes
    // 9, in the editor's build as well.
    if (p.Npr != 7 && p.Npr != 9 && p.Npr != 10 && p.Npr != 13) p.Npr = 9;
  }
  return true;
}

// The five range values read for pattern q. A pattern whose resolution file gave a range
// keeps the larger of each value read and the file's; PSD, set by the file's geometry,
// keeps the larger too. Every other pattern takes the values read.
void Take_Range(int q, const std::array<float, 5>& r) {
  Pattern_Instrument& in = Inst(q);
  const bool res = Pat(q).Res != 0;
  const bool file_range = res && Resolution_Files()(q).Res_Has_Range;
  auto take = [](float& v, float read, bool larger) { v = larger ? std::max(v, read) : read; };
  // The fields already hold what the resolution file gave, so that file must have been read
  // before. With a file range, a Step of 0.02 read against 0.05 held stays 0.05, and a Thmin of 5
  // against 10 stays 10. PSD and Sent0 need only a resolution file, not a range in it.
  take(in.Thmin, r[0], file_range);
  take(in.Step, r[1], file_range);
  take(in.Thmax, r[2], file_range);
  take(in.PSD, r[3], res);
  take(in.Sent0, r[4], res);
}

// The most cycles a control file can ask for (the NCY field has three columns).
constexpr int kMaxCycles = 999;

bool Read_Cycle_And_Range_Lines() {
  Run_Header& h = H();
  // One pattern in the single-pattern layout has its cycles and range on one line; otherwise range
  // lines follow, one for each pattern without Int. The writer tests the same condition, and the
  // two must stay alike.
  const bool single = h.NPATT == 1 && h.Single_Pattern_Layout;
  std::array<float, 5> r{};
  if (single) {
    if (!Read_Data({"NCY Eps R_at R_an R_pr R_gl Thmin Step Thmax PSD Sent0", ""}, "iffffffffff", h.NCY, h.Eps, h.R_at,
                   h.R_an, h.R_pr, h.R_gl, r[0], r[1], r[2], r[3], r[4]))
      return false;
    // For Uni 10 the range values are read and dropped, because Thmin and Thmax already hold the
    // sin(theta)/lambda limits of the Laue line.
    if (Pat(1).Uni != 10) Take_Range(1, r);
  } else {
    if (!Read_Data({"NCY Eps R_at R_an R_pr R_gl", ""}, "ifffff", h.NCY, h.Eps, h.R_at, h.R_an, h.R_pr, h.R_gl)) return false;
    for (int q = 1; q <= h.NPATT; ++q) {
      if (Pat(q).Int) continue;
      if (!Read_Data({"Thmin Step Thmax PSD Sent0", Of_Pattern(q)}, "fffff", r[0], r[1], r[2], r[3], r[4])) return false;
      Take_Range(q, r);
    }
  }
  // The values the cycles cannot take are changed, and the user is told.
  if (h.Eps < 0.001f) {
    // The note is made before the value is replaced, so that it shows the number the file held.
    Report_Value_Note(fortio::Format("(A,G12.4,A)", " => WARNING: Eps = ", h.Eps,
                                     " is below 0.001: the cycles use Eps = 0.01"));
    h.Eps = 0.01f;
  }
  // An NCY of 0 or -5 becomes 1 and one of 1200 becomes 999; neither makes the reading fail.
  if (h.NCY < 1) {
    Report_Value_Note(fortio::Format("(A,I0,A)", " => WARNING: NCY = ", h.NCY, " is below 1: one cycle is run (NCY = 1)"));
    h.NCY = 1;
  } else if (h.NCY > kMaxCycles) {
    // The control file holds the count in three columns: a larger one could not be written
    // back.
    Report_Value_Note(fortio::Format("(A,I0,A,I0,A,I0,A)", " => WARNING: NCY = ", h.NCY, " is above ", kMaxCycles,
                                     ": ", kMaxCycles, " cycles at most are run (NCY = 999)"));
    h.NCY = kMaxCycles;
  }
  return true;
}

// For each pattern the points come first, then the excluded regions, then the backgd keywords,
// which need both lists to be complete.
bool Read_Background_And_Excluded() {
  Run_Header& h = H();
  // The default is worked out from Thmin and Thmax, so this has to come after the range lines. It
  // runs over the Int patterns too, unlike the loop below.
  for (int q = 1; q <= h.NPATT; ++q)
    if (Inst(q).Bkpos <= 0.0f) Inst(q).Bkpos = (Inst(q).Thmax - Inst(q).Thmin) / 2.0f;
  for (int q = 1; q <= h.NPATT; ++q) {
    Pattern_Header& p = Pat(q);
    Pattern_Instrument& in = Inst(q);
    if (p.Int) continue;
    // Nba is used as the size of the count and Background_Sign as its sign. A signed count of 5 or
    // -8 brings 5 or 8 point lines, while -5 to 1 brings none.
    const int nba = p.Background_Sign * p.Nba;
    in.Background_Position.clear();
    if (nba >= 2 || nba <= -6) {
      for (int j = 1; j <= p.Nba; ++j) {
        float pos, val, code;
        if (!Read_Data({"Position Background Code", "of background point " + std::to_string(j) + " " + Of_Pattern(q)},
                       "fff", pos, val, code))
          return false;
        in.Background_Position.push_back(pos);
        PG().V(global_slot::Background_Base + j, q) = val;
        PG().C(global_slot::Background_Base + j, q) = code;
        // One code above 0.5 in size is enough to mark the background as refined; smaller codes
        // are stored but do not raise the flag.
        if (std::fabs(code) > 0.5f) in.Background_Refined = true;
      }
    }
    in.Excluded.clear();
    for (int k = 1; k <= p.Nex; ++k) {
      float lo, hi;
      if (!Read_Data({"LowT HighT", "of excluded region " + std::to_string(k) + " " + Of_Pattern(q)}, "ff", lo, hi))
        return false;
      // A region given from its high end is the same region: every reader of the list
      // takes its first value as the low end.
      if (hi < lo) std::swap(lo, hi);
      in.Excluded.push_back({lo, hi});
    }
    // VARY backgd gives a code only to points that have none yet and lie outside the excluded
    // regions, whose ends count as inside. With a region from 20 to 30, a point at 30 keeps its
    // code of 0 and one at 30.5 gets 1.
    if (Vary_Has(q, "backgd")) {
      for (std::size_t j = 0; j < in.Background_Position.size(); ++j) {
        const float x = in.Background_Position[j];
        bool excluded = false;
        for (const auto& e : in.Excluded) excluded = excluded || (e[0] <= x && x <= e[1]);
        float& c = PG().C(global_slot::Background + static_cast<int>(j), q);
        if (!excluded && std::fabs(c) < 0.05f) c = 1.0f;
      }
      in.Background_Refined = true;
    }
    // This runs after VARY, so a pattern with backgd on both lines ends with its background fixed.
    // Codes read with the points are cleared as well.
    if (Fix_Has(q, "backgd")) {
      for (std::size_t j = 0; j < in.Background_Position.size(); ++j)
        PG().C(global_slot::Background + static_cast<int>(j), q) = 0.0f;
      in.Background_Refined = false;
    }
  }
  return true;
}

// Each entry begins with a name line, and the pattern and Kind decide what follows. Nothing
// follows for Kind 2, or for Kind 0 when Job is 1 or 3 in size; otherwise a negative Nsc brings a
// table and any other Nsc brings coefficient lines.
bool Read_Scattering_Factors() {
  Run_Header& h = H();
  for (int q = 1; q <= h.NPATT; ++q) {
    Pattern_Header& p = Pat(q);
    Pattern_Instrument& in = Inst(q);
    in.Scattering.clear();
    const bool neutron = std::abs(p.Job) == 1 || std::abs(p.Job) == 3;
    for (int e = 1; e <= p.Nsc_Abs; ++e) {
      Scattering_Entry s;
      std::string name(4, ' ');
      const std::string entry = "of scattering factor " + std::to_string(e) + " " + Of_Pattern(q);
      if (!Read_Data({"Name Dfp Dfpp Kind", entry}, "4ffi", fortio::Chars{name, 4}, s.Dfp, s.Dfpp, s.Kind)) return false;
      s.Name = ftext::Trimmed(name);
      // The condition comes down to Kind 0 in a pattern that is not a neutron one: those names are
      // put in lower case, the others keep the case of the file.
      if (!(neutron && s.Kind == 0) && s.Kind == 0) gemlat::Convert_To_Lower(s.Name);
      if ((neutron && s.Kind == 0) || s.Kind == 2) {
        in.Scattering.push_back(s);
        continue;
      }
      if (p.Nsc < 0) {
        // A first number within 0.0001 of -100 closes the table and is not stored. A table of 59
        // rows ends by count, without a closing line being read.
        for (int k = 1; k <= kMaxTable; ++k) {
          float x, f;
          if (!Read_Data({"SinTheta/Lambda Factor", entry}, "ff", x, f)) return false;
          if (std::fabs(x + 100.0f) <= 1.0e-4f) break;
          s.Table.push_back({x, f});
        }
      } else {
        // Cleared for each entry of this form, so after the loop it holds the pairs of the last
        // one only, while each entry's own Table keeps its pairs.
        in.Extra_Pairs.clear();
        for (;;) {
          std::array<float, 9> c{};
          if (!Read_Data({"a1 b1 a2 b2 a3 b3 a4 b4 c", entry}, "fffffffff", c)) return false;
          // The third number, a2, tells the two kinds of line apart. Up to 0.000001 in size it
          // marks a pair, of which a1 and b1 are kept, and reading goes on; above that the line
          // holds the nine coefficients and ends the entry. A coefficient line therefore needs an
          // a2 that is not zero.
          if (std::fabs(c[2]) > 1.0e-6f) {
            s.Coeff = c;
            break;
          }
          // 59 pairs are taken and a sixtieth is refused, which also ends the loop for an entry
          // that has no coefficient line.
          if (static_cast<int>(in.Extra_Pairs.size()) >= kMaxExtraPairs) {
            Set_Pcr_Error({" Too many scattering factor entries "});
            return false;
          }
          in.Extra_Pairs.push_back({c[0], c[1]});
          s.Table.push_back({c[0], c[1]});   // kept per entry for the writer
        }
      }
      in.Scattering.push_back(s);
    }
  }
  return true;
}

// Puts the lines out in the order Read_Vary_Fix_Lines looks for them, VARY before FIX. The lines
// with a lone exclamation mark are comments which that reader skips.
void Write_Vary_Fix(Pcr_Text& out, int q, bool closing_comment) {
  const Pattern_Instrument& in = Inst(q);
  if (in.Vary) {
    out.Line("!");
    out.Line(ftext::Trimmed(in.Vary_Text));
  }
  if (in.Fix) out.Line(ftext::Trimmed(in.Fix_Text));
  if (closing_comment) out.Line("!");
}

// Writes what Read_Laue_File_Names reads, in the same order and from the same slots: 1 to 12 for
// the detector efficiency, 13 to 40 for the absorption and 41 to 100 for the Chebychev spectrum. A
// change of slot or order here has to be made there too.
void Write_Laue_Block(Pcr_Text& out, int q) {
  const Pattern_Instrument& in = Inst(q);
  // The two cases differ in the heading alone, which is a comment to the reader; the line of
  // values below has one form for both.
  if (in.Inc_Spect == 0 && in.Abs_Model == 0 && in.Det_Eff == 0) {
    out.Line("!   Information about Monochromatic multiphasic single crystals");
    out.Line("! SXtal_Sets  Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)");
  } else {
    out.Line("!   Information about Laue patterns");
    out.Line("! Laue_Sets   Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)");
  }
  out.Put("(4I10,3F17.5)", in.Laue_Sets, in.Inc_Spect, in.Abs_Model, in.Det_Eff, in.Thmin, in.Thmax, in.Delta_SinT_Lamb);
  out.Line("!   List of Intensity files:");
  // Each name after five blanks, fewer when a long name would reach past the 80 columns the
  // reader takes.
  for (const auto& f : in.Intensity_Files) {
    const std::string name = ftext::Trimmed(f);
    // A name of 75 characters still gets five blanks, one of 76 gets four and one of 80 none. The
    // min keeps the unsigned subtraction from wrapping round for a longer name, which goes to
    // Text_Too_Long below.
    const std::size_t blanks = name.size() + 5 <= kNameLineWidth ? 5 : kNameLineWidth - std::min(name.size(), kNameLineWidth);
    if (name.size() <= kNameLineWidth)
      out.Line(std::string(blanks, ' ') + name);
    else
      out.Text_Too_Long(name, "The name of an intensity file");
  }
  if (in.Vary) {
    out.Line("!");
    out.Line(ftext::Trimmed(in.Vary_Text));
  }
  if (in.Fix) {
    out.Line(ftext::Trimmed(in.Fix_Text));
    out.Line("!");
  }
  if (in.Inc_Spect == 1) {
    out.Line("!");
    out.Line("! Chebychev coefficients for modelling the incident spectrum (up to 60 values) ");
    out.Line("! Codes are hidden, for refining use: VARY flux_n (max: VARY flux_60)");
    out.Line("!   Lambda_min     Lambda_max    Lambda_norm");
    out.Put("(3F15.5)", in.Lambda_min, in.Lambda_max, in.Lambda_norm);
    out.Line("!");
    // Ten lines of six values, slots 41 to 100, are written however many coefficients are in use,
    // because the reader asks for all ten.
    for (int k = 0; k < 10; ++k) out.Put("(6F12.5)", Slot_Values(q, 41 + 6 * k, 6));
  } else if (in.Inc_Spect == 2) {
    out.Line("! The incident spectrum is fixed and stored in the file below");
    // Fewer blanks before a name that would otherwise reach past column 80 (the reader takes
    // the name from just after the keyword); a longer name is not one the reader takes.
    const std::string name = ftext::Trimmed(in.Histogram_File);
    const std::size_t room = kNameLineWidth - 11;
    // The 11 columns of the keyword leave 69 for blanks and name: a name of 67 characters gets two
    // blanks, one of 68 gets one and one of 69 none. With 70 the line would be 81 long and goes to
    // Text_Too_Long instead.
    const std::string line = "W_HISTOGRAM" + std::string(name.size() + 2 <= room ? 2 : name.size() < room ? 1 : 0, ' ') + name;
    if (line.size() <= kNameLineWidth)
      out.Line(line);
    else
      out.Text_Too_Long(line, "The name of the spectrum file");
    out.Line("!");
  } else if (in.Inc_Spect >= 3) {
    out.Line("!");
    out.Line("! Histogram coefficients for interpolating the incident spectrum ");
    out.Line("!    Wavelength         Flux             Code");
    // The points read (a model whose reading stopped before them has none).
    const int n = std::min(in.Inc_Spect, static_cast<int>(in.Histogram_Wavelength.size()));
    for (int k = 0; k < n; ++k)
      out.Put("(2F15.5,F15.2)", in.Histogram_Wavelength[static_cast<std::size_t>(k)],
              PG().V(global_slot::Laue_Spectrum + k, q), PG().C(global_slot::Laue_Spectrum + k, q));
  }
  if (in.Abs_Model == 1) {
    out.Line("!");
    out.Line("! Coefficients for modelling the absorption correction");
    out.Line("! A, B, C, D coefficients (exponential) and codes");
    // Values and codes are written for slots 13 to 16 only. Slots 17 to 28 and 29 to 40 follow as
    // two groups of twelve values without codes.
    out.Put("(4F12.5)", Slot_Values(q, 13, 4));
    out.Put("(4F12.2)", Slot_Codes(q, 13, 4));
    out.Line("! Absorption Chebychev coefficients for horizontal variable ");
    out.Line("! Codes are hidden, for refining use: VARY abs_n (max: VARY abs_12)");
    out.Put("(6F12.5)", Slot_Values(q, 17, 6));
    out.Put("(6F12.5)", Slot_Values(q, 23, 6));
    out.Line("! Absorption Chebychev coefficients for vertical variable ");
    out.Put("(6F12.5)", Slot_Values(q, 29, 6));
    out.Put("(6F12.5)", Slot_Values(q, 35, 6));
    out.Line("!");
  } else if (in.Abs_Model == 2) {
    out.Line("!");
    out.Line("! Absorption Coefficients for pseudo-spherical correction ");
    // This model uses slots 13 to 18, and the last two of them belong to the Chebychev terms in
    // model 1, so what a slot holds is known only together with Abs_Model.
    out.Put("(6F12.5)", Slot_Values(q, 13, 6));
    out.Put("(6F12.2)", Slot_Codes(q, 13, 6));
  }
  if (in.Det_Eff == 1) {
    out.Line("!");
    out.Line("! Detector Efficiency correction coefficients ... (codes hidden, use VARY eff_n)");
    if (Pat(q).Job == 0 || Pat(q).Job == 2) out.Line("! The First coefficient is the synchrotron polarisation: rho ");
    out.Put("(6F12.5)", Slot_Values(q, 1, 6));
    out.Put("(6F12.5)", Slot_Values(q, 7, 6));
  }
}

}  // namespace

// Reads the number standing right after the first place the keyword is found: VARY eff_3 gives 3
// for eff_. A missing keyword returns false silently; a number that is absent or cannot be read is
// noted with its line and also returns false. In these cases n is left as it was.
bool Keyword_Count(const std::string& text, std::string_view keyword, int& n, long long line) {
  const std::size_t at = text.find(keyword);
  if (at == std::string::npos) return false;
  const std::string_view rest = std::string_view(text).substr(at + keyword.size());
  const std::string file = Pcr_Context().Code + ".pcr";
  const std::string what = "the count after " + std::string(keyword);
  // The read goes into a local value, and n is set from it only when the status and the given mark
  // are both good.
  int v = 0;
  fortio::Targets t(v);
  fortio::String_Source src(rest);
  fortio::List_Rest left;
  fortio::List_Given given;
  const fortio::Status st = fortio::Read_List_Records(src, t.view(), left, given);
  if (!st.ok()) {
    Note_Value_Taken(file, line, what + " cannot be read (" + Read_Failure_Why(st, 1) + "): " + std::string(keyword) +
                                     " is ignored");
    return false;
  }
  // A list read can succeed without supplying a value, so this has to be asked apart from the
  // status; otherwise the starting 0 would pass for a count in the file.
  if (!given.given[0]) {
    Note_Value_Taken(file, line, what + ", " + fortio::No_Value_Why(given, 0) + ": " + std::string(keyword) + " is ignored");
    return false;
  }
  Note_Extra_Values(file, line, rest, 1);
  n = v;
  return true;
}

// Takes an optional VARY line and then an optional FIX line. The order counts: a VARY line
// standing below the FIX line is not taken. The flags are raised here but not lowered, so they
// must be off before the call if an absent line is to count as absent.
void Read_Vary_Fix_Lines(int q) {
  Pattern_Instrument& in = Inst(q);
  int count = 0;
  auto take = [&](std::string_view key, std::string& text, bool& flag, long long& line) {
    std::string l;
    // Lines with an exclamation mark in the first column are passed over for good. The first other
    // line is either the one wanted, with the key in capitals anywhere in it, or it is given back,
    // since the next reader would otherwise lose it.
    while (Read_Whole_Line(l)) {
      if (!l.empty() && l[0] == '!') {
        ++count;
        continue;
      }
      if (Has(l, key)) {
        ++count;
        text = l;
        flag = true;
        // The line counter is advanced once, at the end, so here it still stands before these
        // lines. With the counter at 12, one comment and then the VARY line give 14.
        line = gemlat::FindFMT_Line_Number + count;
      } else {
        Give_Back_Line();
      }
      return;
    }
  };
  take("VARY", in.Vary_Text, in.Vary, in.Vary_Line);
  take("FIX", in.Fix_Text, in.Fix, in.Fix_Line);
  gemlat::Advance_Line_Counter(count);
}

// Reads the whole block of a Uni 10 pattern. The VARY and FIX lines are stored where they stand,
// after the file names, but their counts are applied at the very end: the codes read in between
// for the histogram and the absorption would otherwise overwrite what the keywords set.
bool Read_Laue_File_Names(int q) {
  Pattern_Instrument& in = Inst(q);
  if (!Read_Data({"Sets Inc_Spect Abs_Model Det_Eff SinTheta/L(min) SinTheta/L(max) Delta(SinT/Lamb)", Of_Pattern(q)},
                 "iiiifff", in.Laue_Sets, in.Inc_Spect, in.Abs_Model, in.Det_Eff, in.Thmin, in.Thmax, in.Delta_SinT_Lamb))
    return false;
  // A sin(theta)/lambda range given from its top is the same range: the intensity files keep
  // the reflections within it and the unique lists are sized for it, both from low to high.
  if (in.Thmax < in.Thmin) std::swap(in.Thmin, in.Thmax);
  // A step of zero, or a negative one, is replaced by 0.01.
  if (in.Delta_SinT_Lamb <= 1.0e-6f) in.Delta_SinT_Lamb = 0.01f;
  // Both counts drive the loops below, and Inc_Spect the slot numbers too, so they are checked
  // before their first use. Zero is accepted for each: no intensity files, or no spectrum lines.
  if (in.Laue_Sets < 0 || in.Laue_Sets > kMaxLaueSets) {
    Reject_Count("Number of intensity files (Laue_Sets):", in.Laue_Sets, 0, kMaxLaueSets);
    return false;
  }
  if (in.Inc_Spect < 0 || in.Inc_Spect > kMaxHistogram) {
    Reject_Count("Incident-spectrum kind or histogram points (Inc_Spect):", in.Inc_Spect, 0, kMaxHistogram);
    return false;
  }
  in.Intensity_Files.clear();
  int count = 0;
  for (int k = 1; k <= in.Laue_Sets; ++k) {
    std::string name;
    if (!Next_Name_Line(name, count)) {
      // The counter is brought up to date before the message is built, because the message names
      // the line after the one the counter stands at.
      gemlat::Advance_Line_Counter(count);
      Set_Pcr_Error({fortio::Format("(A,I3)", " Error reading the names of Laue reflections files of pattern ", q),
                     Missing_Line_Note("the name of intensity file " + std::to_string(k) + " of pattern " + std::to_string(q),
                                       gemlat::FindFMT_Line_Number + 1)});
      return false;
    }
    if (!units::File_Exists(name) && !Reading_To_Check()) {
      gemlat::Advance_Line_Counter(count);
      Set_Pcr_Error({fortio::Format("(A,A,A,I3)", " The LAUE reflection file: ", name, " does not exist! -> Pattern#", q)});
      return false;
    }
    in.Intensity_Files.push_back(name);
  }
  // The name lines were counted by hand, and their total is handed over before Read_Vary_Fix_Lines
  // works out its own line numbers from the counter.
  gemlat::Advance_Line_Counter(count);
  Read_Vary_Fix_Lines(q);
  // Cleared so that Inc_Spect 0 and 2, which set no wavelength limits, do not keep those of an
  // earlier reading.
  in.Lambda_min = in.Lambda_max = 0.0f;
  if (in.Inc_Spect == 1) {
    if (!Read_Data({"Lambda_min Lambda_max Lambda_norm", Of_Pattern(q)}, "fff", in.Lambda_min, in.Lambda_max,
                   in.Lambda_norm))
      return false;
    for (int k = 0; k < 10; ++k)
      if (!Read_Values({Numbered_Names("Flux", 6 * k + 1, 6), Of_Pattern(q)}, "ffffff", q, 41 + 6 * k, 6)) return false;
  } else if (in.Inc_Spect == 2) {
    std::string l;
    // Starts again from zero because the name lines were already handed to the counter; keeping
    // the old total would count them twice.
    count = 0;
    if (!Next_Name_Line(l, count, "W_HISTOGRAM")) {
      gemlat::Advance_Line_Counter(count);
      Set_Pcr_Error({fortio::Format("(A,I3)", " Error reading the name of Flux vs. wavelength histogram file of pattern ", q),
                     Missing_Line_Note("the W_HISTOGRAM line of pattern " + std::to_string(q), gemlat::FindFMT_Line_Number + 1)});
      return false;
    }
    gemlat::Advance_Line_Counter(count);
    // The keyword may stand anywhere in the line. The 11 characters passed over are its own
    // length, and the rest, without its outer blanks, is the file name.
    in.Histogram_File = ftext::Trimmed(ftext::Adjustl(l.substr(l.find("W_HISTOGRAM") + 11)));
    if (!units::File_Exists(in.Histogram_File) && !Reading_To_Check()) {
      Set_Pcr_Error({fortio::Format("(A,A,A,I3)", " The F(L) histogram file: ", in.Histogram_File, " does not exist! -> Pattern#", q)});
      return false;
    }
  } else if (in.Inc_Spect >= 3) {
    // From 3 up, Inc_Spect is itself the number of points, so the list cannot be empty when its
    // front and back are taken below. Lambda_min and Lambda_max are the first and last points as
    // read, which relies on the file giving them in rising order.
    in.Histogram_Wavelength.clear();
    for (int k = 0; k < in.Inc_Spect; ++k) {
      float w, v, c;
      if (!Read_Data({"Wavelength Flux Code", "of histogram point " + std::to_string(k + 1) + " " + Of_Pattern(q)}, "fff",
                     w, v, c))
        return false;
      in.Histogram_Wavelength.push_back(w);
      PG().V(global_slot::Laue_Spectrum + k, q) = v;
      PG().C(global_slot::Laue_Spectrum + k, q) = c;
    }
    in.Lambda_min = in.Histogram_Wavelength.front();
    in.Lambda_max = in.Histogram_Wavelength.back();
  }
  if (in.Abs_Model == 1) {
    if (!Read_Values_And_Codes({"A B C D", "of the absorption correction " + Of_Pattern(q)}, "ffff", q, 13, 4))
      return false;
    // The first two of the four lines fill slots 17 to 28 and the last two slots 29 to 40, the two
    // groups that abs_ addresses together.
    for (int k = 0; k < 4; ++k)
      if (!Read_Values({Numbered_Names("Abs", 6 * k + 1, 6), Of_Pattern(q)}, "ffffff", q, 17 + 6 * k, 6)) return false;
  } else if (in.Abs_Model == 2) {
    if (!Read_Values_And_Codes({Numbered_Names("Abs", 1, 6), Of_Pattern(q)}, "ffffff", q, 13, 6)) return false;
  }
  if (in.Det_Eff == 1) {
    if (!Read_Values({Numbered_Names("Eff", 1, 6), Of_Pattern(q)}, "ffffff", q, 1, 6) ||
        !Read_Values({Numbered_Names("Eff", 7, 6), Of_Pattern(q)}, "ffffff", q, 7, 6))
      return false;
  }
  // A count outside what its keyword can take is said, naming the line: one above the
  // coefficients there are is taken as their number, any other is ignored.
  const std::string file = Pcr_Context().Code + ".pcr";
  // Takes the keyword's count from the VARY or the FIX line and tests it against low and high.
  // With clamp, flux_300 is taken as 260; without it, abs_15 is noted and dropped. A count below
  // low is dropped in both cases.
  auto counted = [&](bool vary, std::string_view key, int low, int high, bool clamp, int& n) {
    const std::string& text = vary ? in.Vary_Text : in.Fix_Text;
    const long long line = vary ? in.Vary_Line : in.Fix_Line;
    if (!Keyword_Count(text, key, n, line)) return false;
    if (n >= low && n <= high) return true;
    const bool taken = clamp && n > high;
    Note_Value_Taken(file, line,
                     "the count after " + std::string(key) + " on the " + (vary ? "VARY" : "FIX") + " line, " +
                         std::to_string(n) + ", is outside " + std::to_string(low) + " to " + std::to_string(high) +
                         (taken ? ": it is taken as " + std::to_string(high) : ": " + std::string(key) + " is ignored"));
    if (!taken) return false;
    n = high;
    return true;
  };
  int n = 0;
  if (in.Vary) {
    // VARY sets the codes of the first n coefficients. For eff_ and flux_ the codes already set
    // are kept: flux_5 looks at slots 41 to 45 and fills those without a code.
    if (counted(true, "eff_", 0, 11, true, n)) Set_Codes_To(q, 1, n, 1.0f, true);
    if (counted(true, "flux_", 0, 260, true, n)) Set_Codes_To(q, 41, 40 + n, 1.0f, true);
    // One count serves both absorption groups: abs_3 sets slots 17 to 19 and 29 to 31, and here a
    // code already set is replaced.
    if (counted(true, "abs_", 1, 12, false, n)) {
      Set_Codes_To(q, 17, 16 + n, 1.0f, false);
      Set_Codes_To(q, 29, 28 + n, 1.0f, false);
    }
    if (Has(in.Vary_Text, "multiphase")) in.Multiphase = true;
  }
  // FIX works towards the other end, clearing coefficient n and those after it: abs_3 clears slots
  // 19 to 28 and 31 to 40. It follows VARY, so where both name a coefficient it ends fixed.
  if (in.Fix) {
    // A negative count would reach the codes before the keyword's own coefficients (those of
    // the efficiency and of the absorption): it is ignored like one above them.
    if (counted(false, "flux_", 0, 260, false, n)) Set_Codes_To(q, 40 + n, 300, 0.0f, false);
    if (counted(false, "abs_", 0, 12, false, n)) {
      Set_Codes_To(q, 16 + n, 28, 0.0f, false);
      Set_Codes_To(q, 28 + n, 40, 0.0f, false);
    }
  }
  return true;
}

// Stops at the first reader that fails and leaves in the model what was read until then, so a
// false result means a partly filled model.
bool Read_Instrument_Lines() {
  Run_Header& h = H();
  // With Cry set and a first pattern that is not Uni 10, no instrument line is read for any
  // pattern, and the second wavelength gets weight 0 throughout. Pattern 1 decides for all of them
  // here.
  if (h.Cry != 0 && Pat(1).Uni != 10) {
    for (auto& in : h.Inst) in.Weight = {1.0f, 0.0f};
  } else {
    for (int q = 1; q <= h.NPATT; ++q) {
      const Pattern_Header& p = Pat(q);
      // A pattern with Int has no line of its own unless it is Uni 10, whose block is read either
      // way. The writer skips by the same test.
      if (p.Int && p.Uni != 10) continue;
      bool ok;
      if (p.Uni == 10) ok = Read_Laue_File_Names(q);
      else if (p.Uni == 1 || p.Uni == 2) ok = Read_Bank_Line(q);
      else ok = Read_Wavelength_Line(q);
      if (!ok) return false;
    }
  }
  if (!Read_Cycle_And_Range_Lines()) return false;
  // Background points and excluded regions are expected only when Cry is 0; the scattering factors
  // are read in both cases.
  if (h.Cry == 0 && !Read_Background_And_Excluded()) return false;
  return Read_Scattering_Factors();
}

// Each block is written under the conditions the reader expects it. A line written under one test
// and read under another would shift all that follows it in the file.
void Write_Instrument_Lines(Pcr_Text& out) {
  Run_Header& h = H();
  for (int q = 1; q <= h.NPATT; ++q) {
    const Pattern_Header& p = Pat(q);
    const Pattern_Instrument& in = Inst(q);
    if (p.Int && p.Uni != 10) continue;
    out.Owner(Of_Pattern(q));
    if (p.Uni == 10) {
      Write_Laue_Block(out, q);
    } else if (h.Cry != 0) {
      continue;
    } else if (p.Uni == 1 || p.Uni == 2) {
      out.Put("(A,I3)", "!  Bkpos        Wdt    Iabscor for Pattern#", q);
      out.Put("(F12.3,F8.2,I6)", in.Bkpos, in.Wdt, in.Iabscor);
      Write_Vary_Fix(out, q, false);
    } else {
      // Puts back the signs Read_Wavelength_Line took off: weight 0.5 with Ratio_Sign 1 is written
      // as -0.5, and muR 0.3 with Iabscor 4 as -0.3.
      const float ratio = in.Ratio_Sign == 1 ? -in.Weight[1] : in.Weight[1];
      const float mur = in.Iabscor == 4 ? -in.muR : in.muR;
      out.Put("(A,A,I2)", "! Lambda1  Lambda2    Ratio",
              "    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#", q);
      out.Put("(2F9.6,F9.5,F9.3,3F8.4,F8.2,1X,F9.4,F8.4)", in.Lambda[0], in.Lambda[1], ratio, in.Bkpos, in.Wdt,
              in.Cthm, mur, in.AsyLim, in.Rpolarz, in.muR2);
      Write_Vary_Fix(out, q, true);
    }
  }
  out.Owner("");
  // Cycle and range lines. A pattern kind without its own range form is written as a
  // constant-wavelength range, so that the line the reader expects is there.
  const bool single = h.NPATT == 1 && h.Single_Pattern_Layout;
  const char* heading = "!NCY  Eps  R_at  R_an  R_pr  R_gl";
  const int ncy = Written_NCY(h);
  if (single) {
    const Pattern_Instrument& in = Inst(1);
    const int uni = Pat(1).Uni;
    if (uni == 1) {
      out.Put("(A,A)", heading, "    TOF-min      <Step>       TOF-max ");
      out.Put("(I3,1X,5(F5.2,1X),3f12.4)", ncy, h.Eps, h.R_at, h.R_an, h.R_pr, h.R_gl, in.Thmin, in.Step, in.Thmax);
    } else if (uni == 2) {
      out.Put("(A,A)", heading, "      Emin       <Step>       Emax    ");
      out.Put("(I3,1X,5(F5.2,1X),f11.4,f11.6,f11.4)", ncy, h.Eps, h.R_at, h.R_an, h.R_pr, h.R_gl, in.Thmin, in.Step,
              in.Thmax);
    } else if (uni == 10) {
      out.Put("(A)", heading);
      // The limits of a Uni 10 pattern were written in its Laue block, so the last three fields of
      // this format are given no values.
      out.Put("(I3,1X,5(F5.2,1X),3f12.4)", ncy, h.Eps, h.R_at, h.R_an, h.R_pr, h.R_gl);
    } else {
      out.Put("(A,A)", heading, "     Thmin       Step       Thmax    PSD    Sent0");
      out.Put("(I3,1X,5(F5.2,1X),f11.4,f11.6,f11.4,2F8.3)", ncy, h.Eps, h.R_at, h.R_an, h.R_pr, h.R_gl, in.Thmin,
              in.Step, in.Thmax, in.PSD, in.Sent0);
    }
  } else {
    out.Put("(A)", heading);
    out.Put("(I3,1X,5(F5.2,1X))", ncy, h.Eps, h.R_at, h.R_an, h.R_pr, h.R_gl);
    for (int q = 1; q <= h.NPATT; ++q) {
      const Pattern_Header& p = Pat(q);
      const Pattern_Instrument& in = Inst(q);
      if (p.Int) continue;
      out.Owner(Of_Pattern(q));
      if (p.Uni == 1) {
        out.Put("(A,I2)", "!    TOF-min      <Step>       TOF-max  -> Patt#:", q);
        out.Put("(3F12.4)", in.Thmin, in.Step, in.Thmax);
      } else if (p.Uni == 2) {
        out.Put("(A,I2)", "!      Emin      <Step>       Emax    -> Patt#:", q);
        out.Put("(F11.4,F11.6,F11.4,2F8.3)", in.Thmin, in.Step, in.Thmax, in.PSD, in.Sent0);
      } else {
        out.Put("(A,I2)", "!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#:", q);
        out.Put("(F11.4,F11.6,F11.4,2F8.3)", in.Thmin, in.Step, in.Thmax, in.PSD, in.Sent0);
      }
    }
    out.Owner("");
  }
  out.Line("!");
  // Background points (their codes too) where the reader takes them, Nba of 2 or more or of
  // -6 or less (points the editor holds for another kind of background are not the file's),
  // and excluded regions.
  if (h.Cry == 0) {
    for (int q = 1; q <= h.NPATT; ++q) {
      const Pattern_Header& p = Pat(q);
      const Pattern_Instrument& in = Inst(q);
      if (p.Int) continue;
      out.Owner(Of_Pattern(q));
      const int nba = p.Background_Sign * p.Nba;
      if (!in.Background_Position.empty() && (nba >= 2 || nba <= -6)) {
        out.Put("(A,I3)", "!2Theta/TOF/E(Kev)   Background  for Pattern#", q);
        for (std::size_t j = 0; j < in.Background_Position.size(); ++j) {
          // The point at index 0 has its value and code in slot 14 and the next one in slot 15, so
          // the position list and the slots must keep the same order.
          const int s = 14 + static_cast<int>(j);
          out.Names({"Position", "Background", "Code"});
          out.Put("(2(1X,F14.4),F14.2)", in.Background_Position[j], PG().V(s, q), PG().C(s, q));
        }
        out.Line("! ");
      }
      if (!in.Excluded.empty()) {
        out.Put("(A,I3)", "! Excluded regions (LowT  HighT) for Pattern#", q);
        for (const auto& e : in.Excluded) {
          out.Names({"LowT", "HighT"});
          out.Put("(2F12.2)", e[0], e[1]);
        }
        out.Line("! ");
      }
    }
    out.Owner("");
  }
  // Additional scattering factors; the pairs standing before a coefficient line and a
  // full table are written so that they read back as they were.
  bool any = false;
  for (int q = 1; q <= h.NPATT; ++q) {
    const Pattern_Header& p = Pat(q);
    const Pattern_Instrument& in = Inst(q);
    if (p.Nsc == 0) continue;
    any = true;
    out.Owner(Of_Pattern(q));
    const bool neutron = std::abs(p.Job) == 1 || std::abs(p.Job) == 3;
    out.Put("(A,I3)", "! Additional scattering factors for Pattern#", q);
    for (const Scattering_Entry& s : in.Scattering) {
      out.Names({"Name", "Dfp", "Dfpp", "Kind"});
      // The field is as wide as the name but at least one column, so an empty name is still
      // written as a blank.
      out.Put("(A,1X,F10.5,1X,F10.5,I4)", ftext::Fixed(s.Name, std::max<std::size_t>(s.Name.size(), 1)), s.Dfp, s.Dfpp,
              s.Kind);
      // The same test as in Read_Scattering_Factors: these entries have nothing below their name
      // line.
      if ((neutron && s.Kind == 0) || s.Kind == 2) continue;
      if (p.Nsc < 0) {
        for (const auto& t : s.Table) out.Put("(F8.3,1X,F12.5)", t[0], t[1]);
        // A full table of 59 rows gets no closing line: the reader stops there by count and would
        // take the line as the name of the next entry.
        if (static_cast<int>(s.Table.size()) < kMaxTable) out.Line("  -100.0");
      } else {
        // A pair is filled up with seven zeros to the nine numbers of a coefficient line. The zero
        // in third place is what tells the reader that this is a pair and that more lines follow.
        for (const auto& t : s.Table) out.Put("(8(F12.5,1X),F12.5)", t[0], t[1], 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        out.Put("(8(F12.5,1X),F12.5)", s.Coeff);
      }
    }
  }
  out.Owner("");
  if (any) out.Line("!");
}

}  // namespace rivano
