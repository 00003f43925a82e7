/*
 * Reads, cleans, splits and formats the short texts of input lines and reports. Numbers are all
 * read through one double reader, whose callers then round and check the range; a nonzero code
 * means the value was left as it was. Output takes the opposite path through one formatter, which
 * turns a Fortran edit descriptor into left-justified text. For word lists, blanks are squeezed
 * first, words are cut off the front one by one, and escapes are removed last. Positions in text
 * count from 1.
 */
#include "tools/pairan/text_utils.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace pairan {

namespace {

// The leading blanks are dropped, not moved to the end, so the text gets shorter; blanks alone
// leave an empty string.
void Left_Adjust(std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  s = b == std::string::npos ? std::string() : s.substr(b);
}

// Free-format read of one real: the first item of the text (blank or comma ends it).
int Read_Free_Real(const std::string& text, double& value) {
  std::string t = text;
  Left_Adjust(t);
  // Only the first item counts: "1.5,7" reads as 1.5, while ",7" has an empty first item and is
  // refused.
  std::size_t e = t.find_first_of(" ,\t");
  if (e != std::string::npos) t = t.substr(0, e);
  if (t.empty()) return kReadNotNumber;
  // Only the characters of a Fortran real: refuses "nan", "inf" and hexadecimal forms.
  for (char c : t)
    if (!(Is_Digit_Char(c) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E' || c == 'd' || c == 'D'))
      return kReadNotNumber;
  // strtod does not know the Fortran D exponent, so "1.5D3" is turned into "1.5E3" and gives 1500.
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'E';
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // The item must be used up to its end: for "1.5-3" strtod stops at the minus sign and the item
  // is refused.
  if (end == t.c_str() || *end != '\0') return kReadNotNumber;
  // Overflow shows as infinity: "1e999" passes the character test but ends here.
  if (!std::isfinite(v)) return kReadOutOfRange;
  value = v;
  return 0;
}

}  // namespace

// A run of blanks or tabs is only remembered, and written as one blank when a further character
// follows. This drops blanks at both ends without a separate trim.
void Squeeze_Blanks(std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      blank = true;
      continue;
    }
    // Other control characters vanish without leaving a blank. The unsigned cast keeps bytes above
    // 127, which would be negative where char is signed.
    if (static_cast<unsigned char>(c) < '!') continue;
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  text = out;
}

void Remove_Blanks(std::string& text) {
  std::string out;
  for (char c : text)
    if (static_cast<unsigned char>(c) > ' ') out += c;
  text = out;
}

void Keep_Letters(std::string& text) {
  std::string out;
  for (char c : text)
    if (Is_Letter_Char(c)) out += c;
  text = out;
}

void Read_Real8_Value(const std::string& text, double& value, int& code) {
  std::string t = ftext::Trimmed(text);
  char last = t.empty() ? ' ' : t.back();
  // An exponent letter with no digit at the end, as in "1.5E", gets its own code, so the caller
  // can tell it from text that is no number.
  if (t.find_first_of("eE") != std::string::npos && !Is_Digit_Char(last)) {
    code = kReadBadExponent;
    return;
  }
  code = Read_Free_Real(t, value);
}

void Read_Real4_Value(const std::string& text, float& value, int& code) {
  double v = 0.0;
  Read_Real8_Value(text, v, code);
  if (code != 0) return;
  // The range is checked before the cast, since converting a double beyond the range of float is
  // undefined.
  if (std::fabs(v) > 3.4028235e38) {
    code = kReadOutOfRange;
    return;
  }
  value = static_cast<float>(v);
}

// Integers are read as reals and rounded, so "1e3" gives 1000 and "2.5" gives 3; halves move away
// from zero, so "-2.5" gives -3.
void Read_Int8_Value(const std::string& text, std::int64_t& value, int& code) {
  double v = 0.0;
  Read_Real8_Value(text, v, code);
  if (code != 0) return;
  double r = std::round(v);
  // 2^63 itself is one past the largest value: the bound is strict.
  if (!(r < 9223372036854775808.0 && r >= -9223372036854775808.0)) {
    code = kReadOutOfRange;
    return;
  }
  value = static_cast<std::int64_t>(r);
}

void Read_Int4_Value(const std::string& text, std::int32_t& value, int& code) {
  double v = 0.0;
  Read_Real8_Value(text, v, code);
  if (code != 0) return;
  double r = std::round(v);
  // The range is symmetric: -2147483647 is accepted and -2147483648 is refused.
  if (std::fabs(r) > 2147483647.0) {
    code = kReadOutOfRange;
    return;
  }
  value = static_cast<std::int32_t>(r);
}

// The length stays fixed and characters pushed over an end are lost: "abcd" moved by 1 becomes "
// abc", by -1 "bcd ".
void Shift_Text(std::string& text, int n) {
  const long len = static_cast<long>(text.size());
  if (n == 0 || len == 0) return;
  long m = n < 0 ? -static_cast<long>(n) : n;
  // Shifts of the full length or more leave only blanks; returning here also keeps the lengths
  // below from going negative.
  if (m >= len) {
    text.assign(static_cast<std::size_t>(len), ' ');
    return;
  }
  if (n > 0)
    text = std::string(static_cast<std::size_t>(m), ' ') + text.substr(0, static_cast<std::size_t>(len - m));
  else
    text = text.substr(static_cast<std::size_t>(m)) + std::string(static_cast<std::size_t>(m), ' ');
}

void Trim_Trailing_Zeros(std::string& text) {
  std::string t = ftext::Trimmed(text);
  std::string expo;
  // The exponent is set aside first, so that its own zeros survive: "1.500E+10" becomes "1.5E+10".
  std::size_t e = t.find_first_of("eE");
  if (e != std::string::npos) {
    expo = t.substr(e, 10);
    t = t.substr(0, e);
  }
  // Without a decimal point the zeros carry value, so "100" stays. With one, a digit is kept after
  // it: "2.000" becomes "2.0".
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t += '0';
  }
  text = t + expo;
}

