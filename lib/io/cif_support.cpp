// Helpers of the CIF readers.
#include "lib/io/cif_support.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "lib/io/structure_io.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat::io_detail {

namespace {
// A carriage return counts as blank, so the last value of a line that ends in CR LF does not keep
// the CR, and a closing quote in front of it still closes.
bool Is_Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

// One line out for each line in, so line numbers found in the prepared text also hold for the file
// and can be quoted in error messages. With masking, the lines ";abc", "xy" and ";" become "#;"
// padded with blanks, "# " and "# ": comments to every later scan, apart from the mark on the
// first.
std::vector<std::string> Cif_Prepared_Lines(std::span<const std::string> lines,
                                            bool mask_text_fields) {
  std::vector<std::string> out(lines.begin(), lines.end());
  bool in_field = false;
  for (std::string& l : out) {
    std::replace(l.begin(), l.end(), '\t', ' ');
    if (!mask_text_fields) continue;
    // Only a ';' in the very first column delimits a field; one after a blank or a tab is ordinary
    // text.
    const bool delimiter = !l.empty() && l[0] == ';';
    if (delimiter || in_field) {
      const std::size_t n = l.size();
      // At least two characters, since a line holding just ";" must still have room for the mark
      // in l[1].
      l.assign(std::max<std::size_t>(n, 2), ' ');
      l[0] = '#';
      if (delimiter && !in_field) l[1] = ';';   // the field's opening line: one value of a loop
    }
    // Switched only after the line is masked: the closing line must still see in_field true, or it
    // would get the opening mark and count as a second value.
    if (delimiter) in_field = !in_field;
  }
  return out;
}

// When nothing needs changing the view is of the caller's own lines, which must then outlive the
// result. Lines already prepared with masking hold no tab and no leading ';', so preparing them
// again, as Read_Cif_Atoms does under Read_Cif_Structure, copies nothing.
Cif_Lines Cif_Prepare(std::span<const std::string> lines, bool mask_text_fields) {
  Cif_Lines c;
  const bool needed = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find('\t') != std::string::npos || (mask_text_fields && !l.empty() && l[0] == ';');
  });
  if (!needed) {
    c.view = lines;
    return c;
  }
  c.own = Cif_Prepared_Lines(lines, mask_text_fields);
  // The view points into the strings of c.own, so it is set only once that vector has its final
  // content.
  c.view = c.own;
  return c;
}

// Needs the lines as the file has them, not masked ones: masking overwrites each leading ';', and
// an open field could no longer be seen. Gives the message of the first fault met, or an empty
// string. The last line may be the "data_" line of the next block, which merely empties the name
// tables.
std::string Cif_Block_Fault(std::span<const std::string> lines, int first, int last) {
  const int top = std::min(last, static_cast<int>(lines.size()));
  std::unordered_map<std::string, int> block, frame;   // name -> line of its first use
  bool in_frame = false;
  int field = 0;   // the line of the open text field, 0 outside one
  for (int i = std::max(first, 1); i <= top; ++i) {
    const std::string_view l = lines[static_cast<std::size_t>(i - 1)];
    if (!l.empty() && l[0] == ';') {
      // Opening stores the line number, closing puts 0 back; the number left at the end tells
      // which field was never closed.
      field = field == 0 ? i : 0;
      continue;
    }
    if (field != 0) continue;
    std::size_t k = 0;
    while (k < l.size()) {
      while (k < l.size() && Is_Space(l[k])) ++k;
      if (k >= l.size() || l[k] == '#') break;
      const char q = l[k];
      if (q == '\'' || q == '"') {   // a quoted value, to its quote before a blank or the end
        // A quote followed by another character belongs to the value: 'O'Neil' ends at its last
        // quote. Without a closing quote j reaches the end of the line and the rest is passed
        // over, so a name inside a quoted value is not counted as an item.
        std::size_t j = k + 1;
        while (j < l.size() && !(l[j] == q && (j + 1 >= l.size() || Is_Space(l[j + 1])))) ++j;
        k = j + 1;
        continue;
      }
      std::size_t j = k;
      while (j < l.size() && !Is_Space(l[j])) ++j;
      std::string word = ftext::Lower(l.substr(k, j - k));
      k = j;
      if (word.rfind("data_", 0) == 0) {
        block.clear();
        frame.clear();
        in_frame = false;
        continue;
      }
      if (word.rfind("save_", 0) == 0) {
        // "save_" with a name opens a frame and the bare five characters close it. Each frame
        // starts with an empty table, so it may repeat names of the block or of another frame,
        // while the block's own table is kept across frames.
        in_frame = word.size() > 5;
        frame.clear();
        continue;
      }
      if (word.size() < 2 || word[0] != '_') continue;
      // "_cell.length_a" and "_cell_length_a" are one item, so giving both forms is a duplicate.
      std::replace(word.begin(), word.end(), '.', '_');
      auto& names = in_frame ? frame : block;
      const auto [at, fresh] = names.emplace(word, i);
      // k already stands behind the word, so stepping back by its size quotes the name in the
      // file's own spelling rather than the lowered key.
      if (!fresh)
        return " => The item " + std::string(l.substr(k - word.size(), word.size())) + " is given twice: lines " +
               std::to_string(at->second) + " and " + std::to_string(i) + " (a data block gives each item once)";
    }
  }
  if (field != 0)
    return " => The text field opened at line " + std::to_string(field) +
           " (a line beginning with ';') is not closed: no line beginning with ';' follows it";
  return {};
}

