// What the callers of the picture decoders rely on: a success gives a picture of the size its
// header gave with every pixel filled, a refusal a message and an empty picture.
#pragma once

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/kit/picture.h"

namespace fuzz {

template <class Decoder>
void Check_Picture_Decoder(Decoder decode, const std::uint8_t* data, std::size_t size) {
  kit::Image img;
  std::string why;
  if (decode(Text(data, size), img, &why)) {
    FUZZ_CHECK(img.width > 0 && img.height > 0 && img.width <= 16384 && img.height <= 16384);
    FUZZ_CHECK(img.rgb.size() == std::size_t(img.width) * img.height * 3);
  } else {
    FUZZ_CHECK(!why.empty());
    FUZZ_CHECK(img.width == 0 && img.rgb.empty());
  }
}

}  // namespace fuzz
