// The cell a reflection file named by FILE_HKL gives on its second line, which the control
// file's reader checks against the phase's: any bytes give an answer and a cell only when its
// six values read, the same for the same bytes; a cell that does not read whole is said,
// naming the file and its line 2.
#include <array>
#include <cmath>
#include <string>

#include "fuzz/run_file_target.h"
#include "refine/pcr/phase_pattern_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rivano::Capture_Sink& sink = fuzz::Run_File_Messages();
  fuzz::Input_File("cell.hkl", fuzz::Text(data, size));
  std::array<float, 6> cell{5, 5, 5, 90, 90, 90};
  bool found = false;
  FUZZ_CHECK(rivano::Hkl_File_Cell("cell.hkl", cell, found));
  for (const std::string& l : sink.lines)
    if (l.find("WARNING") != std::string::npos) FUZZ_CHECK(l.find("line 2 of cell.hkl") != std::string::npos);
  if (!found) FUZZ_CHECK((cell == std::array<float, 6>{5, 5, 5, 90, 90, 90}));
  std::array<float, 6> again{5, 5, 5, 90, 90, 90};
  bool found_again = false;
  FUZZ_CHECK(rivano::Hkl_File_Cell("cell.hkl", again, found_again));
  FUZZ_CHECK(found_again == found);
  for (std::size_t k = 0; k < 6; ++k) FUZZ_CHECK(std::isnan(cell[k]) ? std::isnan(again[k]) : again[k] == cell[k]);
  return 0;
}
