// ISIS-style multi-bank time-of-flight files (INSTR 14 and -14): a heading, then one block
// of (time of flight, intensity, sigma) triplets per bank, each opened by a BANK line.
// Patterns that name the same file read its banks one after another.
#include <algorithm>
#include <cmath>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/line_text.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/patterns/observed_pattern_input.h"
#include "refine/patterns/reader_support.h"

namespace rivano {

using namespace reader;

namespace {

[[noreturn]] void Multibank_Error(std::string_view what) {
  Stop(" Error in the multi-bank time-of-flight file: " + std::string(what) + " ");
}

// A data line of the bank that is no point x, y, sigma: the file, the line, what it holds and
// the value refused, then the stop.
[[noreturn]] void Unread_Point(const std::string& line, const fortio::Status& st) {
  std::string shown = ftext::Visible(ftext::Trimmed_Both(line));
  if (shown.size() > 60) shown = shown.substr(0, 60) + "...";
  const std::string_view detail = fortio::Refusal_Detail(st);
  Write_Stop_Detail(" => Line " + std::to_string(gemlat::Line_Reached(Data_Unit)) + " of the data file " +
                    units::Inquire_Unit(Data_Unit).name + " ('" + shown + "') is no point x, y, sigma: " +
                    (detail.empty() ? std::string("it holds fewer than three values") : std::string(detail)));
  Multibank_Error("a line of a bank does not read");
}

// Nearest integer of q (halves away from zero), at least 1.
int Divisor(float q) {
  if (!(q >= 1.0f)) return 1;
  if (q >= 2.0e9f) return 2000000000;
  return std::max(1, static_cast<int>(std::lround(q)));
}

void Read_Heading(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  st.Y_Scale = 1000.0f;   // fac_y
  st.Instrument_Name.clear();
  st.RALF = false;        // judged again for every file
  std::string title;
  if (!Next_Line(title)) Multibank_Error("end of file before the first BANK line");
  float found = -1.0f;
  const std::size_t t = title.find("T=");
  const std::size_t kpos = title.rfind('K');
  if (t != std::string::npos && kpos != std::string::npos && kpos > t + 2) {
    std::string text = "    " + title.substr(t + 2, kpos - t - 2) + "   ";
    float v = 0.0f;
    if (Free_Real(text.substr(0, 18), v)) {
      found = v;
      p.TSAMP = v;
    }
  }
  Listing(" -> Format ISIS multi-bank ");
  Listing(" -> Title: " + title);
  if (found > 0.0f) Listing(fortio::Format("(A,F8.2)", " -> Temperature read in Kelvin:", p.TSAMP));
  std::string line;
  for (;;) {
    if (!Next_Line(line)) Multibank_Error("end of file before the first BANK line");
    if (line.compare(0, 4, "BANK") == 0) break;
    std::size_t k;
    if ((k = line.find("fac_y")) != std::string::npos) {
      float v = 0.0f;
      if (Free_Real(line.substr(k + 5), v) && v > 0.0f) st.Y_Scale = v;
    }
    if ((k = line.find("Instrument:")) != std::string::npos) {
      std::string name = line.substr(k + 11);
      name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
      st.Instrument_Name = std::string(ftext::Trim(name));
    }
    if (line.find("Run number :") != std::string::npos && !st.Instrument_Name.empty()) {
      const std::size_t at = line.find(st.Instrument_Name);
      int numor = 0;
      if (at != std::string::npos &&
          fortio::Read_List(std::string_view(line).substr(at + st.Instrument_Name.size()), numor).ok())
        p.Numor = numor;
    }
    if ((k = line.find("TEMP2")) != std::string::npos) {
      float v = 0.0f;
      if (Free_Real(line.substr(k + 5), v)) p.TSAMP = v;
    } else {
      float v = 0.0f;
      bool present = false;
      if (Tsamp_Value(line, v, present)) p.TSAMP = v;
      else if (present) p.TSAMP = 0.0f;
    }
    Listing(" -> COMMENT: " + line);
  }
  st.Title_Line = line;
}

}  // namespace

void Read_Multibank_Tof(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  Pattern_Arrays_Type& a = Arrays();
  const int maxp = Max_Point();
  if (!st.Data_File_Kept_Open) Read_Heading(n);

  p.Constant_Step_Flag = 0;
  p.Variance_Scale = 1.0f;
  const float fac_y = st.Y_Scale;
  double variance_sum = 0.0, step_sum = 0.0;
  int steps = 0, k = 0;
  if (st.Title_Line.find("RALF") != std::string::npos || st.RALF) {
    st.RALF = true;
    Listing(" => Input Data for RALF binning type are internally modified");
    Listing("    Intensities and Standard deviations are trasformed as:");
    Listing("          Ycorr(i)=fac_y*Yread(i)/(TOF(i+1)-TOF(i))");
    Listing("          Scorr(i)=fac_y*Sread(i)/(TOF(i+1)-TOF(i))  (with fac_y=1000 by default)");
  }
  std::string line;
  while (Next_Line(line)) {
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    if (line.compare(0, 4, "BANK") == 0) break;
    std::string format;
    std::string probe = line;
    // The message of a refused line gives its number in the file.
    gemlat::FindFMT_Line_Number = static_cast<int>(gemlat::Line_Reached(Data_Unit)) - 1;
    gemlat::FindFMT(0, probe, "fff", format);
    if (gemlat::FindFMT_Error_Code == -1) continue;   // nothing on the line
    if (gemlat::FindFMT_Error_Code != 0) FindFMT_Stop();
    float x = 0.0f, y = 0.0f, s = 0.0f;
    // A line that does not give its three values stops the run naming it: passed over, its
    // point was lost without a word.
    if (const fortio::Status rs = fortio::Read_List(line, x, y, s); !rs.ok()) Unread_Point(line, rs);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(s)) Multibank_Error("a number out of range");
    if ((p.TOF_Range_Min > 1.0f && x < p.TOF_Range_Min) || (p.TOF_Range_Max > 1.0f && x > p.TOF_Range_Max)) continue;
    // A line of zeros carries no point; the bank goes on to its next BANK line.
    if (std::fabs(x) < 1.0e-5f && y < 1.0e-5f && s < 1.0e-5f) continue;
    if (k == maxp) Too_Many_Points(static_cast<long long>(maxp) + 1);
    ++k;
    a.TXV(k, n) = x;
    float v = (fac_y * s) * (fac_y * s);
    variance_sum += v;
    if (v < 1.0e-5f) v = fac_y;
    if (fac_y * y < 1.0e-5f) {
      a.Y(k, n) = 1.0e-5f;
      a.VAR(k, n) = fac_y;
    } else {
      a.Y(k, n) = fac_y * y;
      a.VAR(k, n) = v;
    }
    if (!st.RALF) a.IWW(k, n) = Divisor(a.Y(k, n) / a.VAR(k, n));
    if (k >= 2) {
      step_sum += a.TXV(k, n) - a.TXV(k - 1, n);
      ++steps;
    }
  }
  if (st.RALF) {
    for (int i = 1; i <= steps; ++i) {
      const float d = a.TXV(i + 1, n) - a.TXV(i, n);
      if (!(d != 0.0f)) Multibank_Error("two points of a RALF bank at one time of flight");
      a.VAR(i, n) = a.VAR(i, n) / d / d;
      a.Y(i, n) = a.Y(i, n) / d;
      a.IWW(i, n) = Divisor(a.Y(i, n) / a.VAR(i, n));
    }
    --steps;
  }
  if (steps < 1) Multibank_Error("a bank needs at least two points");
  p.NPTS = steps + 1;
  p.THMIN = a.TXV(1, n);
  p.THMAX = a.TXV(p.NPTS, n);
  // In RALF mode the sum keeps the step to the point left out.
  p.STEP = static_cast<float>(step_sum / steps);
  Listing(fortio::Format("(A,ES14.6)", "    Sum of variances: ", variance_sum));
  if (variance_sum < 1.0e-5) {
    for (int i = 1; i <= p.NPTS; ++i) a.VAR(i, n) = a.Y(i, n);
    p.Variance_Scale = 1.0f;
    Listing("    Warning! Problem reading variances! => Variance assumed to be equal to Intensity ");
  } else {
    double s2 = 0.0;
    for (int i = 1; i <= p.NPTS; ++i) s2 += static_cast<double>(a.Y(i, n)) * a.Y(i, n) / a.VAR(i, n);
    Listing(fortio::Format("(A,F12.4)", "    Maximum R-expected: ", 100.0 * std::sqrt(p.NPTS / s2)));
  }
}

}  // namespace rivano
