#include "refine/pcr/pcr_io.h"

#include <algorithm>
#include <cmath>

#include "lib/text/findfmt.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/read_plan.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/run_units.h"
#include "refine/pcr/pcr_read_failure.h"

namespace rivano {

int Pcr_Debug_Unit = 0;

Pcr_Run_Context& Pcr_Context() {
  static Pcr_Run_Context context;
  return context;
}

namespace {

void Set_Line(std::size_t n, std::string_view text) {
  gemlat::FindFMT_Messages.Lines[n] = ftext::Fixed(text, 132);
}

}  // namespace

bool Read_Data_Line(std::string_view pattern, fortio::Targets& targets, std::string* line_out) {
  // Buffers of the thread's for the line and its format, blank again for every line.
  thread_local std::string line, format;
  line.assign(512, ' ');
  format.assign(512, ' ');
  gemlat::FindFMT(kPcrUnit, line, pattern, format, Pcr_Debug_Unit);
  if (line_out) *line_out = line;
  if (gemlat::FindFMT_Error_Code != 0) return false;
  const fortio::Status st = fortio::Read_Internal(line, ftext::Trim(format), targets.view());
  // A number beyond the range of its variable (an integer beyond 32 bits, a real that
  // overflows to infinity) cannot be held: a read error of the data string.
  bool finite = true;
  for (const fortio::Target& t : targets.view()) {
    if (t.kind == fortio::Kind::Real4 && !std::isfinite(*static_cast<const float*>(t.p))) finite = false;
    if (t.kind == fortio::Kind::Real8 && !std::isfinite(*static_cast<const double*>(t.p))) finite = false;
  }
  if (st.ok() && finite) return true;
  gemlat::FindFMT_Error_Code = 2;
  gemlat::Compose_FindFMT_Error(line, 0);
  const int n = std::min(gemlat::FindFMT_Messages.Count, 4);
  gemlat::FindFMT_Messages.Count = n + 1;
  Set_Line(static_cast<std::size_t>(n),
           fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !"));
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
  const int rc = units::Read_Record(kPcrUnit, record);
  Read_Failure_Text() = rc > 0 ? units::Last_Message() : std::string();
  if (rc != 0) return false;
  line = record;
  if (Pcr_Debug_Unit > 0) units::Write_Record(Pcr_Debug_Unit, line);
  return true;
}

void Give_Back_Line() {
  units::Backspace(kPcrUnit);
  if (Pcr_Debug_Unit > 0) units::Backspace(Pcr_Debug_Unit);
}

void Set_Pcr_Error(const std::vector<std::string>& lines, int code) {
  gemlat::FindFMT_Error_Code = code;
  const std::size_t n = std::min<std::size_t>(lines.size(), 5);
  gemlat::FindFMT_Messages.Count = static_cast<int>(n);
  for (std::size_t k = 0; k < 5; ++k) Set_Line(k, k < n ? std::string_view(lines[k]) : std::string_view());
}

void Reject_Count(std::string_view what, long long value, long long low, long long high) {
  Set_Pcr_Error({fortio::Format("(A,A,I0)", " ", what, value),
                 fortio::Format("(A,I0,A,I0)", " Allowed range: ", low, " to ", high),
                 fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
}

bool Flag_In_Range(std::string_view field, long long value, long long low, long long high) {
  if (value >= low && value <= high) return true;
  Set_Pcr_Error({fortio::Format("(A,A,A,I0,A)", " The flag ", field, " = ", value, " is out of range"),
                 fortio::Format("(A,I0,A,I0)", " Allowed range: ", low, " to ", high),
                 fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
  return false;
}

void Report_Value_Note(std::string_view line) {
  Write_Screen_Line(line);
  if (units::Inquire_Unit(Listing_Unit).opened) units::Write_Record(Listing_Unit, line);
}

bool Require_Word(std::string_view word, std::string_view what) {
  if (!ftext::Trim(word).empty()) return true;
  Set_Pcr_Error({fortio::Format("(A,A)", " Missing ", what),
                 fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
  return false;
}

void Pcr_Text::Put_Items(std::string_view fmt, const fortio::Items& items) {
  fortio::Status st;
  auto recs = fortio::Write_Records(fmt, items.view(), &st);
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
  // Comment lines are skipped by the reader: what they show cannot spoil the next reading.
  const bool comments_only = !recs.empty() && std::all_of(recs.begin(), recs.end(), [](const std::string& r) {
    const std::size_t at = r.find_first_not_of(' ');
    return at != std::string::npos && r[at] == '!';
  });
  if (comments_only) {
    for (auto& r : recs) lines_.push_back(std::move(r));
    return;
  }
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
  for (auto& r : recs) lines_.push_back(std::move(r));
}

void Pcr_Text::Text_Too_Long(std::string_view line, std::string_view what) {
  if (!overflow_) {
    overflow_line_ = std::string(line);
    overflow_text_ = std::string(what);
  }
  overflow_ = true;
  lines_.emplace_back(line);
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
