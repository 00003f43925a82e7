/*
 * Turns a .gmx text file into the shared tables of patterns, phases, cells, space groups and
 * atoms. Read_GMX_Input loads the lines, finds where each pattern and phase block starts, reads
 * the pattern keywords first and then takes the phases one by one: structure, cell check, atom
 * set-up, phase keywords, cell atoms and report. That order matters, since a phase relies on the
 * ranges and radiation of the patterns and the super-cell relies on the unit cell saved before it.
 * A problem either returns false, with its first reason kept for Gmx_Refusal, or ends the run
 * through Terminate_With_Message. Values that may be defaulted are replaced with a note instead.
 */
#include "tools/pairan/gmx_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>

#include "lib/cell/cell_conversions.h"
#include "lib/cell/cell_io.h"
#include "lib/io/gmx_writer.h"
#include "lib/io/structure_files.h"
#include "lib/io/structure_io.h"
#include "lib/symmetry/space_group_report.h"
#include "lib/tables/chemical_tables.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"
#include "tools/pairan/cell_atoms.h"
#include "tools/pairan/cell_rule.h"
#include "tools/pairan/chem_formula.h"
#include "tools/pairan/pdf_data.h"
#include "tools/pairan/pdf_stops.h"

namespace pairan {

namespace {

constexpr std::size_t kWork_Len = 140;

std::string Left_Adjust(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t");
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}
// Cuts to n characters but does not pad a shorter text.
std::string Fit(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// The left-adjusted line, its upper-cased working copy of 140 characters and its keyword.
struct Keyword_Line {
  std::string Line;      // left-adjusted, as written
  std::string Work;      // upper case, at most 140 characters
  std::string Key;
  std::string Args;      // of the working line, after the keyword
  // The text after the keyword as written, left-adjusted.
  std::string Text() const {
    const std::size_t b = Line.find(' ');
    return b == std::string::npos ? std::string() : ftext::Trimmed_Both_Tabs(Line.substr(b));
  }
};

Keyword_Line Split(const std::string& raw) {
  Keyword_Line k;
  k.Line = Left_Adjust(raw);
  while (!k.Line.empty() && (k.Line.back() == ' ' || k.Line.back() == '\r')) k.Line.pop_back();
  // Done before the keyword is looked for, because the searches below and in Text() know only the
  // blank as a separator.
  for (char& c : k.Line)
    if (c == '\t') c = ' ';
  // Keywords and numbers are taken from this copy, so what stands past character 140 is not seen
  // by them. Titles and file names go through Text(), which uses Line and so keeps their case and
  // full length.
  k.Work = ftext::Upper(Fit(k.Line, kWork_Len));
  const std::size_t b = k.Work.find(' ');
  k.Key = b == std::string::npos ? k.Work : k.Work.substr(0, b);
  // Args starts with the blank that ended the keyword; a keyword standing alone leaves it empty.
  k.Args = b == std::string::npos ? std::string() : k.Work.substr(b);
  return k;
}

// An exclamation mark is looked for first, and a # ends the text only when there is none.
std::string Cut_Comment(const std::string& s) {
  std::size_t p = s.find('!');
  if (p == std::string::npos) p = s.find('#');
  return ftext::Trimmed_Both_Tabs(p == std::string::npos ? s : s.substr(0, p));
}

// A run of separators counts as one, so "2,,3" gives two words and no empty one, unlike the
// list-directed reading of Reals, where two commas enclose a null.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> w;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!cur.empty()) w.push_back(cur), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) w.push_back(cur);
  return w;
}

// A real by the rule of the suite's readers (no hexadecimal, NaN or infinity).
bool Real_Of(const std::string& w, float& v) {
  double x = 0.0;
  if (fortio::Read_Real_Token(w, true, x) != fortio::Number_Verdict::Number) return false;
  v = static_cast<float>(x);
  return true;
}
// The whole word must be a decimal integer: "2.0" and "3x" fail. The limit of 1000000000 keeps the
// value inside an int, and it also turns away what strtol clips on overflow. On failure v keeps
// its value, so callers can preset a default.
bool Int_Of(const std::string& w, int& v) {
  if (w.empty()) return false;
  char* end = nullptr;
  const long x = std::strtol(w.c_str(), &end, 10);
  if (end == w.c_str() || *end != '\0' || x < -1000000000L || x > 1000000000L) return false;
  v = static_cast<int>(x);
  return true;
}
// Why the last read of Reals failed ("it ends before value 3", "value 1 is a null"), for the
// note of the default that the line then takes.
std::string& Reals_Why() {
  static std::string why;
  return why;
}

// The first n numbers of the arguments, read list-directed (blanks or commas between them,
// r*v for r of them); false when one is missing or unreadable, or a null or a slash leaves
// one without a value.
bool Reals(const std::string& args, int n, float* out) {
  fortio::String_Source src(args);
  src.As_File();
  const fortio::Status st = fortio::Read_List_Each_Records(src, std::span<float>(out, static_cast<std::size_t>(n)));
  // Written on success as well as on failure, so the text belongs to the latest call and
  // Default_Taken cannot quote an older one.
  Reals_Why() = st.ok() ? std::string() : fortio::List_Failure_Why(st);
  return st.ok();
}

// Values with standard deviations; a failure ends the run with the string module's message.
int Values_Sigma(const Keyword_Line& k, float* v, float* s) {
  float vals[6]{}, sigs[6]{};
  int n = 0;
  gemlat::Get_Values_Sigma(k.Args, vals, sigs, n);
  if (gemlat::Strings_Error)
    Terminate_With_Message(ftext::Trimmed_Both_Tabs(gemlat::Strings_Error_Message) + " Line read as: " +
                           ftext::Trimmed_Both_Tabs(Fit(k.Line, kWork_Len)));
  for (int i = 0; i < 6; ++i) v[i] = vals[i], s[i] = sigs[i];
  return n;
}

void Screen(const std::string& text) { units::Write_Record(units::STDOUT_UNIT, text); }

// Why the reading stopped, as its stop names it on standard error and in the listing.
std::string& Refusal() {
  static std::string why;
  return why;
}

// The reason shown on the screen and kept for the stop.
void Say_Refusal(const std::string& message) {
  Screen(message);
  // The first reason wins: later messages still reach the screen, but the stop names the one that
  // came first. Read_GMX_Input has to clear the text before each reading for this to work.
  if (!Refusal().empty()) return;
  std::string why = ftext::Trimmed_Both(message);
  if (why.rfind("=> ", 0) == 0) why.erase(0, 3);
  Refusal() = why;
}

void Both(const std::string& text) {
  units::Write_Record(Lun_Out, text);
  units::Write_Record(units::STDOUT_UNIT, text);
}

// A keyword whose value is left out or does not read takes its default, and says so on the
// screen and in the listing, naming the file, the line and the value taken.
void Default_Taken(const std::string& name, int line, const Keyword_Line& k, const std::string& taken) {
  const bool blank = Cut_Comment(k.Args).find_first_not_of(' ') == std::string::npos;
  // Taking the reason also empties it, so that a later note for a line read by words, such as
  // SUPCEL, does not carry the reason of another line.
  const std::string why = std::exchange(Reals_Why(), std::string());
  Both(" => Line " + std::to_string(line) + " of " + name + " (" + ftext::Trimmed_Both_Tabs(Fit(k.Line, kWork_Len)) +
       (blank ? ") gives no value: " : ") does not read: ") + taken + " is taken" +
       (blank || why.empty() ? std::string() : " (" + why + ")"));
}

// Returns false so that a caller can refuse and leave in one statement. The message goes to the
// structure module's error state, the screen and the stored reason alike.
bool Refuse(const std::string& message) {
  gemlat::Set_Structure_IO_Error(message);
  Say_Refusal(message);
  return false;
}

// A cell that breaks the rule of its space group's axes (a rhombohedral cell under the
// symbol of the hexagonal axes, a hexagonal one under that of the rhombohedral axes, b not
// a in a tetragonal group, ...) would be calculated with a metric that no refinement keeps:
// the message names the cell, the symbol and the relations its axes ask for; empty when the
// cell fits.
std::string Cell_Misfit(int k) {
  const gemlat::Cell_Type& c = Cells[static_cast<std::size_t>(k)];
  const gemlat::Space_Group_Type& spg = Space_Groups[static_cast<std::size_t>(k)];
  const std::array<float, 6> cell{c.Lengths[0], c.Lengths[1], c.Lengths[2], c.Angles[0], c.Angles[1], c.Angles[2]};
  const Cell_Rule rule = Phase_Cell_Rule(spg);
  if (Cell_Fits_Rule(rule, cell)) return std::string();
  // A group without a Hermann-Mauguin symbol is named by its Hall symbol, whose letters are left
  // as they are below.
  std::string symbol = ftext::Trimmed_Both(spg.HM_Symbol).empty() ? ftext::Trimmed_Both(spg.Hall_Symbol)
                                                                  : ftext::Trimmed_Both(spg.HM_Symbol);
  // The setting after the colon as it is typed (the table writes "R -3 m:r").
  if (const std::size_t colon = symbol.find(':'); colon != std::string::npos && !ftext::Trimmed_Both(spg.HM_Symbol).empty())
    for (std::size_t i = colon + 1; i < symbol.size(); ++i)
      symbol[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(symbol[i])));
  std::string values;
  for (std::size_t i = 0; i < 6; ++i)
    values += " " + ftext::Trimmed_Both(fortio::Format(i < 3 ? "(F12.5)" : "(F12.4)", cell[i]));
  std::string m = "Error: the cell of phase " + std::to_string(k + 1) + "," + values + ", does not fit the space group " + symbol + ": its " + rule.system + " cell" +
                  (rule.axes.empty() ? std::string() : " on " + rule.axes) + " has " + Cell_Rule_Text(rule);
  // An R symbol on the other axes is the other setting of the same group.
  if (rule.system == "Trigonal" && !symbol.empty() && (symbol[0] == 'R' || symbol[0] == 'r')) {
    const std::size_t colon = symbol.find(':');
    // Without a colon the position is npos and the whole symbol is kept. For "R -3 m:H" this
    // leaves "R -3 m", and the hint then offers "R -3 m:R".
    const std::string bare = symbol.substr(0, colon);
    m += rule.axes == "hexagonal axes" ? " (the rhombohedral axes are " + bare + ":R)"
                                       : " (the hexagonal axes are " + bare + ":H)";
  }
  return m;
}

// --------------------------------------------------------------- pattern keywords
bool Read_Pattern_Block(int p, int first, int last, const std::string& name) {
  PDF_Pattern& pat = Patterns[static_cast<std::size_t>(p)];
  const auto& lines = Input_Lines.Line;
  for (int l = first; l <= last; ++l) {
    const Keyword_Line k = Split(lines[static_cast<std::size_t>(l - 1)]);
    const std::string& key = k.Key;
    float v[6], s[6];
    if (key.rfind("PATTERN_", 0) == 0) {
      float w = 1.0f;
      // The second call of Reals on the next line reads the same text again just to decide whether
      // the default needs a note; the same pairing is used for the other single numbers.
      pat.Weight = Reals(k.Args, 1, &w) ? w : 1.0f;
      if (!Reals(k.Args, 1, &w)) Default_Taken(name, l, k, "the weight 1.0");
    } else if (key == "TITLE") {
      pat.Title = Fit(k.Text(), 180);
    } else if (key == "JOBTYPE" || key == "RADIATION") {
      const std::string word = Fit(k.Text(), 8);
      // Only the first letter decides, so "N", "neutrons" and "Neut" are the same. Text() keeps
      // the case as typed, hence the test of both cases. Phase_Report later chooses between
      // scattering lengths and atomic numbers by this code.
      const char c = word.empty() ? ' ' : word[0];
      if (c == 'N' || c == 'n') {
        pat.Radiation = 1;
        Screen(" => Neutrons Job ....");
      } else if (c == 'X' || c == 'x') {
        pat.Radiation = 0;
        Screen(" => X-rays Job ....");
      } else {
        return Refuse("Unknown radiation type: " + ftext::Trimmed_Both_Tabs(word));
      }
    } else if (key == "PDFGETFILE") {
      pat.Data_File = Fit(Cut_Comment(k.Text()), 140);
      if (pat.Data_File.empty()) pat.Data_File = "pdf_pattern.dat";
      units::Write_Record(Lun_Out, " => Observed PDF patterns are taken from '" +
                                       ftext::Trimmed_Both_Tabs(pat.Data_File) + "' file");
    } else if (key == "PDFFORMAT") {
      std::string f = Fit(k.Text(), 140);
      if (f.empty()) f = "pdfgui";
      pat.Data_Format = Cut_Comment(f);
      units::Write_Record(Lun_Out, " => PDF pattern format is '" + ftext::Trimmed_Both_Tabs(pat.Data_Format) + "'");
    } else if (key == "PDF_RANGE") {
      float r[3];
      // A range given from its upper end is the same range.
      const bool read = Reals(k.Args, 3, r);
      if (read && r[2] < r[0]) std::swap(r[0], r[2]);
      // A step of zero or less would make the division below meaningless, so it takes the default
      // grid just as an unreadable line does.
      if (read && r[1] > 0.0f) {
        pat.RMin = r[0];
        pat.DR = r[1];
        pat.RMax = r[2];
        // Both ends are counted, hence the 1; the extra 0.02 absorbs the rounding of single
        // precision. For 0.1 0.01 20.0 the quotient is about 1990, the sum about 1991.02 and the
        // grid has 1991 points, even if the quotient came out as 1989.99.
        const double n = std::floor(static_cast<double>((r[2] - r[0]) / r[1]) + 1.02);
        // Tested while n is still a double, because converting a value too large for an int is
        // undefined.
        if (n > 10000000.0)
          Terminate_With_Message("The r grid of PDF_RANGE has too many points: " +
                                 ftext::Trimmed_Both_Tabs(Fit(k.Line, kWork_Len)));
        pat.NPoints = static_cast<int>(n);
      } else {
        // Unreadable or a step that is not positive: the default grid.
        Default_Taken(name, l, k, "the grid 0.1 0.01 20.0");
        pat.RMin = 0.1f;
        pat.DR = 0.01f;
        pat.RMax = 20.0f;
        pat.NPoints = 1991;
      }
    } else if (key == "SCALE_FACTOR") {
      Values_Sigma(k, v, s);
      pat.Scale = v[0];
      pat.Scale_Sigma = s[0];
    } else if (key == "DAMP") {
      Values_Sigma(k, v, s);
      pat.QDamp = v[0];
      pat.QDamp_Sigma = s[0];
    } else if (key == "BROAD") {
      Values_Sigma(k, v, s);
      pat.QBroad = v[0];
      pat.QBroad_Sigma = s[0];
    } else if (key == "QMAX") {
      float q = 0.0f;
      pat.QMax = Reals(k.Args, 1, &q) ? q : 0.0f;
      if (!Reals(k.Args, 1, &q)) Default_Taken(name, l, k, "0.0");
      // A QMax of 3.0 or less leaves Termination off, and so does the default 0.0 of an unreadable
      // line.
      pat.Termination = pat.QMax > 3.0f;
    } else if (key == "MODIF") {
      float m[3];
      // Switched on by the keyword itself, so a line without readable numbers still applies the
      // modification, with the default values.
      pat.Modif_On = true;
      if (Reals(k.Args, 3, m)) {
        pat.Modif = {m[0], m[1], m[2]};
      } else {
        pat.Modif = {0.95f, 10.0f, 0.0f};
        Default_Taken(name, l, k, "0.95 10.0 0.0");
      }
    } else if (key == "PATT_NOACTIVE") {
      // Read_GMX_Input sizes this vector and sets it to true before the blocks are read, so here a
      // pattern can only be switched off.
      Pattern_Active[static_cast<std::size_t>(p)] = false;
    } else if (key == "GLOBAL_ITERATIONS") {
      const auto w = Words(k.Args);
      int n = 1;
      // One setting for the whole run although it stands in a pattern block: with several such
      // lines the last one read holds.
      Global_Iterations = (!w.empty() && Int_Of(w[0], n)) ? n : 1;
      if (w.empty() || !Int_Of(w[0], n)) Default_Taken(name, l, k, "1");
    } else if (key == "NO_WRITE_SIGMA") {
      No_Write_Sigma = true;
    } else if (key == "JUST_CALC") {
      Just_Calc = true;
    }
  }
  return true;
}

// --------------------------------------------------------------- phase keywords
bool Read_Phase_Block(int k, int first, int last, const std::string& name, bool& ok) {
  PDF_Phase_Type& ph = Phases[static_cast<std::size_t>(k)];
  const auto& lines = Input_Lines.Line;
  for (int l = first; l <= last; ++l) {
    const Keyword_Line kl = Split(lines[static_cast<std::size_t>(l - 1)]);
    if (kl.Line.empty() || kl.Line[0] == '!') continue;
    const std::string& key = kl.Key;
    float v[6], s[6];
    if (key == "LMV_CMD") {
      const std::string text = Fit(kl.Text(), 80);
      // At most 15 commands are kept, in one list shared by all phases; a further one takes the
      // place of the fifteenth.
      if (Lmv_Commands.size() < 15)
        Lmv_Commands.push_back(text);
      else
        Lmv_Commands[14] = text;
    } else if (key.rfind("PHASE_", 0) == 0) {
      // A phase line without a concentration (the label alone, or a comment) gives 1.0, and
      // says so.
      if (Cut_Comment(kl.Args).find_first_not_of(' ') == std::string::npos) {
        ph.Concentration = 1.0f;
        ph.Conc_Sigma = 0.0f;
        Default_Taken(name, l, kl, "the concentration 1.0");
        continue;
      }
      Values_Sigma(kl, v, s);
      ph.Concentration = v[0];
      ph.Conc_Sigma = s[0];
    } else if (key == "TITLE") {
      ph.Title = Fit(kl.Text(), 140);
    } else if (key == "SUPCEL") {
      const auto w = Words(kl.Args);
      int n[3];
      // All four words are needed: "SUPCEL 2 2 1 N" is complete, "SUPCEL 2 2 1" is not. Int_Of
      // fills the three repetitions only if each is a whole number, and && stops before a missing
      // word is touched.
      if (w.size() >= 4 && Int_Of(w[0], n[0]) && Int_Of(w[1], n[1]) && Int_Of(w[2], n[2])) {
        if (n[0] < 1 || n[1] < 1 || n[2] < 1 || n[0] > 99 || n[1] > 99 || n[2] > 99)
          Terminate_With_Message("The instruction SUPCEL needs three repetitions from 1 to 99: " +
                                 ftext::Trimmed_Both_Tabs(kl.Work));
        ph.Supercell = {n[0], n[1], n[2]};
        gemlat::Cell_Type& cell = Cells[static_cast<std::size_t>(k)];
        const gemlat::Cell_Type& unit = Unit_Cells[static_cast<std::size_t>(k)];
        // The lengths start from the saved unit cell and not from Cells, so a second SUPCEL line
        // replaces the first instead of multiplying it: with a = 5, a line with 2 and then one
        // with 3 gives 15 and not 30. Angles are the same in both cells.
        const gemlat::Vec3f len{unit.Lengths[0] * static_cast<float>(n[0]),
                                unit.Lengths[1] * static_cast<float>(n[1]),
                                unit.Lengths[2] * static_cast<float>(n[2])};
        gemlat::Set_Cell_From_Params(len, unit.Angles, cell);
        // One capital letter is enough to test, because the words come from the upper-cased
        // working line.
        if (!w[3].empty() && w[3][0] == 'Y') {
          List_Cell_Atoms = true;
          Screen(" => The generated atoms will be written in output file");
        }
      } else {
        // The four items are needed: without them the line changes nothing.
        Default_Taken(name, l, kl, "the super-cell as it was (" + std::to_string(ph.Supercell[0]) + " " +
                                       std::to_string(ph.Supercell[1]) + " " + std::to_string(ph.Supercell[2]) + ")");
      }
    } else if (key == "CHEM_FORM") {
      ph.Formula = Fit(Cut_Comment(kl.Text()), 140);
    } else if (key == "DNS") {
      float d = -1.0f;
      // A negative density is the mark by which Phase_Report works both densities out from the
      // atoms, so a negative number typed here has the same effect as the default.
      ph.Mass_Density = Reals(kl.Args, 1, &d) ? d : -1.0f;
      if (!Reals(kl.Args, 1, &d)) Default_Taken(name, l, kl, "-1.0 (the density of the atoms)");
    } else if (key == "RCUT") {
      float r = 0.0f;
      // 0.0 stands for "not given": Phase_Report then puts RMax_All here if a pattern has QBroad
      // or the phase has a positive delta.
      ph.RCut = Reals(kl.Args, 1, &r) ? r : 0.0f;
      if (!Reals(kl.Args, 1, &r)) Default_Taken(name, l, kl, "0.0");
    } else if (key == "SRATIO") {
      float r = 1.0f;
      ph.SRatio = Reals(kl.Args, 1, &r) ? r : 1.0f;
      if (!Reals(kl.Args, 1, &r)) Default_Taken(name, l, kl, "1.0");
    } else if (key == "DELTAS") {
      Values_Sigma(kl, v, s);
      // The order on the line is fixed, Delta1 and then Delta2. A second value that is left out is
      // stored as 0 if the string module fills only what it finds.
      ph.Delta1 = v[0];
      ph.Delta2 = v[1];
      ph.Delta1_Sigma = s[0];
      ph.Delta2_Sigma = s[1];
    } else if (key == "SHARPF") {
      Values_Sigma(kl, v, s);
      ph.Sharp_Factor = v[0];
      ph.Sharp_Sigma = s[0];
      Sharp_Active[static_cast<std::size_t>(k)] = true;
    } else if (key == "MODEL_SHARPF") {
      const auto w = Words(kl.Args);
      std::string model = w.empty() ? std::string() : Fit(w[0], 10);
      if (model != "EXPONENT" && model != "FACTOR") model = "Factor";
      if (model == "FACTOR") model = "FACTOR";
      Sharp_Model[static_cast<std::size_t>(k)] = model;
      // The codes 1 to 3 are those of Set_Distance_Sharpening; 4 is outside them and so means that
      // no pairs are selected by distance. A second word that is not recognised has the same
      // result.
      int mode = 4;
      if (w.size() >= 2) {
        if (w[1] == "RESTR_DIST") mode = 1;
        else if (w[1] == "INTRA_DIST") mode = 2;
        else if (w[1] == "ALL_DIST") mode = 3;
      }
      Sharp_Dist_Mode[static_cast<std::size_t>(k)] = mode;
      // Any third word switches the list on, whatever it says, and does so for all phases.
      if (w.size() >= 3) Write_Sharp_List = true;
    } else if (key == "SPSIZE" || key == "SPHSIZE") {
      const int n = Values_Sigma(kl, v, s);
      if (n < 2)
        Terminate_With_Message("The instruction SPHSIZE should be given as: SPHSIZE  n  D Given as: " +
                               ftext::Trimmed_Both_Tabs(kl.Work));
      const long order = std::lround(v[0]);
      // The first number is rounded to the nearest integer, so 4.6 becomes 5. An order outside 3
      // to 1000 is replaced by 5 without a note.
      ph.NSize = (order >= 3 && order <= 1000) ? static_cast<int>(order) : 5;
      ph.Diameter = v[1];
      ph.Diameter_Sigma = s[1];
    } else if (key == "PAIRFILE") {
      ph.Write_Pairs = true;
      ph.Pairs_File = Fit(kl.Text(), 140);
      if (ph.Pairs_File.empty()) ph.Pairs_File = "pdf_pairs.dat";
      Screen(" => Information on calculated pairs is in '" + ftext::Trimmed_Both_Tabs(ph.Pairs_File) + "' file");
    } else if (key == "RESTR_FILE") {
      // This name hides the parameter of the same name until the end of the branch: here it is the
      // restraint file, not the .gmx file.
      const std::string name = Fit(Cut_Comment(kl.Text()), 512);
      Restraint_File[static_cast<std::size_t>(k)] = name;
      // Both exclusions are lifted again here, so NOREST_ANGL and NOREST_DIST have an effect only
      // on lines that follow RESTR_FILE.
      NoRest_Angl[static_cast<std::size_t>(k)] = false;
      NoRest_Dist[static_cast<std::size_t>(k)] = false;
      if (name.empty()) {
        Restraints_On[static_cast<std::size_t>(k)] = false;
      } else {
        Restraints_On[static_cast<std::size_t>(k)] = true;
        Screen(" => Information on distance and angle restraints is in '" + name + "' file");
        if (!units::File_Exists(name)) {
          Restraints_On[static_cast<std::size_t>(k)] = false;
          Terminate_With_Message("Restraint file: " + name + " Not Found!");
        }
        gemlat::Read_File_Line_List(name, Restraint_Lines[static_cast<std::size_t>(k)]);
        if (gemlat::Structure_IO_Error) {
          Say_Refusal(ftext::Trimmed_Both_Tabs(gemlat::Structure_IO_Message));
          // Set here because Read_GMX_Input returns at once on false without touching ok itself.
          ok = false;
          return false;
        }
      }
    } else if (key == "NOREST_ANGL") {
      NoRest_Angl[static_cast<std::size_t>(k)] = true;
    } else if (key == "NOREST_DIST") {
      NoRest_Dist[static_cast<std::size_t>(k)] = true;
    } else if (key == "DEBUG") {
      ph.Debug_On = true;
      ph.Debug_File = Fit(kl.Text(), 140);
      // A DEBUG line without a file name switches debugging on but leaves the unit number as it
      // was.
      if (!ph.Debug_File.empty()) ph.Lun_Debug = 10;
    }
  }
  return true;
}

// --------------------------------------------------------------- phase set-up
// Thermal parameters as U, occupancies rescaled so that the first atom with any
// occupancy gets its site fraction.
bool Setup_Atoms(int k) {
  gemlat::Atom_List_Type& atoms = Asym_Atoms[static_cast<std::size_t>(k)];
  const gemlat::Cell_Type& cell = Unit_Cells[static_cast<std::size_t>(k)];
  const float multip = static_cast<float>(Space_Groups[static_cast<std::size_t>(k)].Multiplicity);
  for (int i = 0; i < atoms.N_Atoms; ++i) {
    gemlat::Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    if (a.Th_Type.rfind("isotr", 0) == 0) {
      // The limit also catches tiny positive values up to 0.001, not just the zero or negative
      // ones that the message speaks of.
      if (a.Biso <= 0.001f) {
        Screen(" => Warning! Atom " + ftext::Trimmed_Both_Tabs(a.Label) +
               " has a zero or negative Biso -> changed to Biso=0.1");
        a.Biso = 0.1f;
      }
      // Beta serves as the step between because both conversions take the cell: the resulting six
      // U components then describe an isotropic motion in the axes of this cell, oblique ones
      // included.
      a.U = gemlat::Convert_Beta_To_U(gemlat::Convert_Biso_To_Beta(a.Biso, cell), cell);
      a.U_Type = "u_ij";
    } else if (a.Th_Type.rfind("aniso", 0) == 0) {
      // Any other U_Type leaves the six numbers as they were read, taken to be U already.
      if (a.U_Type.rfind("beta", 0) == 0)
        a.U = gemlat::Convert_Beta_To_U(a.U, cell);
      else if (a.U_Type.rfind("b_ij", 0) == 0)
        a.U = gemlat::Convert_B_To_U(a.U);
    }
  }
  int ref = -1;
  for (int i = 0; i < atoms.N_Atoms && ref < 0; ++i)
    if (atoms.Atoms[static_cast<std::size_t>(i)].Occ != 0.0f) ref = i;
  // A phase with no atoms at all is not refused at this point; the test is for a list whose
  // occupancies are all zero, which would give no atom to scale by.
  if (atoms.N_Atoms > 0 && ref < 0)
    return Refuse("Error: every atom of phase " + std::to_string(k + 1) + " has occupancy 0");
  if (ref >= 0 && multip > 0.0f) {
    const gemlat::Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(ref)];
    // Computed before the loop, since the loop rescales the reference atom too. With a group
    // multiplicity of 8 and a first atom of Mult 4 and Occ 1, f is 4 / 8 / 1 = 0.5; an atom
    // written with Occ 2 then becomes 1.0. The ratios between atoms are unchanged.
    const float f = static_cast<float>(a.Mult) / multip / a.Occ;
    for (int i = 0; i < atoms.N_Atoms; ++i) atoms.Atoms[static_cast<std::size_t>(i)].Occ *= f;
  }
  return true;
}

