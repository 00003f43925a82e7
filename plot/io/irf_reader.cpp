/*
 * Turns the text of a resolution file into one Irf_Resolution_Type: the title first, then a pass
 * over the other lines that picks a branch by keyword and takes the rest as numbers. The
 * converting helpers share static state with that pass: line number and text, set before a branch
 * runs, and the refusal and the unread list, cleared when a read starts. A refused value fails the
 * whole read; an unread keyword leaves its flag down and a message behind. Because of this shared
 * state two reads must not overlap. Reading by file name fills the global result and sends the
 * messages to the hook.
 */
#include "plot/io/irf_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"

namespace grafel {

Irf_Resolution_Type Irf_Resolution;
std::function<void(const std::string&)> Irf_Error_Hook;

namespace {

// The column is 1-based, so callers pass the keyword's length plus one: 4 for RKK, 5 for WAVE, 6
// for TOFRG. The size test matters for a line shorter than that, where substr would throw; such a
// line gives an empty text, which the readers then treat as a missing value.
std::string_view From_Column(std::string_view line, std::size_t column) {
  return column - 1 < line.size() ? line.substr(column - 1) : std::string_view();
}
void Report(const std::string& m) {
  if (Irf_Error_Hook) Irf_Error_Hook(m);
}

// The first value of the file that the rule for numbers refuses (no number, no finite one,
// one beyond a 4-byte real, a decimal comma): its line and why, for the file to be refused.
struct Refusal {
  std::size_t line = 0;   // 1-based; 0 when none
  std::string why;
};
// Holds the one refusal of the current read. A line other than 0 is also the signal that stops the
// loop of Read_Irf_Text, so it must be reset before a new read.
Refusal& Refused() {
  static Refusal r;
  return r;
}
std::size_t& Line_Number() {
  static std::size_t n = 0;
  return n;
}
void Refuse(std::string_view word, std::string_view why) {
  // The first refusal wins; a later one must not replace the line and reason already noted.
  if (Refused().line != 0) return;
  Refused() = {Line_Number(), "'" + ftext::Visible(word) + "' " + std::string(why)};
}

// The words of a text, parted by blanks (a tab is one already).
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> w;
  std::size_t a = 0;
  while (true) {
    // Skipping the whole run of blanks keeps empty words out of the list, so w[0] and w[1] in the
    // callers are real words.
    a = text.find_first_not_of(' ', a);
    if (a == std::string_view::npos) break;
    std::size_t b = text.find(' ', a);
    if (b == std::string_view::npos) b = text.size();
    w.emplace_back(text.substr(a, b - a));
    a = b;
  }
  return w;
}

// The keyword lines whose values the file does not give (a null, a slash or the line's end
// before one): the line, its text and why, told with the file's name when it is read.
std::vector<std::string>& Unread() {
  static std::vector<std::string> u;
  return u;
}
std::string& Line_Text() {
  static std::string t;
  return t;
}

// Reads n reals of the text into v, list-directed (those read before a failure stay); true
// when all came. A word there that the rule refuses is noted for the file's refusal; a value
// the line does not give leaves the keyword unset, and is told.
template <std::size_t N>
bool Reals(std::string_view text, std::array<float, N>& v, std::size_t n = N) {
  fortio::String_Source src(text);
  // Just the first n places of v can be written; places beyond n keep what the caller put there.
  const fortio::Status st = fortio::Read_List_Each_Records(src, std::span<float>(v.data(), n));
  if (st.ok()) {
    // "1,5" is two values: a line that holds more numbers than its keyword reads is told.
    if (const std::size_t held = fortio::Count_List_Numbers(text); held > n && fortio::Has_Digit_Comma(text))
      Unread().push_back("line " + std::to_string(Line_Number()) + " ('" + ftext::Visible(ftext::Trimmed(Line_Text())) +
                         "') holds " + std::to_string(held) + " numbers, of which its keyword reads " + std::to_string(n) +
                         ": is a decimal comma meant?");
    // A suspected decimal comma is told but not refused: the values read stay and the keyword
    // counts as set.
    return true;
  }
  // A value that is absent is kept apart from one that is bad. Here the read of the file goes on
  // with this keyword's flag false; the path below refuses the file.
  if (st.iostat == fortio::Status::IOSTAT_NO_VALUE || st.end_of_file()) {
    Unread().push_back("line " + std::to_string(Line_Number()) + " ('" + ftext::Visible(ftext::Trimmed(Line_Text())) +
                       "'): its values cannot be read (" + fortio::List_Failure_Why(st) + "): the keyword is not used");
    return false;
  }
  // st.item counts from 1, so item 2 is words[1]. The whole text stands in for the word when the
  // item lies outside the words found.
  const fortio::List_Words_Type w = fortio::List_Words(text, static_cast<std::size_t>(std::max(st.item, 1)));
  const std::string word = st.item >= 1 && static_cast<std::size_t>(st.item) <= w.words.size()
                               ? w.words[static_cast<std::size_t>(st.item - 1)]
                               : std::string(text);
  double x = 0;
  const fortio::Number_Verdict verdict = fortio::Read_Real_Token(word, true, x);
  // The list read has already failed, so a word that passes the rule on its own is still reported
  // as no number; otherwise the reason would say that nothing is wrong.
  Refuse(word, fortio::Number_Verdict_Text(verdict == fortio::Number_Verdict::Number ? fortio::Number_Verdict::Not_A_Number
                                                                                      : verdict));
  return false;
}

// The numbers of a line of the table or of the widths: false, the word noted, when a word
// is no number by the rule.
bool Line_Numbers(const std::string& line, std::span<float> reals, std::span<int> ints, int& count) {
  gemlat::GETNUM(line, reals, ints, count);
  if (!gemlat::Strings_Error) return true;
  const std::vector<std::string> w = Words(line);
  // On an error count is taken as the number of words converted before the bad one, which makes it
  // the bad word's 0-based index: count 2 points at w[2], the third word.
  const std::size_t bad = static_cast<std::size_t>(std::max(count, 0));
  double x = 0;
  const fortio::Number_Verdict verdict =
      bad < w.size() ? fortio::Read_Real_Token(w[bad], true, x) : fortio::Number_Verdict::Not_A_Number;
  Refuse(bad < w.size() ? w[bad] : line, fortio::Number_Verdict_Text(verdict == fortio::Number_Verdict::Number
                                                                          ? fortio::Number_Verdict::Not_A_Number
                                                                          : verdict));
  return false;
}

// The caller passes the word in upper case and cut to 4 characters, so "Neutron" arrives as "NEUT"
// and gives 3. The XRC test compares three characters and lets a fourth follow. 0 means an unknown
// word.
int Job_Kind(const std::string& w) {
  if (w == "XR") return 1;
  if (w.compare(0, 3, "XRC") == 0) return 2;
  if (w == "NEUT") return 3;
  if (w == "NEUC") return 4;
  if (w == "TOF") return 5;
  if (w == "TOFC") return 6;
  return 0;
}
// Unlike the job word, this one is not cut to 4 characters: the whole word must match, except that
// whatever begins with DSP (DSP1, DSP2) gives 4.
int Geometry_Kind(const std::string& w) {
  if (w == "BRAG") return 1;
  if (w == "DEBY") return 2;
  if (w == "SYNC") return 3;
  if (w.compare(0, 3, "DSP") == 0) return 4;
  if (w == "TRMB") return 5;
  if (w == "TRMF") return 6;
  return 0;
}

}  // namespace