void Insert_Text(std::string& text, const std::string& piece, int position) {
  const std::size_t len = text.size();
  if (position < 1 || static_cast<std::size_t>(position) > len + 1) return;
  text.insert(static_cast<std::size_t>(position - 1), ftext::Trimmed(piece));
  // The text keeps its length, so what the piece pushes over the end is cut: "XY" at position 3 of
  // "abcdef" gives "abXYcd". At position len + 1 nothing changes.
  text.resize(len);
}

void Delete_First_Substring(std::string& text, const std::string& piece) {
  if (piece.empty()) return;
  std::size_t at = text.find(piece);
  if (at == std::string::npos) return;
  // The search takes the piece as given, but only its trimmed length is erased.
  text.erase(at, ftext::Trimmed(piece).size());
}

// Each search starts again from the front, so matches formed by a deletion go too: removing "ab"
// from "aabb" leaves "ab", then nothing.
void Delete_All_Substrings(std::string& text, const std::string& piece) {
  // Nothing is removed for a piece of blanks: repeating would never end.
  if (ftext::Trimmed(piece).empty()) return;
  while (text.find(piece) != std::string::npos) Delete_First_Substring(text, piece);
}

namespace {

void Case_Outside_Quotes(const std::string& text, std::string& result, bool upper) {
  result = ftext::Trimmed(text);
  char quote = 0;
  for (char& c : result) {
    if (quote) {
      // Only the mark that opened a quotation closes it, so an apostrophe inside double quotes is
      // plain text. An unclosed quotation shields the rest of the line.
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

}  // namespace

void Upper_Outside_Quotes(const std::string& text, std::string& result) { Case_Outside_Quotes(text, result, true); }
void Lower_Outside_Quotes(const std::string& text, std::string& result) { Case_Outside_Quotes(text, result, false); }

void Find_Matching_Delimiter(const std::string& text, int position, int& match) {
  // Partners share an index in the two strings, so both must be kept in the same order.
  static const std::string open = "([{<", close = ")]}>";
  const std::string t = ftext::Trimmed(text);
  // On this and the other failures a message is written and match keeps its old value, so the
  // caller should set it beforehand.
  if (position < 1 || static_cast<std::size_t>(position) > t.size()) {
    units::Write_Record(units::STDOUT_UNIT, "  is not a valid delimiter");
    return;
  }
  const char c = t[static_cast<std::size_t>(position - 1)];
  std::size_t ko = open.find(c), kc = close.find(c);
  if (ko == std::string::npos && kc == std::string::npos) {
    units::Write_Record(units::STDOUT_UNIT, std::string(1, c) + " is not a valid delimiter");
    return;
  }
  const bool forward = ko != std::string::npos;
  const char partner = forward ? close[ko] : open[kc];
  // The starting delimiter counts as one. In "(a(b)c)" from position 1 the depth goes to 2 at
  // position 3, to 1 at 5 and to 0 at 7, the match. Other kinds of bracket are ignored.
  int depth = 1;
  const long n = static_cast<long>(t.size());
  for (long i = position - 1 + (forward ? 1 : -1); i >= 0 && i < n; i += forward ? 1 : -1) {
    const char x = t[static_cast<std::size_t>(i)];
    if (x == c) ++depth;
    else if (x == partner && --depth == 0) {
      match = static_cast<int>(i + 1);
      return;
    }
  }
  units::Write_Record(units::STDOUT_UNIT, std::string(1, c) + " has no matching delimiter");
}

namespace {

bool Format_Item(const fortio::Item& item, std::string& text, const std::string& descriptor) {
  // Clearing first means that every refusal below returns an empty text, never a stale one.
  text.clear();
  std::string fmt = "(" + ftext::Trimmed(descriptor) + ")";
  if (fmt.size() > 80) return false;
  if (!fortio::Check_Format(fmt)) return false;
  fortio::Status st;
  std::vector<fortio::Item> items{item};
  auto recs = fortio::Write_Records(fmt, items, &st);
  if (!st.ok() || recs.empty()) return false;
  // A format may yield several records; only the first is used.
  text = recs.front();
  Left_Adjust(text);
  text = ftext::Trimmed(text);
  return true;
}

void Write_Named(int unit, const std::string& name, const fortio::Item& item, const std::string& descriptor) {
  std::string v;
  // The result is not tested: a refused descriptor leaves the value empty, and the name is still
  // written.
  Format_Item(item, v, descriptor);
  if (v.size() > 32) v.resize(32);
  Left_Adjust(v);
  Trim_Trailing_Zeros(v);
  units::Write_Record(unit, " " + ftext::Trimmed(name) + " = " + ftext::Trimmed(v));
}

}  // namespace

bool Format_Real8(double value, std::string& text, const std::string& descriptor) {
  return Format_Item(fortio::Item(value), text, descriptor);
}
bool Format_Real4(float value, std::string& text, const std::string& descriptor) {
  return Format_Item(fortio::Item(value), text, descriptor);
}
bool Format_Int8(std::int64_t value, std::string& text, const std::string& descriptor) {
  return Format_Item(fortio::Item(static_cast<long long>(value)), text, descriptor);
}
bool Format_Int4(std::int32_t value, std::string& text, const std::string& descriptor) {
  return Format_Item(fortio::Item(static_cast<int>(value)), text, descriptor);
}
void Write_Named_Real8(int unit, const std::string& name, double value, const std::string& descriptor) {
  Write_Named(unit, name, fortio::Item(value), descriptor);
}
void Write_Named_Real4(int unit, const std::string& name, float value, const std::string& descriptor) {
  Write_Named(unit, name, fortio::Item(value), descriptor);
}
void Write_Named_Int8(int unit, const std::string& name, std::int64_t value, const std::string& descriptor) {
  Write_Named(unit, name, fortio::Item(static_cast<long long>(value)), descriptor);
}
void Write_Named_Int4(int unit, const std::string& name, std::int32_t value, const std::string& descriptor) {
  Write_Named(unit, name, fortio::Item(static_cast<int>(value)), descriptor);
}

// Skips lines that are blank or hold only a comment after "!". The test works on a copy, so the
// line returned keeps its indentation and any trailing comment. A nonzero code from the read ends
// the loop.
void Read_Data_Line(int unit, std::string& line, int& code) {
  for (;;) {
    code = units::Read_Record(unit, line);
    if (code != 0) return;
    std::string t = line;
    Left_Adjust(t);
    std::size_t bang = t.find('!');
    if (bang != std::string::npos) t.resize(bang);
    if (t.find_first_not_of(" \t") != std::string::npos) return;
  }
}

// Plain ASCII ranges do not depend on the locale and accept negative char values, which
// std::isalpha does not.
bool Is_Letter_Char(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Is_Digit_Char(char c) { return c >= '0' && c <= '9'; }

void Remove_Backslashes(std::string& text) {
  Left_Adjust(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // The character after a backslash is copied unseen, so a doubled backslash leaves one. A
      // lone one at the end is dropped.
      if (i + 1 < text.size()) out += text[++i];
      continue;
    }
    out += text[i];
  }
  text = ftext::Trimmed(out);
}

void Split_First_Word(std::string& text, const std::string& separators, std::string& word, char* separator_found) {
  Squeeze_Blanks(text);
  word.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      // The backslash stays in the word with the character it protects, so that character cannot
      // separate. Remove_Backslashes strips it afterwards.
      word += c;
      if (i + 1 < text.size()) word += text[++i];
      continue;
    }
    if (separators.find(c) != std::string::npos) {
      std::size_t next = i + 1;
      // A blank before another separator merges with it: "a , b" split at blank and comma gives
      // two words, not three. "a,,b" still has an empty word in the middle.
      if (c == ' ' && next < text.size() && separators.find(text[next]) != std::string::npos) {
        c = text[next];
        ++next;
      }
      if (separator_found) *separator_found = c;
      text = text.substr(next);
      return;
    }
    word += c;
  }
  // The last word also reports a blank, so the caller tells the end by the emptied text.
  if (separator_found) *separator_found = ' ';
  text.clear();
}

void Split_Words_At(const std::string& text, const std::string& separators, std::vector<std::string>& words,
                    int& count) {
  // Old words are cleared before the text is copied, so the text must not be an element of words.
  for (auto& w : words) w.clear();
  count = 0;
  std::string rest = text;
  Squeeze_Blanks(rest);
  while (!rest.empty()) {
    std::string w;
    Split_First_Word(rest, separators, w);
    Remove_Backslashes(w);
    // The vector is never enlarged: words beyond its size are dropped but still counted, so a
    // count above the size reveals the overflow.
    if (static_cast<std::size_t>(count) < words.size()) words[static_cast<std::size_t>(count)] = w;
    ++count;
  }
}

}  // namespace pairan
