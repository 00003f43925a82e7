/*
 * Reads a settings file and a list of measured reflections, then keeps the space group settings of
 * one crystal system that no strong reflection contradicts. Read_Selection_Input fills the
 * Selection_Settings that Select_Space_Groups works from, and the latter loads the reflections
 * through Read_Reflection_File and Read_Reflection_List into the parallel arrays of
 * Reflection_Data. Reflections are first marked good, then tested setting by setting, and the
 * survivors are ranked by confirmed absences (single crystal) or by predicted peaks (powder). The
 * outcome goes to a .spg listing and to the info lines of Run_Result. The settings object is
 * changed on the way: a powder list replaces its title, and the run turns its threshold from a
 * percentage into an intensity.
 */
#include "tools/selvane/selection_run.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/math/general_maths.h"
#include "lib/reflections/reflection_generation.h"
#include "lib/reflections/reflections.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/tables/spgr_settings_table.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/os/os.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"

namespace selvane {
namespace {

// The reflections of the cell (over the whole sphere) a powder ranking may generate.
constexpr int kMax_Powder_Reflections = 5000000;

// The format must hold one conversion for a double. The buffer bounds the text, so a result of
// more than 63 characters is cut rather than overrun.
std::string Fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}
// The int counterpart of Fmt: the format must hold one conversion for an int, as "%5d" does.
std::string FmtI(const char* f, int v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

std::vector<std::string> Split_Lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (ftext::Get_Line(in, line)) {
    out.push_back(line);
  }
  return out;
}

// The numbers of the reflection and keyword files follow the readers' rule: a number is
// what the rule takes, and a value that is none is refused naming its line and its text.

// A value as its shortest decimal text ("3", "0.25").
std::string Shortest(float x) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  // to_chars writes no terminating zero, so the end of the text comes from r.ptr.
  return std::string(buf, r.ptr);
}

// A text as a refusal quotes it.
std::string Quoted(const std::string& t) {
  return "'" + ftext::Visible(t) + "'" + (t.find('\t') != std::string::npos ? " (a tab)" : "");
}

// A field of fixed columns (pos, width, 0-based): blank reads as zero; a real without a
// point or an exponent has `implied` decimals. False, with why (the columns and the text),
// when the field holds no number.
bool Int_Field(const std::string& line, size_t pos, size_t width, int& v, std::string& why) {
  const std::string raw = pos < line.size() ? line.substr(pos, width) : std::string();
  const std::string f = ftext::Trimmed_Both(raw);
  // A field beyond the end of the line is empty too, so a short line gives zeros for the fields it
  // lacks. A field with a tab in it does not count as blank, even when trimming leaves nothing.
  if (f.empty() && raw.find('\t') == std::string::npos) { v = 0; return true; }
  std::int64_t x = 0;
  // A field holding a tab is handed over untrimmed, so that the tab takes part in the verdict
  // instead of vanishing with the blanks around the number.
  const fortio::Number_Verdict n = fortio::Read_Integer_Token(raw.find('\t') != std::string::npos ? raw : f, x, 4);
  if (n != fortio::Number_Verdict::Number || x < -100000 || x > 100000) {
    // Columns are told from 1: pos 4 and width 4 give "columns 5-8". A whole number outside
    // -100000 to 100000 reads as a number but is refused as no index, which also keeps the cast to
    // int below within range.
    why = "columns " + std::to_string(pos + 1) + "-" + std::to_string(pos + width) + ", " + Quoted(raw) + ", " + (n == fortio::Number_Verdict::Number ? "is no index" : std::string(fortio::Number_Verdict_Text(n, true, true)));
    return false;
  }
  v = static_cast<int>(x);
  return true;
}
// Works as Int_Field does for blank, short and tabbed fields, but without a range limit. On
// failure v is left as it was and why holds the reason.
bool Real_Field(const std::string& line, size_t pos, size_t width, int implied, float& v, std::string& why) {
  const std::string raw = pos < line.size() ? line.substr(pos, width) : std::string();
  const std::string f = ftext::Trimmed_Both(raw);
  if (f.empty() && raw.find('\t') == std::string::npos) { v = 0; return true; }
  double x = 0;
  const fortio::Number_Verdict n = fortio::Read_Real_Token(raw.find('\t') != std::string::npos ? raw : f, true, x);
  if (n != fortio::Number_Verdict::Number) {
    why = "columns " + std::to_string(pos + 1) + "-" + std::to_string(pos + width) + ", " + Quoted(raw) + ", " + std::string(fortio::Number_Verdict_Text(n));
    return false;
  }
  // With implied = 2 the field "1234" becomes 12.34, while "12.5" and "1E3" keep their written
  // value because a point or an exponent already fixes the scale.
  if (f.find('.') == std::string::npos && f.find_first_of("eEdD") == std::string::npos)
    x /= std::pow(10.0, implied);
  v = static_cast<float>(x);
  return true;
}

// The words of a free-format line: parted by blanks and tabs, and by commas only in the
// layout whose values are separated by blanks or commas (elsewhere a comma stays in its
// word, and a word such as 1,5 is no number).
std::vector<std::string> Tokens(const std::string& line, bool commas = false) {
  std::string t = line;
  // With commas set, "1,5" gives the two words 1 and 5. Runs of separators collapse, so ",,"
  // yields no empty word and the values after it move up one place.
  if (commas) std::replace(t.begin(), t.end(), ',', ' ');
  std::replace(t.begin(), t.end(), '\t', ' ');
  std::istringstream in(t);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}
