// The size of the headless screen a scripted program is given (RVS_KIT_SCREEN): any text is
// a size within the bounds or refused, leaving the sizes as they were; a size is read back
// from the text it is written as.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/kit/program_start.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int width = -7, height = -7;
  if (kit::Parse_Screen_Size(text, width, height)) {
    FUZZ_CHECK(width >= 1 && width <= 100000 && height >= 1 && height <= 100000);
    int w = 0, h = 0;
    FUZZ_CHECK(kit::Parse_Screen_Size(std::to_string(width) + "x" + std::to_string(height), w, h));
    FUZZ_CHECK(w == width && h == height);
  } else {
    FUZZ_CHECK(width == -7 && height == -7);
  }
  return 0;
}
