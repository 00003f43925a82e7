// Writers, backgrounds, peak width, merging, range background and noisy points.
#include "lib/patterns/pattern_tools.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/math/general_maths.h"
#include "lib/patterns/pattern_support.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace patterns_detail;

namespace {

// The window i1..i2 (1-based) of the points within [xmin, xmax].
void Window(const Diffraction_Pattern_Type& pat, std::optional<float> xmin, std::optional<float> xmax, int& i1,
            int& i2) {
  // Both ends are 1-based and lie in 1..n. The scans below take the first x at or above xmin and
  // the last x at or below xmax, which bounds a window only if x rises through the pattern.
  const int n = std::min<int>(pat.npts, static_cast<int>(pat.x.size()));
  i1 = 1;
  i2 = n;
  if (xmin) {
    for (int i = 1; i <= n; ++i)
      if (pat.x[i - 1] >= *xmin) {
        i1 = i;
        break;
      }
  }
  if (xmax) {
    for (int i = n; i >= 1; --i)
      if (pat.x[i - 1] <= *xmax) {
        i2 = i;
        break;
      }
  }
}

// Excluded points inside the window take the mean of their kept neighbours; a point with a
// kept neighbour on one side only takes that neighbour's value.
// The window of a pattern to be written; false (with the message) when it has no points.
bool Window_To_Write(const Diffraction_Pattern_Type& pat, std::optional<float> xmin, std::optional<float> xmax,
                     int& i1, int& i2) {
  if (pat.npts < 1 || pat.x.size() < static_cast<std::size_t>(pat.npts)) {
    Set_Patterns_Error(" The pattern has no points to write");
    return false;
  }
  // This follows the size check above, so that the x values read for the window exist for all npts
  // points.
  Window(pat, xmin, xmax, i1, i2);
  // With points at 5.0 and 5.5 and limits 5.2 and 5.4, i1 is the index of 5.5 and i2 that of 5.0,
  // so the two cross and the window is refused.
  if (i1 > i2) {   // the limits hold no point between them (or stand the other way round)
    Set_Patterns_Error(" No point of the pattern lies between the limits to write");
    return false;
  }
  return true;
}

// Changes pat.y in place, so the caller's pattern keeps the filled values after the write. The
// search for neighbours goes by the flags alone, so a value filled here is not a source for the
// next one: in a run 10, excluded, excluded, 20 both gaps become 15.
void Fill_Excluded(Diffraction_Pattern_Type& pat, std::span<const bool> excl, int i1, int i2) {
  if (excl.empty()) return;
  // p is 1-based. A flag list shorter than the pattern leaves the points past its end as kept.
  auto ex = [&](int p) { return static_cast<std::size_t>(p - 1) < excl.size() && excl[p - 1]; };
  // The two end points of the window keep their own values even when flagged, since the loop runs
  // strictly between them.
  for (int p = i1 + 1; p < i2; ++p) {
    if (!ex(p)) continue;
    int lo = 0, hi = 0;
    for (int q = p - 1; q >= 1; --q)
      if (!ex(q)) {
        lo = q;
        break;
      }
    for (int q = p + 1; q <= i2; ++q)
      if (!ex(q)) {
        hi = q;
        break;
      }
    if (lo && hi) pat.y[p - 1] = (pat.y[lo - 1] + pat.y[hi - 1]) * 0.5f;
    else if (lo) pat.y[p - 1] = pat.y[lo - 1];
    else if (hi) pat.y[p - 1] = pat.y[hi - 1];
  }
}

// A file that replaces the old one only when it is written whole.
class Output_File {
 public:
  explicit Output_File(std::string_view name) : name_(ftext::Trim(name)) {
    Get_Free_Logical_Unit(unit_);
    if (unit_ < 0 || units::Open_Replacement(unit_, name_, {.action = "write"}) != 0) {
      // A negative unit marks the object as unusable: ok() turns false and Close() returns at
      // once, so the destructor does not touch a unit that was never opened.
      unit_ = -1;
      Set_Patterns_Error(" Error opening the file: " + name_ + " for writing!");
    }
  }
  bool ok() const { return unit_ >= 0; }
  void Line(std::string_view s) {
    // A failed write is only remembered here. The writers go on without testing each line, and
    // Close() turns the flag into the error message.
    if (units::Write_Record(unit_, s) != 0) failed_ = true;
  }
  void Text(const std::string& joined) {
    if (units::Write_Joined_Records(unit_, joined) != 0) failed_ = true;
  }
  // Runs once for each opened file: unit_ is reset after the first call, so the destructor that
  // follows an explicit Close() does nothing. After a failed write the new file is closed with
  // "delete".
  void Close() {
    if (unit_ < 0) return;
    if (units::Close(unit_, failed_ ? "delete" : "keep") != 0) failed_ = true;
    unit_ = -1;
    if (failed_) Set_Patterns_Error(" Error writing the file: " + name_);
  }
  ~Output_File() { Close(); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  int unit_ = -1;
  bool failed_ = false;
};

// i is 0-based here, while the writers count from 1 and pass i - 1. The result is a standard
// deviation whichever form the pattern stores (a stored variance of 25 gives 5), and 0 for a point
// that has no sigma.
float Sigma_Of(const Diffraction_Pattern_Type& pat, int i) {
  const float s = pat.sigma.size() > static_cast<std::size_t>(i) ? pat.sigma[i] : 0.0f;
  return pat.sigma_is_variance ? std::sqrt(s) : s;
}

}  // namespace

void Write_Pattern_FreeFormat(std::string_view filename, Diffraction_Pattern_Type& pat, std::span<const bool> excl,
                              std::optional<float> xmin, std::optional<float> xmax) {
  Reset_Patterns_Error();
  int i1, i2;
  if (!Window_To_Write(pat, xmin, xmax, i1, i2)) return;
  // The gaps are filled before the file is opened, so pat.y is changed even when opening fails.
  // They must be filled at all because this format stores no x per point: a reader rebuilds x from
  // start and step, and leaving a point out would shift those after it.
  Fill_Excluded(pat, excl, i1, i2);
  Output_File f(filename);
  if (!f.ok()) return;
  f.Line(fortio::Format("(1X,F14.6,1X,F14.6,1X,F14.6,2X,A)", pat.x[i1 - 1], pat.step, pat.x[i2 - 1],
                        std::string(ftext::Trim(pat.title))));
  // Intensities are rounded to whole counts, ten to a line in eight columns each. The fractions,
  // like the sigmas, do not reach the file.
  std::vector<int> counts;
  for (int i = i1; i <= i2; ++i) counts.push_back(Nint_Of(pat.y[i - 1]));
  std::string text;
  fortio::Append_Records(text, "(10I8)", counts);
  f.Text(text);
  f.Close();
}

void Write_Pattern_Instrument_Format(std::string_view filename, Diffraction_Pattern_Type& pat,
                                     std::span<const bool> excl, std::optional<float> xmin,
                                     std::optional<float> xmax, bool var) {
  Reset_Patterns_Error();
  int i1, i2;
  if (!Window_To_Write(pat, xmin, xmax, i1, i2)) return;
  Fill_Excluded(pat, excl, i1, i2);
  const int n = i2 - i1 + 1;
  Output_File f(filename);
  if (!f.ok()) return;
  f.Line(ftext::Trim(pat.title));
  f.Line(fortio::Format("(A,F10.5)",
                        std::string(ftext::Trim(pat.radiation_kind)) + " " +
                            std::string(ftext::Trim(pat.scattering_variable)) + ", Wavelength (angstroms): ",
                        pat.conversion[0]));
  f.Line("! Npoints TSample  TSetting Variance    Norm-Monitor           Monitor");
  // High counts do not stop the write: a comment line goes into the header, the data follow, and
  // the error is set once the file is closed.
  const bool too_high = pat.ymax > 1.0e9f;
  if (too_high)
    f.Line(fortio::Format("(A,F16.1)", "!  Warning! Maximum number of counts above the allowed format ", pat.ymax));
  // The 1 or 0 after the temperatures tells a reader whether a block of deviations follows the
  // intensities, so it must agree with the test of var below.
  f.Line(fortio::Format("(I6,1X,2F10.3,I5,2F18.1)", n, pat.tsample, pat.tsetting, var ? 1 : 0, pat.norm_monitor,
                        pat.monitor));
  f.Line(fortio::Format("(3F12.5)", pat.x[i1 - 1], pat.step, pat.x[i2 - 1]));
  std::string text;
  fortio::Append_Records(text, "(8F14.2)", std::span<const float>(pat.y.data() + i1 - 1, n));
  if (var) {
    std::vector<float> s;
    for (int i = i1; i <= i2; ++i) s.push_back(Sigma_Of(pat, i - 1));
    fortio::Append_Records(text, "(8F14.2)", s);
  }
  f.Text(text);
  f.Close();
  // Tested after Close() so that a message about a failed write is not replaced by this one.
  if (too_high && !Err_Patterns)
    Set_Patterns_Error(" Too high counts ... format error in the file: " + f.name() + " at writing!");
}

void Write_Pattern_XYSigma(std::string_view filename, Diffraction_Pattern_Type& pat, std::span<const bool> excl,
                           std::optional<float> xmin, std::optional<float> xmax) {
  Reset_Patterns_Error();
  int i1, i2;
  if (!Window_To_Write(pat, xmin, xmax, i1, i2)) return;
  std::string list;
  // The numbers listed are 1-based and cover the whole flag list, not just the window to be
  // written.
  for (std::size_t p = 0; p < excl.size(); ++p)
    if (excl[p]) list += fortio::Format("(I6)", static_cast<int>(p + 1));
  if (list.size() > 256) list.resize(256);
  auto ex = [&](int p) { return static_cast<std::size_t>(p - 1) < excl.size() && excl[p - 1]; };
  int m = 0;
  // Counts the kept points for the header. It must use the same test as the data loop below, or
  // the stated number and the lines written would disagree. Unlike the other two writers, this one
  // drops excluded points and leaves pat.y alone, which works because each line carries its own x.
  for (int i = i1; i <= i2; ++i) m += !ex(i);
  Output_File f(filename);
  if (!f.ok()) return;
  f.Line("XYDATA");
  f.Line("TITLE " + std::string(ftext::Trim(pat.title)));
  f.Line("COND: " + std::string(ftext::Trim(pat.radiation_kind)) + "-" +
         std::string(ftext::Trim(pat.scattering_variable)) + "-" + std::string(ftext::Trim(pat.format_label)));
  const std::string sv = To_Upper_Case(pat.scattering_variable);
  const std::string fn = "FILE: " + std::string(ftext::Trim(pat.file_name));
  // The scattering variable decides what the conversion values are written as: three wavelengths
  // for an angle, two coefficients for time of flight, and nothing for other variables. The search
  // is made on upper-case text, so the case of the name does not matter.
  if (sv.find("THET") != std::string::npos) {
    f.Line(fortio::Format("(A,3F9.5)", fn + "   Wavelengths: ", pat.conversion[0], pat.conversion[1],
                          pat.conversion[2]));
  } else if (sv.find("TOF") != std::string::npos) {
    f.Line(fortio::Format("(A,2F9.5)", fn + "   TOF Dtt1, Dtt2: ", pat.conversion[0], pat.conversion[1]));
  } else {
    f.Line(fn);
  }
  f.Line(fortio::Format("(A,2F10.3)", "TEMP", pat.tsample, pat.tsetting));
  f.Line(fortio::Format("(A,2F8.4,I3,F8.5,A)", "INTER ", 1.0f, 1.0f, pat.constant_step ? 2 : 0,
                        pat.constant_step ? pat.step : 0.0f, " <- internal multipliers for X, Y-Sigma, Interpol, StepIn"));
  f.Line(fortio::Format("(A,F12.1,I8)", "! MONITOR & N POINTS ", pat.monitor, m));
  f.Line("! Scatt. Var., Profile Intensity, Standard Deviation ");
  if (!excl.empty()) f.Line("! Excluded points (absent in the file):" + std::string(ftext::Trim(list)));
  f.Line("!     " + ftext::Fixed(pat.scattering_variable, 10) + "        Y          Sigma ");
  std::string text;
  for (int i = i1; i <= i2; ++i) {
    if (ex(i)) continue;
    text += fortio::Format("(3F14.5)", pat.x[i - 1], pat.y[i - 1], Sigma_Of(pat, i - 1));
    text += '\n';
  }
  f.Text(text);
  f.Close();
}

// ====================================================================== backgrounds
void Set_Background_From_Points(Diffraction_Pattern_Type& pat, std::span<float> bv, std::span<float> bx, int n) {
  // The background array is not sized here. It must already have room, and with an empty one the
  // function returns without an error and without a change.
  const int np = std::min<int>(pat.npts, static_cast<int>(std::min(pat.x.size(), pat.background.size())));
  if (n < 1 || np < 1 || bv.size() < static_cast<std::size_t>(n) || bx.size() < static_cast<std::size_t>(n)) return;
  int i1 = 1;
  // If the first background point lies inside the pattern, the points up to it are held at its
  // value. If it lies before xmin, i1 stays 1 and the line from that outside point is used from
  // the start.
  if (bx[0] >= pat.xmin) {
    if (pat.constant_step) {
      // The 1.5 is one for the 1-based index and a half for rounding: with xmin 10, step 0.5 and a
      // first point at 12 the sum is 5.5, giving index 5, whose x is 12.
      i1 = pat.step > 0.0f ? Int_Of((bx[0] - pat.xmin) / pat.step + 1.5f) : 1;
    } else {
      i1 = Locate_Real_N(pat.x, np, bx[0]);
    }
    i1 = std::clamp(i1, 1, np);
    for (int i = 1; i <= i1; ++i) pat.background[i - 1] = bv[0];
  }
  int nb = n;
  // Where the caller's arrays have a spare entry, a closing point at xmax with the last value is
  // written into them, so the points between the last given one and xmax are interpolated between
  // two equal values.
  if (bx[n - 1] <= pat.xmax && bx.size() > static_cast<std::size_t>(n) && bv.size() > static_cast<std::size_t>(n)) {
    bx[n] = pat.xmax;
    bv[n] = bv[n - 1];
    nb = n + 1;
  }
  int k = 2;
  for (int j = i1; j <= np; ++j) {
    const float xj = pat.x[j - 1];
    // The search resumes one interval before the last one found instead of at the start, which
    // relies on both x and bx rising. It stops at the first bx beyond xj, so the interval used
    // runs from entry k-1 to entry k.
    int kk = std::max(2, k - 1);
    while (kk <= nb && !(bx[kk - 1] > xj)) ++kk;
    if (kk > nb) continue;
    k = kk;
    const float dx = bx[k - 1] - bx[k - 2];
    // Two background points less than 1e-4 apart, such as a repeated one, get slope 0, which
    // avoids dividing by a vanishing distance.
    const float s = std::fabs(dx) > 1.0e-4f ? (bv[k - 1] - bv[k - 2]) / dx : 0.0f;
    pat.background[j - 1] = bv[k - 2] + (xj - bx[k - 2]) * s;
  }
}

// Sums c[k] * t^k with t = x / x0 - 1, raising the power step by step. With x0 = 50, x = 75 and
// coefficients 100, 20, 4, t is 0.5 and the background 100 + 10 + 1 = 111. x0 must not be zero.
// The background array is sized here, and no coefficients give a background of zeros.
void Set_Background_Polynomial(Diffraction_Pattern_Type& pat, float x0, std::span<const float> c, int n) {
  const int np = std::max(0, std::min<int>(pat.npts, static_cast<int>(pat.x.size())));
  pat.background.assign(static_cast<std::size_t>(np), 0.0f);
  const int nc = std::min<int>(n, static_cast<int>(c.size()));
  for (int i = 0; i < np; ++i) {
    const float t = pat.x[i] / x0 - 1.0f;
    float s = 0.0f, p = 1.0f;
    for (int k = 0; k < nc; ++k) {
      s += c[k] * p;
      p *= t;
    }
    pat.background[i] = s;
  }
}

void Read_Background_File(std::string_view filename, std::string_view mode, Diffraction_Pattern_Type& pat) {
  Reset_Patterns_Error();
  const std::string fname(ftext::Trim(filename));
  const int u = Open_Old_File(fname, " Error opening the file: ");
  if (u < 0) return;
  // A '!' or '#' anywhere makes the whole line a comment, even after numbers. Both passes over the
  // file use this test, so the count of the first fits the arrays filled in the second.
  auto data_line = [](const std::string& l) {
    return ftext::Len_Trim(l) > 0 && l.find('!') == std::string::npos && l.find('#') == std::string::npos;
  };
  std::string line;
  int m = 0;
  while (Next_Line(u, line, 132) == 0) m += data_line(line);
  units::Rewind(u);
  // One entry more than the data lines, so that Set_Background_From_Points has room for its
  // closing point.
  std::vector<float> a(static_cast<std::size_t>(m) + 1, 0.0f), b(static_cast<std::size_t>(m) + 1, 0.0f);
  int k = 0;
  // The numbers after a pair on its line are passed over, and told.
  fortio::Extra_Value_Lines extra(File_Name_Of(u), [](const std::string& note) { Add_Patterns_Warning(note); });
  while (k < m && Next_Line(u, line, 132) == 0) {
    if (!data_line(line)) continue;
    if (std::string why; !Free_Values_Why(line, why, a[k], b[k])) {
      // The position is taken while the unit is still open, because it is asked of the unit that
      // the next line closes.
      const std::string where = "line " + std::to_string(units::Line_Reached(u)) + " of " + File_Name_Of(u);
      units::Close(u);
      Set_Patterns_Error(" Error reading background file! " + where + ": " + why);
      return;
    }
    extra.Line(units::Line_Reached(u), line, 2);
    ++k;
  }
  extra.Finish();
  // Only the first three letters count, in either case, so "poly" and "POL" choose the same
  // branch. The mode is checked after the data have been read, so a bad number is reported before
  // a bad mode.
  const std::string md = To_Upper_Case(ftext::Fixed(mode, 3));
  if (md == "POL") {
    // Just the first number of each line serves as a coefficient, though the read above demands
    // two.
    Set_Background_Polynomial(pat, 50.0f, std::span<const float>(a.data(), k), k);
  } else if (md == "INT") {
    // Here the first number is the position and the second the background, hence b before a in the
    // call.
    if (k >= 1) Set_Background_From_Points(pat, b, a, k);
  } else {
    units::Close(u);
    Set_Patterns_Error(" Not a valid mode");
    return;
  }
  if (units::Close(u) != 0) Set_Patterns_Error(" Problems closing data file");
}

// ====================================================================== peaks and merging
float Calc_FWHM_Peak(const Diffraction_Pattern_Type& pat, float x, float y, float bgr, std::optional<float> range) {
  // The half height is measured from the background: y = 110 over bgr = 10 gives h = 60. The width
  // is the distance between the points where the data cross h on either side of x. A result of -1
  // goes with an error message.
  Reset_Patterns_Error();
  const int n = std::min<int>(pat.npts, static_cast<int>(std::min(pat.x.size(), pat.y.size())));
  // Two points at least: the crossings are taken on segments between points.
  if (n < 2) {
    Set_Patterns_Error("The index for X(i1) <= x < X(i1+1) was zero!");
    return -1.0f;
  }
  const auto& X = pat.x;
  const auto& Y = pat.y;
  const float h = bgr + (y - bgr) * 0.5f;
  const float d = X[1] - X[0];
  // Turns the search range into a number of points by the first step of the pattern: 0.5 at a step
  // of 0.02 is 25 points to each side. The clamp keeps i - w and i + w within reasonable integers.
  const int w = std::clamp(Nint_Of(range.value_or(0.5f) / d), -n, n);
  const int i = Locate_Real_N(X, n, x);
  if (i < 1 || i > n) {
    Set_Patterns_Error("The index for X(i1) <= x < X(i1+1) was zero!");
    return -1.0f;
  }
  // Linear interpolation with a 1-based: for x 10.0 and 10.1, y 40 and 80 and h = 60 it gives
  // 10.05. A flat segment returns its left end, as it would divide by zero.
  auto cross = [&](int a) {   // on the segment a..a+1, kept inside the pattern
    a = std::clamp(a, 1, n - 1);
    const float dy = Y[a] - Y[a - 1];
    if (dy == 0.0f) return X[a - 1];
    return X[a - 1] + (X[a] - X[a - 1]) * (h - Y[a - 1]) / dy;
  };
  // Walking outwards from the peak, the first point below h marks each side. On the left the
  // crossing lies between that point and the next, so il itself is used; on the right it lies
  // between the point and the one before, hence ir - 1.
  int il = i - 1;
  for (int j = i; j >= std::max(i - w, 1); --j)
    if (Y[j - 1] < h) {
      il = j;
      break;
    }
  int ir = i;
  for (int j = i; j <= std::min(i + w, n); ++j)
    if (Y[j - 1] < h) {
      ir = j;
      break;
    }
  const float xl = cross(il);
  const float xr = cross(ir - 1);
  return xr - xl;
}

void Merge_Active_Patterns(std::span<const Diffraction_Pattern_Type> patterns, int n, std::span<const bool> active,
                           Diffraction_Pattern_Type& pat, std::optional<float> norm) {
  // The result is cleared before the inputs are read, so pat must not be one of the patterns being
  // merged.
  pat = Diffraction_Pattern_Type{};
  Reset_Patterns_Error();
  pat.npts = 0;
  n = std::min<int>(n, static_cast<int>(std::min(patterns.size(), active.size())));
  if (n <= 0) return;
  // Starting values for the search: the merged grid takes the widest range and the smallest step
  // of the active patterns, so the finest data are not thinned.
  float xmin = std::numeric_limits<float>::max(), xmax = -xmin, s = xmin, ymax = 0.0f;
  int m = 0;
  bool any = false;
  for (int j = 0; j < n; ++j) {
    if (!active[j]) continue;
    const Diffraction_Pattern_Type& p = patterns[j];
    any = true;
    xmin = std::min(xmin, p.xmin);
    xmax = std::max(xmax, p.xmax);
    m = std::max(m, p.npts);
    s = std::min(s, p.step);
    ymax = std::max(ymax, p.ymax);
  }
  if (!any || m < 1) {
    Set_Patterns_Error("Number of Points in the new Pattern was zero! ");
    return;
  }
  if (std::fabs(s) <= 1.0e-5f) {
    Set_Patterns_Error("Step size in the new Pattern was close to zero! ");
    return;
  }
  // Indexed like patterns, with empty entries for inactive ones. The coefficients are computed
  // once here because each grid point below needs them again.
  std::vector<std::vector<float>> d2(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    if (!active[j]) continue;
    const Diffraction_Pattern_Type& p = patterns[j];
    const int np = std::min<int>(p.npts, static_cast<int>(std::min(p.x.size(), p.y.size())));
    d2[j].assign(static_cast<std::size_t>(std::max(np, 1)), 0.0f);
    if (np >= 2) Calc_Spline_Coeffs_Secant(p.x, p.y, np, d2[j]);
  }
  // Kept in 64 bits so that a large ratio can be compared with the limit before it is narrowed to
  // int and used to allocate. A range of 10 to 12 at step 0.5 gives 4 + 1 = 5 points.
  const long long nn = static_cast<long long>(std::llround((xmax - xmin) / s)) + 1;
  if (nn < 1 || nn > Max_Pattern_Points) {
    Set_Patterns_Error("Number of Points in the new Pattern was zero! ");
    return;
  }
  if (!Allocate_Checked(pat, static_cast<int>(nn))) return;
  const float normaliser = norm.value_or(ymax);
  for (int k = 1; k <= pat.npts; ++k) {
    // Computed from k, not by adding s repeatedly, so rounding errors do not build up along the
    // grid.
    const float xk = xmin + static_cast<float>(k - 1) * s;
    pat.x[k - 1] = xk;
    int c = 0;
    float yk = 0.0f, vk = 0.0f;
    for (int j = 0; j < n; ++j) {
      if (!active[j]) continue;
      const Diffraction_Pattern_Type& p = patterns[j];
      const int np = std::min<int>(p.npts, static_cast<int>(std::min(p.x.size(), p.y.size())));
      if (np < 1) continue;
      const int i = Locate_Real_N(p.x, np, xk);
      // A pattern with no interval for xk adds nothing and is not counted, so the mean below is
      // taken over the contributing patterns alone.
      if (i == 0) continue;
      ++c;
      float v = p.y[0];
      if (np >= 2) Spline_Interpolate(p.x, p.y, d2[j], np, xk, v);
      // Brings the patterns to a common height before averaging: with maxima 1000 and 500 and no
      // norm given, the factors are 1 and 2, so values of 400 and 200 both enter as 400.
      yk += (normaliser / p.ymax) * v;
      if (static_cast<std::size_t>(i - 1) < p.sigma.size()) vk += p.sigma[i - 1];
    }
    if (c >= 1) {
      pat.y[k - 1] = yk / static_cast<float>(c);
      pat.sigma[k - 1] = std::fabs(vk) / static_cast<float>(c * c);
      pat.merged_count[k - 1] = c;
    } else {
      // Grid points that no pattern covers get intensity 0 with sigma 1. The merged_count of 0
      // tells such a gap from a measured zero.
      pat.y[k - 1] = 0.0f;
      pat.sigma[k - 1] = 1.0f;
      pat.merged_count[k - 1] = 0;
    }
  }
  pat.monitor = normaliser;
  pat.xmin = xmin;
  pat.xmax = xmax;
  pat.step = s;
  Y_Extremes(pat, pat.npts);
}

// ====================================================================== range background, noise
void Estimate_Range_Background(Diffraction_Pattern_Type& pat, int niter, int np, std::optional<float> xmin,
                               std::optional<float> xmax) {
  Reset_Patterns_Error();
  const int npts = std::min<int>(pat.npts, static_cast<int>(std::min(pat.x.size(), pat.y.size())));
  if (npts < 1) {
    Set_Patterns_Error("No Pattern points are defined");
    return;
  }
  if (np < 1) {
    Set_Patterns_Error("The half-width of the smoothing window must be at least one point");
    return;
  }
  const float lo_x = xmin.value_or(pat.xmin), hi_x = xmax.value_or(pat.xmax);
  int n = 0;
  for (int i = 0; i < npts; ++i) n += lo_x <= pat.x[i] && pat.x[i] <= hi_x;
  if (n < 1) {
    Set_Patterns_Error("No background points was determined into the range");
    return;
  }
  // A limit within 1e-4 of the pattern's end takes the end point directly, so rounding in the
  // limit cannot move the index by one.
  const int i1 = std::fabs(lo_x - pat.xmin) <= 1.0e-4f ? 1 : std::clamp(Locate_Real_N(pat.x, npts, lo_x), 1, npts);
  const int i2 = std::fabs(hi_x - pat.xmax) <= 1.0e-4f ? npts : std::clamp(Locate_Real_N(pat.x, npts, hi_x), 1, npts);
  if (i1 == i2) {
    Set_Patterns_Error("Lower and Upper index for Xmin and Xmax are the same");
    return;
  }
  const int lo = std::min(i1, i2), hi = std::max(i1, i2);
  // The count by value must match the count by index. With points at 10, 10.5 and 11 and a lower
  // limit of 10.2, the index falls on 10 but counting starts at 10.5, so the range is refused.
  // Limits should lie on points or at the pattern's ends.
  if (n != hi - lo + 1) {
    Set_Patterns_Error("Error in total numbers of points into the defined range");
    return;
  }
  if (pat.background.size() < static_cast<std::size_t>(npts)) pat.background.assign(static_cast<std::size_t>(npts), 0.0f);
  const int p = np;
  // The range sits at a[p] to a[p+n-1] with p copies of the end values on each side, so the
  // smoothing window never leaves the array. For n = 5 and p = 2 there are 9 entries, with the
  // data in a[2] to a[6].
  std::vector<float> a(static_cast<std::size_t>(n + 2 * p)), b(a.size());
  for (int k = 0; k < p; ++k) a[k] = pat.y[lo - 1];
  for (int k = 0; k < n; ++k) a[p + k] = pat.y[lo - 1 + k];
  for (int k = 0; k < p; ++k) a[p + n + k] = pat.y[hi - 1];
  float ymn = pat.y[lo - 1], sum = 0.0f;
  for (int k = lo; k <= hi; ++k) {
    ymn = std::min(ymn, pat.y[k - 1]);
    sum += pat.y[k - 1];
  }
  const float mean = sum / static_cast<float>(n);
  // Cuts tall peaks before smoothing, so they weigh less in their neighbours' means: a mean of 120
  // and a minimum of 100 give a ceiling of 160.
  const float t = mean + 2.0f * (mean - ymn);
  for (float& v : a) v = std::min(v, t);
  // Each pass replaces a point by the mean of its 2p neighbours, itself left out, but never by
  // more than the measured intensity. Peaks sink while valleys stay: 10, 50, 10 with p = 1 becomes
  // 10, 10, 10. Results go to b so that a pass reads only values of the pass before. With niter 0
  // the clipped data are the background.
  for (int it = 0; it < niter; ++it) {
    std::fill(b.begin(), b.end(), 0.0f);
    for (int k = 1; k <= n; ++k) {
      float s = 0.0f;
      for (int j = -p; j <= p; ++j)
        if (j != 0) s += a[p + k - 1 + j];
      b[p + k - 1] = std::min(pat.y[lo + k - 2], s / static_cast<float>(2 * p));
    }
    // The padding must follow the new end values, or the next pass would average with the old
    // ones.
    for (int k = 0; k < p; ++k) {
      b[k] = b[p];
      b[p + n + k] = b[p + n - 1];
    }
    a.swap(b);
  }
  // Points outside the range end with a background of zero, whatever they held before.
  std::fill(pat.background.begin(), pat.background.end(), 0.0f);
  for (int k = 0; k < n; ++k) pat.background[lo - 1 + k] = a[p + k];
}

void Replace_Noisy_Points(Diffraction_Pattern_Type& pat, int& nnoisy, bool info) {
  Reset_Patterns_Error();
  nnoisy = 0;
  const int npts = std::min<int>(pat.npts, static_cast<int>(pat.y.size()));
  if (npts < 1) {
    Set_Patterns_Error("No Pattern points are defined");
    return;
  }
  int u = -1;
  if (info) {
    Get_Free_Logical_Unit(u);
    units::Open_Options o;
    o.status = "replace";
    o.action = "write";
    if (u < 0 || units::Open(u, "NoisyPoints.inf", o) != 0) {
      Set_Patterns_Error(" Error opening the file: NoisyPoints.inf for writing!");
      return;
    }
    const char* head[] = {"",
                          "",
                          " => A Noisy point means the following:",
                          "",
                          "        NoMono .and. Iosci = .true. ",
                          "",
                          " where:",
                          "",
                          "     ci2 : counts at          left-left position",
                          "     ci1 : counts at               left position",
                          "     cc  : counts at            current position",
                          "     cd1 : counts at              right position",
                          "     cd2 : counts at              right position",
                          "     sc  : 8.0*sqrt((ci1+ci2+cd1+cd2)/4.0)",
                          "     dif1: cc -2.0*ci1+ci2",
                          "     dif2: cc -2.0*cd1+cd2",
                          "    Iosci: .not.(dif1 < sc .or. dif2 < sc)",
                          "   NoMono: Non monotonic ci2,ci1,cc,cd1,cd2",
                          "  cc(new): 0.5*(ci1+cd1)",
                          ""};
    units::Write_Record(u, " => Analysis of Noisy points of Pattern " + std::string(ftext::Trim(pat.title)));
    for (const char* l : head) units::Write_Record(u, l);
  }
  // The work is done on a copy, and pat.y is written only at the end. A report file that cannot be
  // opened therefore leaves the pattern unchanged.
  std::vector<float> c(pat.y.begin(), pat.y.begin() + npts);
  // The test needs two neighbours on each side, so the first two and last two points are not
  // examined, and a pattern of fewer than five points has none to test.
  for (int i = 3; i <= npts - 2; ++i) {
    const float ci2 = c[i - 3], ci1 = c[i - 2], cc = c[i - 1], cd1 = c[i], cd2 = c[i + 1];
    if (ci2 <= 0 || ci1 <= 0 || cc <= 0 || cd1 <= 0 || cd2 <= 0) continue;
    // A strict rise or fall through all five points is taken as the flank of a peak and kept.
    if ((ci2 < ci1 && ci1 < cc && cc < cd1 && cd1 < cd2) || (ci2 > ci1 && ci1 > cc && cc > cd1 && cd1 > cd2)) continue;
    const float sc = 4.0f * std::sqrt(ci2 + ci1 + cd1 + cd2);
    const float dif1 = cc - 2.0f * ci1 + ci2, dif2 = cc - 2.0f * cd1 + cd2;
    // The excess must be beyond sc on both sides. With four neighbours of 100, sc is 80: a count
    // of 200 gives differences of 100 and is replaced by 100, while 170 gives 70 and stays.
    if (sc >= dif1 || sc >= dif2) continue;
    if (info)
      units::Write_Record(u, "   Counts-left: " + fortio::Format("(2I6)", Nint_Of(ci2), Nint_Of(ci1)) + " Counts: " +
                                 fortio::Format("(I6)", Nint_Of(cc)) + " (" +
                                 fortio::Format("(I6)", Nint_Of(0.5f * (ci1 + cd1))) + ")" + " Counts-right: " +
                                 fortio::Format("(2I6)", Nint_Of(cd1), Nint_Of(cd2)));
    // The new value is stored in the copy at once, so the tests of the next two points see it and
    // not the spike.
    c[i - 1] = (c[i - 2] + c[i]) * 0.5f;
    ++nnoisy;
  }
  if (info) {
    units::Write_Record(u, "");
    if (nnoisy == 0) units::Write_Record(u, " => No noisy points were found for this Pattern!");
    else if (nnoisy == 1) units::Write_Record(u, " => Only one noisy point was found for this Pattern!");
    else units::Write_Record(u, " => A " + fortio::Format("(I3)", nnoisy) + " noisy points were found for this Pattern!");
    units::Close(u);
  }
  std::copy(c.begin(), c.end(), pat.y.begin());
}

}  // namespace gemlat
