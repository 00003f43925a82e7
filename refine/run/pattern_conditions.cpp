#include "refine/run/pattern_conditions.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/line_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/patterns/reader_support.h"
#include "refine/pcr/pcr_access.h"
#include "refine/run/numerical_profile.h"
#include "refine/run/observed_data.h"
#include "refine/run/pattern_run_flags.h"
#include "refine/run/pattern_texts.h"
#include "refine/pcr/run_files.h"
#include "refine/run/search_method_notes.h"

namespace rivano {

namespace {

constexpr int kOut = 7;
constexpr int kSum = 8;
constexpr int kCorUnit = 25;

void Out(const std::string& line) { units::Write_Record(kOut, line); }
void Both(const std::string& line) {
  units::Write_Record(kOut, line);
  units::Write_Record(kSum, line);
}

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}

// The title as the report prints it: a title that starts with COMM loses that word.
std::string Title_Text() {
  const std::string& t = pcr::H().Title;
  if (t.rfind("COMM", 0) == 0) return std::string(ftext::Trim(t.size() > 4 ? std::string_view(t).substr(4, 146) : ""));
  return std::string(ftext::Trim(t));
}

[[noreturn]] void Stop(const std::string& text) {
  Show_Stop_Warning_Box(text, true);
  std::abort();   // not reached: the stop box ends the program
}

// Whether a line begins as a number does (a digit, a sign or a point first, after blanks).
bool Begins_As_Number(std::string_view line) {
  const std::size_t a = line.find_first_not_of(" \t");
  if (a == std::string_view::npos) return false;
  const char c = line[a];
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Whether a line that gives no pair is a damaged one, or one that pairs follow (the rest of
// the corrections file is read to see).
bool Pairs_Follow(const std::string& line) {
  if (Begins_As_Number(line)) return true;
  std::string next;
  while (units::Read_Record(kCorUnit, next) == 0)
    if (Begins_As_Number(next)) return true;
  return false;
}

// The pattern's intensity-corrections file: Cor 1 holds pairs (column A, column B), one
// per line; Cor 2 holds the file form, the correction-function code and the count, then
// the coefficients (form 1) or coefficient and deviation pairs (form 2).
void Read_Correction_File(int n) {
  Open_Run_File(21, n);
  if (Run_Files().Open_Error) Stop(Run_Files().Open_Error_Message);
  const std::string name = Run_Files().Run_File_Name;
  Intensity_Correction_Table& t = Intensity_Corrections(n);
  t = Intensity_Correction_Table{};
  std::string line;
  // A line the units refuse ends no table: the run stops naming it.
  const auto next = [&] {
    const int rc = units::Read_Record(kCorUnit, line);
    if (rc > 0) reader::Unreadable_Line_Stop(kCorUnit, " Error reading the intensity corrections in file: " + name);
    return rc == 0;
  };
  next();   // header
  const int cor = pcr::Pat(n).Cor;
  if (cor == 1) {
    // The values after a pair on its line are passed over: a decimal comma shows there.
    Extra_Values_Notes extra(name);
    while (t.Count < Max_Correction_Points) {
      if (!next()) break;
      float a = 0, b = 0;
      if (const fortio::Status st = fortio::Read_List(line, a, b); !st.ok()) {
        // Blank lines or a text after the last pair end the table; a line of a pair that
        // does not read, or one that pairs follow, stops the run naming it.
        const long long at = units::Line_Reached(kCorUnit);
        if (Pairs_Follow(line)) {
          const std::string why = " => Line " + std::to_string(at) + " of the file " + name +
                                  " is no pair of the corrections ('" + ftext::Visible(ftext::Trimmed_Both(line)) +
                                  "'): " + Read_Failure_Why(st, 2);
          units::Close(kCorUnit);
          Write_Stop_Detail(why);
          Stop(" Error reading the intensity corrections in file: " + name);
        }
        break;
      }
      extra.Line(units::Line_Reached(kCorUnit), line, 2);
      t.A[static_cast<std::size_t>(t.Count)] = a;
      t.B[static_cast<std::size_t>(t.Count)] = b;
      ++t.Count;
    }
    extra.Finish();
  } else if (cor == 2) {
    int form = 0, code = 0, count = 0;
    fortio::List_Rest rest;
    {
      fortio::Targets head(form, code, count);
      if (const fortio::Status st = units::Read_List_Each_Items(kCorUnit, head.view(), rest); !st.ok()) {
        const long long at = units::Line_Reached(kCorUnit);
        const Read_Failure_Place place = Read_Failure_At(name, at, at, st, 3);
        Write_Stop_Detail(" => " + place.where + ": the form, code and number of corrections cannot be read (" + place.why + ")");
        units::Close(kCorUnit);
        Stop(" Error reading the form, code and number of corrections in file: " + name);
      }
    }
    Note_List_Rest(name, units::Line_Reached(kCorUnit), rest);
    // The table holds 150 coefficients; a count outside it would overrun the table.
    if (count < 0 || count > Max_Correction_Points) {
      const long long at = units::Line_Reached(kCorUnit);
      units::Close(kCorUnit);
      Stop(F("(A,I0,A,I0,A,A)", " Number of intensity corrections out of range (0 to 150): ", count, " at line ", at,
             " of file: ", name));
    }
    t.Form = form;
    t.Code = code;
    t.Count = count;
    fortio::Status st;
    if (form == 1 && count > 0) {
      std::vector<float> b(static_cast<std::size_t>(count));
      fortio::Targets tg;
      tg.Add(b);
      st = units::Read_List_Each_Items(kCorUnit, tg.view(), rest);
      for (int k = 0; k < count; ++k) t.B[static_cast<std::size_t>(k)] = b[static_cast<std::size_t>(k)];
    } else if (form == 2 && count > 0) {
      std::vector<float> v(static_cast<std::size_t>(2 * count));
      fortio::Targets tg;
      tg.Add(v);
      st = units::Read_List_Each_Items(kCorUnit, tg.view(), rest);
      for (int k = 0; k < count; ++k) {
        t.B[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(2 * k)];
        t.A[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(2 * k + 1)];
      }
    }
    if (!st.ok()) {
      // Where the file ends before them, the value missing: for form 2 the coefficient or the
      // deviation of a correction.
      const long long at = units::Line_Reached(kCorUnit);
      const std::size_t values = static_cast<std::size_t>(form == 2 ? 2 * count : count);
      const Read_Failure_Place place = Read_Failure_At(name, at, at, st, values);
      std::string why = place.why;
      if (form == 2 && st.end_of_file() && st.item > 0)
        why += std::string(st.item % 2 == 1 ? ", the coefficient" : ", the deviation") + " of correction " +
               std::to_string((st.item + 1) / 2);
      Write_Stop_Detail(" => " + place.where + ": the " + std::to_string(count) + " corrections cannot be read (" + why + ")");
      units::Close(kCorUnit);
      Stop(F("(A,I0,A,A)", " Error reading the ", count, " intensity corrections in file: ", name));
    }
    if (count > 0 && (form == 1 || form == 2)) Note_List_Rest(name, units::Line_Reached(kCorUnit), rest);
  }
  units::Close(kCorUnit);
}

bool Special_Background(const Pattern_Header& p) {
  return (p.Nba == 1 && p.Background_Sign > 0) || ((p.Nba == 2 || p.Nba == 3) && p.Background_Sign < 0);
}

void Write_Weighting(int n) {
  const Pattern_Header& p = pcr::Pat(n);
  const bool integrated = pcr::H().Cry != 0 || p.Int;
  const auto& w = pcr::Files(n).Wght.coeff;   // a, b, c, d, e, f
  switch (p.Iwg) {
    case 1:
      Out(integrated ? " => Same weights for all reflections will be applied, using average variance"
                     : " => Maximum Likelihood weighting scheme ( w=1/(calculated variance) )");
      break;
    case 2:
      Out(integrated ? " => Modified weights: w(H)=1.0/(Variance(GobsH)+0.2*(GobsH+2GcalH)/3)"
                     : " => Unit weights will be applied");
      break;
    case 3:
      if (integrated) {
        Out(" => SHELX-like weights: w = q / [ variance(Fo^2) + (a*P)^2 + b*P + d + e*sin(theta)/Lambda ]");
        Out("    with P = f*max(0,Fo^2)+(1-f)*Fc^2");
        Out("    q=exp[c*(sin(theta)/lambda)^2] if c is positive");
        Out("    q=1-exp[c*(sin(theta)/lambda)^2] if c is negative");
        Out("    User=gigen weighting coefficients:   a        b        c        d        e        f");
        Out(F("(A,6F9.4)", "    WGHT                            ", w[0], w[1], w[2], w[3], w[4], w[5]));
      } else {
        Out(" => SHELX-like weights: w = 1 / [ variance(yobs) + (a*P)^2 + b*P + d ]");
        Out("    with P = f*max(0,yobs)+(1-f)*ycal");
        Out("    User=gigen weighting coefficients:   a        b        d        f");
        Out(F("(A,4F9.4)", "    WGHT                            ", w[0], w[1], w[3], w[5]));
      }
      break;
    case 0:
      Write_Weights_Text(n);
      break;
    default:
      Out(" => Conventional weights: w=1.0/Variance(yobs)");
  }
}

}  // namespace

void Write_Data_File_Lines() {
  const Run_Header& h = pcr::H();
  for (int n = 1; n <= h.NPATT; ++n) {
    const Pattern_Files& f = pcr::Files(n);
    std::string code = ftext::Trimmed_Both(f.Data_Name);
    if (code.empty()) code = " ";
    const std::string ext = ftext::Trimmed_Both(f.Data_Ext);
    std::string text = " => DAT file code: " + code + ext;
    text += F("(A,F10.5)", " -> Relative contribution:", f.W_PAT);
    if (text.size() > 132) text.resize(132);
    Both(text);
  }
  units::Write_Record(kSum, " => Title:" + Title_Text());
}

void Write_Pattern_Conditions() {
  Run_Header& h = pcr::H();
  for (int n = 1; n <= h.NPATT; ++n) {
    Pattern_Header& p = pcr::Pat(n);
    Pattern_Run_Flags& flags = Run_Flags(n);
    // The numerical peak shape is read once, for the first pattern that uses it.
    if (p.Npr == 8) Read_Numerical_Profile(n);
    if (p.Cor != 0) Read_Correction_File(n);
    flags.Special_Background = Special_Background(p);
    Both("");
    Both(F("(A,I3)", " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:", n));
    Both("");
    if (std::abs(p.Job) == 1 || std::abs(p.Job) == 4) {
      Write_Data_Kind_Lines(n, p.Int);
    } else if (p.Job == 0) {
      flags.X_Ray_Pattern = true;
      const std::string kind = h.Cry != 0 || p.Int
                                   ? " => Refinement/Calculation of X-ray integrated intensity data (Laue or Monochromatic)"
                                   : " => Global Refinement of X-ray powder diffraction data";
      Both(kind);
      Set_Data_Kind_Text(n, kind);
      if (p.Uni == 2) Both(" => Energy Dispersive X-ray data");
    }
    if (p.Cor != 0) Both(" => Intensities corrections in file *.cor");
    if (h.Cry != 0) continue;
    bool xray = flags.X_Ray_Pattern;
    Write_Radiation_Texts(n, xray);
    flags.X_Ray_Pattern = xray;
    Out(" => Title:" + Title_Text());
    Out(F("(A,I3,A,I3,A,I3)", " => Number of phases: ", h.Nph, " => Number of excluded regions: ", p.Nex,
          " => Number of scattering factors supplied: ", std::abs(p.Nsc)));
    Write_Preferred_Orientation_Text(n);
    Write_Weighting(n);
    if (p.Int) continue;
    Out(" => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)");
    Write_Background_Text(n);
    Both(F("(A,I3,A)", " => The ", p.Npr, "th default profile function was selected"));
    if (p.Npr >= 4 && p.Npr <= 13) Write_Profile_Function_Text(n);
  }
}

}  // namespace rivano
