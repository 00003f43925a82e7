#include "refine/patterns/observed_pattern_input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/patterns/reader_support.h"
#include "refine/pcr/pcr_model.h"
#include "refine/patterns/data_line_limit.h"

namespace rivano {
namespace {

using namespace reader;

// The PANalytical and Philips readers, chosen by the extension in any letter case.
void Read_Vendor_File(int n) {
  const std::string ext = Pattern_Readers()(n).Data_File_Extension;
  Listing("      Data from PANalytical formats");
  Listing("      Extension:  " + ftext::Fixed(ext, 6));
  const std::string key = ftext::Lower(std::string(ftext::Trim(ext)));
  // Every letter case of the extensions is accepted (file names here are case-sensitive,
  // so the case of a name says nothing about its format).
  if (key == ".xrdml") return Read_Xrdml_Data(n);
  if (key == ".csv") return Read_Csv_Data(n);
  if (key == ".udf") return Read_Udf_Data(n);
  if (key == ".jcp") return Read_Jcp_Data(n);
  // Any other extension would leave the arrays as an earlier pattern left them.
  Stop(" Unknown extension of a PANalytical/Philips data file: " + ext + " ");
}

void Common_Tail(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  const Pcr_Model& model = Pcr_Model_State();

  // The engine walks every pattern upwards in abscissa. The abscissae of a constant step
  // stand in TXV as read unless interpolated, when only the step tells their direction.
  if (p.Constant_Step_Flag == 0 || p.STEP < 0.0f) Abscissae_In_Order(n);

  // An intensity whose square no real holds would make the first Chi2 no finite number:
  // the file is refused here, naming the point.
  {
    Pattern_Arrays_Type& a = Arrays();
    for (int i = 1, last = std::clamp(p.NPTS, 0, Max_Point()); i <= last; ++i)
      if (!fortio::Square_Fits(a.Y(i, n))) {
        Write_Stop_Detail(" => The data file " + units::Inquire_Unit(Data_Unit).name + ": the intensity " +
                          ftext::Trimmed_Both(fortio::Format("(ES12.4)", a.Y(i, n))) + " of point " + std::to_string(i) +
                          " (x = " + ftext::Trimmed_Both(fortio::Format("(G14.6)", a.TXV(i, n))) + ") " +
                          std::string(fortio::Square_Too_Large_Text));
        units::Close(Data_Unit);
        Stop(" Error on Intensity file, check your instr parameter! ");
      }
  }

  // 1. Close the data file, or keep it open for the next pattern of the same file.
  const bool keep = Next_Pattern_Reads_Same_File(n);
  if (!keep) units::Close(Data_Unit);
  st.Data_File_Kept_Open = keep;
  if (keep) st(n + 1).Data_File_Extension = p.Data_File_Extension;

  Pattern_Arrays_Type& a = Arrays();
  const int maxp = Max_Point();
  const int read_npts = std::clamp(p.NPTS, 0, maxp);

  // 3. Largest intensity of the points as read.
  float ymax = 0.0f;
  for (int i = 1; i <= read_npts; ++i) ymax = i == 1 ? a.Y(i, n) : std::max(ymax, a.Y(i, n));
  p.Y_Max = ymax;

  // 2. Point reduction: every k-th point is kept.
  const int k = model.Head.Pat[static_cast<std::size_t>(n - 1)].Ste;
  if (k >= 2) {
    // A factor above the number of points would leave a pattern without one.
    if (read_npts / k < 1)
      Stop(" => The point-reduction factor Ste = " + std::to_string(k) + " leaves no point of the " +
           std::to_string(read_npts) + " read");
    p.NPTS = read_npts / k;
    p.STEP = static_cast<float>(k) * p.STEP;
    p.THMAX = p.THMIN + static_cast<float>(p.NPTS - 1) * p.STEP;
    for (int j = 2; j <= p.NPTS; ++j) {
      const int src = 1 + (j - 1) * k;
      a.Y(j, n) = a.Y(src, n);
      a.VAR(j, n) = a.VAR(src, n);
      a.IWW(j, n) = a.IWW(src, n);
      a.TXV(j, n) = a.TXV(src, n);
    }
  }

  // 4. The calculated column starts empty. It is mostly fresh zero pages, which are given
  // back rather than written or read.
  if (maxp > 0 && n <= a.YC.Extent(1))
    a.YC.Zero(static_cast<std::size_t>(maxp) * static_cast<std::size_t>(n - 1), static_cast<std::size_t>(maxp));

  // 5. One abscissa beyond the last point.
  if (p.NPTS >= 2 && p.NPTS < maxp) {
    a.TXV(p.NPTS + 1, n) = 2.0f * a.TXV(p.NPTS, n) - a.TXV(p.NPTS - 1, n);
  } else if (p.NPTS == 1 && maxp > 1) {
    a.TXV(2, n) = a.TXV(1, n) + p.STEP;
  }
}

}  // namespace

bool Open_Data_File(int n, std::string& message) {
  const Pattern_Files& f = Pcr_Model_State().Head.Files[static_cast<std::size_t>(n - 1)];
  const std::string name(ftext::Trim(f.Data_Name));
  std::string given(ftext::Trim(f.Data_Ext));
  if (given.empty()) given = ".dat";
  std::vector<std::string> exts{given};
  for (const char* e : {".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"})
    if (ftext::Lower(given) != e) exts.emplace_back(e);
  units::Open_Options opt;
  opt.status = "old";
  opt.action = "read";
  std::string tried, refused;
  for (const std::string& e : exts) {
    for (const std::string& v : {e, ftext::Upper(e), ftext::Lower(e)}) {
      if (!units::File_Exists(name + v)) continue;
      // The unit reads CR, LF and CR LF line ends alike.
      const int rc = units::Open(Data_Unit, name + v, opt);
      if (rc == 0) {
        Pattern_Readers()(n).Data_File_Extension = v;
        return true;
      }
      // A file that is there but cannot be opened: the system's reason is the answer.
      if (refused.empty() && rc > 0 && rc < 5000) refused = name + v + ": " + std::strerror(rc);
    }
    tried += " " + e;
  }
  message = " The data file " + name + " cannot be opened (extensions tried:" + tried +
            ", each as written, in upper and in lower case)";
  if (!refused.empty()) message += "; " + refused;
  return false;
}

void Read_Intensity_Data(int& n) {
  Pattern_Reader_State& st = Pattern_Readers();
  const Pcr_Model& model = Pcr_Model_State();
  if (n < 1 || n > NPATT || n > model.Head.NPATT) Stop(" Invalid pattern number ");
  Observed_Pattern_Values& p = st(n);

  // Entry.
  p.Constant_Step_Flag = 1;
  p.Variance_Scale = 1.0f;
  if (!st.Data_File_Kept_Open || !units::Inquire_Unit(Data_Unit).opened) {
    st.Data_File_Kept_Open = false;
    gemlat::Init_FindFMT(0);
    std::string message;
    if (!Open_Data_File(n, message)) Stop(message);
  }
  Listing("");
  Listing(" => Reading Intensity data  =>>");
  Listing("");
  Pattern_Arrays_Type& a = Arrays();
  const int maxp = Max_Point();
  const int ins = model.Head.Pat[static_cast<std::size_t>(n - 1)].Ins;
  // Every point read has the divisor 1 unless its reader gives another. The free format
  // never touches the divisors, so there only its points are set, once it has read them;
  // the points beyond them are never read.
  if (maxp > 0 && ins != 0) std::fill_n(&a.IWW(1, n), maxp, 1);

  // Nothing of an earlier pattern may pass for this one's data.
  p.NPTS = 0;
  Reset_Data_Line_Count();

  switch (ins) {
    case 0:
      Read_Free_Format(n);
      if (maxp > 0) std::fill_n(&a.IWW(1, n), std::clamp(p.NPTS, 0, maxp), 1);
      break;
    case 1: Read_Two_Axis_Counts(n); break;
    case 2: Read_Old_R7B(n); break;
    case 9:
      Read_Uxd_Data(n);   // the abscissae too
      break;
    case 10: Read_XY_Sigma(n); break;
    case 11: case -11: Read_Variable_Time(n); break;
    case 12: Read_Gsas_Data(n); break;
    case 14: case -14: Read_Multibank_Tof(n); break;
    case 13: Read_Vendor_File(n); break;
    case 3: Read_Run_File(n); break;
    case 4: Read_Blocked_Sigmas(n); break;
    case -4: Read_Raw_Segments(n); break;
    case 5: Read_Two_Axis_Sigmas(n); break;
    case 6: Read_Summed_Monitors(n); break;
    case 7: Read_Triplets(n); break;
    case 8: Read_Dmc_Hrpt(n); break;
    default: Stop(" Invalid INSTR parameter ");
  }
  Common_Tail(n);
}

}  // namespace rivano
