#include "lib/patterns/panalytical_data.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>

#include "lib/patterns/fixed_blocks.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"

namespace gemlat {

namespace {

// Columns a to b (1-based) of a line, blank-padded.
std::string Columns(const std::string& line, std::size_t a, std::size_t b) {
  std::string out(b - a + 1, ' ');
  for (std::size_t c = a; c <= b && c <= line.size(); ++c) out[c - a] = line[c - 1];
  return out;
}

}  // namespace

void Read_Jcp_Data_Block(const std::function<bool(std::string&)>& next, int first_line, float step,
                         long long limit, Jcp_Data_Block& block, std::string& stop, int& stop_line,
                         bool blanks_are_nothing) {
  block = Jcp_Data_Block{};
  stop.clear();
  stop_line = 0;
  std::string line;
  for (int number = first_line;; ++number) {
    if (!next(line)) return;
    if (line.compare(0, 2, "##") == 0) {
      stop = line;
      stop_line = number;
      return;
    }
    if (ftext::Len_Trim(line) == 0) continue;
    const std::string where = "line " + std::to_string(number);
    // A tab inside the fixed columns would be read as a blank within a field ("7<TAB>68" as
    // 768 with its implied decimals): the columns are no longer those of the format.
    const std::size_t last = line.find_last_not_of(" \t\r");
    if (const std::size_t tab = line.find('\t'); tab != std::string::npos && last != std::string::npos && tab < last) {
      block.error = where + " holds a tab in column " + std::to_string(tab + 1) + ", inside its fixed columns";
      return;
    }
    if (ftext::Len_Trim(line) > 65) {
      block.error = where + " holds text beyond column 65 (five intensities after the abscissa)";
      return;
    }
    // The intensities of the record: its fields up to the last one that is not blank.
    int count = 0;
    for (int k = 0; k < 5; ++k)
      if (ftext::Len_Trim(Columns(line, 11 + 11 * static_cast<std::size_t>(k), 21 + 11 * static_cast<std::size_t>(k))) > 0)
        count = k + 1;
    float x0 = 0.0f;
    std::array<float, 5> v{};
    fortio::Targets t(x0);
    for (int k = 0; k < count; ++k) t.Add(v[static_cast<std::size_t>(k)]);
    fortio::String_Source src(line);
    src.As_File();
    const fortio::Status st = fortio::Read_Records(src, blanks_are_nothing ? "(BN,F9.3,1X,5F11.3)" : "(F9.3,1X,5F11.3)", t.view());
    if (!st.ok() || ftext::Len_Trim(Columns(line, 1, 9)) == 0 || count == 0) {
      const std::string_view why = fortio::Refusal_Detail(st);
      block.error = where + (why.empty() ? std::string() : ", " + ftext::Visible(why) + ",") +
                    " is no data record (an abscissa in columns 1-9 and up to five intensities of 11 columns)";
      return;
    }
    block.before_last = block.values;
    block.values += count;
    ++block.records;
    for (int k = 0; k < count; ++k) {
      if (static_cast<long long>(block.x.size()) >= limit) {
        block.beyond_limit = true;
        break;
      }
      block.x.push_back(x0 + static_cast<float>(k) * step);
      block.y.push_back(v[static_cast<std::size_t>(k)]);
    }
  }
}

long long Jcp_Points_For_Count(const Jcp_Data_Block& block, long long count) {
  if (block.records == 0) return -1;
  return count > block.before_last && count <= block.values ? count : -1;
}

std::string Jcp_Count_Disagreement(const Jcp_Data_Block& block, long long count) {
  return "## NPOINTS= " + std::to_string(count) + ", but its data block holds " + std::to_string(block.values) +
         (block.values == 1 ? " value in " : " values in ") + std::to_string(block.records) +
         (block.records == 1 ? " record" : " records");
}

namespace {

// Free-format numbers of a text: as many words as numbers, each a number by the rule of
// number_rule.h (a finite one, of a 4-byte real), and the text not blank.
template <class... A>
bool Free_Numbers(std::string_view text, A&... a) {
  if (ftext::Len_Trim(text) == 0 || Free_Value_Count(text) != static_cast<long long>(sizeof...(A))) return false;
  return fortio::Read_List(text, a...).ok();
}

std::string Point_Counts(long long count, long long read) {
  return "the header's range and step give " + std::to_string(count) + " points, but its data records hold " +
         std::to_string(read);
}

}  // namespace

namespace {

// The values of a UDF record: its words between blanks, tabs and commas (the format's
// separators), a closing "/" left out.
std::vector<std::string> Udf_Words(const std::string& line) {
  std::vector<std::string> w;
  std::string cur;
  for (const char c : line + " ") {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!cur.empty()) w.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!w.empty() && w.back() == "/") w.pop_back();
  // The closing "/" may close the last value itself ("11/").
  else if (!w.empty() && w.back().size() > 1 && w.back().back() == '/') w.back().pop_back();
  return w;
}

}  // namespace

