/*
 * Reads the opening blocks of the control file into the shared model and writes them back in the
 * order in which they are read. Read_Title_And_Pattern_List must run first: it settles the layout
 * and the pattern count, on which Read_Job_And_Output_Lines then relies. Lines taken whole are
 * counted by hand and the count is passed to the line counter afterwards, so that messages can
 * name the right line. Switches changed for the run are held before the change, which lets
 * Write_Run_Header put back what the file gave.
 */
#include "refine/pcr/run_header.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/base/run_error.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/resolution_file.h"

namespace rivano {
namespace {

// Write_Run_Header puts this text before the value and Read_Title_And_Pattern_List searches for
// it, so a change here leaves the value in existing files unrecognised. The final blank counts:
// the reader has a separate test for lines that lost it.
constexpr std::string_view kChi2Text = "! Current global Chi2 (Bragg contrib.) = ";

using namespace pcr;

std::string Adjusted(std::string_view s) { return ftext::Trimmed(ftext::Adjustl(s)); }
// substr cuts the comparison at the end of a short text, so a line shorter than the key simply
// does not match.
bool Starts(std::string_view s, std::string_view key) { return s.substr(0, key.size()) == key; }

// The callers pass the line as read, not left-adjusted, so the word has to stand in column 1:
// Read_Wght takes the values from column 5 on and does not search for them. Other mixtures of
// capitals are not recognised.
bool Is_Wght_Line(std::string_view l) { return Starts(l, "WGHT") || Starts(l, "Wght") || Starts(l, "wght"); }

// Reads lines whole, left-adjusted, until one does not begin with "!"; counts them.
bool Next_Non_Comment(std::string& text, int& count) {
  // The count includes the line that is returned, and the caller hands it to the line counter. An
  // empty line is no comment, so it is returned as an empty text. At the end of the input the
  // result is false and text may hold the last comment read.
  std::string l;
  while (Read_Whole_Line(l)) {
    ++count;
    text = Adjusted(l);
    if (!Starts(text, "!")) return true;
  }
  return false;
}

// The control file's name, for the notes of its lines.
std::string Control_File_Name() { return Pcr_Context().Code + ".pcr"; }

// One WGHT record from column 5 on (line number `at` of the file): six reals and a word;
// the defaults when it cannot be read, which the run then says.
void Read_Wght(std::string_view line, long long at, Wght_Record& w, float first_default) {
  // The values go into the pattern's record: a null keeps what it holds, and says so.
  Wght_Record r = w;
  std::string word(6, ' ');
  // The test on the length is needed because substr throws when its start lies beyond the end of
  // the view. A line with nothing after the keyword gives an empty list of values.
  const std::string_view values = line.size() > 4 ? line.substr(4) : std::string_view();
  fortio::Targets t(r.coeff, fortio::Chars{word, 6});
  fortio::String_Source src(values);
  fortio::List_Rest rest;
  fortio::List_Given given;
  const auto st = fortio::Read_List_Records(src, t.view(), rest, given);
  if (!st.ok()) {
    // A failed read may already have filled some coefficients of r, so nothing of it is used and
    // the pattern's record is rebuilt as a whole. The first coefficient is the caller's choice:
    // 0.1 in the single-pattern layout, 0.2 in the other.
    w = Wght_Record{};
    w.coeff = {first_default, 0, 0, 0, 0, 0.3333333f};
    Note_Value_Taken(Control_File_Name(), at,
                     "the WGHT line cannot be read (" + Read_Failure_Why(st, 7) + "): the coefficients are taken as " +
                         fortio::Format("(F3.1)", first_default) + " 0 0 0 0 0.3333333, fixed");
    return;
  }
  Note_Extra_Values(Control_File_Name(), at, values, 6);
  Note_Values_Kept(Control_File_Name(), at, "the WGHT line", given,
                   [](std::size_t k) { return k < 6 ? "coefficient " + std::to_string(k + 1) : std::string("the refine word"); },
                   [&](std::size_t k) {
                     return k < 6 ? "it keeps " + ftext::Trimmed(ftext::Adjustl(fortio::Format("(G12.5)", r.coeff[k])))
                                  : std::string(w.refine ? "it stays refined" : "it stays fixed");
                   });
  // Entry 6 is the word after the six coefficients. When it is given, exactly "refine" in small
  // letters turns refinement on and another word turns it off; when it is not given, the earlier
  // setting stays.
  r.refine = given.given[6] ? ftext::Trimmed(word) == "refine" : w.refine;
  w = r;
}

// A pattern of Iwg 3 that the file gives no WGHT line: its record keeps its values, and the
// run says so at the line that stands where it was expected.
void No_Wght_Line(int q, long long at) {
  const Wght_Record& w = Files(q).Wght;
  std::string kept;
  for (float c : w.coeff) kept += " " + ftext::Trimmed(ftext::Adjustl(fortio::Format("(G12.5)", c)));
  Note_Value_Taken(Control_File_Name(), at,
                   "pattern " + std::to_string(q) + " has Iwg 3, and this line is no WGHT line: its weighting "
                   "coefficients stay" + kept + (w.refine ? ", refined" : ", fixed"));
}

// Validates a pattern count and the table bounds of the pattern switches just read.
bool Check_Pattern_Counts(int q) {
  Pattern_Header& p = Pat(q);
  // The value is widened before abs because the most negative int has no positive counterpart in
  // int. A negative Nsc is accepted down to -30, since its sign is kept and written back.
  if (std::abs(static_cast<long long>(p.Nsc)) > 30) {
    Reject_Count("Number of additional scattering factors (Nsc) of pattern " + std::to_string(q) + ":", p.Nsc, -30, 30);
    return false;
  }
  // Just the lower bound is tested here. The upper bound is tested in Read_Job_And_Output_Lines
  // after the resolution names, when a calculation with Cry other than 0 has already set Nex to 0.
  if (p.Nex < 0) {
    Reject_Count("Number of excluded regions (Nex) of pattern " + std::to_string(q) + ":", p.Nex, 0, lim::IEXCL);
    return false;
  }
  return true;
}

// The data-file name of pattern q (multi-pattern form).
bool Read_Data_File_Name(int q, int& count) {
  const Pcr_Run_Context& ctx = Pcr_Context();
  std::string text;
  if (!Next_Non_Comment(text, count)) {
    // The line counter does not yet contain the lines counted in count, so the missing line is the
    // counter plus count plus 1.
    Set_Pcr_Error({fortio::Format("(A,I3)", " Error reading the name of data file of pattern ", q),
                   Missing_Line_Note("the name of the data file of pattern " + std::to_string(q),
                                     gemlat::FindFMT_Line_Number + count + 1)});
    return false;
  }
  Pattern_Files& f = Files(q);
  // The name's line has been consumed by now, which keeps the reading in step with the file, but
  // its text is dropped in this case. Pattern 1 takes the name from the run's context and the
  // later patterns copy pattern 1, so the patterns must be read in rising order.
  if (ctx.Sequential && !ctx.Multi_Pattern) {
    f.Data_Name = Files(1).Data_Name;
    f.Data_Ext = Files(1).Data_Ext;
    if (q == 1) {
      f.Data_Name = ctx.Data_Name;
      f.Data_Ext = ctx.Data_Ext;
    }
  } else {
    Split_Data_File_Name(text, f.Data_Name, f.Data_Ext);
    // A name without extension becomes name.dat when that file exists and name.int otherwise. The
    // second choice is not tested here; the existence test that follows covers both.
    if (f.Data_Ext.empty()) f.Data_Ext = units::File_Exists(f.Data_Name + ".dat") ? ".dat" : ".int";
  }
  // When the file is read just to be checked, a missing data file is no error, and the name stays
  // in the model.
  if (!units::File_Exists(f.Data_Name + f.Data_Ext) && !Reading_To_Check()) {
    Set_Pcr_Error({fortio::Format("(A,A,A,A,I3)", " The data file: ", f.Data_Name, f.Data_Ext,
                                  " does not exist! -> Pattern#", q)});
    return false;
  }
  return true;
}

bool Read_Profile_Points_Name(int q, int& count) {
  std::string text;
  if (!Next_Non_Comment(text, count)) {
    Set_Pcr_Error({fortio::Format("(A,I3)", " Error reading the name of *.spr file of pattern ", q),
                   Missing_Line_Note("the name of the *.spr file of pattern " + std::to_string(q),
                                     gemlat::FindFMT_Line_Number + count + 1)});
    return false;
  }
  // The name is stored without testing that the file exists.
  Files(q).Profile_Points_Name = text;
  return true;
}

// After each pattern's output flags: Ipr -2 (a name follows) and -1 (the run's code).
bool After_Output_Flags(int q, int& count) {
  // The name line of Ipr -2 stands directly after the flags of its pattern, so this has to run
  // before the next block is read, or that block would take the name for its own data.
  Pattern_Header& p = Pat(q);
  if (p.Ipr == -2 && !Read_Profile_Points_Name(q, count)) return false;
  if (p.Ipr == -1) Files(q).Profile_Points_Name = Pcr_Context().Code;
  // A pattern with a resolution file has Ioc raised from 0 to 1; another value of Ioc is left as
  // given.
  if (p.Ioc == 0 && p.Res != 0) p.Ioc = 1;
  return true;
}

}  // namespace

// Splits at the last dot of the last path component, and ext keeps the dot. "data/lab6.xy" gives
// "data/lab6" and ".xy". In "run.1/lab6" the dot at 3 lies before the base at 6, so the whole text
// is the name and ext is empty.
void Split_Data_File_Name(const std::string& text, std::string& name, std::string& ext) {
  const std::string t = Adjusted(text);
  const std::size_t slash = t.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = t.rfind('.');
  if (dot == std::string::npos || dot < base || dot == base) {   // ".hidden" is a name
    name = t;
    ext.clear();
    return;
  }
  name = t.substr(0, dot);
  ext = t.substr(dot);
}

// Finds the next existing file of a numbered series. For "scan_007" the digits are "007" and top
// is 1000, so scan_008 to scan_999 are tried and the first that exists is returned; gaps in the
// numbering are stepped over. The name comes back unchanged when it has no number after its last
// underscore or when no later file exists.
std::string Next_Sequence_Name(const std::string& name, const std::string& ext) {
  const std::size_t us = name.rfind('_');
  if (us == std::string::npos) return name;
  // A dot after the underscore ends the number, and what follows it is carried over: "scan_007.a"
  // is followed by "scan_008.a".
  std::size_t end = name.find('.', us);
  if (end == std::string::npos) end = name.size();
  const std::string digits = name.substr(us + 1, end - us - 1);
  // The limit of nine digits keeps stoll and top well within range, and the test for digits keeps
  // stoll from throwing.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return name;
  const long long cur = std::stoll(digits);
  long long top = 1;
  for (std::size_t k = 0; k < digits.size(); ++k) top *= 10;
  for (long long n = cur + 1; n < top; ++n) {
    std::string num = std::to_string(n);
    // The number keeps its width, so 8 in a field of three becomes "008". As n stays below top,
    // num is never longer than digits and the subtraction cannot wrap round.
    num.insert(0, digits.size() - num.size(), '0');
    const std::string cand = name.substr(0, us + 1) + num + name.substr(end);
    if (units::File_Exists(cand + ext)) return cand;
  }
  return name;
}

bool Read_Title_And_Pattern_List(int& lines) {
  Pcr_Model& m = Pcr_Model_State();
  Run_Header& h = m.Head;
  std::string l;
  lines = 1;   // the title, read by the driver
  // Comment lines, with the chi-square of the previous run.
  bool have_line = false;
  while (Read_Whole_Line(l)) {
    const std::string a = Adjusted(l);
    if (!Starts(a, "!")) {
      have_line = true;
      break;
    }
    ++lines;
    // The text, or the text that ends the line, its blank cut off with the value it was to hold.
    const std::string_view bare = kChi2Text.substr(0, kChi2Text.size() - 1);
    const bool ends = a.size() >= bare.size() && std::string_view(a).substr(a.size() - bare.size()) == bare;
    if (a.find(kChi2Text) != std::string::npos || ends) {
      // When the text was found with its blank, the value starts right after it. When the line
      // ends with the cut-off text there is no value, so the position is the end of the line and
      // the source is empty.
      const std::size_t at = a.find(kChi2Text) != std::string::npos ? a.find(kChi2Text) + kChi2Text.size() : a.size();
      // Starting from the stored value means that a null in the list leaves it as it was.
      float chi2 = h.Chi2_File;
      fortio::Targets t(chi2);
      fortio::String_Source src(std::string_view(a).substr(at));
      fortio::List_Rest rest;
      fortio::List_Given given;
      const fortio::Status st = fortio::Read_List_Records(src, t.view(), rest, given);
      if (st.ok()) {
        Note_Values_Kept(Control_File_Name(), lines, "the Chi2 of the previous run", given, nullptr, [&](std::size_t) {
          return "it stays " + ftext::Trimmed(ftext::Adjustl(fortio::Format("(G14.4)", h.Chi2_File)));
        });
        h.Chi2_File = chi2;
        Note_Extra_Values(Control_File_Name(), lines, std::string_view(a).substr(at), 1);
      } else
        Note_Value_Taken(Control_File_Name(), lines,
                         "the Chi2 of the previous run cannot be read (" + Read_Failure_Why(st, 1) + "): it stays " +
                             ftext::Trimmed(ftext::Adjustl(fortio::Format("(G14.4)", h.Chi2_File))));
    }
  }
  const std::string a = have_line ? Adjusted(l) : std::string();
  if (have_line && (Starts(a, "NPATT") || Starts(a, "npatt"))) {
    ++lines;
    h.Single_Pattern_Layout = false;
    // Padding to 512 characters makes the fixed columns used below exist even on a short line.
    const std::string fixed = ftext::Fixed(a, 512);
    int npatt = 0;
    // The count is looked for in the ten characters after the five-letter keyword, that is in
    // columns 6 to 15.
    const auto st = fortio::Read_List_Each(std::string_view(fixed).substr(5, 10), npatt);
    const int most = std::min(Dims().Pattern_Limit, lim::NPATT);
    if (!st.ok() || npatt < 1 || npatt > most) {
      // Lines taken whole do not move the line counter, so it is set by hand before the rejection
      // is reported.
      gemlat::FindFMT_Line_Number = lines;
      Reject_Count(st.ok() ? std::string("Number of patterns on the NPATT line:")
                           : "Number of patterns on the NPATT line (" + Read_Failure_Why(st, 1) + "):",
                   st.ok() ? npatt : 0, 1, most);
      return false;
    }
    h.NPATT = npatt;
    // The flags follow the count, list-directed, read from the character after it wherever
    // it stands on the line (the writer puts them from column 19 on; a user may write
    // "NPATT 2 1,0" or "NPATT 2,1,0"): "NPATT 2 ,0" leaves flag 1 at its default.
    std::vector<int> flags(static_cast<std::size_t>(npatt), 1);
    // This finds a character: a line with nothing after the keyword gives no count of at least 1
    // and has been rejected above.
    const std::size_t count_at = fixed.find_first_not_of(' ', 5);
    // In "NPATT 2,1,0" the count ends at the comma at 7, which is skipped, leaving "1,0". In
    // "NPATT 2 ,0" it ends at the blank at 7, leaving " ,0", whose comma now stands for a null
    // first flag. The min covers a line with no separator after the count.
    std::size_t count_end = std::min(fixed.find_first_of(" \t,/", count_at), fixed.size());
    if (count_end < fixed.size() && fixed[count_end] == ',') ++count_end;   // the comma that ends the count
    const std::string_view after_count = std::string_view(fixed).substr(count_end);
    fortio::Targets ft(flags);
    fortio::String_Source fsrc(after_count);
    fortio::List_Rest frest;
    fortio::List_Given fgiven;
    const fortio::Status fst = fortio::Read_List_Records(fsrc, ft.view(), frest, fgiven);
    if (!fst.ok()) {
      // The failed read may have stored some flags before it stopped, so all of them go back to 1
      // and none is taken from a half-read line.
      flags.assign(flags.size(), 1);
      Note_Value_Taken(Control_File_Name(), lines,
                       "the pattern flags of the NPATT line cannot all be read (" + Read_Failure_Why(fst, flags.size()) +
                           "): every pattern is refined (flag 1)");
    } else {
      Note_Extra_Values(Control_File_Name(), lines, after_count, flags.size());
      Note_Values_Kept(Control_File_Name(), lines, "on the NPATT line", fgiven,
                       [](std::size_t k) { return "the flag of pattern " + std::to_string(k + 1); },
                       [](std::size_t) { return std::string("the pattern is refined (its default flag 1)"); });
    }
    // A flag is 1 (refined) or 0 (excluded); the run counts and compares them as such.
    for (int q = 1; q <= npatt; ++q) {
      const int f = flags[static_cast<std::size_t>(q - 1)];
      if (f != 0 && f != 1) {
        gemlat::FindFMT_Line_Number = lines;
        Reject_Count(fortio::Format("(A,I0,A)", "Flag of pattern ", q, " on the NPATT line:"), f, 0, 1);
        return false;
      }
      Files(q).Flag = f;
    }
    // W_PAT line, taken as it stands.
    std::string w;
    std::vector<float> weights(static_cast<std::size_t>(npatt), 1.0f);
    // If the file ends here, the weights keep their default of 1.0 and no note is made; the
    // readings that follow meet the end of the file themselves.
    if (Read_Whole_Line(w)) {
      ++lines;
      const std::string_view values = w.size() > 5 ? std::string_view(w).substr(5) : std::string_view();
      fortio::Targets wt(weights);
      fortio::String_Source wsrc(values);
      fortio::List_Rest wrest;
      fortio::List_Given wgiven;
      const fortio::Status wst = fortio::Read_List_Records(wsrc, wt.view(), wrest, wgiven);
      if (!wst.ok()) {
        weights.assign(weights.size(), 1.0f);
        Note_Value_Taken(Control_File_Name(), lines,
                         "the weights of the W_PAT line cannot all be read (" + Read_Failure_Why(wst, weights.size()) +
                             "): every weight is taken as 1.0");
      } else {
        Note_Extra_Values(Control_File_Name(), lines, values, weights.size());
        Note_Values_Kept(Control_File_Name(), lines, "on the W_PAT line", wgiven,
                         [](std::size_t k) { return "the weight of pattern " + std::to_string(k + 1); },
                         [](std::size_t) { return std::string("it is taken as 1.0 (its default)"); });
      }
    }
    for (int q = 1; q <= npatt; ++q) Files(q).W_PAT = weights[static_cast<std::size_t>(q - 1)];
    return true;
  }
  // The line that ended the comments belongs to the job block, so it is returned for
  // Read_Job_And_Output_Lines to read. It has not been added to lines either.
  if (have_line) Give_Back_Line();
  h.NPATT = 1;
  Files(1).Flag = 1;
  Files(1).W_PAT = 1.0f;
  // The question is asked when no name was set beforehand. An empty answer takes the run's code as
  // the name and leaves the extension blank.
  if (Files(1).Data_Name.empty()) {
    const std::string code = Pcr_Context().Code;
    Write_Screen_Line("==> Give the name of data file (yy for yy.dat)  ");
    Write_Screen_Line("                           (yy.uxd, or yy.acq)  ");
    Write_Screen_Line("                 (<cr> =" + code + "): ");
    std::string answer;
    Read_Input_Line(answer);
    if (ftext::Trimmed(answer).empty()) {
      Files(1).Data_Name = code;
      Files(1).Data_Ext.clear();
    } else {
      Split_Data_File_Name(answer, Files(1).Data_Name, Files(1).Data_Ext);
    }
  }
  return true;
}

// Divides each weight by the sum over the refined patterns. With flags 1 1 0 and weights 2 1 3 the
// sum is 3, giving 0.667, 0.333 and 1.0: an excluded pattern is scaled too but does not count in
// the sum.
void Normalise_Pattern_Weights() {
  Run_Header& h = Pcr_Model_State().Head;
  double sum = 0;
  for (int q = 1; q <= h.NPATT; ++q)
    if (Files(q).Flag != 0) sum += Files(q).W_PAT;
  // With a zero sum the weights stay as read and Weights_Normalised is not set, so
  // Written_Pattern_Weight returns W_PAT itself.
  if (sum == 0.0) return;
  for (int q = 1; q <= h.NPATT; ++q) {
    // The given weight must be saved before the division. A second call after one reading would
    // save the divided weight here instead, and the file would be written with it.
    Files(q).W_PAT_Given = Files(q).W_PAT;
    Files(q).W_PAT = static_cast<float>(Files(q).W_PAT / sum);
  }
  h.Weights_Normalised = true;
}

float Written_Pattern_Weight(int q) {
  const Pattern_Files& f = Files(q);
  // The run divides the weights by their sum; the file keeps the weights its user gave
  // (only their ratios count), so that a rewritten file does not drift from them.
  return Pcr_Model_State().Head.Weights_Normalised ? f.W_PAT_Given : f.W_PAT;
}

// Returns the weight of pattern n relative to the mean weight of the refined patterns. Weights
// 0.75 and 0.25 have the mean 0.5 and give 1.5 and 0.5, the same whether or not the weights were
// normalised before.
float Normal_Equation_Weight(int n) {
  const Run_Header& h = Pcr_Model_State().Head;
  // In double, the sum of equal weights over their count is that weight exactly.
  double sum = 0.0;
  int count = 0;
  for (int q = 1; q <= std::clamp(h.NPATT, 1, lim::NPATT); ++q)
    if (Files(q).Flag != 0) {
      sum += Files(q).W_PAT;
      ++count;
    }
  const double w = Files(n).W_PAT;
  // Without a refined pattern, or with a sum that is zero, negative or not a number, there is no
  // usable mean and the plain weight is returned.
  if (count == 0 || !(sum > 0.0)) return static_cast<float>(w);
  return static_cast<float>(w / (sum / count));
}

namespace {

// The flags of the job line that select kinds of run (the values the program knows).
bool Job_Flags_In_Range(const Pattern_Header& p, const Run_Header& h) {
  return Flag_In_Range("Job", p.Job, -5, 5) && Flag_In_Range("Npr", p.Npr, 0, kLast_Profile_Function) &&
         Flag_In_Range("Cry", h.Cry, -4, 4);
}

// The output flags that choose among writers by value.
bool Output_Flags_In_Range(const Pattern_Header& p) {
  return Flag_In_Range("Ls2", p.Ls2, -6, 6) && Flag_In_Range("Prf", p.Prf, -7, 7) &&
         Flag_In_Range("Fou", p.Fou, -7, 7);
}

}  // namespace

// The blocks are read strictly in file order: job flags, WGHT lines, data-file names (NPATT
// layout), resolution-file names, output flags. The adjustments between them decide which later
// lines are expected, so moving one changes how the rest of the file is read. Option 1 makes sure
// that some pattern has Ls2 equal to 4 in a run.
bool Read_Job_And_Output_Lines(std::optional<int> option) {
  Pcr_Model& m = Pcr_Model_State();
  Run_Header& h = m.Head;
  const Pcr_Run_Context& ctx = Pcr_Context();
  const bool single = h.Single_Pattern_Layout;
  // Opt and Aut are read as integers and are on for the value 1 exactly; 2 or -1 counts as off.
  int opt = 0, aut = 0, nph = 0;
  // The phase count is checked before the model takes it.
  auto take_nph = [&]() {
    if (nph < 0 || nph > lim::NPHT) {
      Reject_Count("Number of phases (Nph):", nph, 0, lim::NPHT);
      return false;
    }
    h.Nph = nph;
    return true;
  };
  if (single) {
    Pattern_Header& p = Pat(1);
    int nba = 0;
    if (!Read_Data({"Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut", ""},
                   "iiiiiiiiiiiiiiiiiii", p.Job, p.Npr, nph, nba, p.Nex, p.Nsc, p.Nor, h.Dum, p.Iwg, p.Ilo, h.Ias,
                   p.Res, p.Ste, h.Nre, h.Cry, p.Uni, p.Cor, opt, aut))
      return false;
    p.Nba = nba;
    if (!Job_Flags_In_Range(p, h)) return false;
    if (!take_nph()) return false;
    h.Opt = opt == 1;
    h.Aut = aut == 1;
    // This has to come before the tests on Cry below, which then treat the run like one whose file
    // gave Cry 1.
    if (p.Uni == 10 && h.Cry == 0) h.Cry = 1;
    p.Job_Ilo_Flag = p.Cos_Shift_Form();
    if (!Check_Pattern_Counts(1)) return false;
    if (p.Iwg == 3) {
      int count = 0, wght_lines = 0;
      std::string l;
      // In this layout consecutive WGHT lines all go into the same record, so a later readable
      // line overrides the values it gives. The first line that is neither a comment nor a WGHT
      // line is returned, because it starts the next block.
      while (Read_Whole_Line(l)) {
        if (Starts(l, "!")) {
          ++count;
          continue;
        }
        if (!Is_Wght_Line(l)) {
          Give_Back_Line();
          break;
        }
        // Counted before Read_Wght, so that the number passed on is that of this very line.
        ++count;
        ++wght_lines;
        Read_Wght(l, gemlat::FindFMT_Line_Number + count, Files(1).Wght, 0.1f);
      }
      if (wght_lines == 0) No_Wght_Line(1, gemlat::FindFMT_Line_Number + count + 1);
      // The counter moves just once, after the loop, since the line numbers above are formed as
      // counter plus count.
      gemlat::Advance_Line_Counter(count);
    }
  } else {
    if (!Read_Data({"Nph Dum Ias Nre Cry Opt Aut", ""}, "iiiiiii", nph, h.Dum, h.Ias, h.Nre, h.Cry, opt, aut)) return false;
    if (!Flag_In_Range("Cry", h.Cry, -4, 4)) return false;
    if (!take_nph()) return false;
    h.Opt = opt == 1;
    h.Aut = aut == 1;
    for (int q = 1; q <= h.NPATT; ++q) {
      Pattern_Header& p = Pat(q);
      int in = 0;
      if (!Read_Data({"Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int", Of_Pattern(q)}, "iiiiiiiiiiiiii", p.Job, p.Npr, p.Nba, p.Nex, p.Nsc, p.Nor, p.Iwg, p.Ilo, p.Res, p.Ste, p.Uni,
                     p.Cor, p.Anm, in))
        return false;
      if (!Flag_In_Range("Job", p.Job, -5, 5) || !Flag_In_Range("Npr", p.Npr, 0, kLast_Profile_Function)) return false;
      p.Int = in != 0;
      p.Job_Ilo_Flag = p.Cos_Shift_Form();
      if (!Check_Pattern_Counts(q)) return false;
    }
  }
  // Tested here for both layouts, once Nre has been read from whichever line holds it.
  if (h.Nre < 0) {
    Reject_Count("Number of parameters with limits (Nre):", h.Nre, 0, Dims().Dimension_Limits.MaxPARAM);
    return false;
  }
  if (h.Cry >= 1) Pat(1).Int = true;
  if (!single) {
    // One WGHT line per pattern with Iwg 3, in pattern order.
    int count = 0;
    for (int q = 1; q <= h.NPATT; ++q) {
      if (Pat(q).Iwg != 3) continue;
      std::string l;
      // Comments are skipped, then exactly one line is examined for the pattern. If it is no WGHT
      // line it is returned, so the next pattern with Iwg 3, or the data-file names, will read it.
      while (Read_Whole_Line(l)) {
        if (Starts(l, "!")) {
          ++count;
          continue;
        }
        if (Is_Wght_Line(l)) {
          ++count;
          Read_Wght(l, gemlat::FindFMT_Line_Number + count, Files(q).Wght, 0.2f);
        } else {
          Give_Back_Line();
          No_Wght_Line(q, gemlat::FindFMT_Line_Number + count + 1);
        }
        break;
      }
    }
    gemlat::Advance_Line_Counter(count);
    // These lines are already in the line counter; without the reset they would be added again
    // with the data-file names.
    count = 0;
    for (int q = 1; q <= h.NPATT; ++q)
      if (!Read_Data_File_Name(q, count)) {
        // The lines read up to the failure are added as well, so the counter stands where the
        // reading stopped.
        gemlat::Advance_Line_Counter(count);
        return false;
      }
    gemlat::Advance_Line_Counter(count);
  }
  if (h.Cry != 0) {
    // Done after the job lines, WGHT lines and data names of all the patterns have been consumed,
    // and before the resolution names: with Res cleared, no such name is expected and no
    // resolution file is read.
    h.NPATT = 1;
    for (auto& p : h.Pat) p.Npr = p.Nba = p.Nex = p.Res = p.Ste = 0;
    h.Dum = 0;
  } else if (h.Dum == 3) {
    for (auto& p : h.Pat) p.Reliability_Factor = 1.0f;
  }
  // Nph 0 is run as one phase, and the header is written back with 1.
  if (h.Nph == 0) h.Nph = 1;

  // Resolution-file names.
  int count = 0;
  for (int q = 1; q <= h.NPATT; ++q) {
    if (Pat(q).Res == 0) continue;
    std::string text;
    if (!Next_Non_Comment(text, count)) {
      // Here the counter is advanced before the message is built, so the missing line is the
      // counter plus 1, without count.
      gemlat::Advance_Line_Counter(count);
      Set_Pcr_Error({fortio::Format("(A,I3)", " Error reading the name of resolution file of pattern ", q),
                     Missing_Line_Note("the name of the resolution file of pattern " + std::to_string(q),
                                       gemlat::FindFMT_Line_Number + 1)});
      return false;
    }
    Files(q).Resolution_Name = text;
    if (!units::File_Exists(text) && !Reading_To_Check()) {
      gemlat::Advance_Line_Counter(count);
      Set_Pcr_Error({fortio::Format("(A,A,A,I3)", " The IRF file: ", text, " does not exist! -> Pattern#", q)});
      return false;
    }
  }
  gemlat::Advance_Line_Counter(count);
  for (int q = 1; q <= h.NPATT; ++q) {
    Pattern_Header& p = Pat(q);
    // The sign has to be taken before Nba is made positive. For -12 the sign is -1 and Nba becomes
    // 12, and Write_Run_Header puts the two together again as -12.
    p.Background_Sign = p.Nba < 0 ? -1 : 1;
    // The magnitude is taken in a wider type: the most negative integer has none in int.
    const long long nba = std::llabs(static_cast<long long>(p.Nba));
    // Capping at one above the limit keeps the value within int and still lets the test below
    // recognise it as too many.
    p.Nba = static_cast<int>(std::min<long long>(nba, lim::IBACP + 1));
    if (nba >= lim::IBACP + 1) {
      Set_Pcr_Error({fortio::Format("(A,I4)", "         Number of backg. points/pattern:", static_cast<int>(std::min<long long>(nba, 2147483647))),
                     fortio::Format("(A,I4)", " Maximum Number of backg. points/pattern:", lim::IBACP),
                     " Too many background points "});
      return false;
    }
    if (p.Nex >= lim::IEXCL + 1) {
      Set_Pcr_Error({fortio::Format("(A,I4)", "          Number of excl. regions/pattern: ", p.Nex),
                     fortio::Format("(A,I4)", "  Maximum number of excl. regions/pattern: ", lim::IEXCL),
                     " Too many excluded regions "});
      return false;
    }
    // Nsc keeps its sign for the written file; code that needs the number of factors can use the
    // magnitude.
    p.Nsc_Abs = std::abs(p.Nsc);
    if (p.Res == 0) continue;
    // A check accepts a missing resolution file above, so there may be nothing to open here.
    if (Reading_To_Check() && !units::File_Exists(Files(q).Resolution_Name)) continue;
    // The instrument file fills the pattern's resolution data and may set the wavelengths,
    // the range and other instrument values that the lines below respect.
    Read_Resolution_File(q);
    if (Run_Errors().Run_Error_Flag) {
      // The run driver shows the resolution reader's own message; the control-file error
      // code says that the reading stopped, so that no caller takes the model as read.
      // Its text (up to 512 characters) goes whole into the message lines after the heading.
      std::string_view text = ftext::Trim(Run_Errors().Run_Error_Text);
      while (!text.empty() && (text.front() == ' ' || text.front() == '=' || text.front() == '>')) text.remove_prefix(1);
      std::vector<std::string> lines = {fortio::Format("(A,I3)", " Error reading the resolution file of pattern ", q)};
      for (std::string& l : Message_Lines(text, 4)) lines.push_back(std::move(l));
      Set_Pcr_Error(lines);
      return false;
    }
  }

  // Output flags.
  count = 0;
  if (single) {
    Pattern_Header& p = Pat(1);
    if (!Read_Data({"Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana", ""}, "iiiiiiiiiiiiiiiii", p.Ipr, p.Ppl, p.Ioc, h.Mat, h.Pcr, p.Ls1, p.Ls2, p.Ls3, h.NLI, p.Prf, p.Ins,
                   h.Rpa, h.Sym, p.Hkl, p.Fou, h.Sho, p.Ana))
      return false;
    if (!Output_Flags_In_Range(p)) return false;
    const bool ok = After_Output_Flags(1, count);
    gemlat::Advance_Line_Counter(count);
    if (!ok) return false;
  } else {
    if (!Read_Data({"Mat Pcr NLI Rpa Sym Sho", ""}, "iiiiii", h.Mat, h.Pcr, h.NLI, h.Rpa, h.Sym, h.Sho)) return false;
    for (int q = 1; q <= h.NPATT; ++q) {
      Pattern_Header& p = Pat(q);
      if (!Read_Data({"Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana", Of_Pattern(q)}, "iiiiiiiiiii", p.Ipr, p.Ppl, p.Ioc, p.Ls1, p.Ls2, p.Ls3, p.Prf, p.Ins, p.Hkl, p.Fou, p.Ana))
        return false;
      if (!Output_Flags_In_Range(p)) return false;
      // The count of the pattern before has already gone to the line counter, so each pattern
      // starts again from zero.
      count = 0;
      const bool ok = After_Output_Flags(q, count);
      gemlat::Advance_Line_Counter(count);
      if (!ok) return false;
    }
  }

  if (option && *option == 1 && Reading_For_Run()) {
    bool any = false;
    // If a pattern already has Ls2 4, nothing is changed. Otherwise pattern 1 gets it, after its
    // flags have been held so that the written file shows the user's value.
    for (int q = 1; q <= h.NPATT; ++q) any = any || Pat(q).Ls2 == 4;
    if (!any) {
      Hold_Output_Flags(Pat(1));
      Pat(1).Ls2 = 4;
    }
  }
  // The switches a search, a single-crystal calculation and a sequential series set for the
  // run are kept as the file gave them, and the control file is written back with those.
  if (std::abs(h.Cry) >= 2 && Reading_For_Run()) {
    Hold_Run_Switches(h);
    for (auto& p : h.Pat) {
      Hold_Output_Flags(p);
      p.Ppl = p.Ls1 = p.Ls3 = p.Ana = p.Hkl = 0;
      p.Ioc = 1;
    }
    h.Mat = h.Sho = 0;
    // Cry 4 works with one phase and turns Job 0 into 2, 1 into 3 and 4 into -4. Other values
    // stay, and Job is held first because the written header shows the held one.
    if (h.Cry == 4) {
      h.Nph = 1;
      Hold_Job(Pat(1));
      int& job = Pat(1).Job;
      if (job == 0) job = 2;
      else if (job == 1) job = 3;
      else if (job == 4) job = -4;
    }
  }
  if (ctx.Sequential && Reading_For_Run()) {
    Hold_Run_Switches(h);
    // Rpa 0 becomes -2 and -1 becomes -4; a value set otherwise is left alone.
    if (h.Rpa == 0) h.Rpa = -2;
    else if (h.Rpa == -1) h.Rpa = -4;
    h.Sym = 0;
    for (auto& p : h.Pat) {
      Hold_Output_Flags(p);
      // A series that keeps the reflection files of its runs has them written.
      const int hkl = p.Hkl == 0 ? 1 : p.Hkl;
      p.Ipr = p.Ppl = p.Ls1 = p.Ls3 = p.Hkl = p.Fou = p.Ana = 0;
      if (ctx.Keep_Reflection_Lists) p.Hkl = hkl;
      p.Ioc = 1;
    }
    h.Mat = 0;
    h.Pcr = 1;
    h.Sho = 1;
  }
  return true;
}

// Writes the header so that the two readers above can take it in again: same order, same lines for
// the same conditions. It is more than output, since it can reset the refined parameter count and,
// in a multi-pattern series, moves the data-file names on in the model.
void Write_Run_Header(Pcr_Text& out) {
  Pcr_Model& m = Pcr_Model_State();
  Run_Header& h = m.Head;
  const Pcr_Run_Context& ctx = Pcr_Context();
  const bool single = h.Single_Pattern_Layout;

  out.Put("(A)", ftext::Trimmed(h.Title));
  // Begins with "!", so the next reading skips it as a comment and picks the value out of it. A
  // value of zero or below writes no line.
  if (h.Chi2_Current > 0.0f) out.Put("(A,G14.4)", kChi2Text, h.Chi2_Current);
  if (single)
    out.Put("(A,A,A,A)",
            "! Files => DAT-file: ", ftext::Trimmed(Files(1).Data_Name) + ftext::Trimmed(Files(1).Data_Ext),
            ",  PCR-file: ", ftext::Trimmed(ctx.Code));
  if (!single) {
    std::vector<int> flags;
    std::vector<float> weights;
    for (int q = 1; q <= h.NPATT; ++q) {
      flags.push_back(Files(q).Flag);
      weights.push_back(Written_Pattern_Weight(q));
    }
    // The count ends in column 12, within the ten columns that the reader searches for it, and the
    // flags follow from column 19 on.
    const std::string npatt = fortio::Format("(A,I5,6X,90I2)", "NPATT  ", h.NPATT, flags);
    out.Put("(A)", ftext::Trimmed(npatt) + " <- Flags for patterns (1:refined, 0: excluded)");
    out.Put("(A,90F6.3)", "W_PAT  ", weights);
  }

  // Opt and Aut as written: profile matching without an Irf file switches Aut off.
  int aut = h.Aut ? 1 : 0;
  if (h.Aut) {
    for (int p = 1; p <= h.Nph && p <= lim::NPHT; ++p) {
      const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
      if (ph.Jbt != 2) continue;
      for (int q = 1; q <= h.NPATT; ++q)
        if (ph.Irf[static_cast<std::size_t>(q - 1)] == 0) aut = 0;
    }
    // Aut itself stays on in the model and just the written value is 0, but the parameter count is
    // really reset. One phase with Jbt 2 and a zero Irf in one pattern is enough for this.
    if (aut == 0) h.Refined_Parameter_Count = 0;
  }
  const int opt = h.Opt ? 1 : 0;
  auto signed_nba = [](const Pattern_Header& p) { return p.Background_Sign < 0 ? -p.Nba : p.Nba; };

  if (single) {
    const Pattern_Header& p = Pat(1);
    out.Put("(A,A)", "!Job Npr Nph Nba Nex Nsc Nor Dum", " Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
    // The nineteen values stand in the order of the Read_Data call for the same line; a flag added
    // or moved has to be changed in both places and in the title line.
    out.Put("(19I4)", Written_Job(p), p.Npr, h.Nph, signed_nba(p), p.Nex, p.Nsc, p.Nor, Written_Dum(h), p.Iwg, p.Ilo,
            Written_Ias(h), p.Res, p.Ste, h.Nre, h.Cry, p.Uni, p.Cor, opt, aut);
  } else {
    out.Put("(A)", "!Nph Dum Ias Nre Cry Opt Aut");
    out.Put("(17I4)", h.Nph, Written_Dum(h), Written_Ias(h), h.Nre, h.Cry, opt, aut);
    out.Put("(A,A)", "!Job Npr Nba Nex Nsc Nor", " Iwg Ilo Res Ste Uni Cor Anm Int");
    for (int q = 1; q <= h.NPATT; ++q) {
      const Pattern_Header& p = Pat(q);
      out.Owner(Of_Pattern(q));
      out.Put("(14I4,A,I2)", Written_Job(p), p.Npr, signed_nba(p), p.Nex, p.Nsc, p.Nor, p.Iwg, p.Ilo, p.Res, p.Ste, p.Uni,
              p.Cor, p.Anm, p.Int ? 1 : 0, "  !-> Patt#:", q);
    }
    out.Owner("");
    out.Line("!");
  }
  for (int q = 1; q <= h.NPATT; ++q) {
    // The same condition as in the reader, which matches WGHT lines to patterns by order alone.
    // The word after the coefficients must remain "refine", as Read_Wght compares it exactly.
    if (Pat(q).Iwg != 3) continue;
    const Wght_Record& w = Files(q).Wght;
    out.Owner(Of_Pattern(q));
    out.Names({"The WGHT line"});
    out.Put("(A,6F9.4,A)", "WGHT ", w.coeff, w.refine ? "  refine" : "  fixed");
  }
  out.Owner("");
  if (!single) {
    out.Put("(A)", "!File names of data(patterns) files");
    for (int q = 1; q <= h.NPATT; ++q) {
      Pattern_Files& f = Files(q);
      // The next run of the series finds the following data file named in its control file. The
      // model is changed as well, so writing the header twice moves on by two files; at the end of
      // the series the last name stays.
      if (ctx.Sequential && ctx.Multi_Pattern)
        f.Data_Name = Next_Sequence_Name(ftext::Trimmed(f.Data_Name), ftext::Trimmed(f.Data_Ext));
      out.Owner(Of_Pattern(q));
      out.Names({"The data file"});
      out.Put("(A)", ftext::Trimmed(f.Data_Name) + ftext::Trimmed(f.Data_Ext));
    }
    out.Owner("");
  }
  out.Line("!");
  for (int q = 1; q <= h.NPATT; ++q) {
    // A name line is written just for patterns with Res other than 0, as the reader expects none
    // for the others.
    if (Pat(q).Res == 0) continue;
    out.Put("(A,I3)", "!  Resolution file for Pattern# ", q);
    out.Owner(Of_Pattern(q));
    out.Names({"The resolution file"});
    out.Put("(A)", ftext::Trimmed(Files(q).Resolution_Name));
    out.Owner("");
  }
  // A new summary (-5, -3) is started by the run that writes this file, and the next runs
  // append to it (-2).
  const Run_Header::Run_Switches w = Written_Run_Switches(h);
  const int rpa = w.Rpa == -5 || w.Rpa == -3 ? -2 : w.Rpa;
  if (single) {
    const Pattern_Header& p = Pat(1);
    const Pattern_Header::Output_Flags o = Written_Output_Flags(p);
    out.Put("(A,A)", "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3", " NLI Prf Ins Rpa Sym Hkl Fou Sho Ana");
    out.Put("(17I4)", o.Ipr, o.Ppl, o.Ioc, w.Mat, w.Pcr, o.Ls1, o.Ls2, o.Ls3, h.NLI, p.Prf, p.Ins, rpa, w.Sym, o.Hkl,
            o.Fou, w.Sho, o.Ana);
    // The test uses the written flag, not the model's: a series sets Ipr to 0 for the run, but
    // when the file gets -2 back the reader will expect the name line after it.
    if (o.Ipr == -2) {
      out.Put("(A)", "!  File name (or filecode) of the *.spr file containing profile points information");
      out.Names({"The profile-points file"});
      out.Put("(A)", ftext::Trimmed(Files(1).Profile_Points_Name));
    }
  } else {
    out.Put("(A)", "!Mat Pcr NLI Rpa Sym Sho");
    out.Put("(6I4)", w.Mat, w.Pcr, h.NLI, rpa, w.Sym, w.Sho);
    out.Put("(A)", "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana");
    for (int q = 1; q <= h.NPATT; ++q) {
      const Pattern_Header& p = Pat(q);
      const Pattern_Header::Output_Flags o = Written_Output_Flags(p);
      out.Owner(Of_Pattern(q));
      out.Put("(11I4,A,I2)", o.Ipr, o.Ppl, o.Ioc, o.Ls1, o.Ls2, o.Ls3, p.Prf, p.Ins, o.Hkl, o.Fou, o.Ana,
              "  !-> Patt#:", q);
      // The name follows the flags of its own pattern and not the whole table, because
      // After_Output_Flags reads it before the next pattern's flags.
      if (o.Ipr == -2) {
        out.Put("(A)", "!  File name of the *.spr file containing profile points information");
        out.Names({"The profile-points file"});
        out.Put("(A)", ftext::Trimmed(Files(q).Profile_Points_Name));
      }
    }
    out.Owner("");
  }
  out.Line("!");
}

}  // namespace rivano
