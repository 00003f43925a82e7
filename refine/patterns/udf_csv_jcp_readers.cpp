// Text files of X-ray diffractometer software (INSTR 13, by extension): PANalytical UDF,
// Philips_Xcelerator CSV and PANalytical JCP. Each has a keyword header and a block of
// counts; the variances are the counts (1 where a count is zero).
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include "lib/patterns/panalytical_data.h"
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

// Ends the run for every fault the three readers report themselves. The kind becomes part of the
// text, so "CSV" with "end of file!" gives "Error reading a profile CSV-DATA file: end of file!".
// The message is written before Stop, whose own text says only that the program was interrupted.
// Callers rely on [[noreturn]]: the statements after a call assume that the condition it guards
// does not hold.
[[noreturn]] void Vendor_Error(std::string_view kind, std::string_view what) {
  const std::string line = " Error reading a profile " + std::string(kind) + "-DATA file: " + std::string(what);
  Write_Screen_Line(line);
  Write_Fatal_Record(line);   // the listing, the summary and standard error
  Stop(" Program interrupted");
}

// The lines of the data file read by the reader that runs, counted from its start.
int& Lines_Read() {
  // One counter serves all three readers, so each sets it to zero on entry; otherwise the line
  // numbers in its messages would carry on from the file read before.
  static int n = 0;
  return n;
}
// The counter moves only after a successful read, so at the end of the file it still holds the
// number of the last line.
bool Read_Line(std::string& line) {
  if (!Next_Line(line)) return false;
  ++Lines_Read();
  return true;
}
// Lets the gemlat block readers pull lines through the same counter as the header loops. Lines
// taken inside a data block are therefore counted too, and a header line after the block still
// gets its right number.
std::function<bool(std::string&)> Numbered_Lines() {
  return [](std::string& line) { return Read_Line(line); };
}
std::string Data_File() { return units::Inquire_Unit(Data_Unit).name; }

// The key must start in column 1 and match in case. A line shorter than the key compares unequal,
// so short and empty lines need no test of their own.
bool Key(const std::string& line, std::string_view key) { return line.compare(0, key.size(), key) == 0; }

// Last non-blank column (0 for a blank record).
int Last_Column(const std::string& line) { return static_cast<int>(ftext::Trim(line).size()); }

// Columns count from 1 and both ends are included. A header line that stops right after its key
// gives b below a, and the empty text makes Values return false.
std::string Range(const std::string& line, int a, int b) { return b >= a ? Cols(line, a, b) : std::string(); }

// The values of a header line (after its key; the format's commas part them as blanks do):
// false for a text without them. A text that holds a value the rule for numbers refuses, or
// another number of values (a decimal comma makes two of one), stops the run naming the
// file, the line and the text.
template <class... T>
bool Values(std::string_view kind, const std::string& text, T&... v) {
  // The commas are blanked in a copy, because the error message quotes the text as the file has
  // it.
  std::string words = text;
  for (char& c : words)
    if (c == ',') c = ' ';
  if (Free_Value_Count(words) == 0) return false;
  // The numbers go into a temporary first, so the caller's variables change only when the whole
  // text has been accepted.
  std::tuple<T...> tmp{};
  const fortio::Status st = std::apply([&](auto&... t) { return fortio::Read_List(words, t...); }, tmp);
  // The number of values is tested as well as the read status. With one number expected, "1,5405"
  // becomes "1 5405", which holds two values and is refused even if reading the first of them
  // succeeds.
  if (!st.ok() || Free_Value_Count(words) != static_cast<long long>(sizeof...(T))) {
    // The detail is empty when only the number of values is wrong; the message then says how many
    // numbers must stand there.
    const std::string_view why = fortio::Refusal_Detail(st);
    Vendor_Error(kind, Data_File() + ": line " + std::to_string(Lines_Read()) + " holds '" +
                           ftext::Visible(ftext::Trimmed_Both(text)) + "', where " +
                           (why.empty() ? std::to_string(sizeof...(T)) + (sizeof...(T) == 1 ? " number" : " numbers") +
                                              " must stand"
                                        : ftext::Visible(why)));
  }
  std::tie(v...) = tmp;
  return true;
}