void Read_Udf_Intensities(const std::function<bool(std::string&)>& next, int first_line, long long count,
                          long long limit, Udf_Data& data) {
  data = Udf_Data{};
  long long read = 0;
  std::string line;
  int number = first_line - 1;
  while (read < count) {
    if (!next(line)) {
      data.error = Point_Counts(count, read);
      return;
    }
    ++number;
    if (ftext::Len_Trim(line) == 0) continue;
    const int fields = static_cast<int>(std::min<long long>(8, count - read));
    const std::vector<std::string> words = Udf_Words(line);
    const std::string where = "line " + std::to_string(number) + " ('" + ftext::Visible(ftext::Trimmed_Both(line)).substr(0, 80) +
                              "') holds " + std::to_string(words.size()) + " of its " + std::to_string(fields) + " values: ";
    if (static_cast<int>(words.size()) < fields) {
      data.error = where + Point_Counts(count, read + static_cast<long long>(words.size()));
      return;
    }
    if (static_cast<int>(words.size()) > fields) {
      data.error = where + "a record holds eight, the last one what the count leaves";
      return;
    }
    std::array<float, 8> v{};
    for (int k = 0; k < fields; ++k) {
      const std::string& w = words[static_cast<std::size_t>(k)];
      if (Free_Numbers(w, v[static_cast<std::size_t>(k)])) continue;
      double x = 0;
      const fortio::Number_Verdict verdict = fortio::Read_Real_Token(w, true, x);
      data.error = "line " + std::to_string(number) + " holds '" + ftext::Visible(w) + "', which " +
                   std::string(fortio::Number_Verdict_Text(verdict == fortio::Number_Verdict::Number
                                                               ? fortio::Number_Verdict::Not_A_Number
                                                               : verdict)) +
                   ": " + std::string(ftext::Trim(line)).substr(0, 40);
      return;
    }
    for (int k = 0; k < fields; ++k)
      if (static_cast<long long>(data.y.size()) < limit) data.y.push_back(v[static_cast<std::size_t>(k)]);
    read += fields;
    const std::string_view t = ftext::Trim(line);
    data.closed = !t.empty() && t.back() == '/';
  }
  // Numbers past the count: the header's range and step say fewer points than the file holds.
  long long more = 0;
  bool after = false;   // a line with text after the last record
  while (next(line)) {
    // The closing "/" may stand on a line of its own after the last record.
    if (const std::size_t f = line.find_first_not_of(" \t"); !after && f != std::string::npos) {
      after = true;
      if (!data.closed && line[f] == '/') data.closed = true;
    }
    for (const std::string& w : Udf_Words(line)) {
      float v = 0.0f;
      if (Free_Numbers(w, v)) ++more;
    }
  }
  if (more > 0) data.error = Point_Counts(count, read + more);
}

// The values of a point's text, a text after them passed over as a list-directed read of
// them does: the text is cut before its word after the first `values` when that word begins
// with a letter and is no number. Other words stay, to be refused with the line.
std::string_view Values_Before_Text(std::string_view s, std::size_t values) {
  std::size_t k = 0, i = 0;
  const auto separator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  while (i < s.size()) {
    while (i < s.size() && separator(s[i])) ++i;
    if (i >= s.size()) break;
    std::size_t e = i;
    while (e < s.size() && !separator(s[e])) ++e;
    if (k == values) {
      double v = 0;
      const std::string w(s.substr(i, e - i));
      if (std::isalpha(static_cast<unsigned char>(w[0])) && fortio::Read_Real_Token(w, true, v) != fortio::Number_Verdict::Number)
        return s.substr(0, i);
      return s;
    }
    ++k;
    i = e;
  }
  return s;
}

void Read_Csv_Points(const std::function<bool(std::string&)>& next, int first_line, long long limit, Csv_Data& data) {
  data = Csv_Data{};
  std::string line;
  for (int number = first_line; next(line); ++number) {
    if (ftext::Len_Trim(line) == 0) continue;
    float x = 0.0f, y = 0.0f;
    // A comma that ends the line's values parts none: the point is the values before it.
    std::size_t c = line.find(',');
    if (c != std::string::npos && ftext::Len_Trim(std::string_view(line).substr(c + 1)) == 0) line.resize(c);
    c = line.find(',');
    // The line without a text after its values.
    const std::string values = c != std::string::npos
                                   ? line.substr(0, c + 1) + std::string(Values_Before_Text(std::string_view(line).substr(c + 1), 1))
                                   : std::string(Values_Before_Text(line, 2));
    const bool ok = c != std::string::npos
                        ? Free_Numbers(std::string_view(values).substr(0, c), x) &&
                              Free_Numbers(std::string_view(values).substr(c + 1), y)
                        : Free_Numbers(values, x, y);
    if (!ok) {
      // Why, as a list-directed read of the two takes the line (its commas part values).
      float x2 = 0.0f, y2 = 0.0f;
      const fortio::Status st = fortio::Read_List(line, x2, y2);
      const std::string why = st.ok() ? "it holds " + std::to_string(Free_Value_Count(line)) + " values"
                                      : fortio::List_Failure_Why(st);
      data.error = "line " + std::to_string(number) + " is no point, an angle and an intensity (" + ftext::Visible(why) +
                   "): " + ftext::Visible(std::string(ftext::Trim(line)).substr(0, 40));
      return;
    }
    ++data.points;
    if (const long long fields = Free_Value_Count(values); fields > 2) {
      if (data.longer_lines++ == 0) {
        data.first_longer_line = number;
        data.first_longer_fields = fields;
      }
    }
    if (static_cast<long long>(data.x.size()) >= limit) {
      data.beyond_limit = true;
      continue;
    }
    data.x.push_back(x);
    data.y.push_back(y);
  }
}

}  // namespace gemlat
