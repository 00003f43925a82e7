// Instrument formats whose files may carry a standard deviation per point: the general
// two-axis format of H63, NewR7B and R52 (INSTR 5), the R6 and R52L triplets (INSTR 7) and
// the DMC and HRPT format (INSTR 8). Standard deviations are read into VAR and replaced
// there by the variance.
#include <algorithm>
#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/patterns/observed_pattern_input.h"
#include "refine/patterns/reader_support.h"

namespace rivano {

using namespace reader;

namespace {

// Reads one column (Y or VAR) of points 1 to npts in free form, or of fixed fields of
// 8 columns, ten a line. The values the file holds there are the points: fewer (a file
// that ends early would leave points of an earlier pattern in the column) or more than the
// header gives are refused, naming both counts; so is a value that is not a finite number.
void Read_Column(Real_Array Pattern_Arrays_Type::*col, int n, int npts, bool free_form, const char* what) {
  Real_Array& c = Arrays().*col;
  const long long held =
      free_form ? Read_Free_Values(std::span<float>(&c(1, n), static_cast<std::size_t>(npts)))
                : Read_Fixed_Block(npts, 10, 1, 8, "(10F8.0)",
                                   [&](long long i, fortio::Targets& t) { t.Add(c(static_cast<int>(i), n)); });
  if (held != npts) Count_Disagrees(held, what, npts, "its header gives");
  for (int i = 1; i <= npts; ++i)
    if (!std::isfinite(c(i, n))) Intensity_File_Error(i, false);
}

void Check_Range(float thmin, float step, float thmax) {
  if (step == 0.0f || !std::isfinite(step) || !std::isfinite(thmin) || !std::isfinite(thmax))
    Intensity_File_Error();
}

}  // namespace

void Read_Two_Axis_Sigmas(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  Pattern_Arrays_Type& a = Arrays();
  Listing(" -> Heading of input data:");
  Listing("");
  std::string line;
  for (int l = 1; l <= 3; ++l) {
    if (!Next_Line(line)) Intensity_File_Error();
    Listing("   -> " + line);
  }
  for (;;) {
    if (!Next_Line(line)) Intensity_File_Error();
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] != '!') break;
    Listing("   -> " + line);
  }
  int npts = 0, ivar = 0;
  float tsamp = 0.0f, treg = 0.0f, cnorm = 0.0f, monitor = 0.0f;
  if (!Noted(fortio::Read_List(line, npts, tsamp, treg, ivar, cnorm, monitor))) Intensity_File_Error();
  Note_Data_Line(line, 6);
  p.TSAMP = tsamp;
  Listing(fortio::Format("(A,I5,A,2F8.2)", "   -> NPTS: ", npts, " Temperature (Sample & Regul): ", tsamp, treg));
  float thmin = 0.0f, step = 0.0f, thmax = 0.0f;
  if (!Read_Data_List(thmin, step, thmax)) Intensity_File_Error();
  Listing(fortio::Format("(A,3F12.5,2F12.1)", "   -> THMIN,STEP,THMAX,MONITs: ", thmin, step, thmax, cnorm,
                         monitor));
  Check_Range(thmin, step, thmax);
  Check_Point_Count(npts);
  Read_Column(&Pattern_Arrays_Type::Y, n, npts, true, "intensities");
  float scale = 1.0f;
  if (ivar != 0) {
    Listing("   -> Standard deviations of Yi read from file ");
    Listing("");
    Read_Column(&Pattern_Arrays_Type::VAR, n, npts, true, "standard deviations");
    Check_Nothing_After(n, npts, 0, 0, "standard deviations");
    double sum = 0.0;
    for (int i = 1; i <= npts; ++i) {
      if (a.Y(i, n) < 1.0e-4f) a.Y(i, n) = 1.0e-4f;
      float v = a.VAR(i, n) * a.VAR(i, n);
      if (v < 1.0e-6f) v = 1.0f;
      a.VAR(i, n) = v;
      sum += static_cast<double>(v / a.Y(i, n));
    }
    scale = static_cast<float>(sum / npts);
  } else {
    Check_Nothing_After(n, npts, 0, 0, "intensities");
    if (cnorm > 1.0f && monitor > 1.0f) {
      scale = cnorm / monitor;
      Listing("   -> Standard deviations of Yi assumed SQRT(Yi*Cnorm/Monitor) ");
    } else {
      Listing("   -> Standard deviations of Yi assumed SQRT(Yi) ");
    }
    Listing("");
    for (int i = 1; i <= npts; ++i) a.VAR(i, n) = scale * a.Y(i, n);
  }
  p.THMIN = thmin;
  p.STEP = step;
  p.THMAX = thmax;
  p.NPTS = npts;
  p.Variance_Scale = scale;
  Constant_Step_Abscissae(n);
  Write_Datt(p.Numor, st.Bank_Number, p.TSAMP);
}

