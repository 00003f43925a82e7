// GSAS powder data files (INSTR 12): one bank per call, each opened by its BANK line.
// Constant-wavelength abscissae are in hundredths of a degree; a negative Job code of the
// pattern marks time-of-flight data.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/patterns/fixed_blocks.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/patterns/observed_pattern_input.h"
#include "refine/patterns/reader_support.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

using namespace reader;

namespace {

[[noreturn]] void Gsas_Error(std::string_view what) { Stop(" => Error in the input GSAS-file: " + std::string(what)); }

struct Bank_Items {
  int count = 0;
  std::vector<std::string> item;
};

Bank_Items Split_Bank_Line(const std::string& line) {
  Bank_Items b;
  const std::string text = Cols(line, 5, 80);
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    b.item.emplace_back(text.substr(i, j - i));
    i = j;
  }
  b.count = static_cast<int>(b.item.size());
  return b;
}

template <class T>
void Item(const Bank_Items& b, int k, T& v) {
  if (k > b.count) return;
  T x{};
  if (!fortio::Read_List(b.item[static_cast<std::size_t>(k - 1)], x).ok()) Gsas_Error("unreadable BANK line");
  if constexpr (std::is_floating_point_v<T>)
    if (!std::isfinite(x)) Gsas_Error("unreadable BANK line");
  v = x;
}

// Reads the data block of npts points, per_record points a record of width columns each,
// each point filling its targets through add(i, targets). The points the records hold are
// the bank's: a block that ends before its last point (end of file, the next BANK line, a
// record short of its fields or blank, which the format would read as zeros) refuses the
// bank, naming the file, the line where the block ends and both counts. The last record may
// be padded to its full width: the fields after the last point are no points. A field that
// is no number names its line. Lines after the block before the next BANK line or the end
// of the file (a record written twice) are not read: the bank is its NCHAN points, and a
// warning in the listing and on the screen names those lines and their count.
// A block of more records than the NREC of the BANK line where one repeats the record
// before it (a record written twice) is refused naming it.
template <class Add>
void Read_Block(int npts, int nrec, int per_record, int width, std::string_view fmt, Add add, int fields_per_point = 1) {
  bool at_end = false, at_bank = false;
  std::vector<gemlat::Block_Record> records;
  const auto next = [&](std::string& l) {
    if (!Next_Line(l)) {
      at_end = true;
      return false;
    }
    l = Cols(l, 1, 80);   // the records of the format are 80 columns
    if (l.compare(0, 4, "BANK") != 0) {
      if (l.find_first_not_of(" \t\r") != std::string::npos) records.push_back({gemlat::Line_Reached(Data_Unit), l});
      return true;
    }
    units::Backspace(Data_Unit);
    at_bank = true;
    return false;
  };
  bool unreadable = false;
  gemlat::Fixed_Block_Fault fault;
  const long long first_line = gemlat::Line_Reached(Data_Unit) + 1;
  std::string last_record;
  const long long held = gemlat::Read_Fixed_Block(
      [&](std::string& l) { return next(l) && (last_record = l, true); }, npts, per_record, 1, width, fmt,
      [&](long long i, fortio::Targets& t) { add(static_cast<int>(i), t); }, unreadable, fields_per_point, true, &fault);
  const std::string file = units::Inquire_Unit(Data_Unit).name;
  if (unreadable)
    Gsas_Error("unreadable record in the data block: line " + std::to_string(first_line + (fault.point - 1) / per_record) +
               " of " + file + " holds '" + ftext::Visible(ftext::Trimmed_Both(fault.text)) + "' for point " +
               std::to_string(fault.point) + ", which is no number of the format " + std::string(fmt) +
               (fault.why.empty() ? std::string() : " (" + ftext::Visible(fault.why) + ")"));
  if (held != npts) {
    // Where the block ends: the end of the file, the next bank's line (the reading stands
    // before it) or the record that holds fewer fields than its points.
    const long long at = gemlat::Line_Reached(Data_Unit);
    const std::string where =
        at_end ? "at the end of " + file + " after line " + std::to_string(at)
        : at_bank ? "at the BANK line " + std::to_string(at + 1) + " of " + file
                  : "at line " + std::to_string(at) + " of " + file +
                        (ftext::Trim(last_record).empty() ? ", a blank record" : ", a record short of its points");
    Gsas_Error("the data block ends before its last point " + where + ": the block holds " + std::to_string(held) +
               " points, but NCHAN gives " + std::to_string(npts));
  }
  const std::size_t read = records.size();
  const gemlat::Lines_Left left = gemlat::Lines_In_Rest(next, [] { return gemlat::Line_Reached(Data_Unit); });
  if (left.count > 0) {
    if (const std::string fault = gemlat::Gsas_Repeated_Record_Fault(file, nrec, records, read); !fault.empty())
      Gsas_Error(fault);
    const std::string w = " => WARNING: " + gemlat::Gsas_Lines_Left_Warning(file, npts, left);
    Listing(w);
    Write_Screen_Line(w);
  }
}

}  // namespace

