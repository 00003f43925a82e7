/*
 * Gives the format readers their common input, checks and ways of stopping on the data unit. Lines
 * come in through Next_Line, which counts them against a limit; the block and record readers turn
 * them into values and compare what the file holds with what the caller asked for. A value that is
 * refused leaves its reason in a shared text, which Intensity_File_Error later takes into its
 * message. That text, the line count, the decimal-comma line and the quiet flag are statics that
 * outlive a call, so Reset_Data_Line_Count has to run before a fresh count of lines is wanted.
 * Once the points are in the arrays, the last helpers order them, fill constant-step abscissae and
 * derive variances.
 */
#include "refine/patterns/reader_support.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdlib>
#include <limits>
#include <vector>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/pcr/pcr_model.h"
#include "refine/patterns/data_line_limit.h"

namespace rivano {

// Built on the first call and handed out by reference, so what one reader stores is what the next
// one finds.
Pattern_Reader_State& Pattern_Readers() {
  static Pattern_Reader_State state;
  return state;
}

// Assigns over the one object: references already held stay valid but now see initial values,
// Data_File_Kept_Open false among them. The noted refusal, the line count and the quiet flag lie
// outside this state and keep what they hold.
void Reset_Pattern_Readers() { Pattern_Readers() = Pattern_Reader_State{}; }

namespace reader {

namespace {
bool& Listing_Quiet() {
  static bool quiet = false;
  return quiet;
}
}  // namespace

void Listing(std::string_view text) {
  if (!Listing_Quiet() && units::Inquire_Unit(Listing_Unit).opened) units::Write_Record(Listing_Unit, text);
}

// The earlier flag is saved, not assumed false, so guards can nest: an inner one restores true and
// the listing speaks again only when the outermost one ends.
Quiet_Listing::Quiet_Listing() : was_(Listing_Quiet()) { Listing_Quiet() = true; }
Quiet_Listing::~Quiet_Listing() { Listing_Quiet() = was_; }

void Stop(std::string_view message) {
  Show_Stop_Warning_Box(message, true);
  // The stop box ends the program; should a caller's hook come back, end it here.
  std::abort();
}

void Unreadable_Line_Stop(int unit, std::string_view box) {
  // Must come before the Close, because the text is asked of the unit itself.
  Write_Stop_Detail(" => " + units::Unreadable_Line(unit));
  units::Close(unit);
  Stop(box);
}

namespace {
// Why a value was refused, kept between the read that failed and the stop that reports it; empty
// means nothing is noted.
std::string& Refusal() {
  static std::string why;
  return why;
}
}  // namespace

bool Noted(const fortio::Status& st, long long line) {
  if (st.ok()) return true;
  const std::string_view why = fortio::Refusal_Detail(st);
  // The first reason wins: a later failure, often a consequence of the first, does not overwrite
  // it. A status without a detail still returns false but notes nothing.
  if (!why.empty() && Refusal().empty())
    Refusal() = (line > 0 ? "line " + std::to_string(line) + ", " : std::string()) + ftext::Visible(why);
  return false;
}

void Note_Refusal(std::string_view why) {
  if (!why.empty() && Refusal().empty()) Refusal() = ftext::Visible(why);
}

void Intensity_File_Error(int point, bool at_line) {
  const units::Unit_Info info = units::Inquire_Unit(Data_Unit);
  // Taking the reason also empties it, so it cannot be attached to a different failure.
  const std::string why = std::exchange(Refusal(), std::string());
  if (info.opened && !info.name.empty()) {
    std::string where = " => The data file " + info.name + " cannot be read as the Ins flag says: the reading stopped";
    if (at_line) {
      const long long line = gemlat::Line_Reached(Data_Unit);
      where += line > 0 ? " at line " + std::to_string(line) : std::string(" at its start");
      if (point > 0) where += ",";
    }
    if (point > 0) where += " at point " + std::to_string(point);
    if (!why.empty()) where += ": " + why;
    Write_Stop_Detail(where);
  }
  Stop(" Error on Intensity file, check your instr parameter! ");
}

namespace {
// The first line of the values read in free form that holds a comma between digits (0: none):
// a decimal comma there makes two values of one, which the count of the values shows.
long long& Digit_Comma_Line() {
  static long long line = 0;
  return line;
}
}  // namespace

void Count_Disagrees(long long held, std::string_view what, long long stated, std::string_view source) {
  const units::Unit_Info info = units::Inquire_Unit(Data_Unit);
  std::string where = " => The data file " + info.name + " holds " + std::to_string(held) + " " +
                      std::string(what) + ", but " + std::string(source) + " " + std::to_string(stated) + " points";
  // The hint is limited to a surplus: "12,5" read as 12 and 5 adds a value, so a decimal comma can
  // explain too many values but not too few.
  if (Digit_Comma_Line() > 0 && held > stated)
    where += " (line " + std::to_string(Digit_Comma_Line()) + " holds a comma between digits: is a decimal comma meant?)";
  Write_Stop_Detail(where);
  Stop(" Error on Intensity file, check your instr parameter! ");
}

void Longer_Lines_Note(long long lines, long long first_line, long long fields, int read) {
  if (lines <= 0) return;
  Listing(" => Line " + std::to_string(first_line) + " of the data file " + units::Inquire_Unit(Data_Unit).name +
          " holds " + std::to_string(fields) + " fields, of which the first " + std::to_string(read) +
          " are read; " + std::to_string(lines) + (lines == 1 ? " line holds" : " lines hold") +
          " more fields than are read: what follows them is not read");
}

bool Next_Pattern_Reads_Same_File(int n) {
  const Pcr_Model& model = Pcr_Model_State();
  if (model.Head.NPATT < 2 || n >= model.Head.NPATT || n < 1) return false;
  // Files counts from 0, so n - 1 is pattern n and n is the one after it; the test above keeps
  // both inside the NPATT patterns. Name and extension are joined before comparing, so "scan.dat"
  // with a blank extension matches "scan" with ".dat".
  const Pattern_Files& a = model.Head.Files[static_cast<std::size_t>(n - 1)];
  const Pattern_Files& b = model.Head.Files[static_cast<std::size_t>(n)];
  return std::string(ftext::Trim(a.Data_Name)) + std::string(ftext::Trim(a.Data_Ext)) ==
         std::string(ftext::Trim(b.Data_Name)) + std::string(ftext::Trim(b.Data_Ext));
}

long long Read_Free_Values(std::span<float> v) {
  std::vector<float> read;
  bool unreadable = false;
  std::string why;
  // Cleared for this block, so that Count_Disagrees cannot quote a comma from an earlier one.
  Digit_Comma_Line() = 0;
  const auto next = [](std::string& line) {
    if (!Next_Line(line)) return false;
    if (Digit_Comma_Line() == 0 && fortio::Has_Digit_Comma(line)) Digit_Comma_Line() = gemlat::Line_Reached(Data_Unit);
    return true;
  };
  const long long held = gemlat::Read_Free_Block(next, static_cast<long long>(v.size()), read, unreadable, &why);
  if (unreadable) {
    if (!why.empty() && Refusal().empty()) Refusal() = ftext::Visible(why);
    Intensity_File_Error();
  }
  // Values the file did not give become NaN rather than leftovers: 3 read for a span of 5 leaves
  // the last two NaN. Count_Variances refuses such an intensity, should a caller overlook the
  // returned count.
  std::fill(std::copy(read.begin(), read.end(), v.begin()), v.end(), std::numeric_limits<float>::quiet_NaN());
  return held;
}

long long Read_Fixed_Block(long long count, int per_line, int first, int width, std::string_view fmt,
                           const std::function<void(long long, fortio::Targets&)>& add) {
  bool unreadable = false;
  std::string last;   // the line the block ended on, for a tab among its columns
  // The copy is made only after a successful read, so at the end of the file last still holds the
  // final line.
  const auto next = [&last](std::string& line) { return Next_Line(line) && (last.assign(line), true); };
  gemlat::Fixed_Block_Fault fault;
  const long long held = gemlat::Read_Fixed_Block(next, count, per_line, first, width, fmt, add, unreadable, 1, false, &fault);
  if (unreadable) {
    // Asked first because it does not return when it finds a tab: the user is then told of the
    // tab, not of the shifted field it produced.
    Refuse_Tab_Among_Columns(last);
    if (!fault.why.empty() && Refusal().empty()) Refusal() = ftext::Visible(fault.why);
    Intensity_File_Error(static_cast<int>(std::min<long long>(fault.point, std::numeric_limits<int>::max())));
  }
  return held;
}

Values_After Values_After_Data(int n, int first, int width, bool bank_ends, int padding_lines,
                               long long padding_fields) {
  Values_After after;
  // Nothing may be read here, since the lines that follow belong to the next pattern and would be
  // lost to it.
  if (Next_Pattern_Reads_Same_File(n)) return after;
  std::string line;
  while (Next_Line(line)) {
    if (bank_ends && line.compare(0, 4, "BANK") == 0) break;
    float x = 0.0f;
    if (!Free_Real(line, x)) continue;
    const long long k = width == 0 ? Free_Value_Count(line) : Fixed_Fields(line, first, width);
    // With padding_lines 2 and padding_fields 1, lines of 1, 3 and 1 fields count as 4 values: the
    // first is passed over, the second is too long and ends the padding for good, and the third
    // therefore counts.
    if (padding_lines > 0 && k <= padding_fields) {
      --padding_lines;
      continue;
    }
    padding_lines = 0;
    if (k > 0 && after.values == 0) after.line = gemlat::Line_Reached(Data_Unit);
    after.values += k;
  }
  return after;
}

void Check_Nothing_After(int n, long long npts, int first, int width, std::string_view what, std::string_view source) {
  const Values_After after = Values_After_Data(n, first, width);
  // Further values are added to npts one for one: 100 points and 20 values after them are reported
  // as 120 held against 100 stated.
  if (after.values > 0) Count_Disagrees(npts + after.values, what, npts, source);
}

void Too_Many_Points(long long npts) {
  const int maxp = Max_Point();
  Write_Stop_Detail(fortio::Format("(A,I5,A,I5,A)", " => Program can handle", maxp, " points, ", npts, " points were input"),
                    fortio::Format("(A,I5,A,/,22X,I5,A)", " => Program can handle", maxp, " points, ", npts,
                                   " points were input"));
  Stop(" Too many points ");
}

void FindFMT_Stop() {
  const units::Unit_Info info = units::Inquire_Unit(Data_Unit);
  Write_Stop_Detail(" Error reading a profile DATA file:" + (info.name.empty() ? std::string() : " " + info.name));
  for (int i = 0; i < gemlat::FindFMT_Messages.Count && i < 5; ++i)
    Write_Stop_Detail(ftext::Trim(gemlat::FindFMT_Messages.Lines[static_cast<std::size_t>(i)]));
  Stop(" Program interrupted");
}

void Refuse_Tab_Among_Columns(std::string_view line, std::size_t columns, long long at_line) {
  const std::size_t tab = ftext::Tab_Among_Columns(line, columns);
  if (tab == 0) return;
  const units::Unit_Info info = units::Inquire_Unit(Data_Unit);
  const std::string where = " => The data file " + info.name + " holds a tab at line " +
                            std::to_string(at_line > 0 ? at_line : gemlat::Line_Reached(Data_Unit)) + ", column " +
                            std::to_string(tab) +
                            ", among the fixed columns of its format: the fields after it would be read from other "
                            "columns; write blanks instead";
  Write_Stop_Detail(where);
  Stop(" Error on Intensity file, check your instr parameter! ");
}

void Abscissae_In_Order(int n) {
  Observed_Pattern_Values& p = Pattern_Readers()(n);
  Pattern_Arrays_Type& a = Arrays();
  // Clamped so that the scan and the reversal stay inside the arrays.
  const int npts = std::clamp(p.NPTS, 0, Max_Point());
  int back = 0, forward = 0;   // the first point below, and above, its predecessor
  for (int i = 2; i <= npts && (back == 0 || forward == 0); ++i) {
    if (back == 0 && a.TXV(i, n) < a.TXV(i - 1, n)) back = i;
    if (forward == 0 && a.TXV(i, n) > a.TXV(i - 1, n)) forward = i;
  }
  // No step back means the order is already increasing, equal neighbours included, and nothing is
  // touched.
  if (back == 0) return;
  const units::Unit_Info info = units::Inquire_Unit(Data_Unit);
  if (forward != 0) {
    // The later of the two first changes is where the direction is first contradicted. For 10, 11,
    // 12, 11.5 forward is 2 and back is 4, so point 4 is reported, at 11.5 after 12.
    const int at = std::max(back, forward);
    const std::string where =
        fortio::Format("(A,I0,A,F0.4,A,F0.4)", " => The abscissae of the data file " + info.name +
                       " do not run in one direction: point ", at, " lies at ", a.TXV(at, n), " after ",
                       a.TXV(at - 1, n));
    Write_Stop_Detail(where);
    Stop(" Error on Intensity file, check your instr parameter! ");
  }
  // Works on plain pointers, so it relies on the points of one pattern lying next to each other in
  // memory.
  const auto reverse = [&](auto& arr) { std::reverse(&arr(1, n), &arr(1, n) + npts); };
  // All four columns turn together; leaving one out would pair intensities, variances or divisors
  // with the wrong abscissae.
  reverse(a.TXV);
  reverse(a.Y);
  reverse(a.VAR);
  reverse(a.IWW);
  // Read after the reversal: 30, 20, 10 with STEP -10 becomes 10, 20, 30 with THMIN 10, THMAX 30
  // and STEP 10.
  p.THMIN = a.TXV(1, n);
  p.THMAX = a.TXV(npts, n);
  p.STEP = std::fabs(p.STEP);
  Listing(fortio::Format("(A,I0,A)", " => The abscissae of the data file " + info.name + " run downwards: its ",
                         npts, " points are taken in increasing order"));
}

long long Point_Count(float thmin, float step, float thmax, float bias) {
  if (step == 0.0f) return -1;
  // In the default bias the 1 counts the starting point and the 0.5 rounds to the nearest step: 10
  // to 20 by 0.5 gives 20 + 1.5 = 21.5, hence 21 points. A downward range with a negative step
  // also gives a positive count.
  const float q = (thmax - thmin) / step + bias;
  if (std::isnan(q)) return -1;
  // Tested before the cast, because converting a float outside the integer's range is undefined.
  // An infinite quotient ends at one of these limits too, and Check_Point_Count then refuses it.
  if (q >= 2147483647.0f) return std::numeric_limits<int>::max();
  if (q <= -2147483647.0f) return std::numeric_limits<int>::min();
  return static_cast<long long>(q);
}

void Check_Point_Count(long long npts) {
  if (npts < 2) Intensity_File_Error();
  if (npts > Max_Point()) Too_Many_Points(npts);
}

// Needs a of at least 1 and b no lower than a - 1. Columns 2 to 5 of "abc" give "bc" and two
// blanks.
std::string Cols(std::string_view line, int a, int b) {
  std::string out(static_cast<std::size_t>(b - a + 1), ' ');
  for (int c = a; c <= b; ++c) {
    const auto i = static_cast<std::size_t>(c - 1);
    if (i < line.size()) out[static_cast<std::size_t>(c - a)] = line[i];
  }
  return out;
}

void Note_Data_Line_Rest(const fortio::List_Rest& rest) {
  Note_List_Rest(units::Inquire_Unit(Data_Unit).name, gemlat::Line_Reached(Data_Unit), rest);
}

// The line named is the one reached at the time of the call, so call this before reading the next
// line.
void Note_Data_Line(std::string_view line, std::size_t read) {
  Note_Extra_Values(units::Inquire_Unit(Data_Unit).name, gemlat::Line_Reached(Data_Unit), line, read);
}

void Note_Data_Counts(std::string_view line, std::size_t held, std::size_t read) {
  Report_Read_Note(fortio::Extra_Values_Note(units::Inquire_Unit(Data_Unit).name, gemlat::Line_Reached(Data_Unit), held,
                                            read, fortio::Has_Digit_Comma(line)));
}

bool Free_Real(std::string_view text, float& v) {
  // Read into a local first, so v keeps its value when the text gives no number.
  float x = 0.0f;
  if (!fortio::Read_List_Each(text, x).ok()) return false;   // a null or a slash gives none
  v = x;
  return true;
}

bool Tsamp_Value(std::string_view line, float& v, bool& present) {
  const std::size_t k = line.find("TSAMP");
  present = k != std::string_view::npos;
  if (!present) return false;
  const std::size_t from = k + 5;
  std::string_view rest = from < line.size() ? line.substr(from) : std::string_view{};
  if (rest.size() > 132 - from) rest = rest.substr(0, from < 132 ? 132 - from : 0);
  return Free_Real(rest, v);
}

namespace {
long long& Data_Lines_Read() {
  static long long n = 0;
  return n;
}
}  // namespace

// Next_Line goes on counting from call to call until this runs; without it the lines of successive
// files would add up towards one limit.
void Reset_Data_Line_Count() {
  Data_Lines_Read() = 0;
  Digit_Comma_Line() = 0;
}

// Allows 64 lines a point plus a fixed margin: 10000 points give 740000 lines. The long long
// factor keeps the product from overflowing an int.
long long Data_Line_Limit() { return 64LL * std::max(Max_Point(), 1) + 100000; }

bool Next_Line(std::string& line) {
  const int rc = units::Read_Record(Data_Unit, line);
  // A line that cannot be read (longer than any format needs, an error of the device) stops
  // the run with the unit's reason; only the end of the file ends the data.
  if (rc > 0) Stop(" " + units::Last_Message());
  // No pattern the arrays can hold takes this many lines, banks and headings included: a
  // stream that never ends (a device, a pipe fed without end) or no data file at all.
  if (rc == 0 && ++Data_Lines_Read() > Data_Line_Limit()) {
    const units::Unit_Info info = units::Inquire_Unit(Data_Unit);
    Stop(" The data file " + info.name + " holds more than " + std::to_string(Data_Line_Limit()) +
         " lines: more than a pattern of at most " + std::to_string(Max_Point()) +
         " points (the dimension file's limit) takes; the reading stops");
  }
  return rc == 0;
}

bool Read_Line_Items(std::string_view fmt, fortio::Targets& items, std::size_t columns) {
  std::string line;
  if (!Next_Line(line)) return false;
  // Checked before the fields are converted, as a tab may leave them readable but taken from the
  // wrong columns.
  Refuse_Tab_Among_Columns(line, columns);
  fortio::String_Source src(line);
  src.As_File();
  // The rule refuses a value that is no finite number where it reads it.
  return Noted(fortio::Read_Records(src, fmt, items.view()));
}

// A line without the keyword leaves tsamp as the caller had it.
void Title_Temperature(std::string_view line, float& tsamp) {
  float t = 0.0f;
  bool present = false;
  if (Tsamp_Value(line, t, present)) {
    tsamp = t;
  } else if (present) {
    tsamp = 0.0f;
    Intensity_File_Error();
  }
}

void Constant_Step_Abscissae(int n) {
  const Observed_Pattern_Values& p = Pattern_Readers()(n);
  // Also guards the address of point 1 taken below. There is no upper check here, so NPTS must
  // already be within MaxPOINT.
  if (p.NPTS < 1) return;
  const float first = p.THMIN, step = p.STEP;
  float* const x = &Arrays().TXV(1, n);
  // Multiplied out from the start rather than summed, so rounding does not build up along the
  // pattern: THMIN 10 and STEP 0.5 put the third point at 10 + 2 * 0.5 = 11.
  for (int i = 0; i < p.NPTS; ++i) x[i] = first + static_cast<float>(i) * step;
}

void Count_Variances(int n, int npts, bool raise_negative, float scale) {
  Pattern_Arrays_Type& a = Arrays();
  for (int i = 1; i <= npts; ++i) {
    // Must precede the floor below: a NaN compares false there and would pass on into VAR.
    if (!std::isfinite(a.Y(i, n))) Intensity_File_Error();
    if (a.Y(i, n) <= 1.0e-5f) a.Y(i, n) = 1.0f;
    if (a.IWW(i, n) == 0 || (raise_negative && a.IWW(i, n) < 1)) a.IWW(i, n) = 1;
    // Uses the corrected intensity and divisor: Y 400 with IWW 4 and scale 1 gives 100, while Y 0
    // with IWW 0 gives 1. Without raise_negative a divisor below 0 is used as it stands.
    a.VAR(i, n) = a.Y(i, n) * scale / static_cast<float>(a.IWW(i, n));
  }
}

void Write_Datt(int numor, int bank, float tsamp) {
  if (Pcr_Model_State().Head.Rpa < 1 || !units::Inquire_Unit(Rpa_Unit).opened) return;
  units::Write_Record(Rpa_Unit, fortio::Format("(A,I8,I4,F12.2)", "DATT ", numor, bank, tsamp));
}

int Max_Point() { return Dims().Dimension_Limits.MaxPOINT; }

}  // namespace reader
}  // namespace rivano
