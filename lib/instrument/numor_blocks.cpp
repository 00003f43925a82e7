// Numor file blocks.
#include "lib/instrument/numor_blocks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/instrument/numor_records.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"

namespace gemlat {

std::array<int, 7> Block_Counts{};
std::vector<std::array<int, 2>> Block_Positions_Table;
int Block_Positions_Max = 0;
std::vector<std::string> Block_Text;
int Block_Text_Count = 0;
std::vector<int> Block_Ints;
int Block_Int_Count = 0;
std::vector<float> Block_Reals;
int Block_Real_Count = 0;

namespace {

constexpr char kLetters[7] = {'R', 'A', 'S', 'F', 'I', 'J', 'V'};

int Marker_Kind(const std::string& l) {
  if (l.size() < 10) return 0;
  for (int k = 0; k < 7; ++k)
    if (std::all_of(l.begin(), l.begin() + 10, [&](char c) { return c == kLetters[k]; })) return k + 1;
  return 0;
}

std::string Line(const std::vector<std::string>& lines, int i) {
  std::string s = (i >= 1 && static_cast<std::size_t>(i) <= lines.size()) ? lines[static_cast<std::size_t>(i) - 1] : "";
  s.resize(80, ' ');
  return s;
}

bool In_File(const std::vector<std::string>& lines, int i) { return i >= 1 && static_cast<std::size_t>(i) <= lines.size(); }

std::string Bad_Block(int kind) { return std::string(" A bad Block ") + kLetters[kind - 1] + "-Type has been found"; }

// The number of a field: its characters without its blanks, which are nothing inside a
// field as at its ends (" 12 34" is 1234, as the run time reads a field under BN); false for
// a field the rule for numbers refuses whatever its number (a tab in it).
bool Field_Number(const std::string& f, std::string& t) {
  t.clear();
  for (const char c : f) {
    if (c == '\t') return false;
    if (c != ' ') t += c;
  }
  return true;
}

// An integer field of a count or value line: a blank field 0.
bool Int_Field(const std::string& f, int& v) {
  std::string t;
  if (!Field_Number(f, t)) return false;
  if (t.empty()) {
    v = 0;
    return true;
  }
  std::size_t i = 0;
  bool neg = false;
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    i = 1;
  }
  if (i >= t.size()) return false;
  long long x = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    x = x * 10 + (t[i] - '0');
    if (x > std::numeric_limits<int>::max()) return false;
  }
  v = static_cast<int>(neg ? -x : x);
  return true;
}

// A real field of an F block (E16.8): a number by the rule of number_rule.h (a blank field is
// 0); without a decimal point the last 8 digits before its exponent are the fraction
// (12345678E+02 is 0.12345678E+02, 12.345678), as the edit descriptor reads it.
bool Real_Field(const std::string& f, float& v) {
  std::string t;
  if (!Field_Number(f, t)) return false;
  if (t.empty()) {
    v = 0;
    return true;
  }
  // The token is a number of the rule that a 4-byte real holds (1e39 is none, whatever the
  // implied decimals would make of it).
  double as_written = 0;
  if (fortio::Read_Real_Token(t, true, as_written) != fortio::Number_Verdict::Number) return false;
  std::size_t e = t.find_first_of("eEdD");
  std::string mant = t.substr(0, e);
  std::string expo = e == std::string::npos ? "" : t.substr(e + 1);
  // An exponent written without its letter (1.0-05).
  if (e == std::string::npos) {
    const std::size_t s = t.find_last_of("+-");
    if (s != std::string::npos && s > 0) {
      mant = t.substr(0, s);
      expo = t.substr(s);
    }
  }
  bool neg = false;
  std::size_t i = 0;
  if (!mant.empty() && (mant[0] == '+' || mant[0] == '-')) {
    neg = mant[0] == '-';
    i = 1;
  }
  std::string digits;
  int frac = -1;
  for (; i < mant.size(); ++i) {
    if (mant[i] == '.') {
      if (frac >= 0) return false;
      frac = static_cast<int>(digits.size());
    } else if (mant[i] >= '0' && mant[i] <= '9') {
      digits += mant[i];
    } else {
      return false;
    }
  }
  if (digits.empty()) return false;
  int scale = frac >= 0 ? static_cast<int>(digits.size()) - frac : 8;
  int ex = 0;
  if (!expo.empty()) {
    if (!Int_Field(expo, ex) || std::abs(ex) > 400) return false;
  } else if (e != std::string::npos) {
    return false;
  }
  double m = 0;
  for (char c : digits) m = m * 10 + (c - '0');
  const double val = m * std::pow(10.0, ex - scale);
  if (!std::isfinite(val) || std::fabs(val) > std::numeric_limits<float>::max()) return false;
  v = static_cast<float>(neg ? -val : val);
  return true;
}