// A whole number or a real by the rule; false, with why ("'1E' is no number"), when the
// word is none.
bool To_Int(const std::string& w, int& v, std::string* why = nullptr) {
  std::int64_t x = 0;
  const fortio::Number_Verdict n = fortio::Read_Integer_Token(w, x, 4);
  // The same index limits as in Int_Field. The output v is written on success alone, and why may
  // be null when the caller needs no reason.
  if (n != fortio::Number_Verdict::Number || x < -100000 || x > 100000) {
    if (why)
      *why = Quoted(w) + " " +
             (n == fortio::Number_Verdict::Number ? "is no index" : std::string(fortio::Number_Verdict_Text(n, true, true)));
    return false;
  }
  v = static_cast<int>(x);
  return true;
}
// Takes a word of a free-format line, so no implied decimals are applied here: "1234" is 1234,
// unlike in Real_Field.
bool To_Real(const std::string& w, float& v, std::string* why = nullptr) {
  double x = 0;
  const fortio::Number_Verdict n = fortio::Read_Real_Token(w, true, x);
  if (n != fortio::Number_Verdict::Number) {
    if (why) *why = Quoted(w) + " " + std::string(fortio::Number_Verdict_Text(n));
    return false;
  }
  v = static_cast<float>(x);
  return true;
}

// Whether a line begins as a number does (a digit, a sign or a point first, after blanks):
// a line of data that does not read is refused, where a text after the list ends it.
bool Begins_As_Number(const std::string& line) {
  // A blank line gives false, so the list readers take it as the end of the data rather than as a
  // broken line.
  const std::size_t a = line.find_first_not_of(" \t");
  if (a == std::string::npos) return false;
  const char c = line[a];
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The words of a free-format reflection line read as ints then reals, exactly as many as
// the layout gives (exact: a line of one value more, 1,5 parted in two, is refused).
bool Read_Words(const std::vector<std::string>& w, std::initializer_list<int*> ints, std::initializer_list<float*> reals,
                bool exact, std::string& why, const std::string& line = {}) {
  const std::size_t n = ints.size() + reals.size();
  std::size_t i = 0;
  // Words are converted before their number is checked, so a word that is no number is reported
  // ahead of a missing value. When the words run out the loops stop and the remaining targets stay
  // unset: callers must not use them after false.
  for (int* p : ints) {
    if (i >= w.size()) break;
    if (!To_Int(w[i++], *p, &why)) return false;
  }
  for (float* p : reals) {
    if (i >= w.size()) break;
    if (!To_Real(w[i++], *p, &why)) return false;
  }
  if (w.size() < n || (exact && w.size() > n)) {
    // Five words where eight are wanted give "the line holds 5 values where the layout gives 8:
    // value 6 is missing".
    why = "the line holds " + std::to_string(w.size()) + " values where the layout gives " + std::to_string(n) +
          (w.size() < n ? ": value " + std::to_string(w.size() + 1) + " is missing" : std::string());
    if (!line.empty()) why += ": " + Quoted(ftext::Trimmed_Both(line));
    return false;
  }
  return true;
}

// A line of more values than its reflection takes: the rest is passed over, and said.
void More_Values(Reflection_Data& d, const std::string& file, std::size_t li, const std::string& line, std::size_t read) {
  // The surplus is judged by the library's count of list numbers, not by the words of Tokens. The
  // index li counts from 0 and the note names the line from 1.
  const std::size_t held = fortio::Count_List_Numbers(line);
  if (held > read)
    d.notes.push_back(" => " + fortio::Extra_Values_Note(file, static_cast<long long>(li) + 1, held, read,
                                                          fortio::Has_Digit_Comma(line)));
}

// The one place where the reflection arrays grow. They must stay of equal length, since an index i
// names the same reflection in all of them. Single-crystal callers leave two_theta and fwhm at 0.
// The running maximum i_max later sets the scale of the threshold.
void Push(Reflection_Data& d, int h, int k, int l, float in, float sg, float tt = 0, float fw = 0) {
  d.h.push_back(h); d.k.push_back(k); d.l.push_back(l);
  d.intensity.push_back(in); d.sigma.push_back(sg);
  d.two_theta.push_back(tt); d.fwhm.push_back(fw);
  d.i_max = std::max(d.i_max, in);
}

const char* kDash = "   -----------------------------------------------------------------------  ";

std::vector<std::string> Banner() {
  // Each banner line is cut or filled to exactly 75 characters, so the literals need not match in
  // length.
  auto pad = [](std::string s) { s.resize(75, ' '); return s; };
  return {pad(kDash),
          pad("     PROGRAM SELVANE: attempt to select the possible space groups from "),
          pad("                          an experimental Powder Diffraction Pattern       "),
          pad("                          or a single crystal list of structure factors    "),
          pad(kDash),
          pad("                  Rivano Suite, version 0.01, based on Gemlat"),
          pad(kDash)};
}

// One crystal system and its block of rows in the library's settings table. Both first and last
// are record numbers counted from 1 and included, so a row is fetched with record - 1. The names
// are padded to 12 characters.
struct System_Range { char letter; const char* name; int first, last; };
// These limits rest on the row order of Spgr_Settings_Table and must move with it. Monoclinic, 15
// to 162, covers 148 settings. The letters must also agree with the ones Read_Selection_Input
// accepts.
constexpr System_Range kRanges[] = {
    {'M', "Monoclinic  ", 15, 162},  {'O', "Orthorhombic", 163, 409}, {'T', "Tetragonal  ", 410, 494},
    {'R', "Trigonal    ", 495, 526}, {'H', "Hexagonal   ", 527, 553}, {'C', "Cubic       ", 554, 612}};

}  // namespace

