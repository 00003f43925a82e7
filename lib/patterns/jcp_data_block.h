// The data block of a PANalytical JCP file, as the engine's and the plotting program's
// readers both read it: the records after "## XYDATA= X++<Y..Y>", each the abscissa of its
// first point (F9.3, columns 1-9) and up to five intensities (F11.3, columns 11-65), and
// the point count the file states ("## NPOINTS=", before or after the block) checked
// against the points the records hold. The records are read, not counted from the file's
// count: a count decides only how many values of the last record are points.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gemlat {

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
// with its line number and ends the block.
void Read_Jcp_Data_Block(const std::function<bool(std::string&)>& next, int first_line, float step,
                         long long limit, Jcp_Data_Block& block, std::string& stop, int& stop_line);

// The number of points of the block for the count the file states: the count must end in
// the block's last record (the values of that record beyond it are no points). -1 when it
// does not: a count that disagrees with the records.
long long Jcp_Points_For_Count(const Jcp_Data_Block& block, long long count);

// "## NPOINTS= c, but its data block holds v values in r records" for a count that
// disagrees with the block.
std::string Jcp_Count_Disagreement(const Jcp_Data_Block& block, long long count);

}  // namespace gemlat
