// Read_Structure_File in the "shx" mode on the input taken as the lines of a file
// (phases 1 and 2), and the structure read written back.
#include "fuzz/structure_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Read_Structure_Input(data, size, "shx");
  return 0;
}
