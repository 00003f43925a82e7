// The BMP reader of the pictures a dialog shows from a file: any bytes give a picture of the
// size its header gave, every pixel filled, or a refusal with a message and an empty picture.
#include "fuzz/fuzz_support.h"
#include "platform/kit/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kit::Image img;
  std::string why;
  if (kit::Decode_BMP(fuzz::Text(data, size), img, &why)) {
    FUZZ_CHECK(img.width > 0 && img.height > 0 && img.width <= 16384 && img.height <= 16384);
    FUZZ_CHECK(img.rgb.size() == std::size_t(img.width) * img.height * 3);
  } else {
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(img.width == 0 && img.rgb.empty());
  }
  return 0;
}