bool Count_Line(const std::vector<std::string>& lines, int i, std::array<int, 10>& f) {
  const std::string l = Line(lines, i);
  for (int k = 0; k < 10; ++k)
    if (!Int_Field(l.substr(static_cast<std::size_t>(8 * k), 8), f[k])) return false;
  return true;
}

bool Check_Marker(const std::vector<std::string>& lines, int first, int last, int kind) {
  if (!In_File(lines, first) || last < first || Marker_Kind(Line(lines, first)) != kind ||
      !In_File(lines, std::min<int>(last, static_cast<int>(lines.size())))) {
    Set_Numor_Error(Bad_Block(kind));
    return false;
  }
  return true;
}

// t text lines after the count line; a line past the block's end fails with msg.
bool Text_Lines(const std::vector<std::string>& lines, int first, int last, int t, const char* msg) {
  Block_Text_Count = t;
  if (t <= 0) return true;
  // Only the lines inside the block are made: a count past its end fails after them.
  const long long inside = std::max(0LL, std::min<long long>(t, static_cast<long long>(last) - first - 1));
  Block_Text.assign(static_cast<std::size_t>(inside), std::string(80, ' '));
  for (long long j = 1; j <= inside; ++j) {
    const int li = first + 1 + static_cast<int>(j);
    if (!In_File(lines, li)) {
      Block_Text.resize(static_cast<std::size_t>(j - 1));
      Set_Numor_Error(msg);
      return false;
    }
    Block_Text[static_cast<std::size_t>(j) - 1] = ftext::Fixed(Line(lines, li), 80);
  }
  if (inside < t) {
    Set_Numor_Error(msg);
    return false;
  }
  return true;
}

