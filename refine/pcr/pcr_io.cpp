#include "refine/pcr/pcr_io.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lib/text/findfmt.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/read_plan.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/run_units.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/pcr_read_failure.h"

namespace rivano {

int Pcr_Debug_Unit = 0;

Pcr_Run_Context& Pcr_Context() {
  static Pcr_Run_Context context;
  return context;
}

int& Read_Unit() {
  static int unit = kPcrUnit;
  return unit;
}

namespace {

void Set_Line(std::size_t n, std::string_view text) {
  gemlat::FindFMT_Messages.Lines[n] = ftext::Fixed(text, 132);
}

std::string Check_Line(int line) {
  return fortio::Format("(A,I6,A)", " => Please check your input file at line: ", line, " !");
}

// The words of the names of a line.
std::vector<std::string_view> Words_Of(std::string_view names) {
  std::vector<std::string_view> w;
  std::size_t at = 0;
  while (at < names.size()) {
    const std::size_t b = names.find_first_not_of(' ', at);
    if (b == std::string_view::npos) break;
    const std::size_t e = std::min(names.find(' ', b), names.size());
    w.push_back(names.substr(b, e - b));
    at = e;
  }
  return w;
}

// text cut to a message line.
std::string Cut(std::string text) {
  if (text.size() > 131) text = text.substr(0, 127) + " ...";
  return text;
}

std::string Owned(const Pcr_Fields& f, std::string_view what) {
  const std::string owner = ftext::Trimmed(f.owner);
  return std::string(what) + (owner.empty() ? std::string() : " " + owner);
}

// The file ended before the line: the line it misses and the field read there.
void Missing_Line(const Pcr_Fields& f, int line) {
  gemlat::FindFMT_Error_Code = -1;
  gemlat::FindFMT_Messages.Count = 3;
  Set_Line(0, Cut(" => The control file ends after line " + std::to_string(line - 1) + ": the field " +
                  Owned(f, Pcr_Field_Name(f, 1)) + " is missing (line " + std::to_string(line) + ")"));
  Set_Line(1, Cut(" => (the line of: " + std::string(ftext::Trimmed(f.names)) + ")"));
  Set_Line(2, Check_Line(line));
}

// The field a refused line stopped at, before the line's number when it ends the messages.
void Name_Refused_Field(const Pcr_Fields& f, int k) {
  if (k < 1) return;
  const std::string field =
      Cut(" => The field refused: " + Owned(f, Pcr_Field_Name(f, k)) + " (field " + std::to_string(k) + " of line " +
          std::to_string(gemlat::FindFMT_Line_Number) + ": " + std::string(ftext::Trimmed(f.names)) + ")");
  auto& m = gemlat::FindFMT_Messages;
  const int n = std::clamp(m.Count, 0, 5);
  const std::size_t last = n > 0 ? static_cast<std::size_t>(n - 1) : 0;
  const bool numbered = n > 0 && m.Lines[last].find("Please check your input file at line") != std::string::npos;
  if (numbered) {
    // The field goes before the line number, in place of the line before it when all five
    // are taken.
    const std::string check = m.Lines[last];
    if (n < 5) {
      Set_Line(last, field);
      Set_Line(last + 1, check);
      m.Count = n + 1;
    } else {
      Set_Line(last - 1, field);
    }
  } else if (n < 5) {
    Set_Line(static_cast<std::size_t>(n), field);
    m.Count = n + 1;
  }
}

// The first target of the line that its format cannot read (counting from 1); 0 when each
// reads alone.
int Unreadable_Target(std::string_view line, std::string_view format, fortio::Targets& targets) {
  const auto all = targets.view();
  for (std::size_t k = 1; k <= all.size(); ++k)
    if (!fortio::Read_Internal(line, format, all.subspan(0, k)).ok()) return static_cast<int>(k);
  return 0;
}

}  // namespace

void Report_Missing_Line(const Pcr_Fields& fields, int missing) { Missing_Line(fields, missing); }
void Report_Refused_Field(const Pcr_Fields& fields, int k) { Name_Refused_Field(fields, k); }

std::string Missing_Line_Note(std::string_view what, int missing) {
  return Cut(" => The control file ends after line " + std::to_string(missing - 1) + ": " + std::string(what) +
             " is missing (line " + std::to_string(missing) + ")");
}

std::string Pcr_Field_Name(const Pcr_Fields& f, int k) {
  const std::vector<std::string_view> w = Words_Of(f.names);
  if (k >= 1 && !w.empty() && w.back().back() == '*' && k >= static_cast<int>(w.size())) {
    const std::string_view base = w.back().substr(0, w.back().size() - 1);
    return std::string(base) + std::to_string(k - static_cast<int>(w.size()) + 1);
  }
  if (k >= 1 && k <= static_cast<int>(w.size())) return std::string(w[static_cast<std::size_t>(k - 1)]);
  return "field " + std::to_string(k);
}

Pcr_Fields Codes_Of(const Pcr_Fields& values) {
  Pcr_Fields codes{std::string(), values.owner};
  for (std::string_view w : Words_Of(values.names)) {
    const bool star = w.back() == '*';
    if (star) w.remove_suffix(1);
    codes.names += (codes.names.empty() ? "Code(" : " Code(") + std::string(w) + (star ? ")*" : ")");
  }
  return codes;
}

std::string Heading_Names(std::string_view heading) {
  const std::size_t bang = heading.find('!');
  if (bang != std::string_view::npos) heading.remove_prefix(bang + 1);
  std::string out;
  for (std::string_view w : Words_Of(heading)) {
    if (w.front() == '/' || w.front() == '(' || w.front() == '<') break;
    out += (out.empty() ? "" : " ") + std::string(w);
  }
  return out;
}

std::string Names_From(std::string_view names, int first) {
  std::string out;
  int k = 0;
  for (std::string_view w : Words_Of(names))
    if (++k >= first) out += (out.empty() ? "" : " ") + std::string(w);
  return out;
}

std::string Numbered_Names(std::string_view base, int first, int n) {
  std::string out;
  for (int k = first; k < first + n; ++k) out += (out.empty() ? "" : " ") + std::string(base) + std::to_string(k);
  return out;
}

std::string Of_Pattern(int q) {
  return Pcr_Model_State().Head.NPATT > 1 ? "of pattern " + std::to_string(q) : std::string();
}
std::string Of_Phase(int p) { return "of phase " + std::to_string(p); }
std::string Of_Phase_Pattern(int p, int q) {
  return Pcr_Model_State().Head.NPATT > 1 ? Of_Phase(p) + " in pattern " + std::to_string(q) : Of_Phase(p);
}
std::string Of_Atom(std::string_view label, int p) {
  return "of atom " + std::string(ftext::Trimmed(label)) + " " + Of_Phase(p);
}

namespace {

// The first numeric field of the line that begins with its sign right after the previous
// field, with no blank between them ("0.020000-0.004000": two numbers run together, which
// the control file does not take as two): its number in the pattern (from 1) and the column
// of its sign (from 1), or 0 when every number stands apart. The columns of the fields are
// those of the format FindFMT built for the line.
std::pair<int, int> Joined_Number(std::string_view line, std::string_view format) {
  std::size_t pos = 0;   // columns used so far
  int field = 0;
  bool after_field = false;
  for (std::size_t k = 0; k < format.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[k])));
    if (c == 't' && k + 1 < format.size() && format[k + 1] == 'r') {   // trN: skipped columns
      k += 2;
      std::size_t n = 0;
      while (k < format.size() && std::isdigit(static_cast<unsigned char>(format[k]))) n = n * 10 + static_cast<std::size_t>(format[k++] - '0');
      pos += n;
      continue;
    }
    if (c == 'i' || c == 'f' || c == 'a') {
      ++k;
      std::size_t w = 0;
      while (k < format.size() && std::isdigit(static_cast<unsigned char>(format[k]))) w = w * 10 + static_cast<std::size_t>(format[k++] - '0');
      while (k < format.size() && (format[k] == '.' || std::isdigit(static_cast<unsigned char>(format[k])))) ++k;
      ++field;
      if (c != 'a' && after_field && pos > 0 && pos < line.size() && (line[pos] == '+' || line[pos] == '-') &&
          line[pos - 1] != ' ' && line[pos - 1] != '\t')
        return {field, static_cast<int>(pos + 1)};
      pos += w;
      after_field = true;
      continue;
    }
    ++k;
  }
  return {0, 0};
}

}  // namespace

