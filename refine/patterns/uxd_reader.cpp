// Socabim UXD files (INSTR 9): a keyword header with start, step and step time, then a
// block of counts or counts per second, each with or without a 2theta column, the items
// separated by tabs, semicolons, commas or blanks. A 2theta column gives each point its
// abscissa.
#include <algorithm>
#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/patterns/observed_pattern_input.h"
#include "refine/patterns/reader_support.h"

namespace rivano {

using namespace reader;

namespace {

[[noreturn]] void Uxd_Error() { Stop(" Error on Socabim UXD Intensity file, check your instr parameter! "); }

bool Starts(const std::string& line, std::string_view key) { return line.compare(0, key.size(), key) == 0; }

// The data line being read, for the messages that name an item of it.
std::string& Current_Line() {
  static std::string line;
  return line;
}

[[noreturn]] void Count_Split(std::string_view item, std::string_view why);

// The value after the first "=" of a header line: false when it is blank (the key is then
// ignored); a value that is not a number refuses the file, naming the line.
bool Key_Value(const std::string& line, float& v) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  const std::string_view rest = ftext::Trim(std::string_view(line).substr(eq + 1));
  if (rest.empty()) return false;
  float x = 0.0f;
  const fortio::Status st = fortio::Read_List_Each(rest, x);
  if (!st.ok()) Count_Split(line, "gives no number after its \"=\" (" + fortio::List_Failure_Why(st) + ")");
  v = x;
  Note_Data_Line(rest, 1);
  return true;
}

bool Number(std::string_view text, float& v) {
  const std::string_view t = ftext::Trim(text);
  if (t.empty()) return false;
  return Free_Real(t, v);
}

// A data line whose items are not the counts it seems to hold: a tab or a comma inside a
// count ("7<TAB>68" for 768) would make two of one, a second value in a field separated by
// tabs would be dropped. The file and the line are named.
[[noreturn]] void Count_Split(std::string_view item, std::string_view why) {
  const std::string shown = ftext::Visible(ftext::Trimmed_Both(item));
  const std::string line = ftext::Visible(ftext::Trimmed_Both(Current_Line()));
  const std::string what = " => Line " + std::to_string(gemlat::Line_Reached(Data_Unit)) + " of the data file " +
                           units::Inquire_Unit(Data_Unit).name + (line.empty() || line == shown ? "" : " ('" + line.substr(0, 60) + "')") +
                           ": '" + shown.substr(0, 40) + "' " + std::string(why);
  Write_Screen_Line(what);
  Write_Fatal_Record(what);
  Uxd_Error();
}

// Whether a text begins as a number does: a digit, a sign or a point first.
bool Begins_As_Number(std::string_view t) {
  const std::size_t b = t.find_first_not_of(' ');
  if (b == std::string_view::npos) return false;
  const char c = t[b];
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// An item between separators that begins as a number and is none (1E, 1.2.3, -.): the file
// is refused naming it, where a text would end the data.
void Damaged_Count(std::string_view item) {
  if (!Begins_As_Number(item)) return;
  double v = 0;
  const fortio::Number_Verdict verdict = fortio::Read_Real_Token(ftext::Trim_Both(item), true, v);
  Count_Split(item, fortio::Number_Verdict_Text(verdict == fortio::Number_Verdict::Number
                                                    ? fortio::Number_Verdict::Not_A_Number
                                                    : verdict));
}

}  // namespace

int Count_Blank_Items(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 1;
  const std::string_view t = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  int count = 1;
  for (std::size_t i = 1; i < t.size(); ++i)
    if (t[i] != ' ' && t[i - 1] == ' ') ++count;
  return count;
}

void Read_Uxd_Data(int n) {
  Observed_Pattern_Values& p = Pattern_Readers()(n);
  Pattern_Arrays_Type& a = Arrays();
  const int maxp = Max_Point();
  Listing("");
  Listing(" => Reading intensity in a UXD file, the heading of the file is written below:");
  Listing("");

  bool two_theta = false, cps = false, have_start = false, have_step = false;
  long long stated = -1;   // _STEPCOUNT: it must be the points the file holds
  long long stated_line = 0;
  std::pair<long long, std::string> empty_key{0, {}};   // the first _START or _STEPSIZE line without a value
  float step_time = 1.0f;   // counts per second without a step time are taken per 1 s
  std::string line;
  for (;;) {
    if (!Next_Line(line)) Uxd_Error();
    float t = 0.0f;
    bool present = false;
    if (Tsamp_Value(line, t, present)) p.TSAMP = t;
    else if (present) Uxd_Error();
    Listing("    " + std::string(ftext::Trim(line)));
    bool data = false;
    if (Starts(line, "_COUNTS") || Starts(line, "_CPS")) {
      data = true;
    } else if (Starts(line, "_2THETACOUNTS")) {
      data = two_theta = true;
    } else if (Starts(line, "_2THETACPS")) {
      data = two_theta = cps = true;
    } else if (Starts(line, "_START")) {
      if (Key_Value(line, p.THMIN)) have_start = true;
      else if (!have_start) empty_key = {gemlat::Line_Reached(Data_Unit), line};
    } else if (Starts(line, "_STEPSIZE")) {
      if (Key_Value(line, p.STEP)) have_step = true;
      else if (!have_step) empty_key = {gemlat::Line_Reached(Data_Unit), line};
    } else if (Starts(line, "_STEPTIME")) {
      Key_Value(line, step_time);
    } else if (Starts(line, "_STEPCOUNT")) {
      float count = 0.0f;
      if (Key_Value(line, count) && count > static_cast<float>(maxp))
        Too_Many_Points(count >= 2.0e9f ? 2000000000LL : static_cast<long long>(count));
      stated = static_cast<long long>(count);
      stated_line = gemlat::Line_Reached(Data_Unit);
    }
    if (data) {
      if (line.find('=') != std::string::npos && !Next_Line(line)) Uxd_Error();
      break;
    }
  }
  if (!have_start || !have_step || p.STEP == 0.0f) {
    // A key line without its value is passed over: the file then lacks what it gives.
    if ((!have_start || !have_step) && empty_key.first > 0)
      Write_Stop_Detail(" => The UXD file " + units::Inquire_Unit(Data_Unit).name + " gives no " +
                        (have_start ? "_STEPSIZE" : "_START") + ": line " + std::to_string(empty_key.first) + " ('" +
                        ftext::Visible(ftext::Trimmed_Both(empty_key.second)).substr(0, 60) +
                        "') gives no value 1 after its \"=\", and it is passed over");
    Uxd_Error();
  }

  if (!Next_Line(line)) Uxd_Error();
  // A tab parts two items as a blank does; a semicolon or a comma separates them when the
  // first data line does so.
  const auto tabs_as_blanks = [](std::string& l) { std::replace(l.begin(), l.end(), '\t', ' '); };
  tabs_as_blanks(line);
  char sep = 0;
  for (char c : {';', ','})
    if (line.find(c) != std::string::npos) {
      sep = c;
      break;
    }
  units::Backspace(Data_Unit);

  // With a 2theta column every point keeps the abscissa the file gives it; the counts
  // after it on the same line follow at the step.
  long long k = 0;
  float x = 0.0f;
  int on_line = 0;
  const auto store = [&](float v) {
    if (k >= maxp) Too_Many_Points(k + 1);
    a.Y(static_cast<int>(++k), n) = v;
    if (two_theta) a.TXV(static_cast<int>(k), n) = x + static_cast<float>(on_line++) * p.STEP;
  };
  bool ended = false;   // a line ended the data before the end of the file
  while (!ended && Next_Line(line)) {
    tabs_as_blanks(line);
    Current_Line() = line;
    ended = true;
    if (sep) {
      std::vector<std::string_view> pieces;
      std::string_view rest(line);
      for (;;) {
        const std::size_t at = rest.find(sep);
        pieces.push_back(rest.substr(0, at));
        if (at == std::string_view::npos) break;
        rest.remove_prefix(at + 1);
      }
      // A separator closing the line leaves no item after it.
      if (pieces.size() > 1 && ftext::Trim(pieces.back()).empty()) pieces.pop_back();
      std::size_t i = 0;
      float v = 0.0f;
      if (two_theta) {
        if (!Number(pieces[i], v)) {
          Damaged_Count(pieces[i]);   // a line of text ends the data
          break;
        }
        ++i;
      }
      // Each field is read in free form for one value: the values after it in the field are
      // passed over, and the line that holds them told.
      std::size_t held = two_theta ? fortio::Count_List_Numbers(pieces[0]) : 0, read = two_theta ? 1 : 0;
      x = v;
      on_line = 0;
      bool end = false;
      for (; i < pieces.size(); ++i) {
        if (!Number(pieces[i], v)) {
          Damaged_Count(pieces[i]);
          end = true;
          break;
        }
        held += fortio::Count_List_Numbers(pieces[i]);
        ++read;
        store(v);
      }
      if (held > read) Note_Data_Counts(line, held, read);
      if (end || (two_theta && pieces.size() < 2)) break;
    } else {
      const int items = Count_Blank_Items(line);
      const int counts = two_theta ? items - 1 : items;
      if (ftext::Trim(line).empty() || counts < 1) break;
      std::vector<float> values(static_cast<std::size_t>(items));
      fortio::Targets t;
      for (float& v : values) t.Add(v);
      fortio::String_Source src(line);
      const fortio::Status st = fortio::Read_List_Records(src, t.view());
      if (!st.ok()) {
        // A damaged count (the rule for numbers refuses it) among numbers is no end of the
        // data: the file is refused naming it; a line of text ends them.
        const std::string_view t0 = ftext::Trim_Both(line);
        if (Begins_As_Number(t0)) {
          // The rule's detail is "'9x' is no number": the word, then why.
          const std::string_view why = fortio::Refusal_Detail(st);
          const std::size_t q = why.rfind('\'');
          if (why.size() > 2 && why[0] == '\'' && q != std::string_view::npos && q > 0)
            Count_Split(why.substr(1, q - 1), why.substr(std::min(q + 2, why.size())));
          Count_Split(line, "is no line of counts");
        }
        break;
      }
      // The line is read in free form for as many values as it has blank-separated items:
      // values beyond them (a comma inside an item makes two of it) are passed over, and the
      // line told; a slash inside one leaves a count not given, which refuses the file.
      if (Free_Value_Count(line) > items) {
        Note_Data_Line(line, static_cast<std::size_t>(items));
      } else if (Free_Value_Count(line) != items) {
        const std::string_view text = ftext::Trim_Both(line);
        std::string_view bad = text;
        for (std::size_t a = 0; a < text.size();) {
          const std::size_t b = std::min(text.find(' ', a), text.size());
          if (Free_Value_Count(text.substr(a, b - a)) != 1) {
            bad = text.substr(a, b - a);
            break;
          }
          a = text.find_first_not_of(' ', b);
          if (a == std::string_view::npos) break;
        }
        Count_Split(bad, "is not one count: the items of a line without separators are separated by blanks");
      }
      x = values[0];
      on_line = 0;
      for (std::size_t j = two_theta ? 1 : 0; j < values.size(); ++j) store(values[j]);
    }
    ended = false;
  }
  // Where the counts ended: the line that is no data line, or the end of the file.
  const std::string end_of_data =
      ended ? "line " + std::to_string(gemlat::Line_Reached(Data_Unit)) + " ('" +
                  std::string(ftext::Trimmed_Both(line)).substr(0, 30) + "')"
            : std::string("the end of the file");
  if (k < 2) Uxd_Error();
  if (stated >= 0 && k != stated) {
    const std::string what = " => The data file " + units::Inquire_Unit(Data_Unit).name + " says _STEPCOUNT=" +
                             std::to_string(stated) + " (line " + std::to_string(stated_line) + "), but holds " +
                             std::to_string(k) + " intensities, the counts ending at " + end_of_data;
    Write_Screen_Line(what);
    Write_Fatal_Record(what);
    Uxd_Error();
  }
  p.NPTS = static_cast<int>(k);
  if (two_theta) {
    // The file's abscissae; the pattern counts as one of constant step only when they lie
    // on the step from the first.
    p.THMIN = a.TXV(1, n);
    p.THMAX = a.TXV(p.NPTS, n);
    const float tolerance = 1.0e-4f * std::max(1.0f, std::fabs(p.THMAX));
    bool constant = true;
    for (int i = 2; i <= p.NPTS && constant; ++i)
      constant = std::fabs(a.TXV(i, n) - (p.THMIN + static_cast<float>(i - 1) * p.STEP)) <= tolerance;
    p.Constant_Step_Flag = constant ? 1 : 0;
  } else {
    p.THMAX = p.THMIN + static_cast<float>(k - 1) * p.STEP;
    for (int i = 1; i <= p.NPTS; ++i) a.TXV(i, n) = p.THMIN + static_cast<float>(i - 1) * p.STEP;
  }
  if (cps)
    for (int i = 1; i <= p.NPTS; ++i) a.Y(i, n) *= step_time;
  for (int i = 1; i <= p.NPTS; ++i) a.VAR(i, n) = a.Y(i, n);
  for (int i = 1; i <= maxp; ++i)
    if (a.VAR(i, n) <= 1.0e-5f) a.VAR(i, n) = 1.0f;
}

}  // namespace rivano
