// The binary cell record read from outside bytes, then its metrics report.
#include "fuzz/fuzz_units.h"
#include "lib/cell/cell_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  gemlat::Cell_Type cell;
  bool ok = false;
  fuzz::Read_Stream(32, fuzz::Text(data, size), [&](int u) { gemlat::Read_Bin_Cell(cell, u, ok); });
  if (ok) gemlat::Write_Cell_Metrics(cell, 6);
  return 0;
}