bool Read_Data_Line(const Pcr_Fields& fields, std::string_view pattern, fortio::Targets& targets,
                    std::string* line_out) {
  // Buffers of the thread's for the line and its format, blank again for every line.
  thread_local std::string line, format;
  line.assign(512, ' ');
  format.assign(512, ' ');
  gemlat::FindFMT(Read_Unit(), line, pattern, format, Pcr_Debug_Unit);
  if (line_out) *line_out = line;
  if (gemlat::FindFMT_Error_Code == -1) {
    Missing_Line(fields, gemlat::FindFMT_Line_Number);
    return false;
  }
  if (gemlat::FindFMT_Error_Code != 0) {
    Name_Refused_Field(fields, gemlat::FindFMT_Field_Number);
    return false;
  }
  if (const auto [field, column] = Joined_Number(line, ftext::Trim(format)); field > 0) {
    // Two numbers without a blank between them: FindFMT's "separator missing".
    gemlat::FindFMT_Error_Code = 10;
    gemlat::FindFMT_Field_Number = field;
    gemlat::Compose_FindFMT_Error(line, column);
    const int n = std::min(gemlat::FindFMT_Messages.Count, 4);
    gemlat::FindFMT_Messages.Count = n + 1;
    Set_Line(static_cast<std::size_t>(n), Check_Line(gemlat::FindFMT_Line_Number));
    Name_Refused_Field(fields, field);
    return false;
  }
  const fortio::Status st = fortio::Read_Internal(line, ftext::Trim(format), targets.view());
  // A number beyond the range of its variable (an integer beyond 32 bits, a real that
  // overflows to infinity) cannot be held: a read error of the data string.
  int refused = 0;
  if (!st.ok()) refused = Unreadable_Target(line, ftext::Trim(format), targets);
  int k = 0;
  for (const fortio::Target& t : targets.view()) {
    ++k;
    if (refused != 0) break;
    if (t.kind == fortio::Kind::Real4 && !std::isfinite(*static_cast<const float*>(t.p))) refused = k;
    if (t.kind == fortio::Kind::Real8 && !std::isfinite(*static_cast<const double*>(t.p))) refused = k;
  }
  if (st.ok() && refused == 0) return true;
  gemlat::FindFMT_Error_Code = 2;
  gemlat::Compose_FindFMT_Error(line, 0);
  const int n = std::min(gemlat::FindFMT_Messages.Count, 4);
  gemlat::FindFMT_Messages.Count = n + 1;
  Set_Line(static_cast<std::size_t>(n), Check_Line(gemlat::FindFMT_Line_Number));
  Name_Refused_Field(fields, refused);
  return false;
}