// Turns the text of a reflection file into d, by one of three routes: a powder list with a title
// and a count, a plain list in fixed columns or free format, or the loop of a CIF-like file. On
// false, error holds the message and d has no reflections to use. In powder mode s.title is
// overwritten by the first line, even if a later line is refused.
bool Read_Reflection_List(const std::string& text, Selection_Settings& s, Reflection_Data& d,
                          std::string& error) {
  d = Reflection_Data{};
  std::vector<std::string> lines = Split_Lines(text);
  const std::string file = ftext::Trimmed_Both(s.hkl_file);
  // A line of data that does not read stops the reading naming the file, the line and why;
  // no reflection of the file is kept.
  const auto refuse = [&](std::size_t li, const std::string& why) {
    d = Reflection_Data{};
    error = "The reflection file " + file + ", line " + std::to_string(li + 1) + ": " + why;
    return false;
  };
  if (s.powder) {
    if (!lines.empty()) s.title = lines[0].substr(0, std::min<size_t>(80, lines[0].size()));
    // The count in free format: its first value, list-directed (5, or 1*5, or 5 / a note).
    int n = 0;
    std::string why;
    if (lines.size() > 1) {
      if (const fortio::Status st = fortio::Read_List_Each(lines[1], n); !st.ok()) why = fortio::List_Failure_Why(st);
    }
    if (lines.size() <= 1 || !why.empty()) {
      error = "Error reading the number of reflections in file " + file +
              (why.empty() ? std::string() : ", line 2: " + why);
      return false;
    }
    // At least five reflections must be announced, in line with the five good ones that
    // Select_Space_Groups asks for later.
    if (n <= 4) {
      error = "The number of reflections read " + FmtI("%2d", n) + " is too low!";
      return false;
    }
    // The announced count is an upper limit: a file that ends early, or a line of text, closes the
    // list without an error. The data begin on the third line, hence the offset of 2.
    for (int j = 0; j < n; ++j) {
      size_t li = 2 + static_cast<size_t>(j);
      if (li >= lines.size()) break;
      int h, k, l, m;
      float in, sg, tt, fw;
      if (!Read_Words(Tokens(lines[li]), {&h, &k, &l, &m}, {&in, &sg, &tt, &fw}, false, why, lines[li])) {
        // A line that looks like data but does not read condemns the whole file, while other text
        // simply ends the list. Without this distinction a typing error would silently shorten the
        // data.
        if (Begins_As_Number(lines[li])) return refuse(li, why);
        break;
      }
      More_Values(d, file, li, lines[li], 8);
      // The limit is stretched by dfwhm widths of the peak itself: with max_angle 30, dfwhm 2 and
      // a width of 0.1, a peak at 30.1 is kept and one at 30.3 ends the list. Leaving at the first
      // such peak presumes that the list rises in two theta.
      if (tt > s.max_angle + s.dfwhm * fw) {
        d.i_max = std::max(d.i_max, in);  // the first peak beyond the limit still counts
        break;
      }
      Push(d, h, k, l, in, sg, tt, fw);
    }
  } else if (s.hkl_format == 0 || s.hkl_format == 1) {
    std::size_t stop = lines.size();
    for (std::size_t li = 0; li < lines.size(); ++li) {
      const std::string& line = lines[li];
      int h, k, l;
      float in, sg;
      std::string why;
      // The fields are read left to right and && stops at the first bad one, so why describes that
      // field. Format 0 goes by columns 1-4, 5-8, 9-12, 13-20 and 21-28; format 1 goes by words,
      // where commas may separate values too.
      const bool read = s.hkl_format == 0
                            ? Int_Field(line, 0, 4, h, why) && Int_Field(line, 4, 4, k, why) && Int_Field(line, 8, 4, l, why) &&
                                  Real_Field(line, 12, 8, 2, in, why) && Real_Field(line, 20, 8, 2, sg, why)
                            : Read_Words(Tokens(line, true), {&h, &k, &l}, {&in, &sg}, false, why, line);
      // Extra values are noted for the free layout alone; in fixed columns whatever follows column
      // 28 is not looked at.
      if (read && s.hkl_format == 1) More_Values(d, file, li, line, 5);
      if (!read) {
        if (Begins_As_Number(line)) return refuse(li, why);
        stop = li;
        break;
      }
      Push(d, h, k, l, in, sg);
    }
    // A list that stops at its first line is no reflection file of this layout: say where.
    if (d.h.empty() && stop < lines.size() && !ftext::Trimmed_Both(lines[stop]).empty()) {
      error = "The file " + file + " holds no reflection: line " + std::to_string(stop + 1) +
              (s.hkl_format == 0 ? " is not h, k, l (3I4), intensity and sigma (2F8.2) of the Shelx layout"
                                 : " is not h, k, l, intensity and sigma in free format");
      return false;
    }
  } else {
    // The loop after the header item of the sigma of F squared.
    size_t i = 0;
    bool nonius = false;
    while (i < lines.size() && lines[i].rfind("_refln_F_squared_sigma", 0) != 0) ++i;
    if (i < lines.size()) {
      ++i;
      // The headings that follow are skipped up to the first line that does not begin with an
      // underscore. One of them tells that the file spreads a reflection over two lines.
      while (i < lines.size() && !lines[i].empty() && lines[i][0] == '_') {
        std::string t = lines[i];
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (t == "_refln_nonius_diffracted_cos_cstar" || t == "_nonius_refln_diffracted_cos_cstar") nonius = true;
        ++i;
      }
    }
    // In the two-line form the second line of each pair is stepped over unread.
    for (; i < lines.size(); i += nonius ? 2 : 1) {
      const std::string& line = lines[i];
      int h, k, l;
      float in, sg;
      // Implied decimals matter where the file leaves out the point: "123456" is 1.23456 with 5 of
      // them and 1234.56 with 2.
      int implied = nonius ? 5 : 2;
      std::string why;
      if (!Int_Field(line, 0, 4, h, why) || !Int_Field(line, 4, 5, k, why) || !Int_Field(line, 9, 5, l, why) ||
          !Real_Field(line, 14, 9, implied, in, why) || !Real_Field(line, 23, 9, implied, sg, why)) {
        if (Begins_As_Number(line)) return refuse(i, why);
        break;
      }
      // Indices 0 0 0 close the list. A blank line ends it in the same way, because blank fields
      // read as zero.
      if (h == 0 && k == 0 && l == 0) break;
      Push(d, h, k, l, in, sg);
    }
  }
  d.n_ref = static_cast<int>(d.h.size());
  // A file that gives no reflection at all (empty, blank, or no line of the layout) is
  // refused by its name.
  if (d.n_ref == 0) {
    // all_of is true for no lines at all, so a file of zero length is also called empty.
    const bool blank = std::all_of(lines.begin(), lines.end(),
                                   [](const std::string& l) { return ftext::Trimmed_Both(l).empty(); });
    error = "The file " + file + (blank ? " is empty: it holds no reflection" : " holds no reflection");
    return false;
  }
  return true;
}

