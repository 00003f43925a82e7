// The observed-pattern reader of INSTR 6 on arbitrary bytes (see pattern_reader.h).
#include "fuzz/pattern_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::Read_Pattern_File(6, data, size);
}