void Real_Line(std::string_view label, float v) { Listing(fortio::Format("(A,F10.5)", label, v)); }

// What every reader checks before its counts are stored.
void Check_Header(std::string_view kind, const Observed_Pattern_Values& p, long long npts) {
  // The first test catches a zero step, the second an infinity or a NaN, which compares unequal to
  // zero and would pass the first. A negative step is let through.
  if (!(p.STEP != 0.0f) || !std::isfinite(p.STEP)) Vendor_Error(kind, "no usable scan step in the header");
  if (npts > Max_Point()) Too_Many_Points(npts);
  if (npts < 2) Vendor_Error(kind, "fewer than two points announced in the header");
}

// Must run after the counts of pattern n are stored. The threshold also gives 1 to negative and
// tiny values, so each variance is positive: a count of 7 gives 7, 0.5 gives 0.5, and 0 or -3
// gives 1.
void Count_Variances(int n, int npts) {
  Pattern_Arrays_Type& a = Arrays();
  for (int i = 1; i <= npts; ++i) a.VAR(i, n) = a.Y(i, n) <= 1.0e-5f ? 1.0f : a.Y(i, n);
}

}  // namespace

// Reads header keys up to RawScan, works out the number of points from the angle range and the
// step, then has the block reader fetch that many counts. The file gives no angle per point here,
// so the abscissae are computed at the end.
void Read_Udf_Data(int n) {
  Lines_Read() = 0;
  Observed_Pattern_Values& p = Pattern_Readers()(n);
  Pattern_Arrays_Type& a = Arrays();
  Listing("");
  Listing(" => Reading a profile DATA file in format: PANalytical-UDF");
  p.Constant_Step_Flag = 1;
  long long npts = -1;   // set by the step key
  bool step_key = false;
  std::string line;
  for (;;) {
    if (!Read_Line(line)) Vendor_Error("UDF", "end of file!");
    const int L = Last_Column(line);
    float v = 0.0f, w = 0.0f;
    if (Key(line, "SampleIdent,")) {
      Listing(" -> Sample Identification: " + std::string(ftext::Trim(Range(line, 13, 132))));
    } else if (Key(line, "LabdaAlpha1,")) {
      // L - 2 leaves out the last two characters of the header line. In "LabdaAlpha1,1.54056,/"
      // the last column is 21, so columns 13 to 19 hold just the number.
      if (Values("UDF", Range(line, 13, L - 2), v)) Real_Line(" -> K-Alpha1 wavelength: ", v);
    } else if (Key(line, "LabdaAlpha2,")) {
      if (Values("UDF", Range(line, 13, L - 2), v)) Real_Line(" -> K-Alpha2 wavelength: ", v);
    } else if (Key(line, "RatioAlpha21,")) {
      if (Values("UDF", Range(line, 14, L - 2), v)) Real_Line(" -> Ratio K-Alpha2/K-Alpha1: ", v);
    } else if (Key(line, "DataAngleRange,")) {
      // A missing wavelength is passed over, but a missing range stops the run, since the number
      // of points depends on it.
      if (!Values("UDF", Range(line, 16, L - 2), v, w)) Vendor_Error("UDF", "unreadable DataAngleRange");
      p.THMIN = v;
      p.THMAX = w;
      Listing(fortio::Format("(A,2F10.5)", " -> Data angle range: ", v, w));
    } else if (Key(line, "ScanStepSize,")) {
      if (Values("UDF", Range(line, 14, L - 2), v)) p.STEP = v;
      Listing(fortio::Format("(A,F10.6)", " -> Scan step size: ", p.STEP));
      // The count uses THMIN and THMAX as they stand at this line, so DataAngleRange has to come
      // before ScanStepSize in the header.
      npts = Point_Count(p.THMIN, p.STEP, p.THMAX, 1.2f);
      step_key = true;
      Listing(fortio::Format("(A,I5)", " -> No. of points: ", npts));
    } else if (Key(line, "RawScan")) {
      break;
    }
  }
  // Without the step key npts is still -1, which Check_Header would report as too few points; this
  // test names the real cause first.
  if (!step_key) Vendor_Error("UDF", "no ScanStepSize, before RawScan");
  Check_Header("UDF", p, npts);
  // The points are the header's count; the records must hold them, and no more.
  gemlat::Udf_Data data;
  gemlat::Read_Udf_Intensities(Numbered_Lines(), Lines_Read() + 1, npts, Max_Point(), data);
  if (!data.error.empty()) Vendor_Error("UDF", Data_File() + ": " + data.error);
  // A missing end mark is only a warning, because by now the block reader has returned the
  // announced points without an error.
  if (!data.closed) {
    const std::string warning = " => WARNING: the data of " + Data_File() +
                                " do not end with the closing \"/\" of the format: the file may be cut";
    Write_Screen_Line(warning);
    Listing(warning);
  }
  // The block reader's values count from 0, the pattern arrays from 1.
  for (long long i = 0; i < npts; ++i) a.Y(static_cast<int>(i + 1), n) = data.y[static_cast<std::size_t>(i)];
  p.NPTS = static_cast<int>(npts);
  Count_Variances(n, p.NPTS);
  // Each abscissa is computed from its index, not by adding the step repeatedly, so rounding
  // errors do not build up. With THMIN 10 and STEP 0.5, point 3 lies at 11.
  for (int i = 1; i <= p.NPTS; ++i) a.TXV(i, n) = p.THMIN + static_cast<float>(i - 1) * p.STEP;
}

