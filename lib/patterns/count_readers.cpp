// Readers of the instrument count formats: cell counts, the instrument layout, range
// blocks, variable counting times, marker-terminated counts and old cell counts.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lib/patterns/diffraction_patterns.h"
#include "lib/patterns/fixed_blocks.h"
#include "lib/patterns/pattern_support.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace patterns_detail;

namespace {

// The lines of the unit for the block readers of fixed_blocks.h.
std::function<bool(std::string&)> Lines_Of(int unit) {
  return [unit](std::string& l) { return Next_Line(unit, l, 512) == 0; };
}

// " Error in Intensity file: the data file NAME holds HELD WHAT, but SOURCE STATED points":
// the points a file holds are its points, and a count that disagrees is refused.
void Count_Disagrees(int unit, long long held, std::string_view what, long long stated,
                     std::string_view source = "its header gives") {
  Set_Patterns_Error(" Error in Intensity file: the data file " + File_Name_Of(unit) + " holds " +
                     std::to_string(held) + " " + std::string(what) + ", but " + std::string(source) + " " +
                     std::to_string(stated) + " points");
}

// Reads the block of n points of fixed fields (width columns each, per_line a line) with
// fmt, add giving the targets of point i; false after the message when the lines hold
// another number of points (or, with nothing_after, values follow the block) or a line
// cannot be read.
bool Read_Block(int unit, long long n, int per_line, int width, std::string_view fmt, const char* bad,
                const std::function<void(long long, fortio::Targets&)>& add, std::string_view what = "points",
                bool nothing_after = true) {
  bool unreadable = false;
  long long held = Read_Fixed_Block(Lines_Of(unit), n, per_line, 1, width, fmt, add, unreadable);
  if (unreadable) {
    Set_Patterns_Error(bad);
    return false;
  }
  if (held == n && nothing_after) held += Values_In_Rest(Lines_Of(unit), 1, width);
  if (held != n) {
    Count_Disagrees(unit, held, what, n);
    return false;
  }
  return true;
}

// n points of cell counts and intensities in pairs of width columns, ten a line, with fmt,
// the pattern allocated for them; false after the message when n is not positive or the
// records do not hold n points.
bool Read_Counted_Points(int unit, Diffraction_Pattern_Type& pat, int n, int width, std::string_view fmt,
                         const char* bad, std::vector<int>& c, bool nothing_after) {
  pat.npts = n;
  if (n <= 0) {
    Set_Patterns_Error(" Error in Intensity file, Number of points negative or zero!");
    return false;
  }
  if (!Count_Fits_File(unit, n, 10) || !Allocate_Checked(pat, n)) return false;
  c.assign(static_cast<std::size_t>(n), 0);
  return Read_Block(unit, n, 10, width, fmt, bad, [&](long long i, fortio::Targets& t) {
    t.Add(c[static_cast<std::size_t>(i - 1)]).Add(pat.y[static_cast<std::size_t>(i - 1)]);
  }, "points", nothing_after);
}

// The variance of a count: its given standard deviation squared, or without one the counts
// themselves, |y| (a background-subtracted count may be negative), over the detector cells
// summed into the point and times the monitor factor. A variance below 1.0e-6 (a zero count,
// a deviation of 0) is 1, that of a count of one: every point gets a positive weight, and
// every reader of these formats holds to this one rule.
float Count_Variance(float y, float factor = 1.0f, float cells = 1.0f) {
  const float v = std::fabs(y) * factor / cells;
  return v < 1.0e-6f ? 1.0f : v;
}
float Deviation_Variance(float s) {
  const float v = s * s;
  return v < 1.0e-6f ? 1.0f : v;
}

bool All_Finite(const std::vector<float>& v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

}  // namespace

void Read_Pattern_Cell_Counts(int unit, Diffraction_Pattern_Type& pat) {
  Reset_Patterns_Error();
  const char* bad1 = " Error in  Intensity file, check your instr parameter!";
  const char* bad2 = " Error in Intensity file, check your instr parameter!";
  std::string l1, l2, l3, l4;
  if (Next_Line(unit, l1, 180) != 0 || Next_Line(unit, l2, 180) != 0 || Next_Line(unit, l3, 180) != 0) {
    Set_Patterns_Error(bad1);
    return;
  }
  Put(pat.title, std::string(ftext::Trim(l2)) + " " + std::string(ftext::Trim(l3)));
  float dummy = 0;
  if (Next_Line(unit, l4, 180) != 0) {
    Set_Patterns_Error(bad2);
    return;
  }
  if (Tab_Refused(unit, l4)) return;
  if (!fortio::Read(l4, "(BN,F13.0,10X,F8.3,45X,4F9.3)", pat.monitor, pat.xmin, pat.step, pat.tsetting, dummy,
                    pat.tsample)
           .ok()) {
    Set_Patterns_Error(bad2);
    return;
  }
  int n = 0;
  if (!units::Read(unit, "(BN,I4)", n).ok()) {
    Set_Patterns_Error(bad2);
    return;
  }
  std::vector<int> c;
  if (!Read_Counted_Points(unit, pat, n, 10, "(BN,10(I2,F8.0))", bad1, c, false)) return;
  pat.xmax = static_cast<float>(n - 1) * pat.step + pat.xmin;
  // The closing line: one integer in columns 1-10. A line of pairs in its place, or values
  // after it, are points beyond the count.
  std::string rest;
  if (Next_Line(unit, rest, 512) != 0) {
    Set_Patterns_Error(bad2);
    return;
  }
  if (const long long more = Fixed_Fields(rest, 1, 10) > 1 ? Fixed_Fields(rest, 1, 10) : 0;
      more > 0 || Values_In_Rest(Lines_Of(unit), 1, 10) > 0) {
    Count_Disagrees(unit, n + std::max(more, 1LL), "points", n);
    return;
  }
  if (!All_Finite(pat.y)) {
    Set_Patterns_Error(bad1);
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (c[i] <= 0) c[i] = 1;
    pat.sigma[i] = Count_Variance(pat.y[i], 1.0f, static_cast<float>(c[i]));
  }
  Constant_Abscissae(pat, n);
  Y_Extremes(pat, n);
}

void Read_Pattern_Instrument_Format(int unit, Diffraction_Pattern_Type& pat) {
  Reset_Patterns_Error();
  const char* bad = " Error in Intensity file, check your instr parameter! ";
  std::string line;
  if (Next_Line(unit, line, 180) != 0) {
    Set_Patterns_Error(bad);
    return;
  }
  Put(pat.title, line);
  std::string skip;
  if (Next_Line(unit, skip, 180) != 0 || Next_Line(unit, skip, 180) != 0) {
    Set_Patterns_Error(bad);
    return;
  }
  std::string par;
  for (;;) {
    std::string l;
    if (Next_Line(unit, l, 180) != 0) break;   // the last line read stands as the parameter line
    par = Left(l);
    if (!Starts(par, "!")) break;
  }
  int n = 0, v = 0;
  float ts = 0, tset = 0, mn = 0, m = 0;
  if (!Free_Values(par, n, ts, tset, v, mn, m)) {
    Set_Patterns_Error(bad);
    return;
  }
  Warn_Extra_Values(unit, par, 6);
  pat.npts = n;
  pat.tsample = ts;
  pat.tsetting = tset;
  pat.monitor = mn;
  if (n < 1) {
    Set_Patterns_Error(" Error in Intensity file, Number of points negative or zero!");
    return;
  }
  if (!Within_Point_Limit(n)) return;
  // The values in free form grow their arrays as they are read (a repeat count such as
  // 100*0 stands for many): the pattern is sized once the file has given its n values.
  std::vector<float> y, sig;
  if (!Read_Range_Line(unit, pat, bad)) return;
  // The intensities, then with v the standard deviations, n of each: the values the lines
  // hold are the points, and nothing follows them.
  const auto block = [&](std::vector<float>& out, const char* what) {
    bool unreadable = false;
    const long long held = Read_Free_Block(Lines_Of(unit), n, out, unreadable);
    if (unreadable || !All_Finite(out)) {
      Set_Patterns_Error(bad);
      return false;
    }
    if (held != n) {
      Count_Disagrees(unit, held, what, n);
      return false;
    }
    return true;
  };
  if (!block(y, "intensities") || (v != 0 && !block(sig, "standard deviations"))) return;
  if (const long long after = Values_In_Rest(Lines_Of(unit), 0, 0); after > 0) {
    Count_Disagrees(unit, n + after, v != 0 ? "standard deviations" : "intensities", n);
    return;
  }
  if (!Allocate_Checked(pat, n)) return;
  std::copy(y.begin(), y.end(), pat.y.begin());
  if (v != 0) {
    for (int i = 0; i < n; ++i) pat.sigma[i] = Deviation_Variance(sig[i]);
  } else {
    const float f = (mn > 1.0f && m > 1.0f) ? mn / m : 1.0f;
    for (int i = 0; i < n; ++i) pat.sigma[i] = Count_Variance(pat.y[i], f);
  }
  Constant_Abscissae(pat, n);
  Y_Extremes(pat, n);
}

void Read_Pattern_Range_Blocks(int unit, Diffraction_Pattern_Type& pat) {
  Reset_Patterns_Error();
  Clear_Conditions(pat);
  std::string line;
  if (Next_Line(unit, line, 180) != 0) {
    Set_Patterns_Error(" Error in Intensity file (first line), check your instr parameter!");
    return;
  }
  Put(pat.title, line);
  if (Next_Line(unit, line, 180) != 0) {
    Set_Patterns_Error(" Error in Intensity file (second line), check your instr parameter!");
    return;
  }
  if (!Read_Range_Line(unit, pat, " Error reading 2theta_min,step,2theta_max (third line), check your instr parameter!")) return;
  const int n = Int_Of((pat.xmax - pat.xmin) / pat.step + 1.005f);
  pat.npts = n;
  if (n < 20) {
    Set_Patterns_Error(" Number of points too low! check your instr parameter!");
    return;
  }
  if (!Count_Fits_File(unit, n, 10) || !Allocate_Checked(pat, n)) return;
  const char* bad_y = " Error in Intensity file (intensities), check your instr parameter!";
  const char* bad_s = " Error in Intensity file (sigmas), check your instr parameter!";
  if (!Read_Block(unit, n, 10, 8, "(BN,10F8.0)", bad_y,
                  [&](long long i, fortio::Targets& t) { t.Add(pat.y[static_cast<std::size_t>(i - 1)]); },
                  "intensities", false))
    return;
  // The standard deviations follow as a block of their own; without them (nothing but
  // blank lines after the intensities) the variances are the counts.
  std::vector<float> s(n, 0.0f);
  std::string first;
  bool have = false;
  while (Next_Line(unit, first, 512) == 0)
    if (!ftext::Trim(first).empty()) {
      have = true;
      break;
    }
  if (have) {
    bool pending = true;
    const auto lines = [&](std::string& l) {
      if (pending) {
        pending = false;
        l = first;
        return true;
      }
      return Next_Line(unit, l, 512) == 0;
    };
    bool unreadable = false;
    long long held = Read_Fixed_Block(lines, n, 10, 1, 8, "(BN,10F8.0)",
                                      [&](long long i, fortio::Targets& t) { t.Add(s[static_cast<std::size_t>(i - 1)]); },
                                      unreadable);
    if (unreadable || !All_Finite(s)) {
      Set_Patterns_Error(bad_s);
      return;
    }
    if (held == n) held += Values_In_Rest(Lines_Of(unit), 1, 8);
    if (held != n) {
      Count_Disagrees(unit, held, "standard deviations", n);
      return;
    }
  }
  if (!All_Finite(pat.y)) {
    Set_Patterns_Error(bad_y);
    return;
  }
  for (int i = 0; i < n; ++i) pat.sigma[i] = have ? Deviation_Variance(s[i]) : Count_Variance(pat.y[i]);
  Constant_Abscissae(pat, n);
  Y_Extremes(pat, n);
}

void Read_Pattern_Time_Variable(int unit, Diffraction_Pattern_Type& pat) {
  Reset_Patterns_Error();
  Clear_Conditions(pat);
  const char* bad = " Error in  Intensity file, check your instr parameter!";
  std::string line;
  for (int k = 1; k <= 4; ++k) {
    if (Next_Line(unit, line, 180) != 0) {
      Set_Patterns_Error(bad);
      return;
    }
    if (k == 1) Put(pat.title, line);
  }
  if (!Read_Range_Line(unit, pat, bad)) return;
  const int n = Int_Of((pat.xmax - pat.xmin) / pat.step + 1.5f);
  pat.npts = n;
  if (n <= 0) {
    Set_Patterns_Error(bad);
    return;
  }
  if (!Count_Fits_File(unit, n, 5) || !Allocate_Checked(pat, n)) return;
  std::vector<float> t(n, 0.0f);
  if (!Read_Block(unit, n, 5, 16, "(BN,5(F6.0,F10.0))", bad, [&](long long i, fortio::Targets& tg) {
        tg.Add(t[static_cast<std::size_t>(i - 1)]).Add(pat.y[static_cast<std::size_t>(i - 1)]);
      }))
    return;
  if (!All_Finite(t) || !All_Finite(pat.y)) {
    Set_Patterns_Error(bad);
    return;
  }
  float sum = 0.0f;
  for (int i = 1; i <= n; ++i) {
    if (t[i - 1] < 1.0e-6f) {
      Set_Patterns_Error(" Zero time in *.DAT ");
      return;
    }
    pat.x[i - 1] = pat.xmin + static_cast<float>(i - 1) * pat.step;
    sum += t[i - 1];
  }
  const float tbar = sum / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    pat.y[i] = pat.y[i] * tbar / t[i];
    pat.sigma[i] = Count_Variance(pat.y[i]);
  }
  Y_Extremes(pat, n);
}

