// The R7B and R52 run-file format with its parameter block (INSTR 3) and the summed R8B,
// 5K7 and H64 format with monitor counts (INSTR 6). Both have a constant step and a count
// divisor per point (the number of detector cells summed into the point).
#include <array>
#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/patterns/observed_pattern_input.h"
#include "refine/patterns/reader_support.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

using namespace reader;

namespace {

// One line of ten (divisor, intensity) pairs of 8 columns, stored from point first on as far
// as the arrays reach; the result is the pairs the line holds.
long long Read_Pair_Line(int n, int first, std::array<float, 10>& y) {
  std::array<int, 10> iw{};
  fortio::Targets t;
  for (int j = 0; j < 10; ++j) t.Add(iw[static_cast<std::size_t>(j)]).Add(y[static_cast<std::size_t>(j)]);
  std::string line;
  if (!Next_Line(line)) Intensity_File_Error();
  Refuse_Tab_Among_Columns(line);
  fortio::String_Source src(line);
  src.As_File();
  if (!Noted(fortio::Read_Records(src, "(10(I2,F6.0))", t.view()))) Intensity_File_Error();
  for (float v : y)
    if (!std::isfinite(v)) Intensity_File_Error();
  Pattern_Arrays_Type& a = Arrays();
  for (int j = 0; j < 10; ++j) {
    const int i = first + j;
    if (i > Max_Point()) break;
    a.IWW(i, n) = iw[static_cast<std::size_t>(j)];
    a.Y(i, n) = y[static_cast<std::size_t>(j)];
  }
  return Fixed_Fields(line, 1, 8);
}

}  // namespace

void Read_Run_File(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  Listing("  -> Parameters from *.dat file:");
  std::string line;

  int nset = 0;
  {
    fortio::Targets t(nset);
    if (!Read_Line_Items("(I5)", t)) Intensity_File_Error();
  }
  Listing(fortio::Format("(A,I5)", "     Nset:", nset));

  if (!Next_Line(line)) Intensity_File_Error();
  Listing(Cols(line, 2, 19) + " " + Cols(line, 20, 29) + " " +
          ftext::Fixed(line.size() > 29 ? std::string_view(line).substr(29) : std::string_view{}, 72));

  int k = 0, numor = 0;
  if (!Read_Data_List(k, numor)) Intensity_File_Error();
  p.Numor = numor;
  Listing(fortio::Format("(2I8)", k, numor));

  // P1, P2, THMIN, P4 ... P8, STEP, P10, P11, TSAMP.
  std::array<float, 12> par{};
  {
    fortio::Targets t;
    t.Add(par);
    if (!Read_Line_Items("(F13.0,F9.0,1X,10(F8.3,1X))", t)) Intensity_File_Error();
  }
  Listing(fortio::Format("(F13.3,F9.3,1X,10(F8.3,1X))", par));
  const float thmin = par[2], step = par[8], tsamp = par[11];

  if (!Next_Line(line)) Intensity_File_Error();
  int npts = 0;
  if (!Noted(fortio::Read(Cols(line, 1, 4), "(I4)", npts))) Intensity_File_Error();
  const std::string text = line.size() > 4 ? line.substr(4) : std::string{};
  Listing(fortio::Format("(I4,1X,A)", npts, text));
  if (step == 0.0f) Intensity_File_Error();
  Check_Point_Count(npts);
  p.TSAMP = tsamp;
  p.THMIN = thmin;
  p.STEP = step;

  Listing(fortio::Format("(A,I6,F8.4)", " -> Numor & Tsample: ", p.Numor, p.TSAMP));
  if (Pcr_Model_State().Head.Rpa >= 1 && units::Inquire_Unit(Rpa_Unit).opened)
    units::Write_Record(Rpa_Unit, fortio::Format("(A,I8,I4,F12.2,7F8.3,A)", "DATT ", p.Numor, 1, p.TSAMP,
                                                 par[9], par[10], par[3], par[4], par[5], par[6], par[7], text));
  if (units::Inquire_Unit(Summary_Unit).opened)
    units::Write_Record(Summary_Unit, fortio::Format("(A,I6,F8.2)", " => Numor & Tsample: ", p.Numor, p.TSAMP));

  // Every point needs its line: a last line of one to four points is read too.
  const int lines = (npts + 9) / 10;
  Listing(fortio::Format("(A,I5)", " => Number of data lines: ", lines));
  Listing("");
  p.THMAX = p.THMIN + static_cast<float>(npts - 1) * p.STEP;

  Pattern_Arrays_Type& a = Arrays();
  long long held = Read_Fixed_Block(npts, 10, 1, 10, "(10(I2,F8.0))", [&](long long i, fortio::Targets& t) {
    t.Add(a.IWW(static_cast<int>(i), n)).Add(a.Y(static_cast<int>(i), n));
  });
  if (held != npts) Count_Disagrees(held, "points", npts, "its header gives");
  // The closing line: an integer in columns 1-10 and nothing after it. A line of pairs in
  // its place holds points beyond the count.
  int bank = 0;
  {
    std::string line;
    if (!Next_Line(line)) Intensity_File_Error();
    const long long fields = Fixed_Fields(line, 1, 10);
    float x = 0.0f;
    if (fields > 1 || !fortio::Read(Cols(line, 1, 10), "(I10)", bank).ok()) {
      if (Free_Real(line, x)) Count_Disagrees(held + fields, "points", npts, "its header gives");
      Intensity_File_Error();
    }
  }
  st.Bank_Number = bank;
  Check_Nothing_After(n, npts, 1, 10, "points");

  p.NPTS = npts;
  Count_Variances(n, npts, true);
  Constant_Step_Abscissae(n);
}