// Unlike the UDF reader, takes both abscissa and count of each point from the file's lines. The
// header's number of points serves only as a check on them.
void Read_Csv_Data(int n) {
  Lines_Read() = 0;
  Observed_Pattern_Values& p = Pattern_Readers()(n);
  Pattern_Arrays_Type& a = Arrays();
  Listing("");
  Listing(" => Reading a profile DATA file in format: Philips_Xcelerator (csv)");
  p.Constant_Step_Flag = 0;
  long long npts = -1;   // from "No. of points"
  std::string line;
  for (;;) {
    if (!Read_Line(line)) Vendor_Error("CSV", "end of file!");
    const int L = Last_Column(line);
    float v = 0.0f, w = 0.0f;
    if (Key(line, "Title 1")) {
      Listing(" -> Title of data file: " + std::string(ftext::Trim(Range(line, 8, 132))));
    } else if (Key(line, "K-Alpha1 wavelength")) {
      if (Values("CSV", Range(line, 21, L), v)) Real_Line(" -> K-Alpha1 wavelength: ", v);
    } else if (Key(line, "K-Alpha2 wavelength")) {
      if (Values("CSV", Range(line, 21, L), v)) Real_Line(" -> K-Alpha2 wavelength: ", v);
    } else if (Key(line, "Ratio K-Alpha2/K-Alpha1")) {
      if (Values("CSV", Range(line, 25, L), v)) Real_Line(" -> Ratio K-Alpha2/K-Alpha1: ", v);
    } else if (Key(line, "Data angle range")) {
      if (!Values("CSV", Range(line, 18, L), v, w)) Vendor_Error("CSV", "unreadable Data angle range");
      p.THMIN = v;
      p.THMAX = w;
      Listing(fortio::Format("(A,2F10.5)", " -> Data angle range: ", v, w));
    } else if (Key(line, "Scan step size")) {
      if (Values("CSV", Range(line, 16, L), v)) p.STEP = v;
      Listing(fortio::Format("(A,F10.6)", " -> Scan step size: ", p.STEP));
    } else if (Key(line, "No. of points")) {
      int k = 0;
      // A key without a number leaves npts at -1, so it is refused below just as a missing key is.
      if (Values("CSV", Range(line, 15, L), k)) npts = k;
      Listing(fortio::Format("(A,I5)", " -> No. of points: ", npts));
    } else if (Key(line, "[Scan points]")) {
      break;
    }
  }
  if (npts < 0) Vendor_Error("CSV", "no No. of points before [Scan points]");
  Check_Header("CSV", p, npts);
  if (!Read_Line(line)) Vendor_Error("CSV", "no data after [Scan points]");
  // The points are those of the file's lines; "No. of points" must agree with them.
  gemlat::Csv_Data data;
  gemlat::Read_Csv_Points(Numbered_Lines(), Lines_Read() + 1, Max_Point(), data);
  if (!data.error.empty()) Vendor_Error("CSV", Data_File() + ": " + data.error);
  // The limit is tested before the comparison with the header and before the copy, so a file with
  // too many points never reaches the arrays.
  if (data.beyond_limit) Too_Many_Points(data.points);
  if (data.points != npts)
    Vendor_Error("CSV", Data_File() + ": No. of points " + std::to_string(npts) + ", but the file holds " +
                            std::to_string(data.points) + (data.points == 1 ? " point" : " points"));
  for (long long i = 0; i < data.points; ++i) {
    a.TXV(static_cast<int>(i + 1), n) = data.x[static_cast<std::size_t>(i)];
    a.Y(static_cast<int>(i + 1), n) = data.y[static_cast<std::size_t>(i)];
  }
  p.NPTS = static_cast<int>(data.points);
  Count_Variances(n, p.NPTS);
  Longer_Lines_Note(data.longer_lines, data.first_longer_line, data.first_longer_fields, 2);
}

