// Phase and data-block splitters.
#include "lib/io/phase_splitters.h"

#include <algorithm>
#include <vector>

#include "lib/io/pcr_phase_reader.h"
#include "lib/io/structure_io.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using io_detail::Store_Text;

namespace {

// Common start: error state cleared, outputs blanked, the file's lines of `len` characters.
bool Start(std::string_view filename, int& number, std::span<std::string> names, std::size_t len,
           std::vector<std::string>& lines) {
  Reset_Structure_IO_Error();
  number = 0;
  for (std::string& n : names) Store_Text(n, "");
  const std::string name(ftext::Trim(filename));
  int n = 0;
  Count_File_Lines(name, n);
  // The buffer gets its n lines of `len` blanks before the read, and the read is skipped when the
  // count is zero.
  if (n > 0) {
    lines.assign(static_cast<std::size_t>(n), std::string(len, ' '));
    Read_File_Lines(name, n, lines);
  }
  // A read error is reported only when lines were counted; a zero count falls through to the
  // message below.
  if (n > 0 && Strings_Error) {
    Set_Structure_IO_Error(" => " + std::string(ftext::Trim(Strings_Error_Message)));
    return false;
  }
  if (n <= 0) {
    Set_Structure_IO_Error("No lines were readen for " + name + " !!");
    return false;
  }
  return true;
}

}  // namespace

void Get_Phases_Cif(std::string_view filename, int& number, std::span<std::string> names,
                    std::span<Line_Range> ranges) {
  // An end of 0 marks a block as still open, which the step after the loop relies on. If the read
  // fails, the ranges stay {0, 0}.
  std::fill(ranges.begin(), ranges.end(), Line_Range{0, 0});
  std::vector<std::string> lines;
  if (!Start(filename, number, names, 150, lines)) return;
  const std::size_t room = std::min(names.size(), ranges.size());
  const int nl = static_cast<int>(lines.size());
  for (int i = 1; i <= nl; ++i) {
    const std::string a = ftext::Adjustl(lines[static_cast<std::size_t>(i - 1)]);
    // The length test comes first because a[0] needs a character. A "data_global" line neither
    // opens a block nor closes the one before it, so its lines count to that block.
    if (ftext::Len_Trim(a) == 0 || a[0] == '#' || a.find("data_global") != std::string::npos) continue;
    if (a.compare(0, 5, "data_") != 0) continue;
    if (static_cast<std::size_t>(number) >= room) break;
    if (number > 0) ranges[static_cast<std::size_t>(number - 1)][1] = i - 1;
    ranges[static_cast<std::size_t>(number)][0] = i;
    Store_Text(names[static_cast<std::size_t>(number)], a.substr(5));
    ++number;
  }
  // No header follows the last block, so its end is still 0 and becomes the last line of the file.
  if (number > 0 && ranges[static_cast<std::size_t>(number - 1)][1] == 0)
    ranges[static_cast<std::size_t>(number - 1)][1] = nl;
}

void Get_Phases_Pcr(std::string_view filename, int& number, std::span<std::string> names,
                    std::span<Line_Range> ranges) {
  std::vector<std::string> lines;
  const bool ok = Start(filename, number, names, 80, lines);
  const int nl = static_cast<int>(lines.size());
  // Filled before the early returns, so on failure each range spans all lines read. Entries past
  // `number` keep this value too, so only `number` tells which are phases.
  std::fill(ranges.begin(), ranges.end(), Line_Range{1, nl});
  if (!ok) return;
  const int nph = io_detail::Pcr_Phase_Count(lines, nl);
  if (nph <= 0) {
    Set_Structure_IO_Error(" No Phase information was found in this PCR file. Please, check it! ");
    return;
  }
  const int room = static_cast<int>(std::min(names.size(), ranges.size()));
  const std::vector<int> starts = io_detail::Pcr_Phase_Starts(lines, nl, std::min(nph, room));
  number = static_cast<int>(starts.size());
  for (int k = 0; k < number; ++k) {
    const auto kk = static_cast<std::size_t>(k);
    ranges[kk][0] = starts[kk];
    // With starts 12 and 40 in 75 lines, the ranges are {12, 39} and {40, 75}. A start lies after
    // its "Data for PHASE" line, so the comment heading phase 2 falls in the range of phase 1.
    ranges[kk][1] = k + 1 < number ? starts[kk + 1] - 1 : nl;
    Store_Text(names[kk], ftext::Trim(ftext::Adjustl(lines[static_cast<std::size_t>(starts[kk] - 1)])));
  }
  // Measured against what was asked for, not what was declared: 3 declared with room for 2 is no
  // error when 2 are found. Phases already found stay in the outputs.
  if (number < std::min(nph, room)) Set_Structure_IO_Error(" Locating Phases failed in this PCR. Please, check it!");
}

void Get_Phases_File(std::string_view filename, int& number, std::span<std::string> names,
                     std::span<Line_Range> ranges) {
  const std::string name(ftext::Trim(filename));
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    // No reader runs on this path, so the state is cleared here; names and ranges stay as the
    // caller passed them.
    Reset_Structure_IO_Error();
    number = 0;
    Set_Structure_IO_Error("No extension was found in the name of the file!");
    return;
  }
  // The last dot counts, so "run.2.pcr" gives "PCR". A name ending in its dot gives an empty
  // extension, which is refused below.
  const std::string ext = ftext::Upper(name.substr(dot + 1, 3));
  if (ext == "CIF") {
    Get_Phases_Cif(name, number, names, ranges);
  } else if (ext == "PCR") {
    Get_Phases_Pcr(name, number, names, ranges);
  } else {
    Reset_Structure_IO_Error();
    number = 0;
    Set_Structure_IO_Error("Extension for this file not valid!");
  }
}

}  // namespace gemlat
