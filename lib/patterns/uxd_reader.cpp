// The Socabim UXD reader: keyword header, then counts or count rates with or without an
// angle column, separated by TABs, semicolons, commas or blanks.
#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <vector>

#include "lib/patterns/diffraction_patterns.h"
#include "lib/patterns/fixed_blocks.h"
#include "lib/patterns/pattern_support.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace patterns_detail;

namespace {

enum class Section { None, Counts, Cps, Angle_Counts, Angle_Cps };

bool Blank(std::string_view s) { return ftext::Len_Trim(s) == 0; }

// The value text of a header line: after its first "=" (the whole line without one).
std::string Value_Text(std::string_view line) {
  const std::size_t p = line.find('=');
  return std::string(ftext::Trim(p == std::string_view::npos ? line : line.substr(p + 1)));
}

// The value of a header line read in free form. An unreadable value leaves the field as it
// was, and the warning of the file says so; a value text that holds more numbers is told.
template <class T>
void Header_Value(int unit, std::string_view line, T& field) {
  const std::string v = Value_Text(line);
  if (v.empty() || ftext::Len_Trim(v) == 0) return;
  T value{};
  if (Free_Values(v, value)) {
    field = value;
    if (const std::size_t held = fortio::Count_List_Numbers(v); held > 1)
      Add_Patterns_Warning(fortio::Extra_Values_Note(File_Name_Of(unit), Line_Reached(unit), held, 1, fortio::Has_Digit_Comma(v)));
    return;
  }
  const std::string key(ftext::Trim(line.substr(0, line.find('='))));
  Add_Patterns_Warning("line " + std::to_string(Line_Reached(unit)) + " of " + File_Name_Of(unit) + ": the value of " + key +
                       " cannot be read ('" + ftext::Visible(v) + "'): it stays " +
                       ftext::Trimmed_Both(fortio::Format(std::is_integral_v<T> ? "(I0)" : "(G14.6)", field)));
}

bool Number(std::string_view text, float& v) {
  if (ftext::Len_Trim(text) == 0) return false;
  return Free_Values(text, v);
}

}  // namespace