namespace {
std::string& Read_Failure_Text() {
  static std::string text;
  return text;
}
}  // namespace

const std::string& Pcr_Read_Failure() { return Read_Failure_Text(); }

bool Read_Whole_Line(std::string& line) {
  std::string record;
  const int rc = units::Read_Record(Read_Unit(), record);
  Read_Failure_Text() = rc > 0 ? units::Last_Message() : std::string();
  if (rc != 0) return false;
  line = record;
  if (Pcr_Debug_Unit > 0) units::Write_Record(Pcr_Debug_Unit, line);
  return true;
}

void Give_Back_Line() {
  units::Backspace(Read_Unit());
  if (Pcr_Debug_Unit > 0) units::Backspace(Pcr_Debug_Unit);
}

std::vector<std::string> Take_Kept_Lines() {
  std::vector<std::string> kept;
  std::string line;
  int count = 0;
  while (Read_Whole_Line(line)) {
    if (line.compare(0, kKept_Prefix.size(), kKept_Prefix) != 0) {
      Give_Back_Line();
      break;
    }
    kept.push_back(line.substr(kKept_Prefix.size()));
    ++count;
  }
  gemlat::Advance_Line_Counter(count);
  return kept;
}

bool Read_Kept_Lines(const std::vector<std::string>& lines, const std::function<bool()>& read, std::string* why,
                     std::vector<std::string>* rest) {
  if (lines.empty()) return false;
  const int unit = units::Free_Unit(100, 499);
  if (unit < 0) return false;
  units::Open_Options o;
  o.status = "scratch";
  if (units::Open(unit, "", o) != 0) return false;
  bool ok = units::Write_Records(unit, lines) == 0 && units::Rewind(unit) == 0;
  // The reader's state of the control file, as it was before these lines.
  const int code = gemlat::FindFMT_Error_Code, line = gemlat::FindFMT_Line_Number, field = gemlat::FindFMT_Field_Number;
  const gemlat::Error_Lines_Type messages = gemlat::FindFMT_Messages;
  const int debug = Pcr_Debug_Unit, was = Read_Unit();
  if (ok) {
    Pcr_Debug_Unit = 0;
    Read_Unit() = unit;
    gemlat::Init_FindFMT(0);
    ok = read() && gemlat::FindFMT_Error_Code == 0;
    if (ok && rest) {
      rest->clear();
      for (std::string r; units::Read_Record(unit, r) == 0;) rest->push_back(r);
    }
    if (!ok && why) {
      std::string words;
      for (int i = 0; i < std::min(gemlat::FindFMT_Messages.Count, 5); ++i) {
        const std::string w = ftext::Trimmed_Both(gemlat::FindFMT_Messages.Lines[static_cast<std::size_t>(i)]);
        if (w.empty() || w.find("Please check your input file") != std::string::npos) continue;
        words += (words.empty() ? "" : " ") + w;
      }
      const int at = std::clamp(gemlat::FindFMT_Line_Number, 1, static_cast<int>(lines.size()));
      *why = std::to_string(at) + "\n" + (words.empty() ? std::string("the reader stopped there") : words);
    }
    Read_Unit() = was;
    Pcr_Debug_Unit = debug;
  }
  units::Close(unit);
  gemlat::Init_FindFMT(line);
  gemlat::FindFMT_Error_Code = code;
  gemlat::FindFMT_Field_Number = field;
  gemlat::FindFMT_Messages = messages;
  return ok;
}

