// The synchrotron formats: intensities and standard deviations in alternating blocks
// (INSTR 4), and raw files of several scan segments with counts and monitor counts per
// point in a column layout chosen by a date code, normalised with a dead-time correction
// (INSTR -4). Both have a constant step.
#include <algorithm>
#include <array>
#include <string>
#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/patterns/observed_pattern_input.h"
#include "refine/patterns/reader_support.h"

namespace rivano {

using namespace reader;

namespace {

constexpr float Dead_Time = 2.4621e-6f;

}  // namespace

void Read_Blocked_Sigmas(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  Pattern_Arrays_Type& a = Arrays();
  std::string line;
  std::string_view range;
  for (;;) {
    if (!Next_Line(line)) Intensity_File_Error();
    const std::size_t first = line.find_first_not_of(' ');
    range = first == std::string::npos ? std::string_view{} : std::string_view(line).substr(first);
    if (range.empty() || range.front() != '!') break;
  }
  float thmin = 0.0f, step = 0.0f, thmax = 0.0f;
  if (!Noted(fortio::Read_List(range, thmin, step, thmax))) Intensity_File_Error();
  Note_Data_Line(range, 3);
  if (step == 0.0f || !std::isfinite(step) || !std::isfinite(thmin)) Intensity_File_Error();
  const long long npts = Point_Count(thmin, step, thmax);
  Check_Point_Count(npts);
  const int np = static_cast<int>(npts);

  // One block per ten points (a last block of one to nine points included): a line of
  // intensities, then a line of standard deviations. The format's writers pad the last
  // block to ten values and give a pattern of whole blocks one block more; neither holds
  // points, values past them do.
  long long held = 0;
  const int blocks = (np + 9) / 10;
  for (int b = 0; b < blocks; ++b) {
    std::array<float, 10> y{}, s{};
    const long long need = std::min(10, np - b * 10);
    const auto fits = [&](long long k) { return b + 1 < blocks ? k == 10 : k >= need && k <= 10; };
    std::string ly, ls;
    if (!Next_Line(ly)) Count_Disagrees(held, "intensities", np, "its header gives");
    if (const long long k = Fixed_Fields(ly, 1, 8); !fits(k)) Count_Disagrees(held + k, "intensities", np, "its header gives");
    if (!Next_Line(ls)) Count_Disagrees(held, "standard deviations", np, "its header gives");
    if (const long long k = Fixed_Fields(ls, 1, 8); !fits(k))
      Count_Disagrees(held + k, "standard deviations", np, "its header gives");
    held += need;
    Refuse_Tab_Among_Columns(ly, std::string_view::npos, gemlat::Line_Reached(Data_Unit) - 1);
    Refuse_Tab_Among_Columns(ls);
    fortio::Targets ty, ts;
    ty.Add(y);
    ts.Add(s);
    fortio::String_Source sy(ly), ss(ls);
    sy.As_File();
    ss.As_File();
    // The line of the counts stands before the line of their deviations, the one reached.
    if (!Noted(fortio::Read_Records(sy, "(10F8.0)", ty.view()), gemlat::Line_Reached(Data_Unit) - 1))
      Intensity_File_Error(0, false);
    if (!Noted(fortio::Read_Records(ss, "(10F8.1)", ts.view()))) Intensity_File_Error();
    for (int j = 0; j < 10; ++j)
      if (!std::isfinite(y[static_cast<std::size_t>(j)]) || !std::isfinite(s[static_cast<std::size_t>(j)]))
        Intensity_File_Error();
    for (int j = 0; j < 10 && b * 10 + j < np; ++j) {
      a.Y(b * 10 + j + 1, n) = y[static_cast<std::size_t>(j)];
      a.VAR(b * 10 + j + 1, n) = s[static_cast<std::size_t>(j)];
    }
  }
  if (const Values_After after = Values_After_Data(n, 1, 8, false, np % 10 == 0 ? 2 : 0, 10); after.values > 0)
    Count_Disagrees(np + after.values, "values", np, "its header gives");
  p.THMIN = thmin;
  p.STEP = step;
  p.NPTS = np;
  p.THMAX = thmax;
  double sum = 0.0;
  for (int i = 1; i <= np; ++i) {
    if (a.VAR(i, n) < 1.0e-5f) a.VAR(i, n) = 1.0f;
    // A missing intensity takes its neighbour's; the first point has none and takes the
    // counting floor, so that no point divides by zero.
    if (a.Y(i, n) < 1.0e-5f) a.Y(i, n) = i == 1 ? 1.0f : a.Y(i - 1, n);
    a.VAR(i, n) = a.VAR(i, n) * a.VAR(i, n);
    sum += static_cast<double>(a.VAR(i, n) / a.Y(i, n));
  }
  p.Variance_Scale = static_cast<float>(sum / np);
  Constant_Step_Abscissae(n);
  Write_Datt(p.Numor, st.Bank_Number, p.TSAMP);
}

void Read_Raw_Segments(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  Pattern_Arrays_Type& a = Arrays();
  std::string line;
  if (!Next_Line(line)) Intensity_File_Error();
  const std::string code = Cols(line, 1, 5);
  Listing(Cols(line, 6, 61));
  int segments = 0;
  float m_norm = 0.0f, unused = 0.0f;
  {
    fortio::Targets t(segments, m_norm, unused);
    if (!Read_Line_Items("(I8,F8.0,F10.0)", t)) Intensity_File_Error();
  }
  // Column layout of the point lines; an unknown date code would read nothing.
  bool monitor_first = false;
  std::string_view layout;
  if (code == "OCT85" || code == "FEB86") {
    layout = "(24X,F7.0,1X,F7.0)";
  } else if (code == "AUG86") {
    layout = "(51X,F10.0,1X,F10.0)";
    monitor_first = true;
  } else {
    Listing("     When was this data taken. OCT85,FEB86 or AUG86 ?");
    Intensity_File_Error();
  }
  if (segments < 1) Intensity_File_Error();
  if (m_norm == 0.0f) Stop(" Zero normalising monitor in *.DAT ");

  // Counts c and monitor m of the next point line.
  const auto point = [&](float& c, float& m) {
    fortio::Targets t;
    if (monitor_first) t.Add(m).Add(c);
    else t.Add(c).Add(m);
    if (!Read_Line_Items(layout, t)) Intensity_File_Error();
  };

  long long npts = 0;
  double sum = 0.0;
  for (int s = 1; s <= segments; ++s) {
    float x0 = 0.0f, step = 0.0f, x1 = 0.0f, t = 0.0f, m0 = 0.0f, b = 0.0f;
    {
      fortio::Targets seg(x0, step, x1, t, m0, b);
      if (!Read_Line_Items("(6F8.0)", seg)) Intensity_File_Error();
    }
    if (step == 0.0f) Intensity_File_Error();
    const long long count = Point_Count(x0, step, x1);
    if (count < 1) Intensity_File_Error();
    if (!(t > 0.0f)) Stop(" Zero time in *.DAT ");
    p.STEP = step;
    if (s == 1) p.THMIN = x0;
    if (s == segments) p.THMAX = x1;
    // A later segment starts at the last point of the one before: its first line is
    // read and passed over.
    const long long added = s == 1 ? count : count - 1;
    if (npts + added > Max_Point()) Too_Many_Points(npts + added);
    float c = 0.0f, m = 0.0f;
    if (s >= 2) point(c, m);
    for (long long j = 1; j <= added; ++j) {
      point(c, m);
      const int i = static_cast<int>(npts + j);
      a.TXV(i, n) = p.THMIN + static_cast<float>(i - 1) * p.STEP;
      const float r = c / t;
      const float f = 1.0f - Dead_Time * r;
      if (!(f > 0.0f)) Stop(" Count rate beyond the dead-time correction in *.DAT ");
      const float d = m - m0;
      if (d == 0.0f) Stop(" Monitor count equal to its offset in *.DAT ");
      const float g = f * t * d / m_norm;
      a.VAR(i, n) = t * r / (g * g);
      float v = m_norm * (r / f - b) / d;
      if (std::fabs(v) < 0.01f) v = 1.0f;
      a.Y(i, n) = v;
      if (!std::isfinite(a.VAR(i, n)) || !std::isfinite(v)) Intensity_File_Error();
      sum += static_cast<double>(a.VAR(i, n) / v);
    }
    npts += added;
  }
  Check_Point_Count(npts);
  // One point a line: a line of numbers after the last segment is a point beyond them.
  Check_Nothing_After(n, npts, 1, 1 << 20, "point lines", "its segments give");
  p.NPTS = static_cast<int>(npts);
  p.Variance_Scale = static_cast<float>(sum / static_cast<double>(npts));
  Write_Datt(p.Numor, st.Bank_Number, p.TSAMP);
}

}  // namespace rivano
