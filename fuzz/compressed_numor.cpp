// The ".Z" decoder on any bytes: it decodes or refuses, never past the size allowed.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/instrument/numor_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> in(data, data + size), out;
  std::string message;
  const bool ok = gemlat::Uncompress_LZW(in, out, message, std::size_t{1} << 20);
  FUZZ_CHECK(out.size() <= (std::size_t{1} << 20));
  FUZZ_CHECK(ok || (out.empty() && !message.empty()));
  return 0;
}