// Runs the whole selection on settings already prepared by Read_Selection_Input, whose capital
// letter for the crystal system is compared here as it stands. Cheap checks come first, then
// reading, marking, testing, ranking and writing. The kind of the result changes only through
// fail. On return s.threshold is an intensity, so a further run needs the percentage set again.
Run_Result Select_Space_Groups(Selection_Settings& s) {
  Run_Result r;
  // Whatever info_lines and counts have been gathered so far stay in the result returned on
  // failure.
  auto fail = [&](Run_Result::Kind k, std::string m) { r.kind = k; r.message = std::move(m); return r; };
  std::string name = ftext::Trimmed_Both(s.hkl_file);
  // The same rule for the default extension stands in Read_Reflection_File. The two must agree, or
  // the file checked here would not be the one read.
  if (!s.cif_input && name.find('.') == std::string::npos) name += ".hkl";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec))
    return fail(Run_Result::Error, "Sorry, not found the reflection file " + name);
  const System_Range* range = nullptr;
  for (const System_Range& x : kRanges)
    if (x.letter == s.crys_sys) range = &x;
  if (!range) return fail(Run_Result::Error, "Please, choose a crystal system for the run");
  // Written as a negated comparison so that a NaN wavelength is refused along with zero and
  // negative ones.
  if (s.powder && !(s.lambda > 0.0f))
    return fail(Run_Result::Error, "The wavelength must be positive for powder data");
  if (ftext::Trimmed_Both(s.code).empty()) return fail(Run_Result::Error, "Please, give a code for the listing file");
  if (s.powder) {
    // The ranking of a powder list generates the reflections of the cell up to the maximum
    // angle: a cell that gives no volume would rank every group alike, and one too large
    // for its angle would ask for reflections without end.
    gemlat::Cell_Type cell;
    // This error flag is a library global, so it is cleared first; an error left from an earlier
    // cell would otherwise reject this one.
    gemlat::Metrics_Error = false;
    gemlat::Set_Cell_From_Params(gemlat::Vec3f{s.cell[0], s.cell[1], s.cell[2]},
                                 gemlat::Vec3f{s.angles[0], s.angles[1], s.angles[2]}, cell);
    const bool valid = !gemlat::Metrics_Error && std::isfinite(cell.Direct_Volume) &&
                       gemlat::Cell_Params_Give_Volume({s.cell[0], s.cell[1], s.cell[2]},
                                                       {s.angles[0], s.angles[1], s.angles[2]});
    if (!valid)
      return fail(Run_Result::Error, "The cell must give a volume for powder data (lengths and angles above 0)");
    // The maximum angle is two theta, so it is halved and turned into radians to give
    // sin(theta)/lambda. For 60 degrees and a wavelength of 1.5 that is 0.5 / 1.5 = 0.333. The
    // added 0.1 below leaves a margin, as in the ranking further on.
    const float s_max = std::sin(std::min(s.max_angle, 180.0f) * 0.5f * 3.14159265f / 180.0f) / s.lambda;
    if (gemlat::Estimate_Num_Reflections(s_max + 0.1f, cell.Direct_Volume) > kMax_Powder_Reflections)
      return fail(Run_Result::Error, "The cell and the maximum angle give more than " +
                                         std::to_string(kMax_Powder_Reflections) +
                                         " reflections: lower the maximum angle");
  }

  Reflection_Data d;
  std::string error;
  if (!Read_Reflection_File(s, d, error)) return fail(Run_Result::Error, error);

  // Built while s.threshold is still the percentage the user gave; further down the same field
  // holds an intensity.
  std::vector<std::string> cond = {
      "                Input hkl-file      : " + name,
      std::string("                Crystal System      : ") + range->name,
      std::string("                Check centred cells?: ") + s.cent};
  if (s.powder) {
    cond.push_back("                Maximum angle       : " + Fmt("%8.4f", s.max_angle));
    cond.push_back("                Number of FWHMs     : " + Fmt("%8.4f", s.dfwhm));
  }
  cond.push_back("                Threshold in %      : " + Fmt("%8.2f", s.threshold));

  std::string out;
  // Sends a line to the listing as it stands and to the info lines trimmed. The table of
  // reflections is appended to out directly and so appears in the listing alone.
  auto both = [&](const std::string& line) {
    out += line + "\n";
    r.info_lines.push_back(ftext::Trimmed_Both(line));
  };
  r.info_lines.push_back("");
  for (const std::string& b : Banner()) { out += b + "\n"; r.info_lines.push_back(ftext::Trimmed_Both(b)); }
  both("    ");
  both("   Conditions: ");
  for (const std::string& c : cond) both(c);
  both("    ");
  for (const std::string& note : d.notes) both(note);
  both(" => Title of the hkl file: " + ftext::Trimmed_Both(s.title));
  out += "\n => List of read reflections:\n\n";

  std::vector<int> good(d.n_ref, 0);
  int n_good = 0;
  if (!s.powder) {
    out += "       h   k   l   Intensity       Sigma    Goodness(1: good) \n";
    for (int i = 0; i < d.n_ref; ++i) {
      // An intensity must exceed nsigma times its sigma: with nsigma 3 and sigma 2, 6.1 is good
      // and 6.0 is not. Weak reflections are kept, since a weak reflection that a group forbids
      // speaks for that group.
      if (d.intensity[i] > s.nsigma * d.sigma[i]) { good[i] = 1; ++n_good; }
      char line[128];
      std::snprintf(line, sizeof line, "    %4d%4d%4d%12.4f%12.4f%4d", d.h[i], d.k[i], d.l[i], d.intensity[i],
                    d.sigma[i], good[i]);
      out += std::string(line) + "\n";
    }
  } else {
    out += "       h   k   l   Intensity       Sigma      2theta       FWHM  Good?\n";
    // The first peak is taken as good without a test, having no neighbour before it.
    if (d.n_ref > 0) { good[0] = 1; n_good = 1; }
    if (d.n_ref - 1 >= 2) {
      for (int i = 1; i < d.n_ref - 1; ++i) {
        // A peak is good when it stands apart from both neighbours by more than dfwhm times the
        // mean width of the three. With dfwhm 2 and widths of 0.1 the gap is 0.2: of peaks at
        // 10.0, 10.3 and 10.4, the middle one fails because 10.4 - 0.2 lies below 10.3. Overlapped
        // peaks are left out since their intensities cannot be told apart.
        float dd = s.dfwhm * (d.fwhm[i - 1] + d.fwhm[i] + d.fwhm[i + 1]) / 3.0f;
        if (d.two_theta[i] - dd > d.two_theta[i - 1] && d.two_theta[i + 1] - dd > d.two_theta[i]) {
          good[i] = 1;
          ++n_good;
        }
      }
      for (int i = 0; i < d.n_ref - 1; ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "    %4d%4d%4d%12.4f%12.4f%12.4f%12.4f%4d", d.h[i], d.k[i], d.l[i],
                      d.intensity[i], d.sigma[i], d.two_theta[i], d.fwhm[i], good[i]);
        out += std::string(line) + "\n";
      }
    }
  }
  r.n_good = n_good;
  // This return comes before the listing is written, so a run with too few good reflections leaves
  // no new .spg file.
  if (n_good < 5) {
    std::string text = s.powder ? "... diminish the value of DFW, now DFW= " + Fmt("%8.4f", s.dfwhm)
                                : std::string("Humm..., re-measure your crystal! ");
    return fail(Run_Result::Notice, "Too few GOOD reflections! \r\n" + ftext::Trimmed_Both(text));
  }
  // From a percentage of the strongest intensity to an intensity: 2 with i_max 5000 becomes 100.
  // It has to follow the reading, which finds i_max, and the conditions above, which print the
  // percentage.
  s.threshold = s.threshold * 0.01f * d.i_max;

  if (!gemlat::Spgr_Settings_Table_Allocated()) gemlat::Load_Spgr_Settings_Table();
  // A setting that passed: its record number in the settings table (from 1), the absences the data
  // confirm, and the distinct peaks it predicts. The last is filled in for powder data alone.
  struct Accepted { int record, count, n_peaks; };
  std::vector<Accepted> acc;
  // The positions (from 1) in acc of the accepted settings in ascending order of one field.
  auto ascending = [&acc](int Accepted::*field) {
    // For counts 4, 9 and 2 this gives 3, 1, 2. Callers subtract 1 before indexing acc.
    std::vector<int> keys, perm(acc.size());
    for (const Accepted& a : acc) keys.push_back(a.*field);
    gemlat::Sort_Integer(keys, static_cast<int>(keys.size()), perm);
    return perm;
  };
  for (int rec = range->first; rec <= range->last; ++rec) {
    const gemlat::Spgr_Setting_Type& row = gemlat::Spgr_Settings_Table[rec - 1];
    // A space group number is listed once, by the first of its settings in table order that
    // passes. A rejected setting is not in acc, so other settings of its number still get their
    // turn.
    bool seen = false;
    for (const Accepted& a : acc)
      if (gemlat::Spgr_Settings_Table[a.record - 1].Number == row.Number) seen = true;
    if (seen) continue;
    // Without check_centred only symbols that begin with P are tested.
    if (row.HM_Symbol.empty() || (row.HM_Symbol[0] != 'P' && !s.check_centred)) continue;
    gemlat::Space_Group_Type g;
    gemlat::Set_SpaceGroup(row.Hall_Symbol.substr(0, 15), g, {}, nullptr, "HAL");
    // A setting whose symmetry cannot be built is passed over, so that the absence test does not
    // run on an unusable group.
    if (gemlat::Symmetry_Error) continue;
    int count = 0;
    bool rejected = false;
    for (int i = 0; i < d.n_ref && !rejected; ++i) {
      if (s.powder && !good[i]) continue;
      // Only reflections that the group forbids say something about it; allowed ones are skipped
      // whatever their intensity.
      if (!gemlat::Is_Hkl_Absent(gemlat::Vec3i{d.h[i], d.k[i], d.l[i]}, g)) continue;
      if (!s.powder) {
        // A forbidden reflection that is not good or lies below the threshold confirms the
        // absence. One that is good and above it rules the setting out and ends the loop. An
        // intensity exactly at the threshold does neither.
        if (good[i] == 0 || d.intensity[i] < s.threshold) ++count;
        else if (d.intensity[i] > s.threshold) rejected = true;
      } else {
        // Overlapped peaks have been skipped above, so the intensity alone decides here.
        if (d.intensity[i] < s.threshold) ++count;
        else if (d.intensity[i] > s.threshold) rejected = true;
      }
    }
    if (!rejected) acc.push_back({rec, count, 0});
  }

  out += "\n";
  std::vector<std::string> summary = {
      " => Number of good reflections  : " + FmtI("%5d", n_good),
      "    Maximum intensity           : " + Fmt("%12.4f", d.i_max),
      "    Minimum (for observed)      : " + Fmt("%12.4f", s.threshold),
      "    Number of Space Group tested: " + FmtI("%3d", range->last - range->first + 1)};
  r.info_lines.push_back("");
  for (const std::string& l : summary) both(l);
  r.info_lines.push_back("");
  out += "\n";
  r.n_acc = static_cast<int>(acc.size());
  both(" => LIST OF POSSIBLE SPACE GROUPS, a total of " + FmtI("%3d", r.n_acc) + " groups are possible");
  std::string dash = "     " + std::string(69, '-');
  both(dash);
  both(s.powder ? "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol         Merit "
                : "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol       Absences");
  both(dash);

  auto group_line = [&](int rec, const std::string& value) {
    const gemlat::Spgr_Setting_Type& row = gemlat::Spgr_Settings_Table[rec - 1];
    std::string hm = row.HM_Symbol;
    hm.resize(12, ' ');
    // Letters after the first go to lower case, so "P 21/C" prints as "P 21/c" while the lattice
    // letter stays a capital.
    for (size_t c = 1; c < hm.size(); ++c) hm[c] = static_cast<char>(std::tolower(static_cast<unsigned char>(hm[c])));
    std::string hall = row.Hall_Symbol.substr(0, 15);
    hall.resize(15, ' ');
    both(FmtI("%10d", row.Number) + std::string(19, ' ') + hm + std::string(10, ' ') + hall + value);
    // Recorded as each row is written, which gives accepted_records the same order as the printed
    // table, best candidate first.
    r.accepted_records.push_back(rec);
  };
  if (!s.powder) {
    // Ascending by the count of consistent absences (the library's index sort, which also
    // settles the order of equal counts), written from the end: the setting with most
    // absences first.
    const std::vector<int> order = ascending(&Accepted::count);
    // With counts 4, 9 and 2 the order 3, 1, 2 is walked backwards and the rows show 9, 4, 2.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const Accepted& a = acc[static_cast<std::size_t>(*it - 1)];
      group_line(a.record, FmtI("%8d", a.count));
    }
  } else {
    gemlat::Cell_Type cell;
    gemlat::Set_Cell_From_Params(gemlat::Vec3f{s.cell[0], s.cell[1], s.cell[2]},
                                 gemlat::Vec3f{s.angles[0], s.angles[1], s.angles[2]}, cell);
    float s_max = std::sin(s.max_angle * 0.5f * 3.14159265f / 180.0f) / s.lambda;
    int max_peaks = 1;
    for (Accepted& a : acc) {
      gemlat::Space_Group_Type g;
      gemlat::Set_SpaceGroup(gemlat::Spgr_Settings_Table[a.record - 1].Hall_Symbol.substr(0, 15), g, {}, nullptr,
                             "HAL");
      int mult = g.Multiplicity;
      // The multiplicity is passed so that the estimate fits the unique reflections of this group
      // rather than the full sphere. At least one entry is reserved, even for an estimate of zero.
      int cap = gemlat::Estimate_Num_Reflections(s_max + 0.1f, cell.Direct_Volume, nullptr, &mult);
      std::vector<gemlat::Reflection_Entry_Type> refs(static_cast<size_t>(std::max(cap, 1)));
      int n = 0;
      gemlat::Generate_Reflections_Sorted(cell, g, true, s.s_min, s_max, 's', n, refs);
      int peaks = n > 0 ? 1 : 0;
      // Entries come sorted by sin(theta)/lambda, so comparing each with the one before it is
      // enough to count distinct positions; those closer than 0.0001 count as one peak.
      for (int i = 1; i < n; ++i)
        if (refs[i].SinTh_Lda - refs[i - 1].SinTh_Lda >= 0.0001f) ++peaks;
      // At least 1, because the merit divides by this number.
      a.n_peaks = std::max(peaks, 1);
      max_peaks = std::max(max_peaks, a.n_peaks);
    }
    // Ascending peak count puts the highest merit first. Groups that predict 40 and 100 peaks get
    // 100 / 40 = 2.50 and 1.00: the fewer peaks a group allows while still agreeing with the data,
    // the better it ranks.
    for (int k : ascending(&Accepted::n_peaks)) {
      const Accepted& a = acc[static_cast<std::size_t>(k - 1)];
      group_line(a.record, Fmt("%8.2f", static_cast<double>(max_peaks) / a.n_peaks));
    }
  }

  // The listing is replaced whole.
  const std::string listing = ftext::Trimmed_Both(s.code) + ".spg";
  // If writing fails the result becomes an error, though its accepted records and info lines are
  // already filled.
  if (!osys::Write_File_Atomically(listing, out))
    return fail(Run_Result::Error, "Sorry, the listing file " + listing + " cannot be written");
  return r;
}

}  // namespace selvane

