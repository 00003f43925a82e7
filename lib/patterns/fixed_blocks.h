// The data blocks of the instrument count formats as the engine's and the plotting
// program's readers both read them: values in fixed columns, a given number a line, or in
// free form. The values the lines hold are counted, so that a header's count is checked
// against them and never trusted to size or to bound the reading: a line short of its
// fields (which a fixed format would read as zeros) or one more line of values tells.
// Each reader takes the lines from a function (next: false at the end of the file).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/units/unit_offsets.h"

namespace gemlat {

// The fields of width columns from column first (1-based) a line holds, up to its last
// character that is not blank.
long long Fixed_Fields(std::string_view line, int first, int width);

// The values of a line in free form, as a list-directed read finds them
// (fortio::Count_List_Values): parted by blanks, tabs and commas, up to a slash, a repeat
// count r*v counted r times and a null one (a decimal comma "1,5" is two values).
long long Free_Value_Count(std::string_view line);

// Where a block of fixed fields could not be read: the point (1-based) whose fields are no
// numbers of the format, or not finite ones, their text as the line holds it, and what the
// rule for numbers says of the field it refused ("columns 9-16, '  1,5', is no number", or
// the column of a tab), when it says something.
struct Fixed_Block_Fault {
  long long point = 0;
  std::string text;
  std::string why;
};

// Reads count points of a fixed layout, per_line points a line (the last line the rest),
// each of fields_per_point fields of width columns from column first: add(i, t) puts the
// targets of point i (1-based) into t, and each line is read through fmt. The result is the points the lines held:
// count when every line holds its points; fewer when the lines end or a line holds fewer
// fields than its points; more when a line holds more (its fields counted, not read). With
// padded_last, fields beyond the points on the line of the last point are the format's
// padding of its last record: that line gives its points and the rest is not read.
// unreadable is set (and the reading ends) when a line of the right fields cannot be read
// through fmt, gives a value that is no finite number or holds a tab among its fields (one
// column where it stands for several); fault, when given, then names the point and its text.
long long Read_Fixed_Block(const std::function<bool(std::string&)>& next, long long count, int per_line, int first,
                           int width, std::string_view fmt,
                           const std::function<void(long long, fortio::Targets&)>& add, bool& unreadable,
                           int fields_per_point = 1, bool padded_last = false, Fixed_Block_Fault* fault = nullptr);

// Reads at most max values in free form from the lines next gives (lines without values
// passed over) into values, which grows as they are read (a repeat count r*v stands for r
// of them). The result is the values the lines hold up to the line of the last value read:
// max when they hold it; fewer when the lines end first; more when that line holds values
// beyond max (counted, not stored). unreadable is set (and the reading ends) when a line
// cannot be read (why, when given, then says what the rule for numbers refused in it:
// "'1E' is no number").
long long Read_Free_Block(const std::function<bool(std::string&)>& next, long long max, std::vector<float>& values,
                          bool& unreadable, std::string* why = nullptr);

// The values in the rest of the lines: blank lines and lines whose first word is no number
// (a comment, a closing text) hold none; width 0 counts a line's values in free form, else
// its fixed fields of width columns from column first.
long long Values_In_Rest(const std::function<bool(std::string&)>& next, int first, int width);

// The lines of the rest that hold more than blanks, the first and the last of them as
// line_of() gives the line just read (read through next, to its false).
struct Lines_Left {
  long long count = 0, first = 0, last = 0;
};
Lines_Left Lines_In_Rest(const std::function<bool(std::string&)>& next, const std::function<long long()>& line_of);
// What both programs say of the lines left after a GSAS bank's NCHAN points, which are not
// read: "the GSAS-file FILE holds N line(s) after the NCHAN points (NCHAN) of its data block,
// not read: line L" (or "lines L1 to L2").
std::string Gsas_Lines_Left_Warning(std::string_view file, long long points, const Lines_Left& left);

// A record of a data block as a reader met it: its line in the file and its text.
struct Block_Record {
  long long line = 0;
  std::string text;
};

// What both programs say of a GSAS bank whose data block holds more records than the NREC of
// its BANK line, when one of the records its NCHAN points were read from (the first `read`)
// repeats the record before it (a record written twice: every point after it is read one
// record late, and the lines after the NCHAN points hold the last points): "the GSAS-file
// FILE holds R records in a block whose BANK line gives NREC: line L repeats line L-1".
// Empty when the records are no more than NREC (or NREC is not given), or none of those read
// repeats the one before it (a last record written twice leaves the points read whole). The
// records are the first `read` lines of the block (those its points were read from) and,
// of the lines after them up to the next BANK line, those whose first word is a number: a
// comment after the last record is no record.
std::string Gsas_Repeated_Record_Fault(std::string_view file, long long nrec, const std::vector<Block_Record>& records,
                                       std::size_t read);

// The line of the unit's file that its reading has reached (the units' count).
using units::Line_Reached;

}  // namespace gemlat