void Note_Unread_Kept_Lines(int iph, int q, int first, const std::string& what, const std::string& why) {
  const std::size_t cut = why.find('\n');
  const int at = cut == std::string::npos ? 1 : std::max(1, std::atoi(why.substr(0, cut).c_str()));
  Pcr_Model_State().Unread_Kept_Lines.push_back(
      "Phase " + std::to_string(iph) + ", pattern " + std::to_string(q) + ": the kept lines (\"!|\") of " + what + " from line " +
      std::to_string(first) + " could not be read, at line " + std::to_string(first + at - 1) + ": " +
      (cut == std::string::npos ? why : why.substr(cut + 1)));
}

void Write_Kept_Lines(Pcr_Text& out, const Pcr_Text& block) {
  for (const std::string& l : block.Lines()) out.Line(std::string(kKept_Prefix) + l);
}

void Write_Kept_Lines(Pcr_Text& out, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) out.Line(std::string(kKept_Prefix) + l);
}

void Set_Pcr_Error(const std::vector<std::string>& lines, int code) {
  gemlat::FindFMT_Error_Code = code;
  const std::size_t n = std::min<std::size_t>(lines.size(), 5);
  gemlat::FindFMT_Messages.Count = static_cast<int>(n);
  for (std::size_t k = 0; k < 5; ++k) Set_Line(k, k < n ? std::string_view(lines[k]) : std::string_view());
}

std::vector<std::string> Message_Lines(std::string_view text, std::size_t max_lines) {
  constexpr std::size_t kWidth = 130;   // after the blank that starts the line
  std::vector<std::string> out;
  std::string_view rest = ftext::Trim(text);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && out.size() < max_lines) {
    std::size_t cut = rest.size();
    if (cut > kWidth && out.size() + 1 < max_lines) {
      const std::size_t blank = rest.substr(0, kWidth + 1).rfind(' ');
      cut = blank == std::string_view::npos || blank == 0 ? kWidth : blank;
    }
    out.push_back(" " + std::string(rest.substr(0, std::min(cut, kWidth))));
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  return out;
}

void Reject_Count(std::string_view what, long long value, long long low, long long high, std::string_view file,
                  long long line) {
  Set_Pcr_Error({fortio::Format("(A,A,I0)", " ", what, value),
                 fortio::Format("(A,I0,A,I0)", " Allowed range: ", low, " to ", high),
                 line > 0 ? fortio::Format("(A,I6,A,A,A)", " => Please check your input file at line: ", line, " of ", file, " !")
                          : fortio::Format("(A,I6,A)", " => Please check your input file at line: ",
                                           gemlat::FindFMT_Line_Number, " !")});
}