// On a refusal irf keeps what was read up to that line, so a caller must not use it after false.
// For an empty text why is left untouched. The unread keywords are not reported here but stay in
// Unread(), since the file's name is known to Read_Irf_File.
bool Read_Irf_Text(std::string_view text, Irf_Resolution_Type& irf, std::string* why) {
  irf = Irf_Resolution_Type{};
  Refused() = Refusal{};
  Unread().clear();
  std::vector<std::string> lines;
  std::size_t a = 0;
  // A last line without a newline is still taken, and a newline at the very end adds no empty
  // line: "a\nb" and "a\nb\n" both give two lines.
  while (a < text.size()) {
    std::size_t e = text.find('\n', a);
    if (e == std::string_view::npos) e = text.size();
    std::string l(text.substr(a, e - a));
    if (!l.empty() && l.back() == '\r') l.pop_back();
    for (char& c : l)
      if (c == '\t') c = ' ';
    lines.push_back(l);
    a = e + 1;
  }
  if (lines.empty()) return false;
  const std::string first = lines[0].substr(0, std::min<std::size_t>(lines[0].size(), 150));
  irf.title = ftext::Trimmed_Left(first);
  // The search is case-sensitive and stays within the first 150 characters. Unless exactly one
  // number follows the cut word, ireso stays 0. It has to be known before the keyword lines,
  // because D2TOF reads one or two values by it.
  if (const std::size_t p = first.find("ireso"); p != std::string::npos) {
    std::string rest = first.substr(p);
    gemlat::Cut_First_Word(rest);
    float reals[8];
    int ints[8], count = 0;
    gemlat::GETNUM(rest, reals, ints, count);
    if (count == 1) irf.ireso = ints[0];
  }
  // Extra rows just raise a flag, so that the message comes once after the loop and not once a
  // row.
  bool over_table = false, over_six = false;
  for (std::size_t i = 1; i < lines.size() && Refused().line == 0; ++i) {
    Line_Number() = i + 1;
    const std::string line = ftext::Trimmed_Left(lines[i]);
    Line_Text() = line;
    // The blank test comes first because line[0] needs a character to look at.
    if (ftext::Trimmed(line).empty() || line[0] == '!' || line[0] == '#') continue;
    // The key is at most 5 characters, cut at the first blank: "wave 1.54" gives "WAVE", and a
    // table row "10.0 0.1 0.2" gives "10.0", which matches no keyword and falls to the last
    // branch.
    std::string key = line.substr(0, 5);
    if (const std::size_t b = key.find(' '); b != std::string::npos) key.resize(b);
    key = ftext::Upper(key);
    const std::string_view rest4 = From_Column(line, 5), rest6 = From_Column(line, 6);
    if (key == "JOBT") {
      const std::vector<std::string> w = Words(rest4);
      if (w.empty()) continue;
      // With two words or more the second one names the job, so "JOBT : NEUT" and "JOBT NEUT" both
      // give 3.
      std::string word = (w.size() >= 2 ? w[1] : w[0]).substr(0, 4);
      const int kind = Job_Kind(ftext::Upper(word));
      // An unknown word keeps the kind of an earlier JOBT line; the flag goes up when a kind is
      // known from either line.
      if (kind != 0) irf.job_kind = kind;
      if (kind != 0 || irf.job_kind != 0) irf.jobt = true;
    } else if (key == "PROF") {
      const std::vector<std::string> w = Words(rest4);
      std::int64_t f = 0;
      if (w.empty()) continue;
      if (const fortio::Number_Verdict v = fortio::Read_Integer_Token(w[0], f); v != fortio::Number_Verdict::Number) {
        Refuse(w[0], fortio::Number_Verdict_Text(v, true, true));
        break;
      }
      irf.profile_function = static_cast<int>(f);
      // The function number is already taken, so the remaining words are joined again for the list
      // read. Three values are needed: "PROF 7 0.1" sets profile_function to 7 but leaves prof
      // false.
      std::string after;
      for (std::size_t k = 1; k < w.size(); ++k) after += w[k] + " ";
      irf.prof = Reals(after, irf.profile_values);
    } else if (key == "THRG") {
      irf.thrg = Reals(rest4, irf.range);
    } else if (key == "TOFRG") {
      // THRG and TOFRG share the range array, so in a file with both lines the later one gives the
      // limits.
      irf.tofrg = Reals(rest6, irf.range);
    } else if (key == "WAVE") {
      irf.wave = Reals(rest4, irf.wavelengths);
    } else if (key == "GEOM") {
      const std::vector<std::string> w = Words(rest4);
      if (w.empty()) continue;
      const int kind = Geometry_Kind(ftext::Upper(w[0]));
      if (kind != 0) irf.geometry_kind = kind;
      // The flag goes up even for an unknown geometry word, in which case geometry_kind keeps its
      // former value.
      irf.geom = true;
      // The value is the word after the geometry's (SYNC 0.95, DSP1 0.7), wherever it stands.
      std::array<float, 1> v{irf.geometry_value};
      // A missing value is accepted silently and leaves geometry_value as it was.
      if ((irf.geometry_kind == 3 || irf.geometry_kind == 5 || irf.geometry_kind == 4) && w.size() >= 2 &&
          Reals(w[1], v))
        irf.geometry_value = v[0];
    } else if (key == "CTHM" || key == "RKK" || key == "TWOTH") {
      float& dest = key == "CTHM" ? irf.cthm_value : key == "RKK" ? irf.rkk_value : irf.twoth_value;
      // Starting from the present value means that a failed read writes the same number back.
      std::array<float, 1> v{dest};
      const bool ok = Reals(key == "RKK" ? From_Column(line, 4) : key == "CTHM" ? rest4 : rest6, v);
      dest = v[0];
      (key == "CTHM" ? irf.cthm : key == "RKK" ? irf.rkk : irf.twoth) = ok;
    } else if (key == "ASYM") {
      irf.asym = Reals(rest4, irf.asymmetry);
    } else if (key == "D2TOF") {
      // With ireso 6 both values are required; otherwise one is read and the second place is left
      // alone.
      irf.d2tof = Reals(rest6, irf.d2tof_values, irf.ireso == 6 ? 2 : 1);
    } else if (key == "D2TOT") {
      irf.d2tot = Reals(rest6, irf.d2tot_values);
    } else if (key == "SIGMA") {
      irf.sigma = Reals(rest6, irf.sigma_values);
    } else if (key == "GAMMA") {
      irf.gamma = Reals(rest6, irf.gamma_values);
    } else if (key == "ALFBE") {
      irf.alfbe = Reals(rest6, irf.alfbe_values);
    } else if (key == "ALFBT") {
      irf.alfbt = Reals(rest6, irf.alfbt_values);
    } else {
      float reals[8];
      int ints[8], count = 0;
      // The number of values decides what a line is: 1 the table length, 3 a table row, 6 a row of
      // widths. Other counts are passed over without a message.
      if (!Line_Numbers(line, reals, ints, count)) break;
      if (count == 1) {
        irf.table_length = ints[0];
      } else if (count == 3) {
        if (irf.table_rows < Max_Irf_Table_Rows) irf.table[static_cast<std::size_t>(irf.table_rows++)] = {reals[0], reals[1], reals[2]};
        else over_table = true;
      } else if (count == 6) {
        if (irf.six_rows < Max_Irf_Six_Rows) {
          auto& row = irf.six_values[static_cast<std::size_t>(irf.six_rows++)];
          for (int k = 0; k < 6; ++k) row[static_cast<std::size_t>(k)] = reals[k];
          irf.six = true;
        } else {
          over_six = true;
        }
      }
    }
  }
  if (Refused().line != 0) {
    if (why) *why = "line " + std::to_string(Refused().line) + " holds '" +
                    ftext::Visible(ftext::Trimmed(lines[Refused().line - 1])) + "', where " + Refused().why;
    return false;
  }
  if (over_table) Report("The IRF file holds more than 60 rows of three values: the first 60 are kept");
  if (over_six) Report("The IRF file holds more than two rows of six values: the first two are kept");
  return true;
}

void Read_Irf_File(std::string_view name_in, int& status) {
  // Cleared before anything can fail, so a file that does not open never leaves the values of the
  // previous one in place.
  Irf_Resolution = Irf_Resolution_Type{};
  status = 0;
  std::string name = ftext::Trimmed(name_in);
  if (name.find('.') == std::string::npos) name += ".irf";
  std::error_code ec;
  std::string text;
  if (!std::filesystem::is_regular_file(name, ec) || !units::Read_Whole_Text(name, text)) {
    Report("Error when opening the IRF File: " + name);
    status = 1;
    return;
  }
  std::string why;
  if (!Read_Irf_Text(text, Irf_Resolution, &why)) {
    // A refused read may have filled part of the result, so it is cleared a second time.
    Irf_Resolution = Irf_Resolution_Type{};
    Report("Error reading IRF File: " + name + (why.empty() ? std::string() : ": " + why));
    status = 1;
    return;
  }
  const std::string shown = std::filesystem::path(name).filename().string();
  // Unread keywords do not fail the file: status stays 0 and the messages follow.
  for (const std::string& u : Unread()) Report("The IRF file " + shown + ", " + u);
}

}  // namespace grafel