void Read_Triplets(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  Pattern_Arrays_Type& a = Arrays();
  int npts = 0;
  float tsamp = 0.0f;
  std::string title(72, ' ');
  {
    fortio::Targets t(npts, tsamp, fortio::Chars{title, 72});
    if (!Read_Line_Items("(I5,1X,F5.0,1X,A72)", t, 12)) Intensity_File_Error();
  }
  Check_Point_Count(npts);
  const long long held =
      Read_Fixed_Block(npts, 5, 1, 22, "(5(F7.2,1X,F8.1,1X,F5.1))", [&](long long j, fortio::Targets& t) {
        const int i = static_cast<int>(j);
        t.Add(a.TXV(i, n)).Add(a.Y(i, n)).Add(a.VAR(i, n));
      });
  if (held != npts) Count_Disagrees(held, "triplets", npts, "its header gives");
  Check_Nothing_After(n, npts, 1, 22, "triplets");
  for (int i = 1; i <= npts; ++i)
    if (!std::isfinite(a.TXV(i, n)) || !std::isfinite(a.Y(i, n)) || !std::isfinite(a.VAR(i, n)))
      Intensity_File_Error(i, false);
  p.TSAMP = tsamp;
  p.Constant_Step_Flag = 0;
  p.THMIN = a.TXV(1, n);
  p.STEP = a.TXV(2, n) - a.TXV(1, n);
  p.THMAX = a.TXV(npts, n);
  double sum = 0.0;
  for (int i = 1; i <= npts; ++i) {
    // Half the square of the value read: files of this format are refined that way.
    a.VAR(i, n) = 0.5f * a.VAR(i, n) * a.VAR(i, n);
    sum += static_cast<double>(a.VAR(i, n) / std::max(a.Y(i, n), 0.001f));
  }
  p.NPTS = npts;
  p.Variance_Scale = static_cast<float>(sum / npts);
  Write_Datt(p.Numor, st.Bank_Number, p.TSAMP);
}

void Read_Dmc_Hrpt(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  Pattern_Arrays_Type& a = Arrays();
  Listing(" -> Heading of input data:");
  Listing("");
  std::string line1, line2;
  if (!Next_Line(line1)) Intensity_File_Error();
  Title_Temperature(line1, p.TSAMP);
  if (!Next_Line(line2)) Intensity_File_Error();
  Listing("   -> " + line1);
  Listing("   -> " + line2);
  Listing("");
  float thmin = 0.0f, step = 0.0f, thmax = 0.0f;
  if (!Read_Data_List(thmin, step, thmax)) Intensity_File_Error();
  Check_Range(thmin, step, thmax);
  const long long npts = Point_Count(thmin, step, thmax, 1.005f);
  if (npts < 20) Intensity_File_Error();
  Check_Point_Count(npts);
  const int np = static_cast<int>(npts);
  Read_Column(&Pattern_Arrays_Type::Y, n, np, false, "intensities");
  Read_Column(&Pattern_Arrays_Type::VAR, n, np, false, "standard deviations");
  Check_Nothing_After(n, np, 1, 8, "standard deviations");
  p.THMIN = thmin;
  p.STEP = step;
  p.THMAX = thmax;
  p.NPTS = np;
  double sum = 0.0;
  for (int i = 1; i <= np; ++i) {
    a.VAR(i, n) = a.VAR(i, n) * a.VAR(i, n);
    a.IWW(i, n) = 1;
    sum += static_cast<double>(a.VAR(i, n) / std::max(a.Y(i, n), 0.001f));
  }
  p.Variance_Scale = static_cast<float>(sum / np);
  Constant_Step_Abscissae(n);
  Write_Datt(p.Numor, st.Bank_Number, p.TSAMP);
}

}  // namespace rivano