void Read_Pattern_Marker_Counts(int unit, Diffraction_Pattern_Type& pat) {
  Reset_Patterns_Error();
  Clear_Conditions(pat);
  const char* bad = " Error in Intensity file, check your instr parameter!";
  std::string l1, l2, l3, l4;
  if (Next_Line(unit, l1, 180) != 0) {
    Set_Patterns_Error(bad);
    return;
  }
  Put(pat.title, l1);
  float M = 0, R = 0;
  if (Next_Line(unit, l2, 180) != 0 || Tab_Refused(unit, l2) || !fortio::Read(l2, "(BN,16X,F8.3)", pat.step).ok() ||
      Next_Line(unit, l3, 180) != 0 || Tab_Refused(unit, l3) || !fortio::Read(l3, "(BN,F8.3)", pat.xmin).ok() ||
      Next_Line(unit, l4, 180) != 0 || Tab_Refused(unit, l4) || !fortio::Read(l4, "(BN,2F8.0)", M, R).ok() ||
      !std::isfinite(pat.step) || !std::isfinite(pat.xmin)) {
    if (!Err_Patterns) Set_Patterns_Error(bad);   // a tab refused says so itself
    return;
  }
  pat.monitor = M;
  const float f = R >= 1.0f ? M / R : 1.0f;
  // The lines for 180 degrees, no more than the file has left: the marker ends them.
  int L = Nint_Of(18.0f / pat.step);
  if (const long long room = Lines_Room(unit); room >= 0 && L > room) L = static_cast<int>(room);
  const long long cap = 10LL * L;
  if (L <= 0 || cap <= 0) {
    Set_Patterns_Error(" Error in Intensity file, Number of points negative or zero!");
    return;
  }
  if (cap > Max_Pattern_Points) {
    Set_Patterns_Error(" Attempt to allocate Diffraction_Pattern with too many points ");
    return;
  }
  if (!Allocate_Checked(pat, static_cast<int>(cap))) return;
  std::vector<int> c(static_cast<std::size_t>(cap), 0);
  int k = 0;
  bool marker = false;
  for (int line = 1; line <= L; ++line) {
    std::string rec;
    if (Next_Line(unit, rec, 180) != 0) {
      Set_Patterns_Error(bad);
      return;
    }
    fortio::Targets t;
    for (int i = 0; i < 10; ++i) {
      t.Add(c[k + i]);
      t.Add(pat.y[k + i]);
    }
    if (Tab_Refused(unit, rec)) return;
    fortio::String_Source src(rec);
    src.As_File();
    if (!fortio::Read_Records(src, "(BN,10(I2,F6.0))", t.view()).ok()) {
      Set_Patterns_Error(bad);
      return;
    }
    if (std::fabs(pat.y[k] + 1000.0f) < 0.001f) {
      marker = true;
      break;
    }
    // Every data line holds its ten points: a short one would give zeros for points the
    // file does not hold.
    if (Fixed_Fields(rec, 1, 8) != 10) {
      Set_Patterns_Error(" Error in Intensity file: the data file " + File_Name_Of(unit) + " has " +
                         std::to_string(Fixed_Fields(rec, 1, 8)) + " points on its data line " + std::to_string(line) +
                         ", not 10");
      return;
    }
    k += 10;
  }
  // Nothing follows the end marker.
  if (marker && Values_In_Rest(Lines_Of(unit), 1, 8) > 0) {
    Set_Patterns_Error(" Error in Intensity file: the data file " + File_Name_Of(unit) +
                       " holds values after its end marker");
    return;
  }
  // The ten values of the last line before the marker are not kept. A marker on the first
  // data line would leave a negative count: no point is kept then.
  pat.npts = std::max(0, k - 10);
  pat.xmax = pat.xmin + static_cast<float>(pat.npts - 1) * pat.step;
  for (int i = 0; i < pat.npts; ++i) {
    pat.x[i] = pat.xmin + static_cast<float>(i) * pat.step;
    if (c[i] == 0) c[i] = 1;
    pat.sigma[i] = Count_Variance(pat.y[i], f, static_cast<float>(c[i]));
  }
  Y_Extremes(pat, pat.npts);
  // A marker on the first or second data line leaves no point: that is not a pattern read.
  if (pat.npts < 1) Set_Patterns_Error(" Error in Intensity file, Number of points negative or zero!");
}

void Read_Pattern_Old_Cell_Counts(int unit, Diffraction_Pattern_Type& pat) {
  Reset_Patterns_Error();
  Clear_Conditions(pat);
  const char* bad = " Error in Intensity file, check your instr parameter!";
  if (!Read_Range_Line(unit, pat, bad)) return;
  Put(pat.title, " No title: data format -> old R7A");
  const int n = Int_Of((pat.xmax - pat.xmin) / pat.step + 1.5f);
  std::vector<int> c;
  if (!Read_Counted_Points(unit, pat, n, 8, "(BN,10(I2,F6.0))", bad, c, true)) return;
  if (!All_Finite(pat.y)) {
    Set_Patterns_Error(bad);
    return;
  }
  for (int i = 0; i < n; ++i) {
    pat.x[i] = pat.xmin + static_cast<float>(i) * pat.step;
    if (c[i] == 0) c[i] = 1;
    pat.sigma[i] = Count_Variance(pat.y[i], 1.0f, static_cast<float>(c[i]));
  }
  Y_Extremes(pat, n);
}

}  // namespace gemlat
