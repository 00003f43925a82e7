// The Socabim UXD reader: keyword header, then counts or count rates with or without an
// angle column, separated by TABs, semicolons, commas or blanks.
#include <array>
#include <cmath>
#include <vector>

#include "lib/patterns/diffraction_patterns.h"
#include "lib/patterns/pattern_support.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"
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

template <class T>
void Header_Value(std::string_view line, T& field) {
  const std::string v = Value_Text(line);
  if (v.empty() || ftext::Len_Trim(v) == 0) return;
  T value{};
  if (Free_Values(v, value)) field = value;   // an unreadable value leaves the field as it was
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
    else if (Starts(line, "_2THETA") || Starts(line, "_START")) Header_Value(line, pat.xmin);
    else if (Starts(line, "_STEPSIZE")) Header_Value(line, pat.step);
    else if (Starts(line, "_STEPTIME")) Header_Value(line, t);
    else if (Starts(line, "_STEPCOUNT")) Header_Value(line, pat.npts);
    else if (Starts(line, "_WL1")) Header_Value(line, pat.conversion[0]);
    else if (Starts(line, "_WL2")) Header_Value(line, pat.conversion[1]);
    else if (Starts(line, "_WLRATIO")) Header_Value(line, pat.conversion[2]);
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

  // The layout of the first data line.
  do {
    if (Next_Line(unit, line, 132) != 0) {
      Set_Patterns_Error(instr_err);
      return;
    }
  } while (Blank(line));
  char sep = 0;
  if (Contains(line, "\t")) sep = '\t';
  else if (Contains(line, ";")) sep = ';';
  else if (Contains(line, ",")) sep = ',';
  int k = 0;
  std::array<std::string, 30> words;
  if (sep) {
    for (char ch : line) k += ch == sep;
  } else {
    int nw = 0;
    Split_Words_Quoted(line, words, nw);
    if (nw == 0) {
      Set_Patterns_Error(instr_err);
      return;
    }
  }
  units::Backspace(unit);

  const bool angle = sec == Section::Angle_Counts || sec == Section::Angle_Cps;
  int n = 0;
  bool overflow = false, stop = false;
  auto store = [&](std::string_view field) {
    float v = 0;
    if (!Number(field, v)) {
      stop = true;
      return;
    }
    if (n >= capacity) {
      overflow = true;
      stop = true;
      return;
    }
    ys.push_back(v);
    ++n;
  };
  while (!stop && Next_Line(unit, line, 132) == 0) {
    if (Blank(line)) continue;
    if (!sep) {
      int nw = 0;
      Split_Words_Quoted(line, words, nw);
      nw = std::min(nw, 30);
      if (nw == 0) {
        Set_Patterns_Error(instr_err);
        return;
      }
      if (angle) {
        float a = 0;
        if (!Number(words[0], a)) break;
      }
      for (int w = angle ? 1 : 0; w < nw && !stop; ++w) store(words[w]);
    } else {
      std::string_view rest = line;
      if (angle) {
        const std::size_t p = rest.find(sep);
        float a = 0;
        if (!Number(rest.substr(0, p), a)) break;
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
    }
  }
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
                       ", but the file holds " + std::to_string(n) + " intensities: " + units::Inquire_Unit(unit).name);
  }
}

}  // namespace gemlat
