// The BMP reader of the pictures a dialog shows from a file: any bytes give a picture of the
// size its header gave, every pixel filled, or a refusal with a message and an empty picture.
#include "fuzz/picture_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Check_Picture_Decoder(kit::Decode_BMP, data, size);
  return 0;
}