namespace selvane {

// Completes the file name, loads the text and hands it to Read_Reflection_List, which decides the
// layout from the settings.
bool Read_Reflection_File(Selection_Settings& s, Reflection_Data& d, std::string& error) {
  std::string name = ftext::Trimmed_Both(s.hkl_file);
  if (!s.cif_input && name.find('.') == std::string::npos) name += ".hkl";
  std::string whole;
  if (!units::Read_Whole_Text(name, whole)) {
    error = "Sorry, the reflection file cannot be read: " + name;
    return false;
  }
  return Read_Reflection_List(whole, s, d, error);
}

// Applies the keyword lines to s in file order, so a later line overrides an earlier one, then
// checks and normalises the crystal system, the centring answer and the file name. On false,
// message says why, and notice is set when the file was read but its crystal system is absent or
// unknown. Changes made before a failure stay in s. The notes pointer may be null.
bool Read_Selection_Input(Selection_Settings& s, std::string& message, bool& notice, std::vector<std::string>* notes) {
  notice = false;
  if (notes) notes->clear();
  std::vector<std::string> lines;
  if (!units::Read_Whole_Lines(s.input_file, lines)) {
    message = "Error opening the file: " + ftext::Trimmed_Both(s.input_file);
    return false;
  }
  int n = 0;
  bool cell_given = false, lambda_given = false;   // a line of the keyword read: its values to keep
  // Taken by copy, because the line is cut to 132 characters below.
  for (std::string line : lines) {
    ++n;
    if (line.size() > 132) line.resize(132);
    if (line.size() < 4) continue;
    // The first four characters select the keyword in either case. Lines shorter than that and
    // unknown keywords are passed over without a message, which leaves room for comments.
    std::string key = ftext::Upper(line.substr(0, 4));
    const std::string v5 = line.size() > 4 ? ftext::Trimmed_Both(line.substr(4)) : std::string();
    // Skips one character more than v5, so TITL, FILE and HKL_ ignore whatever stands in the fifth
    // column.
    const std::string v6 = line.size() > 5 ? ftext::Trimmed_Both(line.substr(5)) : std::string();
    // The values of a keyword, list-directed (blanks or commas between them, r*v for r of
    // them); one more than the line's read takes (a decimal comma) is said. A value the line
    // does not give (a null, one after a slash) keeps what the setting holds, and is said,
    // where the setting has a value (its default, or an earlier line's: held); where it has
    // none the line is refused, as a line that cannot be read.
    const std::string file = ftext::Trimmed_Both(s.input_file);
    auto values = [&](const std::string& text, fortio::Targets& t, std::size_t count, bool held,
                      const std::function<std::string(std::size_t)>& kept) {
      // Targets refers to the caller's local variables, not to s. The callers copy the values over
      // after success, so a refused line leaves its setting as it was.
      fortio::String_Source src(text);
      src.As_File();
      fortio::List_Rest rest;
      fortio::List_Given given;
      const fortio::Status st = fortio::Read_List_Records(src, t.view(), rest, given);
      const std::string at = "line " + std::to_string(n) + " of " + file;
      std::string why = st.ok() ? std::string() : fortio::List_Failure_Why(st);
      // Where the setting holds nothing yet, the first value the line leaves out is enough to
      // refuse it.
      const std::size_t k = given.First_Missing();
      if (why.empty() && k < count && !held) why = fortio::No_Value_Why(given, k) + ", and it has no value to keep";
      if (!why.empty()) {
        message = "Error reading the value of " + key + " at " + at + ": " + why;
        return false;
      }
      for (std::size_t j = 0; notes && j < count; ++j)
        if (!given.given[j])
          notes->push_back(" => " + at + " (" + ftext::Visible(ftext::Trimmed_Both(line)) + "): " +
                           fortio::No_Value_Why(given, j) + ": it keeps " + kept(j));
      const std::size_t held_values = fortio::Count_List_Numbers(text);
      if (notes && held_values > count)
        notes->push_back(" => " + fortio::Extra_Values_Note(file, n, held_values, count, fortio::Has_Digit_Comma(text)));
      return true;
    };
    auto real = [&](float& out, bool held = true) {
      // Starts from the present value, so a value left out of the line keeps it.
      float x = out;
      fortio::Targets t(x);
      if (!values(v5, t, 1, held, [&](std::size_t) { return Shortest(out); })) return false;
      out = x;
      return true;
    };
    if (key == "TITL") s.title = v6.substr(0, std::min<size_t>(80, v6.size()));
    else if (key == "FILE") s.hkl_file = v6;
    else if (key == "SYST") s.crys_sys = v5.empty() ? ' ' : v5[0];
    else if (key == "CENT") s.cent = v5.empty() ? ' ' : v5[0];
    else if (key == "THRE") { if (!real(s.threshold)) return false; }
    else if (key == "NSIG") { if (!real(s.nsigma)) return false; }
    else if (key == "LAMB" || key == "WAVE") {
      // LAMB and WAVE set the same field and share lambda_given: the first of them must give a
      // value, and a later one may leave it out.
      if (!real(s.lambda, lambda_given)) return false;
      lambda_given = true;
    }
    else if (key == "ANGM") { if (!real(s.max_angle)) return false; }
    else if (key == "DFWH") { if (!real(s.dfwhm)) return false; }
    else if (key == "POWD") s.powder = true;
    else if (key == "HKL_") {
      int f = s.hkl_format;
      fortio::Targets t(f);
      if (!values(v6, t, 1, true, [&](std::size_t) { return std::to_string(s.hkl_format); })) return false;
      s.hkl_format = f;
    } else if (key == "CELL") {
      // Lengths and angles are read as one list of six and divided again below. A first CELL line
      // must give all six; a later one may leave some out and keep the earlier values.
      float x[6] = {s.cell[0], s.cell[1], s.cell[2], s.angles[0], s.angles[1], s.angles[2]};
      fortio::Targets t;
      t.Add(x);
      if (!values(v5, t, 6, cell_given, [&](std::size_t j) { return Shortest(x[j]); })) return false;
      for (int i = 0; i < 3; ++i) { s.cell[i] = x[i]; s.angles[i] = x[3 + i]; }
      cell_given = true;
    }
  }
  if (n == 0) {
    message = "The settings file " + ftext::Trimmed_Both(s.input_file) + " is empty";
    return false;
  }
  if (s.crys_sys == ' ' || s.crys_sys == '\0') {
    notice = true;
    message = "Crystallographic system was undefined!";
    return false;
  }
  // kRanges is compared with capitals, so the letter is raised here before it is checked and
  // passed on.
  s.crys_sys = static_cast<char>(std::toupper(static_cast<unsigned char>(s.crys_sys)));
  if (std::string("MOTRHC").find(s.crys_sys) == std::string::npos) {
    notice = true;
    message = "Illegal crystal system: " + std::string(1, s.crys_sys);
    message.resize(25, ' ');
    return false;
  }
  // A blank answer means Y, and so does anything other than N in either case. check_centred is
  // only ever switched off here; otherwise it keeps the value the caller gave it.
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s.cent == ' ' ? 'Y' : s.cent)));
  if (c == 'N') s.check_centred = false;
  else c = 'Y';
  s.cent = c;
  // The directory is dropped, with either kind of slash, so the reflection file is then looked for
  // in the working directory.
  size_t p = s.hkl_file.find_last_of("/\\");
  if (p != std::string::npos) s.hkl_file = s.hkl_file.substr(p + 1);
  return true;
}

}  // namespace selvane