// More than a report: it also fills Formula, RCut, Mean_Scatt, Number_Density and NPairs of the
// phase. It needs the patterns and RMax_All to be complete, the occupancies rescaled by
// Setup_Atoms and the cell atoms built. It returns false when the composition, scattering power or
// volume cannot be used.
bool Phase_Report(int k) {
  PDF_Phase_Type& ph = Phases[static_cast<std::size_t>(k)];
  const gemlat::Atom_List_Type& atoms = Asym_Atoms[static_cast<std::size_t>(k)];
  const gemlat::Space_Group_Type& spg = Space_Groups[static_cast<std::size_t>(k)];
  const float multip = static_cast<float>(spg.Multiplicity);
  units::Write_Record(Lun_Out, "");
  units::Write_Record(Lun_Out, fortio::Format("(A,I2,A)", std::string(" ==============> Phase "), k + 1,
                                              std::string(" :")));
  units::Write_Record(Lun_Out, "");
  Both(" => Concentration of the phase '" + ftext::Trimmed_Both_Tabs(ph.Title) + "' is " +
       fortio::Format("(F5.2)", ph.Concentration));
  gemlat::Write_Cell_Metrics(Cells[static_cast<std::size_t>(k)], Lun_Out);
  gemlat::Write_SpaceGroup_Info(spg, Lun_Out);
  gemlat::Write_GMX_Atoms(atoms, Lun_Out);
  // One flag for all phases, so after a SUPCEL line has asked for the list, later phases are
  // listed too.
  if (List_Cell_Atoms) {
    units::Write_Record(Lun_Out, "");
    units::Write_Record(Lun_Out, " => List of atom positions in the generated super-cell:");
    units::Write_Record(Lun_Out, "");
    units::Write_Record(Lun_Out,
                        "           Label       ScattFact          X           Y           Z         Biso         Occ         U(11)       U(22)       U(33)       U(12)       U(13)       U(23)");
    for (const auto& a : Cell_Atoms[static_cast<std::size_t>(k)].Atoms) {
      std::string label = a.Label;
      // Pads a short label and cuts a long one, which keeps the number columns aligned.
      label.resize(20, ' ');
      std::string sfac = a.Sfac_Symbol;
      sfac.resize(4, ' ');
      units::Write_Record(Lun_Out, "    Atom " + label + sfac + "  " +
                                       fortio::Format("(4F12.6,7F12.5)", a.X[0], a.X[1], a.X[2], a.Biso,
                                                      a.Occ, a.U[0], a.U[1], a.U[2], a.U[3], a.U[4], a.U[5]));
    }
    units::Flush(Lun_Out);
  }
  // Composition.
  if (!ftext::Trimmed_Both_Tabs(ph.Formula).empty()) {
    Screen(" => The formula you've entered is: " + ftext::Trimmed_Both_Tabs(ph.Formula));
  } else {
    std::vector<std::string> syms;
    std::vector<float> sums;
    for (const auto& a : atoms.Atoms) {
      // After Setup_Atoms an occupancy is a fraction of the general position, so times the
      // multiplicity it is the number of atoms per unit cell: 0.5 in a group of multiplicity 8
      // counts 4.
      const float n = multip * a.Occ;
      auto it = std::find(syms.begin(), syms.end(), a.Chem_Symbol);
      if (it == syms.end()) {
        syms.push_back(a.Chem_Symbol);
        sums.push_back(n);
      } else {
        sums[static_cast<std::size_t>(it - syms.begin())] += n;
      }
    }
    std::string f;
    for (std::size_t i = 0; i < syms.size(); ++i)
      f += ftext::Trimmed_Both_Tabs(syms[i]) + ftext::Trimmed_Both_Tabs(fortio::Format("(F12.3)", sums[i]));
    ph.Formula = Fit(f, 140);
    Screen(" => The calculated formula is: " + ftext::Trimmed_Both_Tabs(ph.Formula));
  }
  std::vector<std::string> fsym;
  std::vector<float> fcount;
  int distinct = 0;
  std::string fmessage;
  // A typed formula and a calculated one take the same path from here, so the scattering means
  // below rest on the formula and not directly on the atom list.
  if (!Parse_Chemical_Formula(ftext::Trimmed_Both_Tabs(ph.Formula), 20, fsym, fcount, nullptr, &distinct, &fmessage))
    return Refuse(fmessage);
  float total = 0.0f;
  for (float c : fcount) total += c;
  ph.Mean_Scatt.assign(static_cast<std::size_t>(NPatt), 0.0f);
  for (int p = 0; p < NPatt; ++p) {
    const PDF_Pattern& pat = Patterns[static_cast<std::size_t>(p)];
    // The first pattern that meets the condition fixes RCut for the phase, and then the test fails
    // for the rest. RMax_All is the largest RMax of all patterns, so the value suits each of them.
    if (ph.RCut <= 0.0001f && (pat.QBroad > 0.0f || ph.Delta1 > 0.0f || ph.Delta2 > 0.0f))
      ph.RCut = RMax_All;
    float mean = 0.0f;
    for (std::size_t j = 0; j < fsym.size(); ++j) {
      std::string sym;
      int z = 0;
      gemlat::Get_Chem_Symbol(fsym[j], sym, &z);
      // X-rays weigh a species by its atomic number and neutrons by its scattering length, both
      // averaged over the atom fractions of the formula. For H2O with X-rays: 2/3 x 1 + 1/3 x 8 =
      // 3.333.
      float b = static_cast<float>(z);
      if (pat.Radiation == 1) gemlat::Get_Neutron_Scattering_Length(sym, b);
      mean += (total > 0.0f ? fcount[j] / total : 0.0f) * b;
    }
    // Only an exact zero is refused. A negative mean is possible with neutrons, as some scattering
    // lengths are negative, and it passes.
    if (mean == 0.0f)
      return Refuse("Error: the mean scattering power of phase " + std::to_string(k + 1) +
                    " is zero for pattern " + std::to_string(p + 1) +
                    " (no atoms, or elements the tables do not know)");
    ph.Mean_Scatt[static_cast<std::size_t>(p)] = mean;
  }
  // Species check.
  std::vector<std::string> seen;
  for (const auto& a : atoms.Atoms)
    if (std::find(seen.begin(), seen.end(), a.Chem_Symbol) == seen.end()) seen.push_back(a.Chem_Symbol);
  const int na = static_cast<int>(seen.size());
  // Compares how many different species each side has: a formula SiO2 with Si, O and Al among the
  // atoms gives 2 against 3 and is refused.
  if (na != distinct) {
    const std::string m1 = "Error: There is a discrepancy in the number of different chemical species.";
    const std::string m2 = fortio::Format("(A,I2,A,I2,A)", std::string("       I've found "), distinct,
                                          std::string(" in chemical formula and "), na,
                                          std::string(" on the list in the gmx file."));
    gemlat::Set_Structure_IO_Error(m1 + m2);
    Screen("");
    Screen(" " + m1);
    Screen(" " + m2);
    // The message takes two lines on the screen, so Say_Refusal is not used and the rule that the
    // first reason is kept is repeated here.
    if (Refusal().empty()) Refusal() = m1 + " " + ftext::Trimmed_Both(m2);
    return false;
  }
  // Densities, in the unit cell the atoms and the group describe (also with a super-cell).
  const float volume = Unit_Cells[static_cast<std::size_t>(k)].Direct_Volume;
  float mass_density = ph.Mass_Density;
  if (volume <= 0.0f) return Refuse("Error: the cell of phase " + std::to_string(k + 1) + " has no volume");
  // Without a given density both values come from the cell content. The mass density found this
  // way is only printed; ph.Mass_Density keeps its negative mark.
  if (ph.Mass_Density < 0.0f) {
    float wsum = 0.0f, msum = 0.0f;
    for (const auto& a : atoms.Atoms) {
      const float w = multip * a.Occ;
      float m = 0.0f;
      gemlat::Get_Atomic_Mass(a.Chem_Symbol, m);
      wsum += w;
      msum += w * m;
    }
    mass_density = msum * 1.66058f / volume;
    ph.Number_Density = wsum / volume;
  } else {
    float mean_mass = 0.0f;
    for (std::size_t j = 0; j < fsym.size(); ++j) {
      float m = 0.0f;
      gemlat::Get_Atomic_Mass(fsym[j], m);
      mean_mass += (total > 0.0f ? fcount[j] / total : 0.0f) * m;
    }
    if (mean_mass <= 0.0f)
      return Refuse("Error: the formula of phase " + std::to_string(k + 1) + " has no known mass");
    // From g/cm^3 to atoms per A^3 by the Avogadro number, with the powers of ten reduced to the
    // factor 10. Water with 1.0 g/cm^3 and a mean mass of 6.005 per atom gives 6.0221 / 60.05 =
    // 0.1003.
    ph.Number_Density = ph.Mass_Density * 6.0221f / (10.0f * mean_mass);
  }
  Screen(" => The Number Density of the compound is " + fortio::Format("(F9.6)", ph.Number_Density));
  Screen(" => The Mass Density of the compound is " + fortio::Format("(F9.6)", mass_density) + " g/cm^3");
  // Each unordered pair once, including an atom with itself: 3 atoms in the asymmetric unit give 6
  // pairs.
  ph.NPairs = atoms.N_Atoms * (atoms.N_Atoms + 1) / 2;
  if (spg.Centred == 1) {
    Screen("");
    Screen("    Warning! Acentric SPG, for refinement don't forget to fix the appropriate coordinates of one atom");
    Screen("");
  }
  return true;
}

}  // namespace

