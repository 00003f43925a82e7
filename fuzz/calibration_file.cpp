// The detector calibration readers on any bytes, as each of the four instruments: a read
// fills tables of the sizes it states or fails with a message.
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "lib/instrument/calibration_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gemlat;
  const std::string path = fuzz::Scratch_Dir() + "/detector.cal";
  { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)); }
  for (const char* inst : {"R7A", "R8B", "R6", "R52"}) {
    Calibration_Type c;
    Read_Calibration_File(path, inst, c);
    FUZZ_CHECK(Calibration_Read != Numor_Error);
    FUZZ_CHECK(c.positions.size() == static_cast<std::size_t>(c.num_det));
    FUZZ_CHECK(c.effic.size() == static_cast<std::size_t>(c.num_det) * c.num_cells && c.active.size() == c.effic.size());
  }
  return 0;
}
