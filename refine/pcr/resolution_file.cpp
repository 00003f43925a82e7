#include "refine/pcr/resolution_file.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/base/run_error.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"

namespace rivano {

namespace {

// Whether the state may differ from a new one: set whenever it is handed out, cleared by a
// reset, which leaves a state nobody has reached since it was made or last reset (no file
// open, every pattern clear) as it is.
bool Handed_Out = false;

}  // namespace

Resolution_File_State& Resolution_Files() {
  static Resolution_File_State state;
  Handed_Out = true;
  return state;
}

namespace {

constexpr int kListingUnit = 7;

void Close_File() {
  Resolution_File_State& st = Resolution_Files();
  int u = -1;
  if (!st.Open_File.empty() && units::Inquire_Name(st.Open_File, u) && u == Res_Unit) units::Close(Res_Unit);
  st.Res_File_Open = false;
  st.Open_File.clear();
}

// A line of the file that the units refused (longer than they read, a fault of the device)
// since the reading of a section began: the reading fails naming it, as the section does
// not end there.
std::string& Unreadable() {
  static std::string line;
  return line;
}

int Read_Res_Record(std::string& record) {
  const int rc = units::Read_Record(Res_Unit, record);
  if (rc > 0 && Unreadable().empty()) Unreadable() = units::Unreadable_Line(Res_Unit);
  return rc;
}

// One line of the file as the reader sees it: cut to 132 characters, leading blanks moved
// to the end. False at end of file or when the line cannot be read.
bool Next_Line(std::string& raw, std::string& adj) {
  if (Read_Res_Record(raw) != 0) return false;
  raw = ftext::Fixed(raw, Res_Line_Length);
  adj = ftext::Adjustl(raw);
  return true;
}

bool Skipped(const std::string& adj) { return adj[0] == '!' || adj[0] == '#' || ftext::Len_Trim(adj) == 0; }

bool Starts(const std::string& adj, std::string_view key) { return adj.compare(0, key.size(), key) == 0; }

// The text from 1-based column c on.
std::string_view From(const std::string& adj, std::size_t c) {
  return c > adj.size() ? std::string_view() : std::string_view(adj).substr(c - 1);
}

// A value of the file that is no finite number (NaN, an infinity, a number beyond the range
// of a real) since the reading of a section began: the reading fails naming its line, as a
// value so read would make every width of the pattern NaN or that of a parameter 0.
std::string& Not_Finite() {
  static std::string line;
  return line;
}

// Notes the first value of the line just read that is no finite number; false when there is one.
bool Finite_Or_Noted(std::string_view text, bool finite) {
  if (finite) return true;
  if (Not_Finite().empty()) {
    std::string shown = ftext::Visible(ftext::Trim(ftext::Adjustl(text)));
    if (shown.size() > 60) shown = shown.substr(0, 60) + "...";
    Not_Finite() = "line " + std::to_string(units::Line_Reached(Res_Unit)) + " holds a value that is no finite number: '" +
                   shown + "'";
  }
  return false;
}

template <class T>
bool Finite_Value(const T& v) {
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(v);
  return true;
}

// A value of the line just read that the rule for numbers refuses (no number, no finite
// one, one beyond a 4-byte real: "WAVE 1.54056 abc 0.5", "1,5" for U): the reading fails
// naming the line, its text and the value, as one so passed over or shifted would leave a
// wavelength or a width of its own.
// What the refused line holds, after "line L holds ": the line and the value refused in it
// ("'1.5 x 3', where 'x' is no number"), or the value alone when it is the whole line
// ("'1.5;3', which is no number: ...").
std::string& Refused_Holds() {
  static std::string holds;
  return holds;
}

void Note_Refused(std::string_view text, std::string_view detail, long long line) {
  if (!Not_Finite().empty() || detail.empty()) return;
  std::string shown = ftext::Visible(ftext::Trim(ftext::Adjustl(text)));
  if (shown.size() > 60) shown = shown.substr(0, 60) + "...";
  const std::string said = ftext::Visible(detail);
  const std::string token = "'" + shown + "' ";
  Refused_Holds() = said.compare(0, token.size(), token) == 0 ? "'" + shown + "', which " + said.substr(token.size())
                                                              : "'" + shown + "', where " + said;
  Not_Finite() = "line " + std::to_string(line) + " holds " + Refused_Holds();
}

// The file being read, for the notes of its lines.
std::string Res_File() { return Resolution_Files().Open_File; }

// Why the last read of Values failed.
std::string& Values_Why() {
  static std::string why;
  return why;
}

// Free-format values of a line; nothing is stored unless every value reads, and a value the
// rule refuses is noted (and nothing stored). A line that holds more numbers than are read
// (the rest of it is not used) is told.
template <class... A>
bool Values(std::string_view text, A&... out) {
  std::tuple<A...> tmp{out...};   // a null keeps the value the variable holds
  const fortio::Status st = std::apply([&](auto&... t) { return fortio::Read_List_Keeping(text, t...); }, tmp);
  Note_Refused(text, fortio::Refusal_Detail(st), units::Line_Reached(Res_Unit));
  if (!st.ok()) {
    Values_Why() = Read_Failure_Why(st, sizeof...(A));
    return false;
  }
  const bool finite = std::apply([](const auto&... t) { return (Finite_Value(t) && ...); }, tmp);
  if (!Finite_Or_Noted(text, finite)) return false;
  std::tie(out...) = tmp;
  Note_Extra_Values(Res_File(), units::Line_Reached(Res_Unit), text, sizeof...(A));
  return true;
}

// A keyword line is not used when its values cannot all be read: the run says so (a value
// the rule refuses fails the reading instead).
void Line_Not_Used(std::string_view key, std::string_view why) {
  if (!Not_Finite().empty()) return;
  Note_Value_Taken(Res_File(), units::Line_Reached(Res_Unit),
                   "the " + std::string(key) + " line cannot be read (" + std::string(why) + "): it is not used");
}
template <class... A>
bool Key_Values(std::string_view key, std::string_view text, A&... out) {
  if (Values(text, out...)) return true;
  Line_Not_Used(key, Values_Why());
  return false;
}

// A profile function of a PROF or NPROF line beyond those that have an entry is refused at
// its line, as the control file's Npr is at its field.
bool Profile_Function_Known(std::string_view text, int npr) {
  if (npr >= 0 && npr <= kLast_Profile_Function) return true;
  Note_Refused(text, "the profile function " + std::to_string(npr) + " has no entry (0 to " +
                         std::to_string(kLast_Profile_Function) + ")",
               units::Line_Reached(Res_Unit));
  return false;
}

bool Word(std::string_view key, std::string_view text, std::string& w) {
  std::string t(6, ' ');
  if (!fortio::Read_List(text, fortio::Chars{t, 6}).ok()) {
    Line_Not_Used(key, "it gives no word");
    return false;
  }
  w = t;
  return true;
}

// The records of unit 13 for a free-format list that runs over several lines, and what
// each held (for the line of a value that is no finite number).
class Res_Source : public fortio::Record_Source {
 public:
  bool Next(std::string& record) override {
    if (Read_Res_Record(record) != 0) return false;
    record = ftext::Fixed(record, Res_Line_Length);
    read.emplace_back(units::Line_Reached(Res_Unit), record);
    return true;
  }
  std::vector<std::pair<long long, std::string>> read;
};

// The first record of a list whose items include one that is no finite number.
void Note_Not_Finite_Record(const Res_Source& src) {
  if (!Not_Finite().empty()) return;
  for (const auto& [line, text] : src.read) {
    std::string words(text);
    for (char& c : words)
      if (c == ',' || c == '\t') c = ' ';
    std::size_t at = 0;
    while ((at = words.find_first_not_of(' ', at)) != std::string::npos) {
      const std::size_t end = std::min(words.find(' ', at), words.size());
      float v = 0.0f;
      if (fortio::Read_List(std::string_view(words).substr(at, end - at), v).ok() && !std::isfinite(v)) {
        std::string shown = ftext::Visible(ftext::Trim(ftext::Adjustl(text)));
        if (shown.size() > 60) shown = shown.substr(0, 60) + "...";
        Not_Finite() = "line " + std::to_string(line) + " holds a value that is no finite number: '" + shown + "'";
        return;
      }
      at = end;
    }
  }
}

std::string Pattern_Words(int p) {
  return "resolution file " + std::string(ftext::Trim(pcr::Files(p).Resolution_Name)) + " of pattern " +
         fortio::Format("(I0)", p);
}

// An orderly end of the reading: the message names the file and the pattern.
void Fail(int p, std::string_view what) {
  Close_File();
  // A line the units refused, or a value the rule for numbers refused, is the cause of what
  // follows from it.
  std::string text(what);
  if (!Unreadable().empty()) text = Unreadable();
  else if (!Not_Finite().empty() && Not_Finite() != what) text += " (" + Not_Finite() + ")";
  else if (!Not_Finite().empty()) text = Not_Finite();
  Set_Run_Error(" => Error in the " + Pattern_Words(p) + ": " + text);
}

// The columns of a table read from the file, committed to the pattern only when complete.
struct Table {
  int cols = 0;
  std::vector<float> v;   // row-major, cols per row
  float At(int row, int col) const { return v[static_cast<std::size_t>(row * cols + col)]; }
  int Rows() const { return cols ? static_cast<int>(v.size()) / cols : 0; }
};

// Reads n rows of cols numbers as one free-format list from the following lines. A count of
// 0 or less still takes one line.
bool Read_Rows(int n, int cols, Table& t) {
  t.cols = cols;
  t.v.assign(static_cast<std::size_t>(std::max(n, 0) * cols), 0.0f);
  Res_Source src;
  if (n <= 0) {
    std::string skip;
    src.Next(skip);
    return true;
  }
  fortio::Targets tg;
  for (float& x : t.v) tg.Add(x);
  fortio::List_Rest rest;
  const fortio::Status st = fortio::Read_List_Each_Records(src, tg.view(), &rest);
  // A null or a slash leaves a value of the table without one: noted as a damaged number is.
  if (st.iostat == fortio::Status::IOSTAT_NO_VALUE && !src.read.empty()) {
    Note_Refused(src.read.back().second, fortio::Refusal_Detail(st), src.read.back().first);
    return false;
  }
  // A damaged number of the table is noted; a word (a keyword, END) where a row should
  // stand is a table short of its rows, which its reader names or leaves out.
  const std::string_view why = fortio::Refusal_Detail(st);
  const char c = why.size() > 1 ? why[1] : ' ';
  const bool number_like = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' ||
                           why.find("finite") != std::string_view::npos || why.find("too large") != std::string_view::npos;
  if (!src.read.empty() && number_like) Note_Refused(src.read.back().second, why, src.read.back().first);
  if (!st.ok()) return false;
  if (std::all_of(t.v.begin(), t.v.end(), [](float x) { return std::isfinite(x); })) {
    // The rest of the list's last line is not read: a number there is told.
    if (!src.read.empty()) Note_List_Rest(Res_File(), src.read.back().first, rest);
    return true;
  }
  Note_Not_Finite_Record(src);
  return false;
}

enum Column { X, G, L, SL, DL, Alpha, Beta, Shift };

std::vector<float>& Col(Resolution_Data& d, Column c) {
  switch (c) {
    case X: return d.Res_Tab_X;
    case G: return d.Res_Tab_G;
    case L: return d.Res_Tab_L;
    case SL: return d.Res_Tab_SL;
    case DL: return d.Res_Tab_DL;
    case Alpha: return d.Res_Tab_Alpha;
    case Beta: return d.Res_Tab_Beta;
    default: return d.Res_Tab_Shift;
  }
}

// Tables read so far in the current section: all of them share the abscissa.
struct Section {
  int p = 0;
  bool table_read = false;
};

// Puts table t (first column the abscissa, then the named columns) into the pattern. The
// abscissa and row count are common to every table of a pattern: a second table of the same
// section on other abscissas is refused, as it would move the first table's values.
bool Commit(Section& s, const Table& t, std::initializer_list<Column> cols, std::string_view key) {
  Resolution_Data& d = Resolution_Files()(s.p);
  const int n = t.Rows();
  if (s.table_read) {
    bool same = d.Res_Npoints() == n;
    for (int i = 0; same && i < n; ++i) same = d.Res_Tab_X[static_cast<std::size_t>(i)] == t.At(i, 0);
    if (!same) {
      Fail(s.p, "the table " + std::string(key) + " has other abscissas than the table before it");
      return false;
    }
  }
  s.table_read = true;
  for (Column c : {X, G, L, SL, DL, Alpha, Beta, Shift}) Col(d, c).resize(static_cast<std::size_t>(n), 0.0f);
  int k = 0;
  for (Column c : cols) {
    for (int i = 0; i < n; ++i) Col(d, c)[static_cast<std::size_t>(i)] = t.At(i, k);
    ++k;
  }
  return true;
}

// A table count read from a keyword line or a count line: beyond the arrays the section is
// refused.
bool Count_Fits(int p, int n) {
  if (n <= Res_Max_Rows) return true;
  Fail(p, fortio::Format("(A,I0,A,I0,A)", "a table of ", n, " rows (at most ", Res_Max_Rows, ")"));
  return false;
}

void Job_Words(int p, const std::string& w) {
  int& job = pcr::Pat(p).Job;
  const std::string_view w4 = std::string_view(w).substr(0, 4), w2 = w4.substr(0, 2), w3 = w4.substr(0, 3);
  if (w4 == "neuc" || w4 == "NEUC") job = 3;
  if (w4 == "neut") job = 1;
  if (w4 == "NEUT" && job != 3) job = 1;
  if (w2 == "xr") job = 0;
  if (w2 == "XR" && job != 2) job = 0;
  if (w3 == "xrc" || w3 == "XRC") job = 2;
}

void Tof_Job_Words(int p, const std::string& w) {
  int& job = pcr::Pat(p).Job;
  const std::string_view w4 = std::string_view(w).substr(0, 4), w3 = w4.substr(0, 3);
  if (w3 == "tof") job = -1;
  if (w3 == "TOF" && job != -3) job = -1;
  if (w4 == "tofc" || w4 == "TOFC") job = -3;
}

// The real that follows the first lower-case word of the line (else the upper-case one).
// A missing or unreadable value leaves the geometry word in force; the run says so.
bool Value_After(const std::string& adj, std::string_view lower, std::string_view upper, float& v) {
  std::size_t i = ftext::Index(adj, lower);
  std::size_t len = lower.size();
  if (i == 0) i = ftext::Index(adj, upper);
  if (i == 0) return false;
  if (Values(From(adj, i + len), v)) return true;
  if (Not_Finite().empty())
    Note_Value_Taken(Res_File(), units::Line_Reached(Res_Unit),
                     "the value after " + std::string(upper) + " on the GEOM line cannot be read (" + Values_Why() +
                         "): the geometry is set, its value not");
  return false;
}

void Geometry_Word(int p, const std::string& adj, const std::string& w) {
  Resolution_Data& d = Resolution_Files()(p);
  int& ilo = pcr::Pat(p).Ilo;
  const std::string_view w4 = std::string_view(w).substr(0, 4), w3 = w4.substr(0, 3);
  float v;
  if (w4 == "brag" || w4 == "BRAG") {
    ilo = 0;
  } else if (w4 == "deby" || w4 == "DEBY") {
    ilo = -2;
  } else if (w4 == "sync" || w4 == "SYNC") {
    ilo = 3;
    if (Value_After(adj, "sync", "SYNC", v)) {
      pcr::Inst(p).Rpolarz = v;
      d.Res_Has_Rpolarz = true;
    }
  } else if (w3 == "psd" || w3 == "PSD") {
    ilo = 1;
    if (Value_After(adj, "psd", "PSD", v)) pcr::Inst(p).PSD = v;
  } else if (w4 == "trmb" || w4 == "TRMB") {
    ilo = 2;
  } else if (w4 == "trmf" || w4 == "TRMF") {
    ilo = 4;
    if (Value_After(adj, "trmf", "TRMF", v)) pcr::Inst(p).PSD = v;
  }
}

bool Wave_Line(int p, const std::string& adj) {
  if (!Starts(adj, "WAVE")) return false;
  Pattern_Instrument& in = pcr::Inst(p);
  // A null keeps the value the pattern holds.
  float l1 = in.Lambda[0], l2 = in.Lambda[1], ratio = in.Ratio_Sign ? -in.Weight[1] : in.Weight[1];
  if (Key_Values("WAVE", From(adj, 5), l1, l2, ratio)) {
    in.Lambda = {l1, l2};
    in.Weight = {1.0f, std::fabs(ratio)};
    in.Ratio_Sign = ratio < 0 ? 1 : 0;   // the second wavelength has widths of its own
    Resolution_Files()(p).Res_Has_Wave = true;
  }
  return true;
}

bool Energy_Line(int p, const std::string& adj) {
  if (!Starts(adj, "S2ENRG")) return false;
  Tof_Resolution& t = Resolution_Files()(p).Tof;
  Key_Values("S2ENRG", From(adj, 7), t.Dtt1_i, t.Dtt2_i, t.Zero_i);
  return true;
}

// A keyword line of the parametric grammar; false when the line holds none.
bool Parametric_Keyword(int p, const std::string& adj) {
  Resolution_Data& d = Resolution_Files()(p);
  Pattern_Instrument& in = pcr::Inst(p);
  std::string w;
  float a = 0, b = 0, c = 0;
  if (Starts(adj, "JOBT")) {
    if (Word("JOBT", From(adj, 5), w)) Job_Words(p, w);
  } else if (Wave_Line(p, adj)) {
  } else if (Starts(adj, "THRG") || Starts(adj, "ENRG")) {
    a = in.Thmin, b = in.Step, c = in.Thmax;
    if (Key_Values(adj.substr(0, 4), From(adj, 5), a, b, c)) {
      in.Thmin = a;
      in.Step = b;
      in.Thmax = c;
      d.Res_Has_Range = true;
    }
  } else if (Energy_Line(p, adj)) {
  } else if (Starts(adj, "TWOTH")) {
    Key_Values("TWOTH", From(adj, 6), d.Tof.TwoThetaBank);
  } else if (Starts(adj, "CTHM")) {
    if (Key_Values("CTHM", From(adj, 5), in.Cthm)) d.Res_Has_Cthm = true;
  } else if (Starts(adj, "RKK")) {
    if (Key_Values("RKK", From(adj, 4), in.Rpolarz)) d.Res_Has_Rpolarz = true;
  } else if (Starts(adj, "GEOM")) {
    if (Word("GEOM", From(adj, 5), w)) Geometry_Word(p, adj, w);
  } else if (Starts(adj, "PROF")) {
    int n = pcr::Pat(p).Npr;
    {
      auto& P = Pcr_Model_State().Phase_Pattern_Parameters;
      a = P.V(1, phase_slot::Shape1, p), b = P.V(1, phase_slot::X_Tan, p), c = P.V(1, phase_slot::Y_Cos, p);
    }
    if (Key_Values("PROF", From(adj, 5), n, a, b, c) && Profile_Function_Known(adj, n)) {
      pcr::Pat(p).Npr = n;
      if (n != 7) {
        auto& P = Pcr_Model_State().Phase_Pattern_Parameters;
        for (int ph = 1; ph <= std::min(pcr::H().Nph, lim::NPHT); ++ph) {
          P.V(ph, phase_slot::Shape1, p) = a;
          P.V(ph, phase_slot::X_Tan, p) = b;
          P.V(ph, phase_slot::Y_Cos, p) = c;
        }
      }
    }
  } else if (Starts(adj, "ASYM")) {
    if (Key_Values("ASYM", From(adj, 5), a, b)) {
      for (Column k : {X, G, L, SL, DL, Alpha, Beta, Shift}) Col(d, k).assign(1, 0.0f);
      d.Res_Tab_SL[0] = a;
      d.Res_Tab_DL[0] = b;
      d.Res_Has_Asym = true;
    }
  } else {
    return false;
  }
  return true;
}

bool Read_Parametric(int p) {
  Resolution_Data& d = Resolution_Files()(p);
  std::string raw, adj;
  while (Next_Line(raw, adj)) {
    if (Skipped(adj) || Parametric_Keyword(p, adj)) continue;
    auto& u = d.UVWXYZ;
    if (!Values(adj, u[0][0], u[0][1], u[0][2], u[0][3], u[0][4], u[0][5])) {
      std::string text = ftext::Visible(ftext::Trim(adj));
      if (text.size() > 60) text = text.substr(0, 60) + "...";
      const std::string where = "line " + std::to_string(units::Line_Reached(Res_Unit)) + " of " + Res_File() +
                                " does not hold six numbers U V W X Y Z";
      if (!Not_Finite().empty() && !Refused_Holds().empty()) {
        // The value refused, once: the line it stands in is the resolution line.
        const std::string holds = Refused_Holds();
        Not_Finite().clear();
        Fail(p, where + ": it holds " + holds);
      } else {
        Fail(p, where + (Not_Finite().empty() ? " (" + Values_Why() + ")" : std::string()) + ": '" + text + "'");
      }
      return false;
    }
    // A second line of the widths (those of the second wavelength) when the next line begins
    // with a number; any other line is not read as one.
    float first = 0.0f;
    const bool second = Next_Line(raw, adj) && fortio::Read_List(adj, first).ok();
    if (!second || !Values(adj, u[1][0], u[1][1], u[1][2], u[1][3], u[1][4], u[1][5])) {
      u[1] = u[0];
      if (second && Not_Finite().empty())
        Note_Value_Taken(Res_File(), units::Line_Reached(Res_Unit),
                         "the second resolution line cannot be read (" + Values_Why() +
                             "): the second wavelength takes the U V W X Y Z of the first");
    }
    return true;
  }
  // The widths would all be zero: every peak a line of no width.
  Fail(p, "the file ends after its line " + std::to_string(units::Line_Reached(Res_Unit)) +
              ", before the resolution line U V W X Y Z");
  return false;
}

bool Read_Tabulated(int p) {
  Resolution_Data& d = Resolution_Files()(p);
  std::string raw, adj;
  while (Next_Line(raw, adj)) {
    if (Skipped(adj) || Wave_Line(p, adj) || Energy_Line(p, adj)) continue;
    int n = 0;
    if (!Values(adj, n) || n < 0) {
      Fail(p, "the line after the keywords does not give the number of table rows");
      return false;
    }
    if (!Count_Fits(p, n)) return false;
    Table t;
    if (!Read_Rows(n, d.Res == 8 ? 5 : 3, t)) {
      Fail(p, fortio::Format("(A,I0,A)", "the table does not hold ", n, " complete rows"));
      return false;
    }
    Section s{p, false};
    if (d.Res == 8) return Commit(s, t, {X, G, L, SL, DL}, "of the tabulated kind");
    return Commit(s, t, {X, G, L}, "of the tabulated kind");
  }
  Fail(p, "the file ends before the table");
  return false;
}

// The lookup tables of one row per line. The file ending before the last row ends the run.
bool Lookup_Table(Section& s, const std::string& raw, const std::string& adj, bool with_shift) {
  const int p = s.p;
  const std::string_view key = with_shift ? "LIST_SIG_GAM_ALF_BET_SHIFT" : "LIST_SIG_GAM_ALF_BET";
  int n = 0;
  if (!Key_Values(key, From(adj, key.size() + 1), n)) return true;
  if (!Count_Fits(p, n)) return false;
  if (Pcr_Debug_Unit > 0) units::Write_Record(Pcr_Debug_Unit, ftext::Trim(raw));
  const int cols = with_shift ? 6 : 5;
  Table t{cols, std::vector<float>(static_cast<std::size_t>(std::max(n, 0) * cols), 0.0f)};
  for (int i = 0; i < n; ++i) {
    std::string row, row_adj;
    const bool got = Next_Line(row, row_adj);
    bool ok = got;
    if (got) {
      if (Pcr_Debug_Unit > 0)
        units::Write_Record(Pcr_Debug_Unit, fortio::Format("(I8,2X,A)", i + 1, ftext::Trim(row)));
      float* r = &t.v[static_cast<std::size_t>(i * cols)];
      ok = with_shift ? Values(row, r[0], r[1], r[2], r[3], r[4], r[5]) : Values(row, r[0], r[1], r[2], r[3], r[4]);
    }
    if (!ok) {
      const std::string msg = with_shift
          ? " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha, beta & Shift"
          : " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta";
      const std::string where = fortio::Format("(A,I0,A)", " => Row ", i + 1, " of the " + Pattern_Words(p));
      if (Reading_For_Run() && units::Inquire_Unit(kListingUnit).opened) {
        units::Write_Record(kListingUnit, msg);
        units::Write_Record(kListingUnit, where);
      }
      Fail(p, msg.substr(4) + " (row " + fortio::Format("(I0)", i + 1) + ")");
      Show_Stop_Warning_Box(msg + "\n" + where, true);
      return false;
    }
  }
  if (with_shift) {
    if (!Commit(s, t, {X, G, L, Alpha, Beta, Shift}, key)) return false;
  } else {
    if (!Commit(s, t, {X, G, L, Alpha, Beta}, key)) return false;
    std::fill(Resolution_Files()(p).Res_Tab_Shift.begin(), Resolution_Files()(p).Res_Tab_Shift.end(), 0.0f);
  }
  Resolution_Data& d = Resolution_Files()(p);
  d.Res_List_AlfBet = d.Res_List_SigGam = true;
  if (with_shift) d.Res_List_Shift = true;
  return true;
}

// The tables of one free-format list over the lines that follow the keyword line.
bool List_Table(Section& s, const std::string& adj, std::string_view key, int cols,
                std::initializer_list<Column> names, bool Resolution_Data::*flag) {
  int n = 0;
  if (!Key_Values(key, From(adj, key.size() + 1), n)) return true;
  if (!Count_Fits(s.p, n)) return false;
  Table t;
  if (!Read_Rows(n, cols, t)) {
    // The table is left out: the run says so.
    if (Not_Finite().empty())
      Note_Value_Taken(Res_File(), units::Line_Reached(Res_Unit),
                       fortio::Format("(A,A,A,I0,A)", "the ", std::string(key), " table of ", n,
                                      " rows cannot be read whole: it is not used"));
    return true;
  }
  if (!Commit(s, t, names, key)) return false;
  Resolution_Files()(s.p).*flag = true;
  return true;
}

bool Read_Time_Of_Flight(int p) {
  Resolution_Data& d = Resolution_Files()(p);
  Tof_Resolution& t = d.Tof;
  Pattern_Instrument& in = pcr::Inst(p);
  const int res = d.Res;
  Section s{p, false};
  std::string raw, adj, w;
  while (Next_Line(raw, adj)) {
    if (Starts(adj, "END")) break;
    if (Skipped(adj)) continue;
    float a = in.Thmin, b = in.Step, c = in.Thmax;
    if (Starts(adj, "JOBT")) {
      if (Word("JOBT", From(adj, 5), w)) Tof_Job_Words(p, w);
    } else if (Starts(adj, "NPROF") || Starts(adj, "PROF")) {
      int npr = pcr::Pat(p).Npr;
      if (Key_Values(Starts(adj, "NPROF") ? "NPROF" : "PROF", From(adj, 6), npr) && Profile_Function_Known(adj, npr))
        pcr::Pat(p).Npr = npr;
    } else if (Starts(adj, "ZD2TOF")) {
      if (res == 5) {
        Key_Values("ZD2TOF", From(adj, 7), t.Zero_i, t.Dtt1_i, t.Dtt2_i);
      } else if (res == 6 && Key_Values("ZD2TOF", From(adj, 7), t.Zero_i, t.Dtt1_i)) {
        t.Dtt2_i = 0;
      }
    } else if (Starts(adj, "D2TOF")) {
      if (res == 5) {
        if (Count_Items(From(adj, 6)) == 3)
          Key_Values("D2TOF", From(adj, 6), t.Dtt1_i, t.Dtt2_i, t.Zero_i);
        else
          Key_Values("D2TOF", From(adj, 6), t.Dtt1_i, t.Dtt2_i);
      } else if (res == 6) {
        pcr::Pat(p).Npr = 10;
        Key_Values("D2TOF", From(adj, 6), t.Dtt1_i);
      }
    } else if (Starts(adj, "TOFRG")) {
      if (Key_Values("TOFRG", From(adj, 6), a, b, c)) {
        in.Thmin = t.Tof_min = a;
        in.Step = b;
        in.Thmax = t.Tof_max = c;
        d.Res_Has_Range = true;
      }
    } else if (Starts(adj, "D2TOT")) {
      Key_Values("D2TOT", From(adj, 6), t.Dtt1t_i, t.Dtt2t_i, t.xcross_i, t.wcross_i);
    } else if (Starts(adj, "ZD2TOT")) {
      Key_Values("ZD2TOT", From(adj, 7), t.Zerot_i, t.Dtt1t_i, t.Dtt2t_i, t.xcross_i, t.wcross_i);
    } else if (Starts(adj, "TWOTH")) {
      Key_Values("TWOTH", From(adj, 6), t.TwoThetaBank);
    } else if (Starts(adj, "SIGMA")) {
      Key_Values("SIGMA", From(adj, 6), t.Sig2_i, t.Sig1_i, t.Sig0_i);
    } else if (Starts(adj, "GAMMA")) {
      Key_Values("GAMMA", From(adj, 6), t.Gamma2_i, t.Gamma1_i, t.Gamma0_i);
    } else if (Starts(adj, "ALFBE")) {
      Key_Values("ALFBE", From(adj, 6), t.Alpha0_i, t.Beta0_i, t.Alpha1_i, t.Beta1_i);
    } else if (Starts(adj, "ALFBT")) {
      Key_Values("ALFBT", From(adj, 6), t.Alpha0t_i, t.Beta0t_i, t.Alpha1t_i, t.Beta1t_i);
    } else if (Starts(adj, "LIST_SIG_GAM_ALF_BET_SHIFT")) {
      if (!Lookup_Table(s, raw, adj, true)) return false;
    } else if (Starts(adj, "LIST_SIG_GAM_ALF_BET")) {
      if (!Lookup_Table(s, raw, adj, false)) return false;
    } else if (Starts(adj, "LISTALFBET")) {
      if (!List_Table(s, adj, "LISTALFBET", 3, {X, Alpha, Beta}, &Resolution_Data::Res_List_AlfBet)) return false;
    } else if (Starts(adj, "LIST_SHIFT")) {
      if (!List_Table(s, adj, "LIST_SHIFT", 2, {X, Shift}, &Resolution_Data::Res_List_Shift)) return false;
    } else if (Starts(adj, "LISTSIGGAM")) {
      if (!List_Table(s, adj, "LISTSIGGAM", 3, {X, G, L}, &Resolution_Data::Res_List_SigGam)) return false;
    }
  }
  return true;
}

}  // namespace

void Reset_Resolution_Files() {
  if (!Handed_Out) return;
  Close_File();
  // Member by member, the patterns one at a time: a whole fresh state would be a 31 KB
  // temporary on the stack.
  Resolution_File_State& s = Resolution_Files();
  for (Resolution_Data& p : s.Pat) p = Resolution_Data{};
  s.Res_Title = std::string(Res_Line_Length, ' ');
  s.Res_File_Open = false;
  std::string().swap(s.Open_File);
  s.Last_Pattern = 0;
  Handed_Out = false;
}

int Count_Items(std::string_view text, char sep) {
  std::size_t n = std::min(ftext::Len_Trim(text), text.empty() ? 0 : text.size() - 1);
  if (n == 0) return 0;
  const std::string t = ftext::Adjustl(text);
  int count = 1;
  for (std::size_t i = 0; i < n; ++i)
    if (t[i] == sep && t[i + 1] != sep) ++count;
  return count;
}

void Read_Resolution_File(int p) {
  Resolution_File_State& st = Resolution_Files();
  const int most = std::min(Res_Max_Patterns, Dims().Pattern_Limit);
  if (p < 1 || p > most) {
    Set_Run_Error(fortio::Format("(A,I3,A)", "The external instrumental function can be given only for ",
                                 most, " patterns!"));
    return;
  }
  const std::string name(ftext::Trim(pcr::Files(p).Resolution_Name));
  // Unit 13 is continued only within one reading of the control file, on the same file.
  const bool continued = st.Res_File_Open && p > st.Last_Pattern && st.Open_File == name &&
                         units::Inquire_Unit(Res_Unit).opened;
  st.Last_Pattern = p;
  if (!continued) {
    Close_File();
    units::Open_Options o;
    o.status = "old";
    o.action = "read";
    if (units::Open(Res_Unit, name, o) != 0) {
      Set_Run_Error("Error opening Instrumental Resolution File: " + name);
      return;
    }
    st.Open_File = name;
    std::string title;
    Unreadable().clear();
    if (Read_Res_Record(title) != 0) {
      Fail(p, "the file is empty");
      return;
    }
    st.Res_Title = ftext::Fixed(title, Res_Line_Length);
  }
  st.Res_File_Open = false;

  // Everything of the section starts afresh; the coefficients keep what the control file gave.
  Resolution_Data& d = st(p);
  d.Res = pcr::Pat(p).Res;
  d.File_Name = name;
  d.Res_Has_Wave = d.Res_Has_Rpolarz = d.Res_Has_Range = d.Res_Has_Cthm = d.Res_Has_Asym = false;
  d.Res_List_AlfBet = d.Res_List_SigGam = d.Res_List_Shift = false;
  for (Column c : {X, G, L, SL, DL, Alpha, Beta, Shift}) Col(d, c).clear();

  bool ok;
  Unreadable().clear();
  Not_Finite().clear();
  Refused_Holds().clear();
  if (d.Res == 4 || d.Res == 8)
    ok = Read_Tabulated(p);
  else if (pcr::Pat(p).Uni == 1)
    ok = Read_Time_Of_Flight(p);
  else
    ok = Read_Parametric(p);
  if (!ok) return;
  if (!Unreadable().empty() || !Not_Finite().empty()) {
    Fail(p, !Unreadable().empty() ? Unreadable() : Not_Finite());
    return;
  }

  const int npatt = pcr::H().NPATT;
  if (npatt < 2 || p >= npatt) {
    Close_File();
  } else if (pcr::Pat(p + 1).Res != 0 && ftext::Equal(pcr::Files(p + 1).Resolution_Name, pcr::Files(p).Resolution_Name)) {
    st.Res_File_Open = true;
  } else {
    Close_File();
  }
  const int job = std::abs(pcr::Pat(p).Job);
  if (job == 1 || job == 3) pcr::Inst(p).Cthm = 0;
}

}  // namespace rivano