// Header keys may stand on either side of the data block, so the loop runs on to "## END=" and the
// stated counts are judged only after it.
void Read_Jcp_Data(int n) {
  Lines_Read() = 0;
  Observed_Pattern_Values& p = Pattern_Readers()(n);
  Pattern_Arrays_Type& a = Arrays();
  Listing("");
  Listing(" => Reading a profile DATA file in format: PANalytical-JCP");
  p.Constant_Step_Flag = 0;
  // The counts the file states ("## NPOINTS=", before or after the data block): each must
  // end in the block's last record. The points are those the records hold.
  std::vector<long long> counts;
  bool data = false;
  gemlat::Jcp_Data_Block block;
  const std::string file = Data_File();
  // A reference, not a copy: it follows the counter while the block reader takes lines through
  // next.
  const int& number = Lines_Read();   // the line of the file last read
  const std::function<bool(std::string&)> next = Numbered_Lines();
  std::string line;
  bool have_line = false;   // a line the data block ended on, not yet looked at
  for (;;) {
    // When a line is held over from the data block the read is skipped; reading here would lose
    // that key line.
    if (!have_line && !next(line)) Vendor_Error("JCP", "end of file!");
    have_line = false;
    const int L = Last_Column(line);
    float v = 0.0f;
    if (Key(line, "## TITLE=")) {
      Listing(" -> Title: " + std::string(ftext::Trim(Range(line, 10, 132))));
    } else if (Key(line, "##$WAVELENGTH ALPHA1=")) {
      if (Values("JCP", Range(line, 22, L), v)) Real_Line(" -> K-Alpha1 wavelength: ", v);
    } else if (Key(line, "##$WAVELENGTH ALPHA2=")) {
      if (Values("JCP", Range(line, 22, L), v)) Real_Line(" -> K-Alpha2 wavelength: ", v);
    } else if (Key(line, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) {
      if (Values("JCP", Range(line, 34, L), v)) Real_Line(" -> Ratio K-Alpha2/K-Alpha1: ", v);
    } else if (Key(line, "## FIRSTX=")) {
      if (Values("JCP", Range(line, 11, L), v)) p.THMIN = v;
      Real_Line(" -> Initial angle: ", p.THMIN);
    } else if (Key(line, "## LASTX= ")) {
      // The blank after "=" belongs to this key and makes it ten columns long, like "## FIRSTX=",
      // so the value starts in column 11 for both.
      if (Values("JCP", Range(line, 11, L), v)) p.THMAX = v;
      Real_Line(" -> Final   angle: ", p.THMAX);
    } else if (Key(line, "## DELTAX=")) {
      // The block reader has already been given the step, so a later value would no longer belong
      // to the abscissae it returned.
      if (data) Vendor_Error("JCP", file + ": ## DELTAX= after the data block (line " + std::to_string(number) + ")");
      if (Values("JCP", Range(line, 11, L), v)) p.STEP = v;
      Listing(fortio::Format("(A,F10.6)", " -> Scan step size: ", p.STEP));
    } else if (Key(line, "## NPOINTS=")) {
      int k = 0;
      if (!Values("JCP", Range(line, 12, L), k))
        Vendor_Error("JCP", file + ": no number after ## NPOINTS= (line " + std::to_string(number) + ")");
      // Only collected here, since the block that a count is compared with may still be to come.
      counts.push_back(k);
      Listing(fortio::Format("(A,I5)", " -> No. of points: ", k));
    } else if (Key(line, "## XYDATA= X++<Y..Y>")) {
      if (data) Vendor_Error("JCP", file + ": a second data block at line " + std::to_string(number));
      // The step is needed now, while the number of points may not be known yet, so it is tested
      // here and not through Check_Header.
      if (!(p.STEP != 0.0f) || !std::isfinite(p.STEP)) Vendor_Error("JCP", "no usable scan step in the header");
      int stop_line = 0;
      // On return, line holds the line that ended the block and stop_line its number; a stop_line
      // of 0 means that the file ended first.
      gemlat::Read_Jcp_Data_Block(next, number + 1, p.STEP, Max_Point(), block, line, stop_line);
      if (!block.error.empty()) Vendor_Error("JCP", file + ": " + block.error);
      if (block.beyond_limit) Too_Many_Points(block.values);
      data = true;
      if (stop_line == 0) Vendor_Error("JCP", "end of file!");
      have_line = true;   // the line that ended the block is a key line
    } else if (Key(line, "## END=")) {
      break;
    }
  }
  if (!data) Vendor_Error("JCP", "no ## XYDATA= X++<Y..Y> block");
  if (counts.empty()) Vendor_Error("JCP", file + ": no ## NPOINTS= in the file");
  long long npts = -1;
  for (const long long c : counts) {
    // A negative result means that this count does not end in the block's last record.
    if (gemlat::Jcp_Points_For_Count(block, c) < 0) Vendor_Error("JCP", file + ": " + gemlat::Jcp_Count_Disagreement(block, c));
    // Two different counts can both end in the last record, so agreeing with the block is not
    // enough: they must also equal each other.
    if (npts >= 0 && c != npts)
      Vendor_Error("JCP", file + ": ## NPOINTS= " + std::to_string(npts) + " and ## NPOINTS= " + std::to_string(c) +
                              " disagree");
    npts = c;
  }
  if (npts < 2) Vendor_Error("JCP", "fewer than two points in the data");
  // The stated count sets how many points are stored; values of the last record beyond it are not
  // copied.
  for (long long i = 0; i < npts; ++i) {
    a.TXV(static_cast<int>(i + 1), n) = block.x[static_cast<std::size_t>(i)];
    a.Y(static_cast<int>(i + 1), n) = block.y[static_cast<std::size_t>(i)];
  }
  p.NPTS = static_cast<int>(npts);
  Count_Variances(n, p.NPTS);
}

}  // namespace rivano