// Splits a line into its values, without their quotes: Fe1 'a b' 0.5(1) # note gives "Fe1", "a b"
// and "0.5(1)". A '#' begins a comment only at the start of a word, so "a#b" stays whole. An empty
// quoted value still gives an (empty) entry, which keeps the later columns in place.
std::vector<std::string> Cif_Values(std::string_view r) {
  std::vector<std::string> out;
  std::size_t i = 0;
  const std::size_t n = r.size();
  while (i < n) {
    while (i < n && Is_Space(r[i])) ++i;
    if (i >= n) break;
    const char c = r[i];
    if (c == '#') break;
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < n && !(r[j] == c && (j + 1 >= n || Is_Space(r[j + 1])))) ++j;
      if (j >= n) {   // unclosed: the rest of the record
        out.emplace_back(ftext::Trim(r.substr(i + 1)));
        break;
      }
      out.emplace_back(r.substr(i + 1, j - i - 1));
      i = j + 1;
      continue;
    }
    std::size_t j = i;
    while (j < n && !Is_Space(r[j])) ++j;
    out.emplace_back(r.substr(i, j - i));
    i = j;
  }
  return out;
}

// Takes the whole rest of the line as one value, since an unquoted symbol may contain blanks: P
// 21/c # note gives "P 21/c". An empty result stands for no symbol, which is what makes
// Read_Cif_HM turn to its second item.
std::string Cif_Symbol_Value(std::string_view rest) {
  std::string t = ftext::Adjustl(rest);
  t = std::string(ftext::Trim(t));
  if (t.empty() || t == "?" || t == "." || t == "#") return {};
  if (t[0] == '\'' || t[0] == '"') {
    bool found = false;
    std::string q = Unquoted(t, found);
    if (found) return std::string(ftext::Trim(ftext::Adjustl(q)));
    return std::string(ftext::Trim(ftext::Adjustl(t.substr(1))));   // unclosed quote
  }
  // An unquoted value runs to a comment.
  if (const std::size_t h = t.find(" #"); h != std::string::npos) t.erase(h);
  // Also catches the "#;" mark of a masked text field, so a symbol given as a text field reads as
  // none.
  if (!t.empty() && t[0] == '#') return {};
  return std::string(ftext::Trim(t));
}

// Strips blanks only, so tabs must have been replaced before. The result looks into the caller's
// string; a blank line gives an empty view, to be tested before a[0] is read.
std::string_view Left_Adjusted_View(std::string_view line) {
  const std::size_t p = line.find_first_not_of(' ');
  return p == std::string_view::npos ? std::string_view() : line.substr(p);
}

