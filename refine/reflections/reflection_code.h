// The reflection code of an entry of the reflection arrays (IREFS): the phase (reduced to
// 1..8, the code negated for phases 9 to 16), the wavelength number and h, k, l, eight
// bits each with an offset of 128.
#pragma once

#include <cstdint>

namespace rivano {

struct Reflection_Code_Fields {
  int h = 0, k = 0, l = 0;
  int wavelength = 0;
  int phase = 0;   // 1..16
};

// False (code untouched) when a field does not fit: phase outside 1..16, wavelength
// outside 0..7, or an index outside -128..127.
bool Encode_Reflection_Code(const Reflection_Code_Fields& f, std::int32_t& code);
Reflection_Code_Fields Decode_Reflection_Code(std::int32_t code);

}  // namespace rivano