template <class T, class P>
void Value_Block(const std::vector<std::string>& lines, int first, int last, int kind, int k, int width,
                 std::vector<T>& table, int& count, P parse) {
  Block_Text.clear();
  Block_Text_Count = 0;
  table.clear();
  count = 0;
  Clear_Numor_Error();
  if (!Check_Marker(lines, first, last, kind)) return;
  std::array<int, 10> f{};
  if (first + 1 > last || !Count_Line(lines, first + 1, f)) {
    if (first + 1 <= last) Set_Numor_Error(Bad_Block(kind));
    return;
  }
  const int v = f[0], t = f[1];
  count = v;
  if (!Text_Lines(lines, first, last, t, " Impossible to read a line for this block!")) return;
  if (v <= 0) return;
  // A count beyond what the whole file could hold is not a count: a bad block, not a table of
  // that size.
  if (static_cast<long long>(v) > static_cast<long long>(k) * static_cast<long long>(lines.size())) {
    count = 0;
    Set_Numor_Error(Bad_Block(kind));
    return;
  }
  table.assign(static_cast<std::size_t>(v), T{});
  // The values the block holds are its values: lines that end before the count is reached
  // (a block cut short, a line that lost its last fields) or fields after the last value
  // make a bad block, never a table padded with zeros or values left out. The table of a
  // bad block is empty, and it stays the numor's error whatever block is read after it: the
  // values it should have given are not values read.
  const auto bad = [&](const std::string& where) {
    table.clear();
    count = 0;
    Refuse_Numor_Value(Bad_Block(kind) + ": " + where);
  };
  const auto line_holds = [&](int li, std::size_t here, std::size_t due) {
    return bad("line " + std::to_string(li) + " holds " + std::to_string(here) + (here == 1 ? " value" : " values") + " where " + std::to_string(due) +
               " of its count " + std::to_string(v) + " are due");
  };
  const int t0 = std::max(t, 0);
  std::size_t next = 0;
  for (int li = first + t0 + 2; li <= last && In_File(lines, li); ++li) {
    const std::string l = Line(lines, li);
    const std::size_t end = l.find_last_not_of(' ');
    const int fields = end == std::string::npos ? 0 : static_cast<int>(end) / width + 1;
    if (fields == 0) {   // blank lines may close the block, not stand among its values
      if (next < table.size()) return line_holds(li, 0, std::min<std::size_t>(static_cast<std::size_t>(k), table.size() - next));
      continue;
    }
    // k fields a line (the last line the rest), never more than the count leaves.
    const std::size_t left = table.size() - next, here = static_cast<std::size_t>(fields);
    const std::size_t due = std::min<std::size_t>(static_cast<std::size_t>(k), left);
    if (here > left || here < due) return line_holds(li, here, due);
    for (int q = 0; q < fields; ++q) {
      T val{};
      const std::string field = l.substr(static_cast<std::size_t>(width * q), static_cast<std::size_t>(width));
      if (!parse(field, val)) {
        table.clear();
        count = 0;
        // The value is named: its line, its columns and its text.
        const bool tab = field.find('\t') != std::string::npos;
        return Refuse_Numor_Value(Bad_Block(kind) + ": line " + std::to_string(li) + ", columns " +
                                  std::to_string(width * q + 1) + "-" + std::to_string(width * (q + 1)) + ", '" +
                                  ftext::Visible(field) + (tab ? "' holds a tab, one column for several" : "' is no number"));
      }
      table[next++] = val;
    }
  }
  if (next < table.size())
    return bad("the block ends after " + std::to_string(next) + " of its count " + std::to_string(v) + " values");
}

}  // namespace

void Count_Numor_Blocks(const std::vector<std::string>& lines, int n) {
  Block_Counts.fill(0);
  n = std::min<int>(n, static_cast<int>(lines.size()));
  for (int i = 1; i <= n; ++i) {
    const int k = Marker_Kind(Line(lines, i));
    if (k) ++Block_Counts[k - 1];
  }
}

void Index_Numor_Blocks(const std::vector<std::string>& lines, int n) {
  Block_Positions_Table.clear();
  Block_Positions_Max = 0;
  n = std::min<int>(n, static_cast<int>(lines.size()));
  const int m = *std::max_element(Block_Counts.begin(), Block_Counts.end());
  if (m <= 0) return;
  Block_Positions_Max = m;
  Block_Positions_Table.assign(static_cast<std::size_t>(7) * m, {0, 0});
  std::vector<int> kinds(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) kinds[static_cast<std::size_t>(i)] = Marker_Kind(Line(lines, i));
  for (int k = 1; k <= 7; ++k) {
    if (Block_Counts[k - 1] <= 0) continue;
    auto pos = [&](int occ) -> std::array<int, 2>& {
      return Block_Positions_Table[static_cast<std::size_t>(k - 1) * m + occ - 1];
    };
    int occ = 1;
    bool open = false;
    for (int i = 1; i <= n; ++i) {
      if (!open) {
        if (kinds[i] == k) {
          pos(occ)[0] = i;
          open = true;
        }
        continue;
      }
      if (kinds[i] != 0) {
        pos(occ)[1] = i - 1;
        open = false;
        if (Block_Counts[k - 1] < occ + 1) break;
        ++occ;
        if (kinds[i] == k) {
          pos(occ)[0] = i;
          open = true;
        }
      }
    }
    for (int o = 1; o <= m; ++o)
      if (pos(o)[0] > 0 && pos(o)[1] == 0) {
        pos(o)[1] = n;
        break;
      }
  }
}