bool Flag_In_Range(std::string_view field, long long value, long long low, long long high) {
  if (value >= low && value <= high) return true;
  Set_Pcr_Error({fortio::Format("(A,A,A,I0,A)", " The flag ", field, " = ", value, " is out of range"),
                 fortio::Format("(A,I0,A,I0)", " Allowed range: ", low, " to ", high),
                 fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
  return false;
}

void Report_Value_Note(std::string_view line) {
  // A model read for editing tells nothing: a run reads the file again and tells it then.
  if (Editor_Model_Build()) return;
  Write_Screen_Line(line);
  if (units::Inquire_Unit(Listing_Unit).opened) units::Write_Record(Listing_Unit, line);
}

bool Require_Word(std::string_view word, std::string_view what) {
  if (!ftext::Trim(word).empty()) return true;
  Set_Pcr_Error({fortio::Format("(A,A)", " Missing ", what),
                 fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
  return false;
}

namespace {

// The items with each single-precision value taken as the shortest decimal that reads back
// as it (106.2 for the float 106.199997...).
std::vector<fortio::Item> Decimal_Items(std::span<const fortio::Item> in) {
  std::vector<fortio::Item> out(in.begin(), in.end());
  for (fortio::Item& it : out) {
    if (it.kind != fortio::Kind::Real4 || !std::isfinite(it.re)) continue;
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(it.re));
    if (r.ec != std::errc()) continue;
    *r.ptr = '\0';
    it.re = std::strtod(buf, nullptr);
  }
  return out;
}

// A number of a record alone, read as a single-precision value.
bool Single_Number(const std::string& text, float& v) {
  const std::size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
  if (b == std::string::npos) return false;
  const std::string t = text.substr(b, e - b + 1);
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || *end != '\0') return false;
  v = static_cast<float>(d);
  return true;
}

// The record of the binary digits of its values, where a field of the same record of their
// decimals reads back as the same single-precision value, with that field: 106.2 in F11.6 is
// 106.200000, not the 106.199997 of its float, and a refined value whose decimal would round
// to another float keeps its digits.
std::string Without_Noise(const std::string& binary, const std::string& decimal) {
  if (binary.size() != decimal.size() || binary == decimal) return binary;
  std::string out = binary;
  for (std::size_t i = 0; i < binary.size();) {
    if (binary[i] == ' ' && decimal[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < binary.size() && !(binary[j] == ' ' && decimal[j] == ' ')) ++j;
    const std::string a = binary.substr(i, j - i), d = decimal.substr(i, j - i);
    float x = 0, y = 0;
    if (a != d && Single_Number(a, x) && Single_Number(d, y) && x == y) out.replace(i, j - i, d);
    i = j;
  }
  return out;
}

// The format with three more decimals in each F field (and as much more width).
std::string Wider_Decimals(std::string_view fmt) {
  std::string out;
  for (std::size_t i = 0; i < fmt.size();) {
    const char c = fmt[i];
    const bool f = (c == 'F' || c == 'f') && (i == 0 || !std::isalpha(static_cast<unsigned char>(fmt[i - 1])));
    std::size_t j = i + 1, w = 0, d = 0;
    if (f) {
      while (j < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[j]))) w = w * 10 + static_cast<std::size_t>(fmt[j++] - '0');
      if (j > i + 1 && j < fmt.size() && fmt[j] == '.' && j + 1 < fmt.size() &&
          std::isdigit(static_cast<unsigned char>(fmt[j + 1]))) {
        ++j;
        while (j < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[j]))) d = d * 10 + static_cast<std::size_t>(fmt[j++] - '0');
        out += "F" + std::to_string(w + 3) + "." + std::to_string(d + 3);
        i = j;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

std::vector<std::string> Blank_Words(const std::string& r) {
  std::vector<std::string> w;
  for (std::size_t i = 0; i < r.size();) {
    if (r[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t j = std::min(r.find(' ', i), r.size());
    w.push_back(r.substr(i, j - i));
    i = j;
  }
  return w;
}

// The words of a record whose decimals lose digits of their value, by the record of the same
// values with three more decimals: that text without its trailing zeros (no fewer decimals
// than the field's), where it reads back as another single-precision value.
Pcr_Text::Fuller_Words Fuller_Of(const std::string& record, const std::string& wide) {
  Pcr_Text::Fuller_Words out;
  const std::vector<std::string> a = Blank_Words(record), b = Blank_Words(wide);
  if (a.size() != b.size()) return out;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k] == b[k] || a[k].find_first_of("eEdD*") != std::string::npos || b[k].find_first_of("eEdD*") != std::string::npos)
      continue;
    const std::size_t pa = a[k].find('.'), pb = b[k].find('.');
    float x = 0, y = 0;
    if (pa == std::string::npos || pb == std::string::npos || !Single_Number(a[k], x) || !Single_Number(b[k], y) || x == y)
      continue;
    std::string t = b[k];
    const std::size_t keep = pb + 1 + (a[k].size() - pa - 1);
    while (t.size() > keep && t.back() == '0') t.pop_back();
    out.emplace_back(k, t);
  }
  return out;
}

}  // namespace

const Pcr_Text::Fuller_Words& Pcr_Text::Fuller(std::size_t line) const {
  static const Fuller_Words none;
  return line < fuller_.size() ? fuller_[line] : none;
}

void Pcr_Text::Replace_Word(std::size_t line, std::size_t word, const std::string& text) {
  if (line >= lines_.size()) return;
  std::string& l = lines_[line];
  std::size_t at = 0, n = 0;
  for (;;) {
    at = l.find_first_not_of(' ', at);
    if (at == std::string::npos) return;
    if (n == word) break;
    at = l.find(' ', at);
    if (at == std::string::npos) return;
    ++n;
  }
  const std::size_t end = std::min(l.find(' ', at), l.size());
  const std::size_t old = end - at;
  l.replace(at, old, text);
  if (text.size() > old && at > 0) {
    // The blanks before the word, but one, make room for the wider text.
    const std::size_t blanks = at - (l.find_last_not_of(' ', at - 1) == std::string::npos ? 0 : l.find_last_not_of(' ', at - 1) + 1);
    const std::size_t take = std::min(text.size() - old, blanks > 0 ? blanks - 1 : 0);
    l.erase(at - take, take);
  }
}

void Pcr_Text::Append(std::string line, Fuller_Words fuller) {
  fuller_.push_back(std::move(fuller));
  lines_.push_back(std::move(line));
  owners_.push_back(owner_);
  const std::size_t at = lines_.back().find_first_not_of(' ');
  const bool comment = at == std::string::npos || lines_.back()[at] == '!';
  line_names_.push_back(comment ? std::vector<std::string>() : names_);
}

void Pcr_Text::Line(std::string_view text) {
  Append(std::string(text));
  if (!line_names_.back().empty()) names_.clear();
}

void Pcr_Text::Put_Items(std::string_view fmt, const fortio::Items& items) {
  fortio::Status st;
  auto recs = fortio::Write_Records(fmt, items.view(), &st);
  // Comment lines are skipped by the reader: what they show cannot spoil the next reading,
  // and they keep their columns whatever their numbers.
  const bool comments_only = !recs.empty() && std::all_of(recs.begin(), recs.end(), [](const std::string& r) {
    const std::size_t at = r.find_first_not_of(' ');
    return at != std::string::npos && r[at] == '!';
  });
  if (comments_only) {
    for (auto& r : recs) Append(std::move(r));
    return;
  }
  // Every data line of the control file is read back by blanks (FindFMT's fields, the
  // command lines' words, list reads): a number that would fill its field after another or
  // overflow it gets the narrowest wider field that leads it by a blank, and the usual
  // values keep their columns. Lines read by columns are left to their own writes: the
  // NPATT line, whose pattern flags start at column 15, is made whole by run_header.cpp
  // and given here as a text; the intensities of the profile-points file, "(24X,8F12.4)",
  // are another file.
  recs = fortio::Write_Blank_Led_Records(fmt, items.view(), &st);
  {
    const std::vector<fortio::Item> decimal = Decimal_Items(items.view());
    fortio::Status decimal_st;
    const auto decimal_recs = fortio::Write_Blank_Led_Records(fmt, decimal, &decimal_st);
    if (decimal_recs.size() == recs.size())
      for (std::size_t k = 0; k < recs.size(); ++k) recs[k] = Without_Noise(recs[k], decimal_recs[k]);
  }
  // The digits a field's decimals leave out of its value, kept beside each record: a value
  // the run keeps is written again as the file gave it.
  std::vector<Fuller_Words> fuller(recs.size());
  if (const std::string wide = Wider_Decimals(fmt); wide != fmt) {
    fortio::Status wide_st;
    const auto wide_recs = fortio::Write_Blank_Led_Records(wide, Decimal_Items(items.view()), &wide_st);
    if (wide_st.ok() && wide_recs.size() == recs.size())
      for (std::size_t k = 0; k < recs.size(); ++k) fuller[k] = Fuller_Of(recs[k], wide_recs[k]);
  }
  // A number too wide for its field comes out as asterisks: count the asterisks that the
  // texts written bring and compare.
  std::size_t text_stars = 0, out_stars = 0;
  for (const auto& it : items.view())
    if (it.kind == fortio::Kind::Character) text_stars += static_cast<std::size_t>(std::count(it.s.begin(), it.s.end(), '*'));
  for (const auto& r : recs) out_stars += static_cast<std::size_t>(std::count(r.begin(), r.end(), '*'));
  const std::size_t literal_stars = static_cast<std::size_t>(std::count(fmt.begin(), fmt.end(), '*'));
  // A line of numbers is read back field by field: a value that fills its field leaves no
  // blank before it, and two numbers run together. The words of the texts written beside
  // the numbers are counted as they stand and the numbers one each; the line must show as
  // many words, so that a text ending in a sign or a digit cannot hide two numbers joined
  // to it. (A text is placed on the line whatever its characters, so its blanks and
  // non-blanks fall where those of any other text of its length would: the words of the
  // line are counted as they were written.)
  auto tokens_of = [](std::string_view r) {
    std::size_t tokens = 0;
    bool in = false;
    for (char ch : r) {
      const bool blank = ch == ' ';
      if (!blank && !in) ++tokens;
      in = !blank;
    }
    return tokens;
  };
  bool merged = false;
  if (!items.view().empty() && literal_stars == 0 && fmt.find('\'') == std::string_view::npos &&
      fmt.find('"') == std::string_view::npos) {
    std::size_t expected = 0;
    // Texts that follow one another are counted as the one text they make on the line
    // ("a.dat" and ",  PCR-file" join without a blank, and no number is lost there): a
    // word runs on from one text into the next while neither has a blank between.
    bool in = false;
    for (const auto& it : items.view()) {
      if (it.kind == fortio::Kind::Character) {
        for (char ch : it.s) {
          const bool blank = ch == ' ';
          if (!blank && !in) ++expected;
          in = !blank;
        }
      } else {
        in = false;
        ++expected;
      }
    }
    std::size_t tokens = 0;
    for (const auto& r : recs) tokens += tokens_of(r);
    merged = tokens < expected;
  }
  // An infinite or undefined value is written as a word ("Infinity", "NaN") that no reader
  // takes back as a number: it spoils the file as asterisks do.
  const bool not_finite = std::any_of(items.view().begin(), items.view().end(), [](const fortio::Item& it) {
    return (it.kind == fortio::Kind::Real4 || it.kind == fortio::Kind::Real8) && !std::isfinite(it.re);
  });
  if (!st.ok() || merged || not_finite || out_stars > text_stars + literal_stars) {
    if (!overflow_) overflow_line_ = recs.empty() ? std::string(fmt) : recs.front();
    overflow_ = true;
  }
  for (std::size_t k = 0; k < recs.size(); ++k) Append(std::move(recs[k]), std::move(fuller[k]));
  names_.clear();
}

void Pcr_Text::Text_Too_Long(std::string_view line, std::string_view what) {
  if (!overflow_) {
    overflow_line_ = std::string(line);
    overflow_text_ = std::string(what);
  }
  overflow_ = true;
  Append(std::string(line));
}

std::string Pcr_Text::Joined() const {
  std::string out;
  std::size_t n = 0;
  for (const auto& l : lines_) n += l.size() + 1;
  out.reserve(n);
  for (const auto& l : lines_) {
    out += l;
    out += '\n';
  }
  return out;
}

}  // namespace rivano
