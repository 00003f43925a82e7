// The binary cell record read from outside bytes, then its metrics report.
#include "fuzz/fuzz_units.h"
#include "lib/cell/cell_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  constexpr int lun = 32;
  if (!fuzz::Open_Stream_Input(lun, fuzz::Text(data, size))) return 0;
  gemlat::Cell_Type cell;
  bool ok = false;
  gemlat::Read_Bin_Cell(cell, lun, ok);
  units::Close(lun);
  if (ok) gemlat::Write_Cell_Metrics(cell, 6);
  return 0;
}