std::array<int, 2> Block_Position(int kind, int occurrence) {
  if (kind < 1 || kind > 7 || occurrence < 1 || occurrence > Block_Positions_Max) return {0, 0};
  return Block_Positions_Table[static_cast<std::size_t>(kind - 1) * Block_Positions_Max + occurrence - 1];
}

void Read_Block_R(const std::vector<std::string>& lines, int first, int last, int& numor, int& extra) {
  Block_Text.clear();
  Block_Text_Count = 0;
  numor = extra = 0;
  Clear_Numor_Error();
  if (!Check_Marker(lines, first, last, 1)) return;
  std::array<int, 10> f{};
  if (!Count_Line(lines, first + 1, f)) {
    Set_Numor_Error(Bad_Block(1));
    return;
  }
  numor = f[0];
  extra = f[2];
  Text_Lines(lines, first, last, f[1], "  Impossible to read a line for this block!");
}

void Read_Block_S(const std::vector<std::string>& lines, int first, int last, std::array<int, 5>& values) {
  Block_Text.clear();
  Block_Text_Count = 0;
  values.fill(0);
  Clear_Numor_Error();
  if (!Check_Marker(lines, first, last, 3)) return;
  std::array<int, 10> f{};
  if (!Count_Line(lines, first + 1, f)) {
    Set_Numor_Error(Bad_Block(3));
    return;
  }
  values = {f[0], f[1], f[2], f[3], f[5]};
  Text_Lines(lines, first, last, f[4], " Impossible to read a line for this block!");
}

void Read_Block_A(const std::vector<std::string>& lines, int first, int last, std::string& text, int& nchars) {
  const std::size_t len = text.size();
  text.assign(len, ' ');
  Block_Text.clear();
  Block_Text_Count = 0;
  nchars = 0;
  Clear_Numor_Error();
  if (!Check_Marker(lines, first, last, 2)) return;
  std::array<int, 10> f{};
  if (!Count_Line(lines, first + 1, f)) {
    Set_Numor_Error(Bad_Block(2));
    return;
  }
  const int c = f[0], t = f[1];
  nchars = c;
  Text_Lines(lines, first, last, t, " Impossible to read a line for this block!");
  if (c < 1) return;
  std::string out;
  const int nl = c / 80 + (c % 80 ? 1 : 0);
  for (int j = 1; j <= nl; ++j) {
    const int li = first + 1 + std::max(t, 0) + j;
    if (!In_File(lines, li)) break;   // content lines past the file's end do not exist
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += Line(lines, li);
    out += '\n';
    if (out.size() >= len) break;
  }
  out.resize(len, ' ');
  text = out;
}

void Read_Block_F(const std::vector<std::string>& lines, int first, int last) {
  Value_Block(lines, first, last, 4, 5, 16, Block_Reals, Block_Real_Count, Real_Field);
}
void Read_Block_I(const std::vector<std::string>& lines, int first, int last) {
  Value_Block(lines, first, last, 5, 10, 8, Block_Ints, Block_Int_Count, Int_Field);
}
void Read_Block_J(const std::vector<std::string>& lines, int first, int last) {
  Value_Block(lines, first, last, 6, 8, 10, Block_Ints, Block_Int_Count, Int_Field);
}

void Read_Block_V(const std::vector<std::string>& lines, int first, int last) {
  Block_Text.clear();
  Block_Text_Count = 0;
  Clear_Numor_Error();
  if (!Check_Marker(lines, first, last, 7)) return;
  for (int i = first + 1; i <= last && In_File(lines, i); ++i) Block_Text.push_back(Line(lines, i));
  Block_Text_Count = static_cast<int>(Block_Text.size());
}

bool Load_Numor_Lines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  units::Text_Line_Reader f(path);
  if (!f) return false;
  std::string l;
  while (f.Next(l)) {
    if (l.size() > 80) l.resize(80);
    lines.push_back(l);
  }
  return true;
}

}  // namespace gemlat
