// Detector calibration files: the first byte picks the instrument, the rest is the file.
// A file read without error gives tables of the instrument's shape.
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_units.h"
#include "lib/instrument/calibration_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const names[] = {"R7A", "R8B", "R6", "R52"};
  const std::string file = fuzz::Scratch_File("calib.cal", fuzz::Text(data + 1, size - 1));
  gemlat::Calibration_Type c;
  gemlat::Read_Calibration_File(file, names[data[0] % 4], c);
  if (!gemlat::Numor_Error) {
    FUZZ_CHECK(gemlat::Calibration_Read);
    const std::size_t cells = static_cast<std::size_t>(c.num_det) * c.num_cells;
    FUZZ_CHECK(c.positions.size() == static_cast<std::size_t>(c.num_det));
    FUZZ_CHECK(c.effic.size() == cells && c.active.size() == cells);
    if (data[0] % 4 == 3) FUZZ_CHECK(gemlat::Cell_Order.size() == static_cast<std::size_t>(c.num_det));
  }
  return 0;
}