void Read_Pattern_UXD(int unit, Diffraction_Pattern_Type& pat) {
  Reset_Patterns_Error();
  Clear_Conditions(pat);
  const char* mode_err = " Error on Socabim UXD Intensity file, check your mode parameter!";
  const char* instr_err = " Error on Socabim UXD Intensity file, check your instr parameter!";
  Section sec = Section::None;
  float t = 0.0f;
  std::string line;
  while (sec == Section::None) {
    if (Next_Line(unit, line, 132) != 0) {
      Set_Patterns_Error(mode_err);
      return;
    }
    if (Blank(line)) continue;
    if (Starts(line, "_COUNTS")) sec = Section::Counts;
    else if (Starts(line, "_CPS")) sec = Section::Cps;
    else if (Starts(line, "_2THETACOUNTS")) sec = Section::Angle_Counts;
    else if (Starts(line, "_2THETACPS")) sec = Section::Angle_Cps;
    else if (Starts(line, "_2THETA") || Starts(line, "_START")) Header_Value(unit, line, pat.xmin);
    else if (Starts(line, "_STEPSIZE")) Header_Value(unit, line, pat.step);
    else if (Starts(line, "_STEPTIME")) Header_Value(unit, line, t);
    else if (Starts(line, "_STEPCOUNT")) Header_Value(unit, line, pat.npts);
    else if (Starts(line, "_WL1")) Header_Value(unit, line, pat.conversion[0]);
    else if (Starts(line, "_WL2")) Header_Value(unit, line, pat.conversion[1]);
    else if (Starts(line, "_WLRATIO")) Header_Value(unit, line, pat.conversion[2]);
  }
  if (Contains(line, "=")) {
    if (Next_Line(unit, line, 132) != 0) {
      Set_Patterns_Error(mode_err);
      return;
    }
  }
  // The count the file states must be the points it holds.
  const int stated = pat.npts;
  if (pat.npts <= 0) {
    if (pat.step > 1.0e-6f) {
      pat.npts = Nint_Of((160.0f - pat.xmin) / pat.step + 1.0f);
    } else {
      Set_Patterns_Error(" Error in Intensity file, Number of points negative or zero!");
      return;
    }
  }
  while (Blank(line)) {
    if (Next_Line(unit, line, 132) != 0) {
      Set_Patterns_Error(instr_err);
      return;
    }
  }
  if (sec != Section::Cps && Contains(line, "=")) {
    do {
      if (Next_Line(unit, line, 132) != 0) {
        Set_Patterns_Error(instr_err);
        return;
      }
    } while (Blank(line));
  }
  // The intensities are gathered as read: a count in the header bounds them, but sizes
  // nothing before they are there.
  if (!Within_Point_Limit(pat.npts)) return;
  const int capacity = pat.npts;
  std::vector<float> ys;

  // The layout of the first data line (read whole, as the data lines are).
  do {
    if (Next_Line(unit, line, std::string::npos) != 0) {
      Set_Patterns_Error(instr_err);
      return;
    }
  } while (Blank(line));
  // A tab parts two items as a blank does; a semicolon or a comma separates them when the
  // first data line does so.
  const auto tabs_as_blanks = [](std::string& l) { std::replace(l.begin(), l.end(), '\t', ' '); };
  tabs_as_blanks(line);
  char sep = 0;
  if (Contains(line, ";")) sep = ';';
  else if (Contains(line, ",")) sep = ',';
  int k = 0;
  if (sep)
    for (char ch : line) k += ch == sep;
  units::Backspace(unit);

  const bool angle = sec == Section::Angle_Counts || sec == Section::Angle_Cps;
  int n = 0;
  bool overflow = false, stop = false;
  std::string split;   // a field the rule refuses: the message naming it
  // A field is read in free form for one value: values after it in the field (a comma or a
  // tab inside it, "7,68" for 7.68) are passed over, and the line that holds them is told.
  std::size_t held = 0, taken = 0;   // the numbers of the line, and those taken
  auto one_value = [&](std::string_view field) {
    held += fortio::Count_List_Numbers(field);
    ++taken;
    return true;
  };
  auto line_done = [&] {
    if (held > taken)
      Add_Patterns_Warning(fortio::Extra_Values_Note(File_Name_Of(unit), Line_Reached(unit), held, taken,
                                                     fortio::Has_Digit_Comma(line)));
    held = taken = 0;
  };
  // A field that begins as a number and is none by the rule (1E, 1.2.3, -.) is refused
  // naming it, where a text ends the counts.
  auto damaged = [&](std::string_view field) {
    const std::string_view t = ftext::Trim_Both(field);
    const char c = t.empty() ? ' ' : t[0];
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    double x = 0;
    const fortio::Number_Verdict verdict = fortio::Read_Real_Token(t, true, x);
    split = " Error on Socabim UXD Intensity file: line " + std::to_string(Line_Reached(unit)) + " of " +
            File_Name_Of(unit) + " holds '" + ftext::Visible(t).substr(0, 30) + "', which " +
            std::string(fortio::Number_Verdict_Text(verdict == fortio::Number_Verdict::Number ? fortio::Number_Verdict::Not_A_Number
                                                                                              : verdict));
    return true;
  };
  auto store = [&](std::string_view field) {
    float v = 0;
    if (!Number(field, v)) {
      damaged(field);
      stop = true;
      return;
    }
    if (!one_value(field)) return;
    if (n >= capacity) {
      overflow = true;
      stop = true;
      return;
    }
    ys.push_back(v);
    ++n;
  };
  // Data lines are read whole: a line cut at a column would cut its last count.
  bool eof = false;
  while (!stop && !(eof = Next_Line(unit, line, std::string::npos) != 0)) {
    tabs_as_blanks(line);
    if (Blank(line)) continue;
    if (!sep) {
      std::vector<std::string_view> w;
      for (std::size_t a = line.find_first_not_of(' '); a != std::string::npos; a = line.find_first_not_of(' ', a)) {
        const std::size_t b = std::min(line.find(' ', a), line.size());
        w.emplace_back(std::string_view(line).substr(a, b - a));
        a = b;
      }
      if (angle) {
        float a = 0;
        if (!Number(w[0], a)) {
          stop = damaged(w[0]);
          break;
        }
        if (!one_value(w[0])) break;
      }
      for (std::size_t k2 = angle ? 1 : 0; k2 < w.size() && !stop; ++k2) store(w[k2]);
      line_done();
    } else {
      std::string_view rest = line;
      if (angle) {
        const std::size_t p = rest.find(sep);
        float a = 0;
        if (!Number(rest.substr(0, p), a)) {
          stop = damaged(rest.substr(0, p));
          break;
        }
        if (!one_value(rest.substr(0, p))) break;
        rest = p == std::string_view::npos ? std::string_view() : rest.substr(p + 1);
      }
      for (int f = 0; f <= k && !stop; ++f) {
        const std::size_t p = rest.find(sep);
        if (p == std::string_view::npos || f == k) {
          if (!rest.empty() || f == 0) store(rest);
          break;
        }
        store(rest.substr(0, p));
        rest = rest.substr(p + 1);
      }
      line_done();
    }
  }
  if (!split.empty()) {
    Set_Patterns_Error(split);
    return;
  }
  // Where the counts ended: a line that is no data line, or the end of the file.
  const std::string end_of_data = eof ? std::string("the end of the file") : "line " + std::to_string(Line_Reached(unit));
  if (n == 0) {
    Set_Patterns_Error(instr_err);
    return;
  }
  if (!Allocate_Checked(pat, n)) return;
  std::copy(ys.begin(), ys.end(), pat.y.begin());
  pat.xmax = static_cast<float>(pat.npts - 1) * pat.step + pat.xmin;
  const bool cps = sec == Section::Cps || sec == Section::Angle_Cps;
  for (int i = 0; i < n; ++i) {
    // A count-rate file without "_STEPTIME" gives the rate as its own variance.
    pat.sigma[i] = cps ? (t > 0.0f ? std::fabs(pat.y[i]) / t : std::fabs(pat.y[i])) : pat.y[i];
  }
  Constant_Abscissae(pat, n);
  Y_Extremes(pat, n);
  if (overflow) {
    Set_Patterns_Error(" Error on Socabim UXD Intensity file: more intensities than points announced (" +
                       std::string(ftext::Trim(ftext::Adjustl(fortio::Format("(I10)", capacity)))) + ")");
  } else if (stated > 0 && n != stated) {
    Set_Patterns_Error(" Error on Socabim UXD Intensity file: _STEPCOUNT=" + std::to_string(stated) +
                       ", but the file holds " + std::to_string(n) + " intensities, ending at " + end_of_data + ": " +
                       File_Name_Of(unit));
  }
}

}  // namespace gemlat