namespace selvane {

// Looks for hints in the first two lines of a reflection file, so that settings can be offered
// before a run. What is not found leaves its field of File_Header at its initial value.
File_Header Inspect_Reflection_Header(const std::string& line1_in, const std::string& line2) {
  File_Header h;
  std::string line1 = line1_in.substr(0, std::min<size_t>(150, line1_in.size()));
  h.powder = line1.find("Pattern") != std::string::npos;
  if (size_t p = line1.find("Lambda:"); p != std::string::npos) {
    // The line is shortened to what follows "Lambda:", so "CELL:" is then found only behind it. In
    // "Lambda: 1.5 CELL: 10 10 10 90 90 90" the wavelength is 1.5 and the cell text is the six
    // numbers.
    line1 = line1.substr(p + 7);
    std::vector<std::string> w = Tokens(line1);
    if (!w.empty() && To_Real(w[0], h.lambda)) h.has_lambda = true;
  }
  if (size_t p = line1.find("CELL:"); p != std::string::npos) {
    std::string t = line1.substr(p + 5);
    size_t a = t.find_first_not_of(' ');
    h.cell_text = a == std::string::npos ? std::string() : t.substr(a);
    // Tells that the label was there, even when no text follows it.
    h.has_cell = true;
  }
  if (size_t p = line2.find("SPGr:"); p != std::string::npos) {
    std::string t = line2.substr(p + 5);
    size_t m = t.find("<-");
    // The symbol is what stands between "SPGr:" and "<-". Without the arrow nothing is taken,
    // since the end of the symbol would be unknown.
    if (m != std::string::npos) {
      std::string symbol = ftext::Trimmed_Both(t.substr(0, m));
      if (!symbol.empty()) {
        gemlat::Space_Group_Type g;
        gemlat::Set_SpaceGroup(symbol, g);
        if (!gemlat::Symmetry_Error) {
          static const char* names[] = {"Mon", "Ort", "Tet", "Rho", "Hex", "Cub"};
          // The entry runs from 1 to 6 in the order of kRanges and agrees with Cell_Setting_Entry.
          // A system outside these six leaves crys_entry unchanged.
          for (int i = 0; i < 6; ++i)
            if (g.CrystalSys.rfind(names[i], 0) == 0) h.crys_entry = i + 1;
        }
      }
    }
  }
  return h;
}

}  // namespace selvane

