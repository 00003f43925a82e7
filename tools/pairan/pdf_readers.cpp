#include "tools/pairan/pdf_readers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>

#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "platform/units/units.h"

namespace pairan {

namespace {

constexpr float kHuge = 3.4028235e38f;

// The lines of the file as the units read them (LF, CR LF or a lone CR ends a line), each
// whole: a value past column 132 is a value of its line.
std::vector<std::string> Read_Lines(const std::string& file, bool& opened) {
  std::vector<std::string> lines;
  opened = units::Read_Whole_Lines(file, lines);
  return lines;
}

bool Blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// The values of a line as a list-directed read takes them (blanks, tabs or commas between
// them, r*v for r of them, a null an empty word, up to a slash): "1.5,0.2,0.01" is three
// values and a decimal comma two.
std::vector<std::string> Words(std::string_view line) { return fortio::List_Words(line, 64).words; }

// Whether a word begins as a number does (a digit, a sign or a point first).
bool Word_Begins_As_Number(std::string_view w) {
  const char c = w.empty() ? ' ' : w[0];
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The first numbers of a line, at most n, by the rule of the suite's readers (blanks or tabs
// between them, 1.0D0 a number as 1.0E0; a text after them is not read): n, or fewer when
// the line ends before the n-th; -1 when one of them is no number (a decimal comma among
// them), -2 when one is a number but no finite one (NaN, an infinity, beyond a 4-byte
// real), and with more_refused -3 when a further word after the n-th begins as a number does
// (a value the row's columns have no place for).
constexpr int kNot_A_Number = -1, kNot_Finite = -2, kMore_Values = -3;
int Leading_Numbers(const std::string& line, int n, float* v, bool more_refused = false) {
  const std::vector<std::string> w = Words(line);
  int k = 0;
  for (; k < n && k < static_cast<int>(w.size()); ++k) {
    if (w[static_cast<std::size_t>(k)].empty()) return kNot_A_Number;   // a null: no value to keep
    double x = 0.0;
    switch (fortio::Read_Real_Token(w[static_cast<std::size_t>(k)], true, x)) {
      case fortio::Number_Verdict::Number: v[k] = static_cast<float>(x); break;
      case fortio::Number_Verdict::Not_A_Number: return kNot_A_Number;
      default: return kNot_Finite;
    }
  }
  if (more_refused && k == n && static_cast<int>(w.size()) > n && Word_Begins_As_Number(w[static_cast<std::size_t>(n)]))
    return kMore_Values;
  return k;
}

// A word that reads as a number that is no finite one (NaN, Inf, Infinity in any case, or
// one beyond a 4-byte real).
bool Not_Finite_Word(std::string_view word) {
  double v = 0.0;
  const fortio::Number_Verdict verdict = fortio::Read_Real_Token(word, true, v);
  return verdict == fortio::Number_Verdict::Not_Finite || verdict == fortio::Number_Verdict::Too_Large;
}

// What a damaged line of data lacks, as the refusal names it: its first word that is no number
// (" ('1.2.3' is no number)"), a null or the end of its values before the n values of a point
// (" (value 2 is a null)", " (it ends before value 2)"); empty when it holds them.
std::string Word_Refused(const std::string& line, int n) {
  const fortio::List_Words_Type list = fortio::List_Words(line, 64);
  int k = 0;
  for (const std::string& w : list.words) {
    ++k;
    if (w.empty()) return " (value " + std::to_string(k) + " is a null)";
    double v = 0.0;
    const fortio::Number_Verdict verdict = fortio::Read_Real_Token(w, true, v);
    if (verdict == fortio::Number_Verdict::Number) continue;
    std::string shown = ftext::Visible(std::string(w));
    if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
    return " ('" + shown + "' " + std::string(fortio::Number_Verdict_Text(verdict)) + ")";
  }
  if (k < n)
    return list.slash ? " (a slash ends the values before value " + std::to_string(k + 1) + ")"
                      : " (it ends before value " + std::to_string(k + 1) + ")";
  return {};
}

// A line of data whose values read as numbers of which one is no finite number, or that
// holds more values than the columns of the file: the file is refused naming the line,
// wherever it stands (a last line of them was taken for a closing text and its point
// dropped; a fourth value of a file of three columns was passed over).
bool Not_Finite_Point(const std::vector<std::string>& lines, std::size_t at, const std::string& name, int columns,
                      std::string* message, bool more_refused = false) {
  std::vector<float> v(static_cast<std::size_t>(std::max(columns, 1)));
  const int got = Leading_Numbers(lines[at], columns, v.data(), more_refused);
  if (got != kNot_Finite && got != kMore_Values) return false;
  if (message) {
    std::string text = ftext::Visible(ftext::Trimmed_Both(lines[at]));
    if (text.size() > 60) text = text.substr(0, 60) + "...";
    *message = "Line " + std::to_string(at + 1) + " of the file " + name +
               (got == kNot_Finite ? " holds a value that is no finite number: '"
                                   : " holds more values than the " + std::to_string(columns) + " columns of the file: '") +
               text + "'" + (got == kMore_Values && fortio::Has_Digit_Comma(lines[at]) ? ": is a decimal comma meant?" : "");
  }
  return true;
}

// The words of a line that stand as numbers, from its first up to a text after them.
int Number_Words(const std::string& line) {
  int n = 0;
  for (const std::string& w : Words(line)) {
    if (!Word_Begins_As_Number(w) && !Not_Finite_Word(w)) break;
    ++n;
  }
  return n;
}

// The first n numbers of a line: false when the line holds fewer or one is no finite number.
bool Numbers(const std::string& line, int n, float* v) { return Leading_Numbers(line, n, v) == n; }

// Whether a line that gives no point begins as a number does (a digit, a sign or a point
// first, a value that is no finite number, or a null where a number stands): a damaged line
// of data, not a closing text.
bool Begins_As_Number(const std::string& line) {
  const std::vector<std::string> w = Words(line);
  return !w.empty() && (w[0].empty() || Word_Begins_As_Number(w[0]) || Not_Finite_Word(w[0]));
}

// A line of data that gives no point: the data end there when it is a text after the last
// of them (nothing after it begins as a number), else the file is refused, naming the line:
// the points after it, or the point it damages, would be lost.
bool Ends_The_Data(const std::vector<std::string>& lines, std::size_t at, const std::string& name,
                   const char* point, std::string* message, int values) {
  bool data_after = Begins_As_Number(lines[at]);
  for (std::size_t k = at + 1; k < lines.size() && !data_after; ++k) data_after = Begins_As_Number(lines[k]);
  if (!data_after) return true;
  if (message) {
    std::string text = ftext::Visible(ftext::Trimmed_Both(lines[at]));
    if (text.size() > 60) text = text.substr(0, 60) + "...";
    *message = "Line " + std::to_string(at + 1) + " of the file " + name + " cannot be read as a point " + point +
               ": '" + text + "'" + Word_Refused(lines[at], values);
  }
  return false;
}

// The step of n points spread over [r1, rn]: (rn - r1) / (n - 1), the spacing of the grid.
float Grid_Step(float r1, float rn, int n) { return n >= 2 ? (rn - r1) / static_cast<float>(n - 1) : 0.0f; }

void Min_Max_Sum(PDF_Pattern& pat, int n) {
  pat.GMin = kHuge;
  pat.GMax = -kHuge;
  pat.Sum_Abs_G = 0.0f;
  for (int k = 0; k < n; ++k) {
    const float g = pat.G_Obs[static_cast<std::size_t>(k)];
    pat.GMin = std::min(pat.GMin, g);
    pat.GMax = std::max(pat.GMax, g);
    pat.Sum_Abs_G += std::fabs(g);
  }
}

}  // namespace

void Allocate_PDF_Pattern(PDF_Pattern& pat, int n) {
  if (n >= 0) pat.NPoints = n;
  else n = pat.NPoints;
  if (n <= 0) {
    units::Write_Record(units::STDOUT_UNIT, "    Attempt to allocate PDF_Pattern with 0-dimension ");
    return;
  }
  const std::size_t s = static_cast<std::size_t>(n);
  pat.G_Obs.assign(s, 0.0f);
  pat.G_Calc.assign(s, 0.0f);
  pat.R.assign(s, 0.0f);
  pat.Sigma.assign(s, 0.0f);
}

void Read_PDFgui_Data(PDF_Pattern& pat, float rlow, float rhigh, bool& ok, std::string* message) {
  ok = false;
  const std::string name = pat.Data_File;
  bool opened = false;
  const std::vector<std::string> lines = Read_Lines(name, opened);
  if (!opened) {
    if (message) *message = "Error opening the file: " + name;
    return;
  }
  std::size_t at = 0;
  bool four = false, found = false;
  for (; at < lines.size(); ++at) {
    const std::size_t p = lines[at].find("start data");
    if (p == std::string::npos) continue;
    found = true;
    const std::size_t q = lines[at].find("#### start data");
    four = q != std::string::npos && q >= 1;
    ++at;
    break;
  }
  if (!found) {
    units::Write_Record(units::STDOUT_UNIT, "");
    units::Write_Record(units::STDOUT_UNIT, "    Warning: There is no end in the header!!!");
    units::Write_Record(units::STDOUT_UNIT, "    Will try to read 2 columns format from file beginning!!!");
    units::Write_Record(units::STDOUT_UNIT, "");
    at = 0;
  }
  // Every data line of the file is read: the capacity is what the file holds. Blank lines
  // are passed over.
  std::vector<float> r, g, s;
  std::vector<int> line_of;
  int width = 0;
  for (; at < lines.size(); ++at) {
    const std::string& l = lines[at];
    if ((!l.empty() && l[0] == '#') || Blank(l)) continue;
    float v[4];
    if (!Numbers(l, four ? 4 : 2, v)) {
      if (Not_Finite_Point(lines, at, name, four ? 4 : 2, message)) return;
      if (Ends_The_Data(lines, at, name, four ? "(r, G, dr, dG)" : "(r, G)", message, four ? 4 : 2)) break;
      return;
    }
    // The columns of the file are those of its first point (a file of r, G and sigma read
    // for its r and G): a row of more values than they is refused.
    if (width == 0) width = std::max(four ? 4 : 2, Number_Words(l));
    if (Not_Finite_Point(lines, at, name, width, message, true)) return;
    if (v[0] < rlow) continue;
    if (v[0] > rhigh) break;
    r.push_back(v[0]);
    g.push_back(v[1]);
    s.push_back(four ? v[3] : 0.0f);
    line_of.push_back(static_cast<int>(at) + 1);
  }
  const int n = static_cast<int>(r.size());
  if (n < 1) {
    if (message) *message = "No point of " + name + " lies in the r range of the pattern";
    return;
  }
  if (!four) {
    const float gmin = *std::min_element(g.begin(), g.end()), gmax = *std::max_element(g.begin(), g.end());
    const float base = gmin - 0.01f * (gmax - gmin);
    for (int k = 0; k < n; ++k) s[static_cast<std::size_t>(k)] = 0.05f * (g[static_cast<std::size_t>(k)] - base);
  }
  Allocate_PDF_Pattern(pat, n);
  pat.R = r;
  pat.G_Obs = g;
  pat.Sigma = s;
  pat.Line = line_of;
  Min_Max_Sum(pat, n);
  pat.RMin = r.front();
  pat.RMax = r.back();
  pat.DR = Grid_Step(pat.RMin, pat.RMax, n);
  ok = true;
}

void Read_XYSigma_Data(PDF_Pattern& pat, bool& ok, std::string* message) {
  ok = false;
  const std::string name = pat.Data_File;
  bool opened = false;
  const std::vector<std::string> lines = Read_Lines(name, opened);
  if (!opened) {
    if (message) *message = "Error opening the file: " + name;
    return;
  }
  const int total = static_cast<int>(lines.size());
  units::Write_Record(units::STDOUT_UNIT, " => Numer of lines read in the file '" + name + "' :" + fortio::Format("(I6)", total));
  // Comment lines ("!" or "#" first) and blank lines are passed over, in the header and
  // among the data.
  const auto passed_over = [&](std::size_t l) {
    return (!lines[l].empty() && (lines[l][0] == '!' || lines[l][0] == '#')) || Blank(lines[l]);
  };
  std::size_t first = 0;
  while (first < lines.size() && passed_over(first)) ++first;
  if (first >= lines.size() || total - static_cast<int>(first) - 1 < 30) {
    if (message) *message = "The file " + name + " holds fewer than 30 lines of data";
    return;
  }
  float v[3];
  const bool three = Numbers(lines[first], 3, v);
  const int columns = three ? 3 : 2;
  // The columns of the file are those of its first data line: a row of more is refused.
  const int width = std::max(columns, Number_Words(lines[first]));
  std::vector<float> r, g, s;
  std::vector<int> line_of;
  for (std::size_t l = first; l < lines.size(); ++l) {
    if (passed_over(l)) continue;
    if (!Numbers(lines[l], columns, v)) {
      if (Not_Finite_Point(lines, l, name, columns, message)) return;
      if (Ends_The_Data(lines, l, name, three ? "(r, G, sigma)" : "(r, G)", message, columns)) break;
      return;
    }
    if (Not_Finite_Point(lines, l, name, width, message, true)) return;
    r.push_back(v[0]), g.push_back(v[1]), s.push_back(three ? v[2] : 0.0f);
    line_of.push_back(static_cast<int>(l) + 1);
  }
  const int n = static_cast<int>(r.size());
  if (n < 1) {
    if (message) *message = "The file " + name + " holds no data line";
    return;
  }
  Allocate_PDF_Pattern(pat, n);
  pat.R = r;
  pat.G_Obs = g;
  pat.Sigma = s;
  pat.Line = line_of;
  Min_Max_Sum(pat, n);
  if (!three) {
    const float base = pat.GMin - 0.01f * (pat.GMax - pat.GMin);
    for (int k = 0; k < n; ++k) pat.Sigma[static_cast<std::size_t>(k)] = std::sqrt(std::max(0.0f, g[static_cast<std::size_t>(k)] - base));
  }
  ok = true;
}

void Read_Column_File(const std::string& file, std::vector<std::vector<float>>& data, int& rows, int& columns,
                      bool& ok, std::string* message, std::vector<int>* row_lines) {
  ok = false;
  data.clear();
  if (row_lines) row_lines->clear();
  rows = columns = 0;
  bool opened = false;
  const std::vector<std::string> lines = Read_Lines(file, opened);
  if (!opened) {
    if (message) *message = "Error opening the file: " + file;
    return;
  }
  // Blank lines and comment lines (a comment character or a letter first) are passed over
  // wherever they stand; every other line is a row.
  std::vector<std::size_t> body;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // Every line past the 10000th says so again; all of them are read.
    if (k >= 10000) {
      units::Write_Record(units::STDOUT_UNIT, "");
      units::Write_Record(units::STDOUT_UNIT, "  Warning: the file seems to have over 10000 lines !!!");
      units::Write_Record(units::STDOUT_UNIT, "");
    }
    const std::string& l = lines[k];
    const std::size_t b = l.find_first_not_of(" \t");
    if (b == std::string::npos) continue;
    const char c = l[b];
    // A letter first is a comment, unless the line begins with a value that is no finite
    // number (NaN, Inf): that is a point, refused below.
    const std::size_t e = l.find_first_of(" \t", b);
    const bool not_finite_first =
        Not_Finite_Word(std::string_view(l).substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (c == '_' || c == ';' || c == '!' || c == '#' ||
        (std::isalpha(static_cast<unsigned char>(c)) && !not_finite_first))
      continue;
    body.push_back(k);
  }
  if (body.empty()) {
    units::Write_Record(units::STDOUT_UNIT, "");
    units::Write_Record(units::STDOUT_UNIT, "  Warning: didn''t read everything!!!");
    units::Write_Record(units::STDOUT_UNIT, "");
    return;
  }
  // The columns are the fields of the first row (blanks or tabs between them) up to a text
  // after its numbers.
  for (const std::string& w : Words(lines[body[0]])) {
    if (!Word_Begins_As_Number(w) && !Not_Finite_Word(w)) break;
    ++columns;
  }
  columns = std::max(columns, 1);
  const char* point = columns >= 3 ? "(r, G, sigma)" : columns == 2 ? "(r, G)" : "(r)";
  // A row gives r and G at least (r alone in a file of one column); a shorter row repeats
  // its last number in the columns it lacks. A row that gives less, or has a field among
  // its columns that is no number, ends the data when only texts follow it; otherwise the
  // file is refused, naming the line.
  const int need = std::min(columns, 2);
  std::vector<float> v(static_cast<std::size_t>(columns));
  constexpr int kShort_Rows_Told = 5;
  int short_rows = 0;
  for (const std::size_t k : body) {
    const int got = Leading_Numbers(lines[k], columns, v.data(), true);
    if (got < need) {
      if ((got == kNot_Finite || got == kMore_Values) && Not_Finite_Point(lines, k, file, columns, message, true)) {
        data.clear();
        columns = 0;
        return;
      }
      if (Ends_The_Data(lines, k, file, point, message, need)) break;
      data.clear();
      columns = 0;
      return;
    }
    // The values a short row lacks repeat its last, as the reader has always taken them:
    // said (the first rows so taken, then how many more).
    if (got < columns && ++short_rows <= kShort_Rows_Told)
      units::Write_Record(units::STDOUT_UNIT, " => Line " + std::to_string(k + 1) + " of the file " + file + " holds " +
                                                  std::to_string(got) + (got == 1 ? " value" : " values") + " where the file has " +
                                                  std::to_string(columns) + " columns: " +
                                                  (got + 1 == columns ? "value " + std::to_string(columns)
                                                                      : "values " + std::to_string(got + 1) + " to " +
                                                                            std::to_string(columns)) +
                                                  " repeat its last value");
    for (int j = got; j < columns; ++j) v[static_cast<std::size_t>(j)] = v[static_cast<std::size_t>(got - 1)];
    data.push_back(v);
    if (row_lines) row_lines->push_back(static_cast<int>(k) + 1);
  }
  if (short_rows > kShort_Rows_Told)
    units::Write_Record(units::STDOUT_UNIT, " => " + std::to_string(short_rows - kShort_Rows_Told) + " more rows of " + file +
                                                " hold fewer values than its columns, and repeat their last value");
  rows = static_cast<int>(data.size());
  if (rows == 0) {
    units::Write_Record(units::STDOUT_UNIT, "");
    units::Write_Record(units::STDOUT_UNIT, "  Warning: didn''t read everything!!!");
    units::Write_Record(units::STDOUT_UNIT, "");
    columns = 0;
    return;
  }
  units::Write_Record(units::STDOUT_UNIT, " => Finished reading the file '" + file + "'");
  ok = true;
}

void Keep_Column_Range(PDF_Pattern& pat, const std::vector<std::vector<float>>& data, int rows, int columns,
                       const std::vector<int>* row_lines) {
  int first = -1, last = -1;
  for (int i = 0; i < rows; ++i) {
    const float r = data[static_cast<std::size_t>(i)][0];
    if (first < 0 && r >= pat.RMin) first = i;
    if (r > pat.RMax) break;
    last = i;
  }
  const int n = (first < 0 || last < first) ? 0 : last - first + 1;
  pat.NPoints = n;
  if (n > 0) Allocate_PDF_Pattern(pat, n);
  for (int k = 0; k < n; ++k) {
    const auto& row = data[static_cast<std::size_t>(first + k)];
    pat.R[static_cast<std::size_t>(k)] = row[0];
    pat.G_Obs[static_cast<std::size_t>(k)] = columns >= 2 ? row[1] : 0.0f;
  }
  pat.Line.clear();
  if (row_lines && static_cast<int>(row_lines->size()) >= first + n)
    pat.Line.assign(row_lines->begin() + first, row_lines->begin() + first + n);
  Min_Max_Sum(pat, n);
  for (int k = 0; k < n; ++k) {
    const auto& row = data[static_cast<std::size_t>(first + k)];
    const float g = pat.G_Obs[static_cast<std::size_t>(k)];
    pat.Sigma[static_cast<std::size_t>(k)] =
        columns >= 3 ? row[2] : std::sqrt(std::max(0.0f, g - (pat.GMin - 0.01f * (pat.GMax - pat.GMin))));
  }
  if (n > 0) pat.DR = Grid_Step(pat.R.front(), pat.R.back(), n);
}

}  // namespace pairan
