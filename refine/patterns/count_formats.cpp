// The free format (INSTR 0), the R7A/R8B two-axis format with a detector count per point
// (INSTR 1) and the old R7B format of 400 channels (INSTR 2). All three have a constant
// step: TXV(i) = THMIN + (i-1)*STEP.
#include <algorithm>
#include <cmath>
#include <span>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/read_notes.h"
#include "refine/patterns/observed_pattern_input.h"
#include "refine/patterns/reader_support.h"

namespace rivano {

using namespace reader;

namespace {

// Reads NPTS intensities in free form from the lines that follow, straight into the
// pattern's column of Y (npts is within MaxPOINT, checked by the caller). The intensities
// the file holds are the points: a header that gives another count is refused, and so are
// values after the last point, up to a further BANK or the next pattern of the file.
void Read_Free_Intensities(int n, int npts, std::string_view source) {
  const std::span<float> y(&Arrays().Y(1, n), static_cast<std::size_t>(npts));
  long long held = Read_Free_Values(y);
  if (held >= npts) held += Values_After_Data(n, 0, 0, true).values;
  if (held != npts) Count_Disagrees(held, "intensities", npts, source);
  for (std::size_t i = 0; i < y.size(); ++i)
    if (!std::isfinite(y[i])) Intensity_File_Error(static_cast<int>(i + 1), false);   // all were read
}


}  // namespace

void Read_Free_Format(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  std::string line;
  int bad = 0;
  long long npts = 0;
  bool bank_line = false;
  for (;;) {
    if (!Next_Line(line)) Stop(" End of file *.DAT ");
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    if (line.compare(0, 4, "BANK") == 0) {
      int bank = 0, count = 0;
      float thmin = 0.0f, step = 0.0f;
      if (!Noted(fortio::Read_List_Each(Cols(line, 5, 41), bank, count)) ||
          !Noted(fortio::Read_List_Each(Cols(line, 47, 90), thmin, step)) || !std::isfinite(thmin) ||
          !std::isfinite(step) || step == 0.0f)
        Intensity_File_Error();
      st.Bank_Number = bank;
      bank_line = true;
      npts = count;
      p.THMIN = thmin;
      p.STEP = step;
      Check_Point_Count(npts);
      p.THMAX = p.THMIN + static_cast<float>(npts - 1) * p.STEP;
      break;
    }
    float thmin = 0.0f, step = 0.0f, thmax = 0.0f;
    const fortio::Status rs = fortio::Read_List_Each(line, thmin, step, thmax);
    if (!rs.ok()) {
      // A line that gives values of the range but not the three of them (a null, a slash,
      // its end before THMAX) is the range line short of its values: refused, naming it.
      if (rs.iostat == fortio::Status::IOSTAT_NO_VALUE || (rs.end_of_file() && rs.item > 1)) {
        Note_Refusal("its range line (THMIN STEP THMAX) cannot be read: " + fortio::List_Failure_Why(rs));
        Intensity_File_Error();
      }
      if (++bad >= 8) Intensity_File_Error();
      continue;
    }
    Note_Data_Line(line, 3);
    p.THMIN = thmin;
    p.STEP = step;
    p.THMAX = thmax;
    float t = 0.0f;
    bool present = false;
    if (Tsamp_Value(line, t, present)) {
      p.TSAMP = t;
    } else if (present) {
      p.TSAMP = 0.0f;
      Note_Value_Taken(units::Inquire_Unit(Data_Unit).name, gemlat::Line_Reached(Data_Unit),
                       "the temperature after TSAMP cannot be read: it is taken as 0");
    }
    npts = Point_Count(thmin, step, thmax);
    Check_Point_Count(npts);
    break;
  }
  Read_Free_Intensities(n, static_cast<int>(npts), bank_line ? "its BANK line gives" : "its header gives");
  p.NPTS = static_cast<int>(npts);
  Pattern_Arrays_Type& a = Arrays();
  if (p.NPTS > 0) std::copy_n(&a.Y(1, n), p.NPTS, &a.VAR(1, n));
  Constant_Step_Abscissae(n);
  Write_Datt(p.Numor, st.Bank_Number, p.TSAMP);
}

void Read_Two_Axis_Counts(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  float thmin = 0.0f, step = 0.0f, thmax = 0.0f;
  if (!Read_Data_List(thmin, step, thmax)) Intensity_File_Error();
  const long long npts = Point_Count(thmin, step, thmax);
  Check_Point_Count(npts);
  p.THMIN = thmin;
  p.STEP = step;
  p.THMAX = thmax;
  Pattern_Arrays_Type& a = Arrays();
  const long long held = Read_Fixed_Block(npts, 10, 1, 8, "(10(I2,F6.0))", [&](long long i, fortio::Targets& t) {
    t.Add(a.IWW(static_cast<int>(i), n)).Add(a.Y(static_cast<int>(i), n));
  });
  if (held != npts) Count_Disagrees(held, "points", npts, "its header gives");
  Check_Nothing_After(n, npts, 1, 8, "points");
  p.NPTS = static_cast<int>(npts);
  Count_Variances(n, p.NPTS, false);
  Constant_Step_Abscissae(n);
  Write_Datt(p.Numor, st.Bank_Number, p.TSAMP);
}

void Read_Old_R7B(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  constexpr int channels = 400;
  if (Max_Point() < channels) Too_Many_Points(channels);
  Listing("  -> Parameters from *.dat file:");
  std::string date, title, line3, line4;
  if (!Next_Line(date)) Intensity_File_Error();
  date = Cols(date, 1, 80);
  Listing("");
  Listing("=> Date of experiment: " + date);
  if (!Next_Line(title)) Intensity_File_Error();
  title = Cols(title, 1, 80);
  int io = 0, numor = 0;
  if (!Read_Data_List(io, numor)) Intensity_File_Error();
  p.Numor = numor;
  st.Bank_Number = 1;
  p.TSAMP = static_cast<float>(numor);
  Write_Datt(p.Numor, 1, p.TSAMP);
  if (units::Inquire_Unit(Summary_Unit).opened)
    units::Write_Record(Summary_Unit, fortio::Format("(A,I6,F8.2)", " -> Numor & Tsample: ", p.Numor, p.TSAMP));
  if (!Next_Line(line3) || !Next_Line(line4)) Intensity_File_Error();
  line3 = Cols(line3, 1, 80);
  line4 = Cols(line4, 1, 80);
  Listing(fortio::Format("(A,I7,A,A)", " => Numor: ", p.Numor, " Title of experiment: ", title));
  Listing(std::string(11, ' ') + line3);
  Listing(fortio::Format("(11X,A,A,I5)", line4, "IO: ", io));

  Pattern_Arrays_Type& a = Arrays();
  float start = 0.0f;
  // Ten intensities a line after the start angle: every line holds its ten, and nothing
  // follows the fortieth.
  long long held = 0;
  for (int l = 1; l <= 40; ++l) {
    std::string line;
    if (!Next_Line(line)) Count_Disagrees(held, "intensities", channels, "the format has");
    const long long present = Fixed_Fields(line, 8, 6);
    held += present;
    if (present != 10) Count_Disagrees(held, "intensities", channels, "the format has");
    float s = 0.0f;
    fortio::Targets t(s);
    for (int j = 1; j <= 10; ++j) t.Add(a.Y((l - 1) * 10 + j, n));
    Refuse_Tab_Among_Columns(line);
    fortio::String_Source src(line);
    src.As_File();
    if (!Noted(fortio::Read_Records(src, "(F7.3,10F6.0)", t.view()))) Intensity_File_Error();
    if (l == 1) start = s;
  }
  Check_Nothing_After(n, channels, 8, 6, "intensities", "the format has");
  for (int i = 1; i <= channels; ++i)
    if (!std::isfinite(a.Y(i, n))) Intensity_File_Error();
  if (!std::isfinite(start)) Intensity_File_Error();
  a.Y(1, n) = a.Y(2, n);
  a.Y(channels, n) = a.Y(channels - 1, n);
  p.THMIN = 2.0f * start;
  p.STEP = 0.2f;
  p.NPTS = channels;
  p.THMAX = p.THMIN + 79.8f;
  for (int i = 1; i <= channels; ++i) a.VAR(i, n) = a.Y(i, n);
  Constant_Step_Abscissae(n);
}

}  // namespace rivano