namespace selvane {

// Finds the wavelength ("wave") or the cell setting ("symmetry") in a CIF text and returns it as
// text, empty when the key is another one or no value is given. The first line that carries the
// item itself settles the answer; later ones are not searched.
std::string Get_Cif_Item(const std::string& cif_text, const std::string& key_in) {
  std::string key = ftext::Lower(key_in);
  const std::string tag = key == "wave" ? "_diffrn_radiation_wavelength" : key == "symmetry" ? "_symmetry_cell_setting" : "";
  if (tag.empty()) return {};
  std::vector<std::string> lines = Split_Lines(cif_text);
  auto left = [](const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a);
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string l = left(lines[i].substr(0, std::min<size_t>(256, lines[i].size())));
    if (l.rfind(tag, 0) != 0) continue;
    std::string v = ftext::Trimmed_Both(left(l.substr(tag.size())));
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') v = v.substr(1, v.size() - 2);
    // A question mark is the CIF sign for an unknown value and counts as none.
    if (!v.empty() && v[0] == '?') v.clear();
    // "_diffrn_radiation_wavelength_id" is another item.
    if (!v.empty() && l.size() > tag.size() && l[tag.size()] != ' ' && l[tag.size()] != '\t') continue;
    if (!v.empty()) return v.substr(0, std::min<size_t>(64, v.size()));
    // In a loop the item has no value beside it: the wavelength and its id are headings on two
    // lines and the data follow on the third. That line is returned whole, such as "1.54 1",
    // provided its first word is a number.
    if (key == "wave" && i + 2 < lines.size() && left(lines[i + 1]).rfind("_diffrn_radiation_wavelength_id", 0) == 0) {
      std::string data = left(lines[i + 2]);
      std::vector<std::string> w = Tokens(data);
      float x;
      if (!w.empty() && To_Real(w[0], x)) return data.substr(0, std::min<size_t>(64, data.size()));
    }
    return {};
  }
  return {};
}

// Maps the crystal system named in a CIF to the entry numbers 1 to 6 that
// Inspect_Reflection_Header also uses, ignoring case and outer blanks. The trigonal and
// rhombohedral spellings share entry 4, and an unknown word gives 0.
int Cell_Setting_Entry(const std::string& word_in) {
  std::string w = ftext::Lower(ftext::Trimmed_Both(word_in));
  if (w == "monoclinic") return 1;
  if (w == "orthorhombic") return 2;
  if (w == "tetragonal") return 3;
  if (w == "rhomboedric" || w == "trigonalh" || w == "trigonal" || w == "rhombohedral") return 4;
  if (w == "hexagonal") return 5;
  if (w == "cubic") return 6;
  return 0;
}

}  // namespace selvane