void Read_Summed_Monitors(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  Listing(" -> Heading of input data:");
  Listing("");
  std::string title;
  if (!Next_Line(title)) Intensity_File_Error();
  Title_Temperature(title, p.TSAMP);
  Listing("   ->   Title: " + title);
  Listing("");

  float step = 0.0f, thmin = 0.0f, m1 = 0.0f, m2 = 0.0f;
  {
    fortio::Targets t(step);
    if (!Read_Line_Items("(16X,F8.3)", t)) Intensity_File_Error();
  }
  Listing(fortio::Format("(A,F6.3)", "   ->    Step: ", step));
  {
    fortio::Targets t(thmin);
    if (!Read_Line_Items("(F8.3)", t)) Intensity_File_Error();
  }
  Listing(fortio::Format("(A,F8.3)", "   ->   Thmin: ", thmin));
  {
    fortio::Targets t(m1, m2);
    if (!Read_Line_Items("(2F8.0)", t)) Intensity_File_Error();
  }
  float scale = 1.0f;
  if (m2 < 1.0f) m2 = m1;
  else scale = m1 / m2;
  Listing(fortio::Format("(A,2F8.0)", "   -> Monitors: ", m1, m2));
  // A monitor ratio of zero or below would give every point a variance of zero or below.
  if (!(scale > 0.0f) || !std::isfinite(scale)) Intensity_File_Error();
  if (!(step > 0.0f)) Intensity_File_Error();

  // Enough lines for 180 degrees; a line whose first intensity is -1000 ends the data.
  const double max_lines = std::nearbyint(18.0 / static_cast<double>(step));
  std::array<float, 10> y{};
  long long full = 0;   // data lines before the end marker
  bool marker = false;
  for (long long l = 0; l < max_lines; ++l) {
    const long long pairs = Read_Pair_Line(n, static_cast<int>(std::min<long long>(l * 10 + 1, Max_Point() + 1LL)), y);
    if ((marker = std::fabs(y[0] + 1000.0f) < 0.001f)) break;
    // Every data line holds its ten points: a short one would give zeros for points the
    // file does not hold, a long one lose points.
    if (pairs != 10) Intensity_File_Error();
    ++full;
    // The count below can only grow: refuse as soon as it is too large.
    if (10 * full - 10 > Max_Point()) Too_Many_Points(10 * full - 10);
  }
  // The last full line before the marker is not part of the pattern.
  const long long npts = 10 * full - 10;
  Check_Point_Count(npts);
  // Nothing follows the marker but the next pattern of the file.
  if (const Values_After after = marker ? Values_After_Data(n, 1, 8) : Values_After{}; after.values > 0) {
    const std::string where = " => The data file " + units::Inquire_Unit(Data_Unit).name +
                              " holds values after its end marker, at line " + std::to_string(after.line);
    Write_Screen_Line(where);
    Write_Fatal_Record(where);
    Stop(" Error on Intensity file, check your instr parameter! ");
  }
  p.NPTS = static_cast<int>(npts);
  p.STEP = step;
  p.THMIN = thmin;
  p.THMAX = p.THMIN + static_cast<float>(p.NPTS - 1) * p.STEP;
  p.Variance_Scale = scale;
  Constant_Step_Abscissae(n);
  Count_Variances(n, p.NPTS, false, scale);
  Write_Datt(p.Numor, st.Bank_Number, p.TSAMP);
}

}  // namespace rivano