void Read_Gsas_Data(int n) {
  Pattern_Reader_State& st = Pattern_Readers();
  Observed_Pattern_Values& p = st(n);
  Pattern_Arrays_Type& a = Arrays();
  const int maxp = Max_Point();
  const int job = Pcr_Model_State().Head.Pat[static_cast<std::size_t>(n - 1)].Job;

  // 1. The BANK line.
  std::string line;
  if (!st.Data_File_Kept_Open) {
    Listing("");
    Listing(" => Heading of GSAS file:");
    bool found = false;
    for (int r = 1; r <= 7 && !found; ++r) {
      if (!Next_Line(line)) break;
      line = Cols(line, 1, 80);
      Listing("    " + line);
      found = line.compare(0, 4, "BANK") == 0;
    }
    // An empty file, or one of other lines: the file is named.
    if (!found)
      Gsas_Error("BANK not found! " + units::Inquire_Unit(Data_Unit).name +
                 (gemlat::Line_Reached(Data_Unit) == 0 ? std::string(" is empty")
                                                       : " holds no BANK line among its first " +
                                                             std::to_string(gemlat::Line_Reached(Data_Unit)) + " lines"));
  } else {
    // The next bank's line follows the last one's data block (blank lines passed over).
    do {
      if (!Next_Line(line))
        Gsas_Error("BANK not found! " + units::Inquire_Unit(Data_Unit).name + " ends after line " +
                   std::to_string(gemlat::Line_Reached(Data_Unit)) + ", before the next bank");
    } while (ftext::Trim(line).empty());
    line = Cols(line, 1, 80);
    if (line.compare(0, 4, "BANK") != 0) Gsas_Error("BANK not found where the next bank begins: " + std::string(ftext::Trim(line)).substr(0, 40));
  }

  // 2. Its items.
  const Bank_Items b = Split_Bank_Line(line);
  if (b.count < 2) Gsas_Error("BANK line without the number of points");
  int ibank = 0, nchan = 0, nrec = 0;
  Item(b, 1, ibank);
  Item(b, 2, nchan);
  Item(b, 3, nrec);
  if (b.count >= 4) st.Gsas_Bintyp = ftext::Fixed(b.item[3], 8);
  for (int k = 0; k < 4; ++k) Item(b, 5 + k, st.Gsas_Bcoef[static_cast<std::size_t>(k)]);
  std::string dattyp = ftext::Fixed("STD", 8);
  if (b.count >= 9) dattyp = ftext::Fixed(b.item[8], 8);
  const std::string bintyp = st.Gsas_Bintyp;
  const auto& bc = st.Gsas_Bcoef;

  // 3. Echo.
  Listing(fortio::Format("(A,I2)", " => Number of items read in BANK line: ", b.count));
  Listing(fortio::Format("(A,3I5)", " -> IBANK,NCHAN,NREC: ", ibank, nchan, nrec));
  Listing(" -> BINTYP          : " + bintyp);
  Listing(fortio::Format("(A,4F14.3)", " -> COEFFS          : ", bc[0], bc[1], bc[2], bc[3]));
  Listing(" -> DATTYP          : " + dattyp);

  // 4. Points and unit divisor.
  if (nchan > maxp) Too_Many_Points(nchan);
  if (nchan < 2) Gsas_Error("a bank needs at least two points");
  const int npts = nchan;
  const float d = job >= 0 ? 100.0f : 1.0f;
  const bool is_const = ftext::Trim(bintyp) == "CONST";
  const auto constant_range = [&] {
    p.Constant_Step_Flag = 1;
    p.THMIN = bc[0] / d;
    p.STEP = bc[1] / d;
    p.THMAX = p.THMIN + static_cast<float>(npts - 1) * p.STEP;
  };
  const auto abscissae = [&](int count) {
    for (int i = 1; i <= count; ++i) a.TXV(i, n) = p.THMIN + static_cast<float>(i - 1) * p.STEP;
  };
  std::vector<float> sigma(static_cast<std::size_t>(npts) + 1, 0.0f);
  double s = 0.0;
  const std::string kind(ftext::Trim(dattyp));

  // 5. The data block by its type.
  if (kind == "STD") {
    if (!is_const) Stop(" => Only BINTYP=CONST is allowed for standard data");
    constant_range();
    if (job >= 0) {
      Read_Block(npts, nrec, 10, 8, "(10(I2,F6.0))", [&](int i, fortio::Targets& t) { t.Add(a.IWW(i, n)).Add(a.Y(i, n)); });
    } else {
      Read_Block(npts, nrec, 10, 8, "(10F8.0)", [&](int i, fortio::Targets& t) { t.Add(a.Y(i, n)); });
      for (int i = 1; i <= maxp; ++i) a.IWW(i, n) = 1;
    }
    for (int i = 1; i <= npts; ++i) {
      if (a.Y(i, n) <= 1.0e-5f) a.Y(i, n) = 1.0f;
      if (a.IWW(i, n) == 0) a.IWW(i, n) = 1;
      a.VAR(i, n) = a.Y(i, n) / static_cast<float>(a.IWW(i, n));
    }
    abscissae(npts);
    p.NPTS = npts;
    p.Variance_Scale = 1.0f;
    return;
  }
  if (kind == "ESD") {
    if (!is_const) Stop(" => Only BINTYP=CONST is allowed for ESD data");
    constant_range();
    Read_Block(
        npts, nrec, 5, 8, "(10F8.0)", [&](int i, fortio::Targets& t) { t.Add(a.Y(i, n)).Add(sigma[static_cast<std::size_t>(i)]); },
        2);
    for (int i = 1; i <= npts; ++i) {
      const float sg = sigma[static_cast<std::size_t>(i)];
      a.VAR(i, n) = sg * sg;
      s += a.VAR(i, n) / std::max(a.Y(i, n), 0.001f);
    }
    abscissae(npts);
    p.NPTS = npts;
    p.Variance_Scale = static_cast<float>(s / npts);
  } else if (kind == "ALT") {
    const bool ralf = ftext::Trim(bintyp) == "RALF";
    if (!ralf && !is_const) Stop(" => Only BINTYP=RALF or CONST is allowed for ALT data");
    if (ralf) {
      p.Constant_Step_Flag = 0;
      Listing(" => Input Data for format RALF are internally modified");
      Listing(" => The format of the triplets TOF,Y,Sigma is read as");
      Listing("                FMT = 4(F8.0,F7.4,F5.4)");
      Listing("    The input TOF is divided by 32 and then ");
      Listing("    Intensities and Standard deviations are trasformed as:");
      Listing("          Ycorr(i)=1000*Yread(i)/(TOF(i+1)-TOF(i))");
      Listing("          Scorr(i)=1000*Sread(i)/(TOF(i+1)-TOF(i))");
    } else {
      p.Constant_Step_Flag = 1;
    }
    Read_Block(npts, nrec, 4, 20, "(4(F8.0,F7.4,F5.4))", [&](int i, fortio::Targets& t) {
      t.Add(a.TXV(i, n)).Add(a.Y(i, n)).Add(sigma[static_cast<std::size_t>(i)]);
    });
    for (int i = 1; i <= npts; ++i) a.TXV(i, n) *= 0.03125f;
    if (ralf) {
      for (int i = 1; i < npts; ++i) {
        const float delta = a.TXV(i + 1, n) - a.TXV(i, n);
        if (!(delta != 0.0f) || !std::isfinite(delta)) Gsas_Error("equal times of flight in a RALF bank");
        a.Y(i, n) = 1000.0f * a.Y(i, n) / delta;
        const float sc = 1000.0f * sigma[static_cast<std::size_t>(i)] / delta;
        a.VAR(i, n) = sc * sc;
        s += a.VAR(i, n) / std::max(a.Y(i, n), 0.001f);
      }
      p.Variance_Scale = static_cast<float>(s / npts);
      p.NPTS = npts - 1;
      p.THMIN = bc[0] / 32.0f;
      p.STEP = bc[1] / 32.0f;
      p.THMAX = a.TXV(npts - 1, n);
    } else {
      for (int i = 1; i <= npts; ++i) {
        const float sg = sigma[static_cast<std::size_t>(i)];
        a.VAR(i, n) = sg * sg;
        s += a.VAR(i, n) / std::max(a.Y(i, n), 0.001f);
      }
      p.Variance_Scale = static_cast<float>(s / npts);
      p.NPTS = npts;
      p.THMIN = bc[0];
      p.STEP = bc[1];
      p.THMAX = a.TXV(npts, n);
    }
  } else {
    // A data type this reader does not know: nothing of the bank would be read.
    Stop(" => Unknown DATTYP in the input GSAS-file: " + kind + " (STD, ESD or ALT expected)");
  }

  // 6. Range cut.
  if (p.TOF_Range_Min > 1.0f && p.TOF_Range_Max > 1.0f) {
    int k = 0;
    for (int i = 1; i <= p.NPTS; ++i) {
      if (a.TXV(i, n) < p.TOF_Range_Min) continue;
      if (a.TXV(i, n) > p.TOF_Range_Max) break;
      ++k;
      a.TXV(k, n) = a.TXV(i, n);
      a.Y(k, n) = a.Y(i, n);
      a.VAR(k, n) = a.VAR(i, n);
    }
    if (k < 2) Gsas_Error("fewer than two points inside the TOFRG range");
    p.NPTS = k;
    p.THMIN = a.TXV(1, n);
    p.THMAX = a.TXV(k, n);
  }
}

}  // namespace rivano
