// The free X,Y,sigma format (INSTR 10): one point a line after a short heading, with
// optional scale factors, a temperature line and interpolation onto a constant step.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/patterns/observed_pattern_input.h"
#include "refine/patterns/reader_support.h"

namespace rivano {

using namespace reader;

namespace {

// Heading lines carry no status of their own: an end of file there leaves no data.
std::string Heading_Line() {
  std::string line;
  if (!Next_Line(line)) Intensity_File_Error();
  return line;
}

bool Is_Space(char c) { return c == ' ' || c == '\t'; }

// Three plain numbers separated by blanks: the common data line, read without building
// a format. Anything else (fewer or more items, commas, text, a word the rule for numbers
// takes for no number) goes through FindFMT.
bool Plain_Triplet(std::string_view line, float& x, float& y, float& s) {
  float* v[3] = {&x, &y, &s};
  std::size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    while (pos < line.size() && Is_Space(line[pos])) ++pos;
    std::size_t end = pos;
    while (end < line.size() && !Is_Space(line[end])) ++end;
    if (end == pos) return false;
    // NaN and infinities are read, and refused with the point they stand at.
    if (fortio::Number_Form(line.substr(pos, end - pos)) == fortio::Number_Verdict::Not_A_Number) return false;
    const char* first = line.data() + pos;
    if (*first == '+') ++first;
    const auto r = std::from_chars(first, line.data() + end, *v[k]);
    if (r.ec != std::errc() || r.ptr != line.data() + end) return false;
    pos = end;
  }
  while (pos < line.size() && Is_Space(line[pos])) ++pos;
  return pos == line.size();
}

// A data line of one value stops the run naming the file, the line and what it holds.
[[noreturn]] void One_Value_Point(const std::string& line) {
  std::string shown = ftext::Visible(ftext::Trimmed_Both_Tabs_Cr(line));
  if (shown.size() > 60) shown = shown.substr(0, 60) + "...";
  const std::string where = " => Line " + std::to_string(gemlat::Line_Reached(Data_Unit)) + " of the data file " +
                            units::Inquire_Unit(Data_Unit).name + " holds one value ('" + shown +
                            "'): a point gives x, y and sigma, or x and y";
  Write_Screen_Line(where);
  Write_Fatal_Record(where);
  Stop(" Error on Intensity file, check your instr parameter! ");
}

// The next data line as x, y, sigma (blank lines and lines beginning with "!" or "#"
// passed over); false at the end of the data. fields: the fields the line holds, of which
// the first three are read.
bool Next_Point(float& x, float& y, float& s, long long& fields) {
  fields = 3;
  std::string line, format;
  for (;;) {
    if (!Next_Line(line)) return false;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '!' || line[first] == '#') {
      gemlat::Advance_Line_Counter(1);
      continue;
    }
    break;
  }
  if (line.size() <= 512 && Plain_Triplet(line, x, y, s)) {
    // NaN or an infinity: refused with its line and word.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(s)) {
      std::size_t a = 0, e = 0;
      for (int k = 0; k < 3; ++k) {
        a = line.find_first_not_of(" \t", e);
        e = std::min(line.find_first_of(" \t", a), line.size());
        if (!std::isfinite(k == 0 ? x : k == 1 ? y : s)) break;
      }
      Noted(fortio::Status{fortio::Status::IOSTAT_BAD_VALUE,
                           "Bad real\n'" + ftext::Visible(line.substr(a, e - a)) + "' is no finite number"});
      Intensity_File_Error();
    }
    gemlat::Advance_Line_Counter(1);
    return true;
  }
  fields = Free_Value_Count(line);
  // One value is no point: its y would read as 0 (a lone CR inside a line makes two lines of
  // one value each, whose second x the reader took for a point out of order).
  if (fields < 2) One_Value_Point(line);
  if (line.size() < 512) line.resize(512, ' ');
  gemlat::FindFMT(0, line, "fff", format);
  if (gemlat::FindFMT_Error_Code != 0) FindFMT_Stop();
  x = y = s = 0.0f;
  // A field FindFMT takes and the rule refuses (a value beyond a 4-byte real) names its line
  // and columns.
  if (!Noted(fortio::Read(line, format, x, y, s))) Intensity_File_Error();
  return true;
}

}  // namespace

