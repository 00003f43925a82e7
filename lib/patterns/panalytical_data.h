// The data blocks of the PANalytical and Philips exports (JCP, UDF, CSV) as the engine's and
// the plotting program's readers both read them: the points are those the records hold,
// and the point count a file states is checked against them, never trusted to size or to
// bound the reading. Each reader takes the lines from a function (next: false at the end of
// the file) and numbers them from the first line it is given.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gemlat {

// JCP: the records after "## XYDATA= X++<Y..Y>", each the abscissa of its first point
// (F9.3, columns 1-9) and up to five intensities (F11.3, columns 11-65). A count
// ("## NPOINTS=", before or after the block) decides only how many values of the last
// record are points.
struct Jcp_Data_Block {
  std::vector<float> x, y;   // the points, x(p+k) = x(p) + k*step within a record
  long long values = 0;      // values of the records (more than x holds beyond the limit)
  long long before_last = 0; // values of the records before the last one
  int records = 0;
  bool beyond_limit = false; // more values than the limit: the rest were counted only
  std::string error;         // why the block cannot be read ("" when it can)
};

// Reads the records from the line after the "## XYDATA=" line (number first_line) on. next
// gives the next line and false at the end of the file. The block ends at the first line
// that begins with "##", which comes back in stop (stop_line its number; 0 at the end of
// the file); blank lines are passed over. At most limit points are kept. A record whose
// abscissa or an intensity is no number, or that holds text beyond column 65, sets error
// with its line number and ends the block. With blanks_are_nothing the blanks inside a field
// are nothing (BN), as the pattern library's fixed columns read; without it a blank inside a
// number is refused, as the refinement program's readers have it.
void Read_Jcp_Data_Block(const std::function<bool(std::string&)>& next, int first_line, float step,
                         long long limit, Jcp_Data_Block& block, std::string& stop, int& stop_line,
                         bool blanks_are_nothing = false);

// The number of points of the block for the count the file states: the count must end in
// the block's last record (the values of that record beyond it are no points). -1 when it
// does not: a count that disagrees with the records.
long long Jcp_Points_For_Count(const Jcp_Data_Block& block, long long count);

// "## NPOINTS= c, but its data block holds v values in r records" for a count that
// disagrees with the block.
std::string Jcp_Count_Disagreement(const Jcp_Data_Block& block, long long count);

// UDF: the intensities after "RawScan", eight a record in fields of 8 columns with one
// separator column after each (columns 1-8, 10-17, ..., 64-71), count of them as the
// header's range and step give. A record short of its fields, a field that is no number or
// the end of the file before the last one set error (with the line and both counts); so
// does a number in a further record. At most limit values are kept.
// closed: the last data record ends with the format's closing "/" (a file without it may
// have been cut after a whole record).
struct Udf_Data {
  std::vector<float> y;
  std::string error;
  bool closed = false;
};
void Read_Udf_Intensities(const std::function<bool(std::string&)>& next, int first_line, long long count,
                          long long limit, Udf_Data& data);

// CSV: one point a line after the column heading, the angle and, after a comma, the
// intensity (both in free form from the whole line without a comma), up to the end of the
// file; blank lines are passed over. A line whose numbers cannot be read sets error with
// its number. At most limit points are kept (beyond_limit then).
// Fields after the intensity are not read; the lines that hold them are counted, the
// first one kept with its number of fields.
struct Csv_Data {
  std::vector<float> x, y;
  long long points = 0;
  bool beyond_limit = false;
  std::string error;
  long long longer_lines = 0;       // lines of more than the two fields read
  int first_longer_line = 0;
  long long first_longer_fields = 0;
};
void Read_Csv_Points(const std::function<bool(std::string&)>& next, int first_line, long long limit, Csv_Data& data);

}  // namespace gemlat