// Empty after a reading that went through. The reference is to shared text that the next
// Read_GMX_Input clears, so copy it if it is to be kept.
const std::string& Gmx_Refusal() { return Refusal(); }

void Read_GMX_Input(std::string_view code, std::string_view mode, bool& ok) {
  ok = true;
  No_Write_Sigma = false;
  Global_Iterations = 1;
  NPatt = NPhase = 0;
  const std::string name = ftext::Trimmed_Both_Tabs(code) + ".gmx";
  // Has to come before the first possible refusal, because Say_Refusal keeps an older reason if it
  // finds one.
  Refusal().clear();
  gemlat::Reset_Structure_IO_Error();
  gemlat::Read_File_Line_List(name, Input_Lines);
  if (gemlat::Structure_IO_Error || Input_Lines.Nlines <= 0) {
    Say_Refusal(gemlat::Structure_IO_Error ? ftext::Trimmed_Both_Tabs(gemlat::Structure_IO_Message)
                                           : "The file " + name + " holds no line");
    ok = false;
    return;
  }
  const int nlines = Input_Lines.Nlines;
  // A NUL byte is no character of a text: inside a keyword it hides the line, inside a
  // value it makes it no number, inside a name it cuts the name of a file.
  for (int l = 1; l <= nlines; ++l) {
    const std::string& text = Input_Lines.Line[static_cast<std::size_t>(l - 1)];
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
      ok = Refuse(" => Line " + std::to_string(l) + " of " + name + " holds a NUL byte at its column " + std::to_string(nul + 1) +
                  ": '" + ftext::Visible(ftext::Trimmed_Both_Tabs(text)).substr(0, 80) + "'");
      return;
    }
  }
  Pattern_Start.fill(nlines);
  Phase_Start.fill(nlines);
  Pattern_Start[0] = Phase_Start[0] = 1;
  for (int l = 1; l <= nlines; ++l) {
    // The same trimming and upper-casing as in Split, so an indented or lower-case "phase_1"
    // starts a block here and is recognised there too.
    const std::string w = ftext::Upper(Fit(Left_Adjust(Input_Lines.Line[static_cast<std::size_t>(l - 1)]), kWork_Len));
    if (w.rfind("PHASE_", 0) == 0) {
      // Tested before the start is stored, so a file with too many phases is refused instead of
      // writing past the table.
      if (NPhase >= kMax_Phases) { ok = Refuse(" => Too many phases in this file "); return; }
      Phase_Start[static_cast<std::size_t>(NPhase++)] = l;
    } else if (w.rfind("PATTERN_", 0) == 0) {
      if (NPatt >= kMax_Patterns) { ok = Refuse(" => Too many patterns in this file "); return; }
      Pattern_Start[static_cast<std::size_t>(NPatt++)] = l;
    }
  }
  if (NPatt == 0) NPatt = 1;
  if (NPhase == 0) NPhase = 1;
  // Closes the last pattern by putting the first phase line into the slot after it.
  if (Phase_Start[0] > 1) Pattern_Start[static_cast<std::size_t>(NPatt)] = Phase_Start[0];
  Pattern_Active.assign(static_cast<std::size_t>(NPatt), true);

  const std::string c = ftext::Trimmed_Both_Tabs(code);
  Both(" => Initial information taken from '" + c + ".gmx' file");
  Both(" => Number of patterns found in file " + c + ".gmx :" + fortio::Format("(I2)", NPatt));
  Both(" => Number of phases   found in file " + c + ".gmx :" + fortio::Format("(I2)", NPhase));

  Patterns.assign(static_cast<std::size_t>(NPatt), PDF_Pattern{});
  for (int p = 0; p < NPatt; ++p) {
    const int first = Pattern_Start[static_cast<std::size_t>(p)];
    int last;
    if (p + 1 < NPatt) last = Pattern_Start[static_cast<std::size_t>(p + 1)] - 1;
    else if (Phase_Start[0] > 1) last = Phase_Start[0] - 1;
    else last = nlines;
    if (!Read_Pattern_Block(p, first, last, name)) { ok = false; return; }
    units::Flush(Lun_Out);
  }
  RMin_All = 0.0f;
  RMax_All = 0.0f;
  for (const auto& p : Patterns) {
    RMin_All = std::min(RMin_All, p.RMin);
    // Needed before the phases are read, as Phase_Report takes it for a cut-off that was not
    // given.
    RMax_All = std::max(RMax_All, p.RMax);
  }

  Cells.assign(static_cast<std::size_t>(NPhase), gemlat::Cell_Type{});
  Unit_Cells.assign(static_cast<std::size_t>(NPhase), gemlat::Cell_Type{});
  Space_Groups.assign(static_cast<std::size_t>(NPhase), gemlat::Space_Group_Type{});
  Asym_Atoms.assign(static_cast<std::size_t>(NPhase), gemlat::Atom_List_Type{});
  Cell_Atoms.assign(static_cast<std::size_t>(NPhase), gemlat::Atom_List_Type{});
  Phases.assign(static_cast<std::size_t>(NPhase), PDF_Phase_Type{});
  Restraints_On.fill(false);
  for (auto& s : Restraint_File) s.clear();
  Lmv_Commands.clear();
  List_Cell_Atoms = false;

  for (int k = 0; k < NPhase; ++k) {
    // An error left by the previous step would otherwise be taken for a failure of this phase.
    gemlat::Reset_Structure_IO_Error();
    gemlat::Read_Structure_File(name, Cells[static_cast<std::size_t>(k)],
                                Space_Groups[static_cast<std::size_t>(k)],
                                Asym_Atoms[static_cast<std::size_t>(k)], mode, k + 1, nullptr,
                                &Input_Lines);
    if (gemlat::Structure_IO_Error) {
      // A phase the structure reader could not read is not calculated on what it left.
      const std::string m = "Error reading the structure of phase " + std::to_string(k + 1) +
                            ": " + gemlat::Structure_Read_Failure(name);
      gemlat::Set_Structure_IO_Error(m);
      Say_Refusal(m);
      ok = false;
      return;
    }
    for (const std::string& n : gemlat::Structure_Read_Notes()) Both(" => " + n);
    if (Space_Groups[static_cast<std::size_t>(k)].Multiplicity <= 0 ||
        Cells[static_cast<std::size_t>(k)].Direct_Volume <= 0.0f) {
      ok = Refuse("Error: phase " + std::to_string(k + 1) +
                  " needs a CELL and a SPGR line (no cell or space group was read)");
      return;
    }
    // Tested on the cell as typed, before SUPCEL changes it: a 2 x 1 x 1 super-cell of a
    // tetragonal cell no longer has a equal to b and would be refused.
    if (const std::string misfit = Cell_Misfit(k); !misfit.empty()) {
      ok = Refuse(misfit);
      return;
    }
    // Setup_Atoms converts the thermal parameters with this copy, SUPCEL multiplies its lengths
    // into Cells, and the densities use its volume, so it has to be made before any of them.
    Unit_Cells[static_cast<std::size_t>(k)] = Cells[static_cast<std::size_t>(k)];
    if (!Setup_Atoms(k)) { ok = false; return; }
    Phases[static_cast<std::size_t>(k)].Supercell = {1, 1, 1};
    const int first = Phase_Start[static_cast<std::size_t>(k)];
    const int last = (k + 1 < NPhase) ? Phase_Start[static_cast<std::size_t>(k + 1)] - 1 : nlines;
    if (!Read_Phase_Block(k, first, last, name, ok)) return;
    // After the keywords, because the phase now carries its final Supercell, and before the
    // report, which may list these atoms.
    Build_Cell_Atom_Arrays(k + 1, Asym_Atoms[static_cast<std::size_t>(k)],
                           Space_Groups[static_cast<std::size_t>(k)],
                           Phases[static_cast<std::size_t>(k)], Cell_Atoms[static_cast<std::size_t>(k)]);
    if (!Phase_Report(k)) { ok = false; return; }
    units::Flush(Lun_Out);
  }
  float csum = 0.0f, wsum = 0.0f;
  // Concentrations and weights are scaled to a sum of 1 once all are known: weights 1 and 3 become
  // 0.25 and 0.75. The report of each phase has therefore shown the concentration as typed. A sum
  // of zero leaves the values alone, as there is nothing to divide by.
  for (const auto& ph : Phases) csum += ph.Concentration;
  for (const auto& p : Patterns) wsum += p.Weight;
  if (csum != 0.0f)
    for (auto& ph : Phases) ph.Concentration /= csum;
  if (wsum != 0.0f)
    for (auto& p : Patterns) p.Weight /= wsum;
}

}  // namespace pairan