// One-based position of the key, 0 when it is not there. The key must be in lower case, for only
// the line's characters are lowered. The match may lie inside a longer name: "_cell_length_" is
// found in "_cell_length_a", which the structure reader uses to see whether there is any cell
// length.
int Index_Nocase(std::string_view line, std::string_view key) {
  if (key.empty() || key.size() > line.size()) return key.empty() ? 1 : 0;
  const char k0 = key[0];
  const char K0 = ftext::Upper(k0);
  for (std::size_t i = 0; i + key.size() <= line.size(); ++i) {
    if (line[i] != k0 && line[i] != K0) continue;
    // A data name's dot form ("_cell.length_a", "_space_group_symop.operation_xyz") is the
    // same name as its underscore form.
    std::size_t j = 1;
    while (j < key.size() && (ftext::Lower(line[i + j]) == key[j] || (key[j] == '_' && line[i + j] == '.'))) ++j;
    if (j == key.size()) return static_cast<int>(i + 1);
  }
  return 0;
}

// Recognises the mark that Cif_Prepared_Lines leaves on a field's opening line; it must be tested
// before a leading '#' is taken for a comment.
bool Is_Text_Field_Start(std::string_view a) { return a.size() >= 2 && a[0] == '#' && a[1] == ';'; }

// Tells where the values of an item or a loop end. It expects a left-adjusted line; a quoted value
// such as '_x' begins with its quote and so does not count.
bool Is_Cif_Reserved_Start(std::string_view a) {
  if (!a.empty() && a[0] == '_') return true;
  for (const char* w : {"loop_", "data_", "save_", "global_", "stop_"})
    if (Starts_With(a, w, true)) return true;
  return false;
}

// found_line tells a missing item (0) from one without a value (its line, with empty text). The
// text keeps its quotes and any trailing comment, for Cif_Values or Cif_Symbol_Value to remove.
std::string Cif_Item_Text(std::span<const std::string> lines, int first, int last,
                          std::string_view item, int& found_line, bool next_line) {
  // The search of Read_Key_String: the first line, not blank and not beginning with "!",
  // that holds the item anywhere (any case); the value follows the word holding it.
  found_line = 0;
  const int top = std::min(last, static_cast<int>(lines.size()));
  const std::string key = ftext::Lower(std::string(ftext::Trim(item)));
  for (int i = std::max(first, 1); i <= top; ++i) {
    const std::string_view a = Left_Adjusted_View(lines[static_cast<std::size_t>(i - 1)]);
    if (a.empty() || a[0] == '!') continue;
    const int p = Index_Nocase(a, key);
    if (p == 0) continue;
    found_line = i;
    std::string rest(a.substr(static_cast<std::size_t>(p - 1)));
    Cut_First_Word(rest);
    std::string value(ftext::Trim(ftext::Adjustl(rest)));
    // A value may stand on a later line, after blank and comment lines.
    for (int k = i + 1; value.empty() && next_line && k <= top; ++k) {
      const std::string_view next = Left_Adjusted_View(lines[static_cast<std::size_t>(k - 1)]);
      // A masked text field is not passed over like a comment: it ends the search, so no line
      // behind the field is mistaken for the value.
      if (ftext::Len_Trim(next) == 0 || (next[0] == '#' && !Is_Text_Field_Start(next))) continue;
      if (!Is_Cif_Reserved_Start(next)) value = std::string(ftext::Trim(next));
      break;
    }
    return value;
  }
  return {};
}

void Cif_Loop_Column(std::span<const std::string> lines, int item_line, int last, int& column,
                     int& ncol, int& first_value) {
  column = 0;
  ncol = 0;
  first_value = item_line + 1;
  const int top = std::min(last, static_cast<int>(lines.size()));
  // Back over the names (and comments) above the item to a "loop_" line.
  int names_before = 0;
  int i = item_line - 1;
  for (; i >= 1; --i) {
    const std::string a = ftext::Adjustl(lines[static_cast<std::size_t>(i - 1)]);
    if (ftext::Len_Trim(a) == 0 || a[0] == '#') continue;
    if (a[0] == '_') {
      ++names_before;
      continue;
    }
    break;
  }
  // The test of i comes first: the walk back may have run off the top of the file, where there is
  // no line to look at.
  if (i < 1 || !Starts_With(ftext::Adjustl(lines[static_cast<std::size_t>(i - 1)]), "loop_", true)) return;
  int names_after = 0;
  int k = item_line + 1;
  for (; k <= top; ++k) {
    const std::string a = ftext::Adjustl(lines[static_cast<std::size_t>(k - 1)]);
    if (ftext::Len_Trim(a) == 0 || a[0] == '#') continue;
    if (a[0] != '_') break;
    ++names_after;
  }
  column = names_before + 1;
  ncol = names_before + 1 + names_after;
  first_value = k;
}