void Read_XY_Sigma(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  Pattern_Arrays_Type& a = Arrays();
  const int maxp = Max_Point();

  // Heading.
  st.X_Scale = st.Y_Scale = 1.0f;
  int interpolation = 0;
  float inter_step = 0.0f;
  p.Constant_Step_Flag = 0;
  int line_counter = 1;
  std::string line = Heading_Line();
  if (line.compare(0, 6, "XYDATA") != 0) {
    Listing(" -> No recognizable heading in input data file X,Y,sigma");
    Listing("    First 6 lines are considered as COMMENTS (except for TSAMP keyword)");
    Listing(" -> COMMENT: " + line);
    // A heading line that reads as a point is most likely a point of a file without a
    // heading: the user is told how many points went to the heading.
    auto like_a_point = [](const std::string& l) {
      float x = 0.0f, y = 0.0f;
      return fortio::Read_List(l, x, y).ok() && std::isfinite(x) && std::isfinite(y);
    };
    int numeric = like_a_point(line) ? 1 : 0;
    for (int l = 2; l <= 6; ++l) {
      line = Heading_Line();
      float t = 0.0f;
      bool present = false;
      if (Tsamp_Value(line, t, present)) p.TSAMP = t;
      else if (present) p.TSAMP = 0.0f;
      Listing(" -> COMMENT: " + line);
      if (like_a_point(line)) ++numeric;
    }
    gemlat::Advance_Line_Counter(6);
    if (numeric > 0) {
      const std::string warning =
          fortio::Format("(A,I0,A)", " => WARNING: no XYDATA heading: ", numeric,
                         " of the first 6 lines hold numbers like the data lines and were taken as heading, not as points");
      Write_Screen_Line(warning);
      Listing(warning);
    }
  } else {
    Listing(" => Heading of input data file X,Y,sigma");
    Listing("");
    for (int l = 1; l <= 5; ++l) {
      line = Heading_Line();
      Listing(" -> " + line);
      ++line_counter;
      if (line.compare(0, 5, "INTER") == 0) {
        units::Backspace(Data_Unit);
        gemlat::Init_FindFMT(line_counter - 1);
        std::string fline, format;
        gemlat::FindFMT(Data_Unit, fline, "5ffif", format);
        if (gemlat::FindFMT_Error_Code != 0) FindFMT_Stop();
        std::string word(5, ' ');
        float xs = 0.0f, ys = 0.0f, step = 0.0f;
        int code = 0;
        if (!fortio::Read(fline, format, word, xs, ys, code, step).ok()) FindFMT_Stop();
        st.X_Scale = xs > 0.0f && std::isfinite(xs) ? xs : 1.0f;
        st.Y_Scale = ys > 0.0f && std::isfinite(ys) ? ys : 1.0f;
        interpolation = code;
        inter_step = step;
        Listing(fortio::Format("(A,F12.4)", " -> Input X-values multiplied internally by ", st.X_Scale));
        Listing(fortio::Format("(A,F12.4)", " -> Input Y & Sigma-values multiplied internally by ", st.Y_Scale));
      } else if (line.compare(0, 4, "TEMP") == 0) {
        float t = 0.0f;
        if (Free_Real(Cols(line, 5, 80), t)) p.TSAMP = t;
        st.Bank_Number = 1;
        p.Numor = 1;
        Write_Datt(1, 1, p.TSAMP);
      }
    }
    // Pass over text up to the first line that holds two numbers.
    for (;;) {
      line = Heading_Line();
      ++line_counter;
      float x = 0.0f, y = 0.0f;
      if (fortio::Read_List(line, x, y).ok()) break;
    }
    units::Backspace(Data_Unit);
    gemlat::Init_FindFMT(line_counter - 1);
    if (interpolation == 1) {
      Listing(fortio::Format("(A,F9.5)", " -> Internal interpolation for constant STEP =", inter_step));
      p.Constant_Step_Flag = 1;
    } else if (interpolation == 2) {
      Listing(fortio::Format("(A,F9.5)", " -> XY-DATA are supplied with constant STEP =", inter_step));
      p.Constant_Step_Flag = 1;
    } else if (interpolation != 0) {
      // Any other code interpolates like 1; the points then lie on the grid.
      p.Constant_Step_Flag = 1;
    }
  }

  // Data.
  double scale_sum = 0.0, variance_sum = 0.0;
  int k = 0, lines = 0;
  const float tmin = p.TOF_Range_Min, tmax = p.TOF_Range_Max;
  float x = 0.0f, y = 0.0f, s = 0.0f;
  bool more = false;
  std::vector<int> zero_points;   // the points whose count is zero
  long long longer = 0, first_longer = 0, first_fields = 0;   // lines of more than three fields
  while (true) {
    long long fields = 3;
    if (!Next_Point(x, y, s, fields)) break;
    if (fields > 3 && longer++ == 0) {
      first_longer = gemlat::Line_Reached(Data_Unit);
      first_fields = fields;
    }
    if (lines == maxp) {  // a point beyond the arrays
      more = true;
      break;
    }
    ++lines;
    if ((tmin > 1.0f && x < tmin) || (tmax > 1.0f && x > tmax)) continue;
    if (std::fabs(x) < 1.0e-5f && y < 1.0e-5f && s < 1.0e-5f) continue;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(s)) Intensity_File_Error(lines);
    ++k;
    a.TXV(k, n) = st.X_Scale * x;
    float v = (st.Y_Scale * s) * (st.Y_Scale * s);
    variance_sum += v;
    if (v < 1.0e-5f) v = 1.0f;
    if (st.Y_Scale * y < 1.0e-5f) {
      a.Y(k, n) = 1.0e-5f;
      a.VAR(k, n) = 1.0f;
      v = 1.0f;
      zero_points.push_back(k);
    } else {
      a.Y(k, n) = st.Y_Scale * y;
      a.VAR(k, n) = v;
    }
    scale_sum += v / std::max(a.Y(k, n), 0.001f);
  }
  if (more) Too_Many_Points(static_cast<long long>(maxp) + 1);
  if (k < 2) Intensity_File_Error();
  p.NPTS = k;
  p.THMIN = a.TXV(1, n);
  p.THMAX = a.TXV(k, n);
  const float mean_step = (a.TXV(k, n) - a.TXV(1, n)) / static_cast<float>(k - 1);
  if (variance_sum < 1.0e-5) {
    // No sigma column: the variances are the counts, 1 where a count is zero (as the other
    // count formats take it).
    for (int i = 1; i <= k; ++i) a.VAR(i, n) = a.Y(i, n) <= 1.0e-5f ? 1.0f : a.Y(i, n);
    p.Variance_Scale = 1.0f;
  } else {
    p.Variance_Scale = static_cast<float>(scale_sum / k);
  }
  // The listing names the points of a zero count (the first ten): a dead detector cell is
  // left out of the fit by an excluded region around it.
  if (!zero_points.empty()) {
    std::string named;
    for (std::size_t z = 0; z < zero_points.size() && z < 10; ++z)
      named += fortio::Format("(A,I0,A,F0.4,A)", z == 0 ? " " : ", ", zero_points[z], " (x = ",
                              a.TXV(zero_points[z], n), ")");
    if (zero_points.size() > 10) named += ", ...";
    Listing(fortio::Format("(A,I0,A)", " => ", static_cast<int>(zero_points.size()),
                           " point(s) with a zero count: their variance is taken as 1; point(s)") + named);
  }
  Longer_Lines_Note(longer, first_longer, first_fields, 3);
  p.STEP = mean_step;
  Abscissae_In_Order(n);
  if (interpolation == 0) return;

  // Interpolation onto the constant step.
  const int n0 = k;
  const long long npts = Point_Count(a.TXV(1, n), inter_step, a.TXV(n0, n), 1.05f);
  if (npts < 2) Intensity_File_Error();
  if (npts > maxp) Too_Many_Points(npts);
  p.STEP = inter_step;
  const auto column = [&](Real_Array& arr) {
    return std::span<float>(&arr(1, n), static_cast<std::size_t>(maxp));
  };
  std::span<const float> xs = column(a.TXV);
  const auto interpolate = [&](Real_Array& target) {
    gemlat::Reset_Math_Error();
    gemlat::Calc_Spline_Coeffs(xs, column(target), n0, 9.9e32f, 9.9e32f, column(a.BK));
    if (gemlat::Math_Error) {
      gemlat::Reset_Math_Error();
      Stop(" X,Y,sigma data cannot be interpolated: the abscissae must increase from point to point ");
    }
    for (int i = 1; i <= npts; ++i) {
      float v = 0.0f;
      gemlat::Spline_Interpolate(xs, column(target), column(a.BK), n0,
                                 a.TXV(1, n) + static_cast<float>(i - 1) * p.STEP, v);
      a.YC(i, n) = std::isfinite(v) ? std::max(v, 1.0f) : 1.0f;
    }
    for (int i = 1; i <= npts; ++i) {
      target(i, n) = a.YC(i, n);
      a.YC(i, n) = 0.0f;
    }
    for (int i = 1; i <= maxp; ++i) a.BK(i, n) = 0.0f;
  };
  interpolate(a.Y);
  interpolate(a.VAR);
  p.NPTS = static_cast<int>(npts);
  p.THMAX = p.THMIN + static_cast<float>(p.NPTS - 1) * p.STEP;
}

}  // namespace rivano
