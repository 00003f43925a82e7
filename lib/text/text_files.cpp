// Text_Utilities: text files loaded as arrays of lines, keyword search in them, and free
// logical units.
#include <algorithm>
#include <string>

#include "lib/text/text_internal.h"
#include "lib/text/text_utilities.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"

namespace gemlat {

using text_detail::Index;
using text_detail::Len_Trim;
using text_detail::Set_Strings_Error;
using text_detail::Store;

// Loads text files record by record through the platform's numbered units and looks up keywords in
// the loaded lines. Count_File_Lines gives a size for the array that Read_File_Lines fills; both
// ask here for the lowest closed unit from 1 to 499, or -1 when none is free. The unit is not
// reserved, so it must be opened before another is asked for. The Read_Key readers share Find_Key
// and move the caller's first to the matched line, where the next search can go on.
void Get_Free_Logical_Unit(int& unit) {
  unit = -1;
  for (int k = 1; k <= 499; ++k) {
    if (!units::Inquire_Unit(k).opened) {
      unit = k;
      return;
    }
  }
}

// Gives 0 both for an empty file and for one that is absent or cannot be opened, and sets no error
// itself. With a stop text the count ends before the first line that begins with it, leading
// blanks and case ignored.
void Count_File_Lines(std::string_view filename, int& count, std::optional<std::string_view> stop) {
  count = 0;
  int unit = -1;
  Get_Free_Logical_Unit(unit);
  const std::string name(ftext::Trim(filename));
  if (unit < 0 || !units::File_Exists(name)) return;
  if (units::Open(unit, name, {.status = "old", .action = "read", .position = "rewind"}) != 0) return;
  const std::string stop_text = stop ? ftext::Upper(*stop) : std::string();
  const std::size_t m = stop ? ftext::Len_Trim(stop_text) : 0;
  std::string record;
  for (;;) {
    const int rc = units::Read_Record(unit, record);
    if (rc > 0) ++count;   // the line that cannot be read: the reading of the lines names it
    if (rc != 0) break;
    const std::string line = ftext::Adjustl(ftext::Fixed(record, 256));
    if (stop && ftext::Upper(line.substr(0, m)) == stop_text.substr(0, m)) break;
    ++count;
  }
  units::Close(unit);
}

// When the file cannot be found or opened, the error flag is set and lines is left as it was.
// Otherwise min(n, lines.size()) entries are written, those past the end of the file as blank.
void Read_File_Lines(std::string_view filename, int n, std::span<std::string> lines) {
  Reset_Strings_Error();
  int unit = -1;
  Get_Free_Logical_Unit(unit);
  const std::string name(ftext::Trim(filename));
  if (!units::File_Exists(name)) {
    Set_Strings_Error("The file" + name + " does not exist ");
    return;
  }
  if (unit < 0) {
    Set_Strings_Error("No free logical unit to open the file " + name);
    return;
  }
  if (units::Open(unit, name, {.status = "old", .action = "read", .position = "rewind"}) != 0) {
    Set_Strings_Error("The file " + name + " cannot be opened");
    return;
  }
  const int m = std::min(n, static_cast<int>(lines.size()));
  const units::Untold_Nul_Tails counted;
  bool at_end = false;
  for (int i = 0; i < m; ++i) {
    std::string record;
    if (!at_end) {
      const int rc = units::Read_Record(unit, record);
      if (rc > 0 && !Strings_Error) {
        // A line the units refuse (longer than they read, an error of the device) would end
        // the file there: what follows it, atoms or loop rows, would be lost without a word.
        Set_Strings_Error("Line " + std::to_string(i + 1) + " of the file " + name + " cannot be read: " +
                          units::Last_Reason());
      }
      if (rc != 0) at_end = true;
    }
    if (at_end) record.clear();
    // An empty entry takes the whole record; one with a length keeps it, so 80 characters
    // receiving "abc" hold it and 77 blanks.
    if (lines[static_cast<std::size_t>(i)].empty()) {
      lines[static_cast<std::size_t>(i)] = record;
    } else {
      ftext::Assign(lines[static_cast<std::size_t>(i)], record);
    }
  }
  units::Close(unit);
}

namespace {

struct Key_Match {
  bool found = false;
  int line = 0;            // 1-based line number
  std::string rest;        // what follows the word holding the key, line's own case
  std::string rest_lower;  // the same, lower-cased
};

// Finds the first line from first to last, both clamped to the array, that holds the keyword
// anywhere, case ignored. For the key wave the line "Wavelength 1.54" gives the rest "1.54", as
// the word is dropped whole.
Key_Match Find_Key(std::span<const std::string> lines, int first, int last,
                   std::string_view keyword, char comment) {
  Key_Match r;
  const int top = std::min(last, static_cast<int>(lines.size()));
  std::string key = ftext::Adjustl(keyword);
  const std::size_t kt = ftext::Len_Trim(key);
  for (std::size_t i = 0; i < kt; ++i) key[i] = ftext::Lower(key[i]);
  for (int i = std::max(first, 1); i <= top; ++i) {
    const std::string line = ftext::Adjustl(lines[static_cast<std::size_t>(i - 1)]);
    if (ftext::Len_Trim(line) == 0 || line[0] == '!' || line[0] == comment) continue;
    std::string low = line;
    const std::size_t lt = ftext::Len_Trim(low);
    for (std::size_t k = 0; k < lt; ++k) low[k] = ftext::Lower(low[k]);
    // The key is not trimmed, so blanks at its end must be matched too.
    const int p = Index(low, key);
    if (p == 0) continue;
    r.found = true;
    r.line = i;
    for (int pass = 0; pass < 2; ++pass) {
      std::string t = (pass == 0 ? line : low).substr(static_cast<std::size_t>(p - 1));
      Cut_First_Word(t);
      (pass == 0 ? r.rest : r.rest_lower) = ftext::Adjustl(t);
    }
    return r;
  }
  return r;
}

}  // namespace

// Unlike Find_Key it matches only at the first nonblank character and does not skip comment lines.
// The test is on a prefix: atom finds "ATOMS 4". The result is a 1-based line number, 0 for none.
int Keyword_First_Line(std::span<const std::string> lines, int first, int last, std::string_view keyword) {
  const int top = std::min(last, static_cast<int>(lines.size()));
  const std::string key = ftext::Lower(ftext::Trimmed(keyword));
  for (int i = std::max(first, 1); i <= top; ++i) {
    const std::string& l = lines[static_cast<std::size_t>(i - 1)];
    const std::size_t at = l.find_first_not_of(' ');
    if (at == std::string::npos || l.size() - at < key.size()) continue;
    if (ftext::Lower(std::string_view(l).substr(at, key.size())) == key) return i;
  }
  return 0;
}

void Read_Key_String(std::span<const std::string> lines, int& first, int last,
                     std::string_view keyword, std::string& text, char comment) {
  text.assign(text.size(), ' ');
  const Key_Match m = Find_Key(lines, first, last, keyword, comment);
  if (!m.found) return;
  Store(text, m.rest);
  // This is the matched line itself, not the one after it: the same keyword searched again from
  // here finds it again.
  first = m.line;
}

void Read_Key_String_Values(std::span<const std::string> lines, int& first, int last,
                            std::string_view keyword, std::string& text, std::span<float> reals,
                            std::span<int> ints, int* count, char comment) {
  text.assign(text.size(), ' ');
  if (count) {
    *count = 0;
    std::fill(reals.begin(), reals.end(), 0.0f);
    std::fill(ints.begin(), ints.end(), 0);
  }
  const Key_Match m = Find_Key(lines, first, last, keyword, comment);
  if (!m.found) return;
  Store(text, m.rest);
  first = m.line;
  // An empty rest never reaches GETNUM, so the error flag keeps its earlier state. By now first
  // has moved, whether or not the numbers can be read.
  if (count && ftext::Len_Trim(m.rest) > 0) {
    GETNUM(m.rest, reals, ints, *count);
    if (*count == 0) {
      std::fill(reals.begin(), reals.end(), 0.0f);
      std::fill(ints.begin(), ints.end(), 0);
    }
  }
}

void Read_Key_Values(std::span<const std::string> lines, int& first, int last,
                     std::string_view keyword, std::span<float> reals, std::span<int> ints,
                     int& count, char comment, std::string* text) {
  count = 0;
  std::fill(reals.begin(), reals.end(), 0.0f);
  std::fill(ints.begin(), ints.end(), 0);
  const Key_Match m = Find_Key(lines, first, last, keyword, comment);
  if (!m.found) return;
  GETNUM(m.rest_lower, reals, ints, count);
  if (text) Store(*text, m.rest_lower);
  // GETNUM resets the flag on entry, so this tests the matched line alone. For "cell 5.4 x" count
  // is 1 and reals[0] is 5.4, but the flag is set and first stays.
  if (!Strings_Error) first = m.line;
}

void Read_Key_Values_Sigma(std::span<const std::string> lines, int& first, int last,
                           std::string_view keyword, std::span<float> values,
                           std::span<float> sigmas, int& count, char comment) {
  count = 0;
  std::fill(values.begin(), values.end(), 0.0f);
  std::fill(sigmas.begin(), sigmas.end(), 0.0f);
  const Key_Match m = Find_Key(lines, first, last, keyword, comment);
  if (!m.found) return;
  Get_Values_Sigma(m.rest_lower, values, sigmas, count);
  // A keyword with nothing after it is an error here, as Get_Values_Sigma refuses a blank line, so
  // first stays. The line "cell 5.431(2)" gives the value 5.431 and the deviation 0.002.
  if (!Strings_Error) first = m.line;
}

}  // namespace gemlat
