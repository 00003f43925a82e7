// Pieces shared by the observed-pattern readers: listing lines, the failure exits, the
// point count of a range, free-form numbers from a piece of a line, and the "DATT " record.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "lib/patterns/fixed_blocks.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"

#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"

namespace rivano::reader {

// One line to the listing (unit 7) when it is open.
void Listing(std::string_view text);

// While one lives, Listing writes nothing: a reflection list made again between cycles,
// whose caller reports the change in a line of its own.
class Quiet_Listing {
 public:
  Quiet_Listing();
  ~Quiet_Listing();
  Quiet_Listing(const Quiet_Listing&) = delete;
  Quiet_Listing& operator=(const Quiet_Listing&) = delete;

 private:
  bool was_;
};

// The failure exits; none returns.
[[noreturn]] void Stop(std::string_view message);
// A line that Read_Record refused on unit (longer than the units read, a fault of the
// device), which would end the reader's file there: " => Line N of the file NAME cannot be
// read: REASON" to the listing and the screen, the unit closed, then the stop with box.
[[noreturn]] void Unreadable_Line_Stop(int unit, std::string_view box);
// " Error on Intensity file, check your instr parameter! ", after a line naming the data file,
// the line where the reading stood (unless the reader has read past the point's line: with
// at_line false), the point, when point > 0, and what the rule for numbers refused there
// (Noted: "'1E' is no number", "columns 9-16, '  1,5', is no number"), when a read noted it.
[[noreturn]] void Intensity_File_Error(int point = 0, bool at_line = true);
// Whether a read of the data file went well; when it did not and the rule for numbers
// refused a value (fortio::Refusal_Detail), that refusal is what Intensity_File_Error says
// of the line. The readers' own reads of values pass through it.
// With line > 0 the refusal names that line (a read of a line before the one reached).
bool Noted(const fortio::Status& st, long long line = 0);
// What Intensity_File_Error says of the line, given by the reader ("its range line ... ").
void Note_Refusal(std::string_view why);
// A list-directed read of the data file's next values (they may run over several lines),
// noted as Noted notes it; when the rest of its last line holds numbers (the read takes the
// values it wants and passes over the rest), that line is told with its counts.
void Note_Data_Line_Rest(const fortio::List_Rest& rest);
// Its variables hold no value to keep: a null, or a slash before the last of them, is
// refused, naming the value.
template <class... A>
bool Read_Data_List(A&... a) {
  fortio::Targets t(a...);
  fortio::List_Rest rest;
  if (!Noted(units::Read_List_Each_Items(Data_Unit, t.view(), rest))) return false;
  Note_Data_Line_Rest(rest);
  return true;
}
// The same for a line of the data file read whole (the line reached) from which `read`
// values were taken list-directed.
void Note_Data_Line(std::string_view line, std::size_t read);
// The same with the counts given: the line held `held` numbers, of which `read` were read.
void Note_Data_Counts(std::string_view line, std::size_t held, std::size_t read);
// " => Program can handle" ... " points were input" to the listing and the screen, then
// " Too many points ".
[[noreturn]] void Too_Many_Points(long long npts);
// A data line FindFMT refused: " Error reading a profile DATA file: NAME" and FindFMT's lines
// (the cause, the line and its number) to the screen, the listing, the summary and standard
// error, then " Program interrupted".
[[noreturn]] void FindFMT_Stop();

// A line of the data file just read whose fixed columns (its first `columns`, all of them by
// default) hold a tab stops the run naming the file, the line and the column: the columns
// after a tab are not those of the format.
// at_line names the line when it is not the one the reading has reached.
void Refuse_Tab_Among_Columns(std::string_view line, std::size_t columns = std::string_view::npos,
                              long long at_line = 0);

// The data file holds a number of values that disagrees with the count its header (or its
// format) gives: a line naming the file and both numbers ("holds <held> <what>, but <source>
// <stated> points") to the screen, the listing, the summary and standard error, then
// " Error on Intensity file, check your instr parameter! ".
[[noreturn]] void Count_Disagrees(long long held, std::string_view what, long long stated, std::string_view source);

// Data lines of the data file that hold more fields than a point of the format reads (the
// fields after them are not read): one line in the listing naming the first such line, its
// fields and how many such lines there were. Nothing when there were none.
void Longer_Lines_Note(long long lines, long long first_line, long long fields, int read);

// True when pattern n+1 reads the same data file as pattern n: the file stays open for it,
// and what follows pattern n's data is the next pattern's.
bool Next_Pattern_Reads_Same_File(int n);

// The values of a line in free form and the fixed fields it holds, as the plotting
// program's readers count them.
using gemlat::Fixed_Fields;
using gemlat::Free_Value_Count;

// Reads v.size() values in free form from the next lines of the data file (blank lines
// passed over; a value not given stays a NaN). The result is the values the file holds
// there: v.size(); fewer when the file ends first (those read are stored); more when the
// last line read holds values beyond them (those are not stored). A line that cannot be
// read takes the failure exit.
long long Read_Free_Values(std::span<float> v);

// Reads count points from lines of fixed fields (width columns from column first on),
// per_line points a line, the last line holding what is left: each line is read with fmt
// into the targets that add(i, targets) gives for its points i (1-based). The result is
// the points the file holds there: count; fewer when the file ends or a line holds fewer
// fields than its points; more when a line holds more. A field that cannot be read takes
// the failure exit.
long long Read_Fixed_Block(long long count, int per_line, int first, int width, std::string_view fmt,
                           const std::function<void(long long, fortio::Targets&)>& add);

// Values in the rest of the data file after a pattern's data, read to its end: none when
// the next pattern reads the same file (Next_Pattern_Reads_Same_File). Blank lines and lines
// whose first word is no number (a comment, a closing text) hold none; with bank_ends a
// line beginning with BANK starts a further bank and ends the search. width 0 counts the
// values of a line in free form, else its fixed fields of width columns from column first.
// The first padding_lines lines of values that hold at most padding_fields each are a
// format's padding, not values.
struct Values_After {
  long long values = 0;
  long long line = 0;   // the first line that holds one
};
Values_After Values_After_Data(int n, int first, int width, bool bank_ends = false, int padding_lines = 0,
                               long long padding_fields = 0);
// Refuses values in the rest of the file (Values_After_Data) after the npts points of a
// pattern whose data were the last thing to read: Count_Disagrees with npts and them.
void Check_Nothing_After(int n, long long npts, int first, int width, std::string_view what,
                         std::string_view source = "its header gives");

// Puts the points of pattern n in increasing order of abscissa: a pattern whose abscissae
// run downwards (a negative step, a scan recorded from the top) is taken reversed, with a
// line in the listing; one whose abscissae go back somewhere and forward elsewhere is
// refused, naming the file, the point and both abscissae. Equal neighbours are kept.
void Abscissae_In_Order(int n);

// Number of points of a range, int((thmax - thmin)/step + bias) in single precision;
// -1 when the step is zero or the result is not finite, and at most 2^31 - 1.
long long Point_Count(float thmin, float step, float thmax, float bias = 1.5f);
// Refuses a count below 2 (failure exit) or above MaxPOINT (too many points).
void Check_Point_Count(long long npts);

// Columns a to b (1-based, inclusive) of a line; blank-padded when the line is shorter.
std::string Cols(std::string_view line, int a, int b);
// The first number of a text in free form; false when it holds none (a null or a slash first).
bool Free_Real(std::string_view text, float& v);
// The temperature after "TSAMP" in a line: true with v when the line has the keyword and
// the text after it a number; present tells whether the keyword is there.
bool Tsamp_Value(std::string_view line, float& v, bool& present);

// Reads the next record of unit 4 (CR stripped); false at end of file or on an error.
bool Next_Line(std::string& line);
// Reads the next record of unit 4 with a format that takes its items from that one record
// (a short record reads as if blank-padded); false at end of file or when a field cannot
// be read. Non-finite reals count as unreadable. A tab among its first `columns` columns
// (the fixed ones of the format, all by default) stops the run naming it.
bool Read_Line_Items(std::string_view fmt, fortio::Targets& items, std::size_t columns = std::string_view::npos);
// The "TSAMP" temperature of a title line: the value when the line has one; 0 and the
// failure exit when the keyword is followed by no number.
void Title_Temperature(std::string_view line, float& tsamp);

// TXV(i) = THMIN + (i-1)*STEP for the NPTS points of pattern n.
void Constant_Step_Abscissae(int n);
// Variances of counts with a divisor per point, for points 1 to npts of pattern n: an
// intensity of at most 1.0E-5 becomes 1.0, a divisor of 0 (or, with raise_negative, any
// divisor below 1) becomes 1, and VAR = scale*Y/IWW. A non-finite intensity takes the
// failure exit.
void Count_Variances(int n, int npts, bool raise_negative, float scale = 1.0f);

// The "DATT " record of the .rpa file when Rpa is 1 or more.
void Write_Datt(int numor, int bank, float tsamp);

// The run's limit of points per pattern.
int Max_Point();
inline Pattern_Arrays_Type& Arrays() { return Dims().Arrays.Pattern_Arrays; }

}  // namespace rivano::reader
