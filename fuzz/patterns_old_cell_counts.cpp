// The pattern library's reader of format code OLDR7A (data.dat) on arbitrary bytes
// (see pattern_library_reader.h).
#include "fuzz/pattern_library_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::Read_Library_Pattern("OLDR7A", "data.dat", data, size);
}