namespace rivano {

// Variable counting time (INSTR 11 and -11): every point brought to the mean counting time.
void Read_Variable_Time(int n) {
  Observed_Pattern_Values& p = Pattern_Readers()(n);
  Pattern_Arrays_Type& a = Arrays();
  Listing(" -> Heading of input data:");
  Listing("");
  std::string line;
  if (!Next_Line(line)) Intensity_File_Error();
  Title_Temperature(line, p.TSAMP);
  Listing("   -> " + line);
  for (int l = 2; l <= 4; ++l) {
    if (!Next_Line(line)) Intensity_File_Error();
    Listing("   -> " + line);
  }
  float thmin = 0.0f, step = 0.0f, thmax = 0.0f;
  if (!Read_Data_List(thmin, step, thmax)) Intensity_File_Error();
  const long long npts = Point_Count(thmin, step, thmax);
  Listing(fortio::Format("(A,3F10.4,I8)", "   -> THMIN,STEP,THMAX, NPTS: ", thmin, step, thmax, npts));
  Check_Point_Count(npts);
  const long long held = Read_Fixed_Block(npts, 5, 1, 16, "(5(F6.0,F10.0))", [&](long long i, fortio::Targets& t) {
    t.Add(a.BK(static_cast<int>(i), n)).Add(a.Y(static_cast<int>(i), n));
  });
  if (held != npts) Count_Disagrees(held, "points", npts, "its header gives");
  Check_Nothing_After(n, npts, 1, 16, "points");
  p.THMIN = thmin;
  p.STEP = step;
  p.THMAX = thmax;
  double sum = 0.0;
  for (int i = 1; i <= npts; ++i) {
    if (!(a.BK(i, n) >= 1.0e-6f) || !std::isfinite(a.BK(i, n)) || !std::isfinite(a.Y(i, n))) {
      for (int j = 1; j <= npts; ++j) a.BK(j, n) = 0.0f;
      if (std::isfinite(a.BK(i, n)) && std::isfinite(a.Y(i, n))) Stop(" Zero time in *.DAT ");
      Intensity_File_Error();
    }
    a.TXV(i, n) = p.THMIN + static_cast<float>(i - 1) * p.STEP;
    sum += a.BK(i, n);
  }
  const float norm = static_cast<float>(sum / static_cast<double>(npts));
  for (int i = 1; i <= npts; ++i) {
    a.Y(i, n) = norm * a.Y(i, n) / a.BK(i, n);
    a.VAR(i, n) = a.Y(i, n);
    a.BK(i, n) = 0.0f;
  }
  p.NPTS = static_cast<int>(npts);
  Listing(fortio::Format("(A,A,F10.4)", " => Variable time data collection,", " Normalizing Time: ", norm));
}

}  // namespace rivano
