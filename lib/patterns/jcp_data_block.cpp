/*
 * Turns records of one abscissa and up to five intensities into x and y points, taking lines until
 * a "##" line, the end of the input or a bad record. Values are tallied apart from the stored
 * points, so a count from the header can be checked afterwards against what the records held.
 */
#include "lib/patterns/jcp_data_block.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

namespace {

// Columns a to b (1-based) of a line, blank-padded.
std::string Columns(const std::string& line, std::size_t a, std::size_t b) {
  std::string out(b - a + 1, ' ');
  for (std::size_t c = a; c <= b && c <= line.size(); ++c) out[c - a] = line[c - 1];
  return out;
}

}  // namespace

void Read_Jcp_Data_Block(const std::function<bool(std::string&)>& next, int first_line, float step,
                         long long limit, Jcp_Data_Block& block, std::string& stop, int& stop_line) {
  block = Jcp_Data_Block{};
  stop.clear();
  stop_line = 0;
  std::string line;
  for (int number = first_line;; ++number) {
    if (!next(line)) return;
    // The line is already taken from next, so it is handed back in stop with its number; stop
    // stays empty when the lines end or a record is refused.
    if (line.compare(0, 2, "##") == 0) {
      stop = line;
      stop_line = number;
      return;
    }
    if (ftext::Len_Trim(line) == 0) continue;
    const std::string where = "line " + std::to_string(number);
    if (ftext::Len_Trim(line) > 65) {
      block.error = where + " holds text beyond column 65 (five intensities after the abscissa)";
      return;
    }
    // The intensities of the record: its fields up to the last one that is not blank.
    int count = 0;
    // A blank field before the last filled one still counts: fields 1 and 3 filled give count 3.
    for (int k = 0; k < 5; ++k)
      if (ftext::Len_Trim(Columns(line, 11 + 11 * static_cast<std::size_t>(k), 21 + 11 * static_cast<std::size_t>(k))) > 0)
        count = k + 1;
    float x0 = 0.0f;
    std::array<float, 5> v{};
    fortio::Targets t(x0);
    for (int k = 0; k < count; ++k) t.Add(v[static_cast<std::size_t>(k)]);
    fortio::String_Source src(line);
    src.As_File();
    // A blank abscissa would read as zero, so it is refused before the read.
    bool ok = ftext::Len_Trim(Columns(line, 1, 9)) > 0 && fortio::Read_Records(src, "(F9.3,1X,5F11.3)", t.view()).ok() &&
              std::isfinite(x0);
    for (int k = 0; k < count && ok; ++k) ok = std::isfinite(v[static_cast<std::size_t>(k)]);
    if (!ok || count == 0) {
      block.error = where + " is no data record (an abscissa in columns 1-9 and up to five intensities of 11 columns)";
      return;
    }
    // Must precede the addition: records of 5, 5 and 3 values leave before_last 10 and values 13.
    block.before_last = block.values;
    block.values += count;
    ++block.records;
    for (int k = 0; k < count; ++k) {
      // Past the limit points are only counted, and reading goes on to the stop line.
      if (static_cast<long long>(block.x.size()) >= limit) {
        block.beyond_limit = true;
        break;
      }
      block.x.push_back(x0 + static_cast<float>(k) * step);
      block.y.push_back(v[static_cast<std::size_t>(k)]);
    }
  }
}

long long Jcp_Points_For_Count(const Jcp_Data_Block& block, long long count) {
  if (block.records == 0) return -1;
  // The count must end within the last record: with 10 and 13, only 11 to 13 pass.
  return count > block.before_last && count <= block.values ? count : -1;
}

std::string Jcp_Count_Disagreement(const Jcp_Data_Block& block, long long count) {
  return "## NPOINTS= " + std::to_string(count) + ", but its data block holds " + std::to_string(block.values) +
         (block.values == 1 ? " value in " : " values in ") + std::to_string(block.records) +
         (block.records == 1 ? " record" : " records");
}

}  // namespace gemlat