// Each name met on the way up replaces the one before, so the loop's first name remains; it
// identifies the loop in error messages.
std::string Cif_Loop_Name(std::span<const std::string> lines, int first_value) {
  std::string name;
  for (int i = std::min(first_value, static_cast<int>(lines.size()) + 1) - 1; i >= 1; --i) {
    const std::string_view a = Left_Adjusted_View(lines[static_cast<std::size_t>(i - 1)]);
    if (ftext::Len_Trim(a) == 0 || a[0] == '#') continue;
    if (a[0] != '_') break;
    name = std::string(a.substr(0, a.find(' ')));
  }
  return std::string(ftext::Trim(name));
}

// Values are taken as one stream, whatever the line breaks: with ncol 3, the lines "a b" and "c d
// e f" give the records a b c and d e f. Returns the line that stopped the scan, or one past the
// last line. Records are handed over before the total is known, so a caller must check
// Structure_IO_Error afterwards, even though take has run.
int Cif_Loop_Records(std::span<const std::string> lines, int first_value, int last, int ncol,
                     const std::function<void(std::vector<std::string>&, int)>& take,
                     bool glue_commas, bool skip_unknown_lines) {
  const int top = std::min(last, static_cast<int>(lines.size()));
  const std::size_t need = static_cast<std::size_t>(std::max(ncol, 1));
  std::vector<std::string> record;
  int record_line = 0;
  // The first line that does not hold exactly one record, after lines that each did: where
  // a loop written one record a line lost or gained a value.
  int whole_lines = 0, odd_line = 0, odd_count = 0;
  long long values_read = 0;
  int i = std::max(first_value, 1);
  for (; i <= top; ++i) {
    const std::string_view a = Left_Adjusted_View(lines[static_cast<std::size_t>(i - 1)]);
    if (ftext::Len_Trim(a) == 0) continue;
    if (Is_Cif_Reserved_Start(a)) break;
    std::vector<std::string> values;
    // The field counts as one empty value, so its column is filled; its remaining lines begin with
    // '#' and are skipped.
    if (Is_Text_Field_Start(a)) values.emplace_back();
    else if (a[0] == '#') continue;
    else values = Cif_Values(a);
    if (values.empty()) continue;
    // Only between records: once a record has begun, a line of "?" holds its missing values and
    // must be counted.
    if (skip_unknown_lines && record.empty() &&
        std::all_of(values.begin(), values.end(), [](const std::string& v) { return v == "?"; }))
      continue;
    // An operator written with blanks after its commas ("x, y, z") is one value.
    for (std::size_t k = 1; glue_commas && k < values.size();) {
      const bool glued = !values[k - 1].empty() && !values[k].empty() &&
                         (values[k - 1].back() == ',' || values[k].front() == ',');
      if (!glued) {
        ++k;
        continue;
      }
      // k stays where it is, so the joined value is compared with the next one: "x," "y," "z"
      // becomes "x, y," and then "x, y, z".
      values[k - 1] += ' ' + values[k];
      values.erase(values.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (odd_line == 0) {
      if (record.empty() && values.size() == need) {
        ++whole_lines;
      } else {
        odd_line = i;
        odd_count = static_cast<int>(values.size());
      }
    }
    values_read += static_cast<long long>(values.size());
    // Values past the end of a record begin the next one.
    for (std::string& v : values) {
      // A record spread over several lines is reported under the line of its first value.
      if (record.empty()) record_line = i;
      record.push_back(std::move(v));
      if (record.size() < need) continue;
      take(record, record_line);
      record.clear();
    }
  }
  if (!record.empty()) {
    // With four columns and lines of 4, 3 and 4 values, three values are left over and the message
    // names the second line, which holds 3. A loop whose first line is already uneven has no such
    // pattern, so the unfinished record is named instead.
    const std::string where = whole_lines > 0 && odd_line > 0
                                  ? "line " + std::to_string(odd_line) + " holds " + std::to_string(odd_count)
                                  : "the record of line " + std::to_string(record_line) + " has " +
                                        std::to_string(record.size());
    Set_Structure_IO_Error(" => Loop " + Cif_Loop_Name(lines, first_value) + ": its " + std::to_string(values_read) +
                           " values are not a whole number of records of " + std::to_string(need) + "; " + where);
  }
  return i;
}

std::vector<std::string> Cif_Loop_Column_Values(std::span<const std::string> lines,
                                                int first_value, int last, int column, int ncol,
                                                int* stop_line) {
  std::vector<std::string> out;
  // A column below 1 or beyond ncol gives no values, but the loop is still scanned, so its stop
  // line and any error are set all the same.
  const int stop = Cif_Loop_Records(lines, first_value, last, ncol, [&](std::vector<std::string>& v, int) {
    if (column >= 1 && static_cast<int>(v.size()) >= column) out.push_back(v[static_cast<std::size_t>(column - 1)]);
  });
  if (stop_line) *stop_line = stop;
  return out;
}

namespace {

// A plain decimal with an optional deviation in parentheses, "-0.1234(5)": the common
// form, read here directly; false for anything else.
bool Plain_Value_Sigma(std::string_view w, float& v, float& s) {
  const std::size_t open = w.find('(');
  const std::string_view num = w.substr(0, open);
  if (num.empty() || num.size() > 40) return false;
  std::size_t i = (num[0] == '-' || num[0] == '+') ? 1 : 0;
  // decimals is -1 until the point is met, so a second point fails the test below and the word is
  // refused.
  int digits = 0, decimals = -1;
  for (; i < num.size(); ++i) {
    if (num[i] >= '0' && num[i] <= '9') {
      ++digits;
      if (decimals >= 0) ++decimals;
    } else if (num[i] == '.' && decimals < 0) {
      decimals = 0;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  // std::from_chars accepts a leading '-' but no '+'.
  const std::string_view text = num[0] == '+' ? num.substr(1) : num;
  if (std::from_chars(text.data(), text.data() + text.size(), v).ec != std::errc()) return false;
  s = 0.0f;
  if (open == std::string_view::npos) return true;
  const std::string_view sd = w.substr(open + 1);
  // At least one digit and the closing parenthesis; the upper limit leaves at most 11 digits,
  // which fit a long long.
  if (sd.size() < 2 || sd.back() != ')' || sd.size() > 12) return false;
  long long d = 0;
  for (std::size_t k = 0; k + 1 < sd.size(); ++k) {
    if (sd[k] < '0' || sd[k] > '9') return false;
    d = d * 10 + (sd[k] - '0');
  }
  // The deviation counts in units of the last decimal: "-0.1234(5)" has four decimals, so 5 /
  // 10000 = 0.0005, while "12(3)" has none and gives 3.
  float scale = 1.0f;
  for (int k = 0; k < std::max(decimals, 0); ++k) scale *= 10.0f;
  s = static_cast<float>(d) / scale;
  return true;
}

}  // namespace

// value and sigma stay 0 unless the kind is Number. Absent is an empty word, which is also what a
// text field in a loop gives.
Cif_Number_Kind Cif_Number(std::string_view word, float& value, float& sigma) {
  value = sigma = 0.0f;
  word = ftext::Trim(Left_Adjusted_View(word));
  if (word.empty()) return Cif_Number_Kind::Absent;
  if (word == "?") return Cif_Number_Kind::Unknown;
  if (word == ".") return Cif_Number_Kind::Inapplicable;
  float v = 0.0f, s = 0.0f;
  // Read into locals, since a word refused at its deviation may already have set v.
  if (Plain_Value_Sigma(word, v, s) && std::isfinite(v)) {
    value = v;
    sigma = s;
    return Cif_Number_Kind::Number;
  }
  // Other forms of a number (an exponent, "1.5E3(2)"): one word that reads as exactly one
  // finite number.
  if (word.find_first_of(" #!") != std::string_view::npos) return Cif_Number_Kind::Not_A_Number;
  std::array<float, 1> a{}, b{};
  int n = 0;
  Get_Values_Sigma(word, a, b, n);
  const bool ok = n == 1 && !Strings_Error && std::isfinite(a[0]) && std::isfinite(b[0]);
  // Cleared after ok has taken the flag into account, so that a bad word does not leave the error
  // set for later readers.
  Reset_Strings_Error();
  if (!ok) return Cif_Number_Kind::Not_A_Number;
  value = a[0];
  sigma = b[0];
  return Cif_Number_Kind::Number;
}

}  // namespace gemlat::io_detail
