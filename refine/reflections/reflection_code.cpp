#include "refine/reflections/reflection_code.h"

namespace rivano {

bool Encode_Reflection_Code(const Reflection_Code_Fields& f, std::int32_t& code) {
  auto index_ok = [](int v) { return v >= -128 && v <= 127; };
  if (f.phase < 1 || f.phase > 16 || f.wavelength < 0 || f.wavelength > 7 || !index_ok(f.h) ||
      !index_ok(f.k) || !index_ok(f.l))
    return false;
  const std::uint32_t q = static_cast<std::uint32_t>(f.phase > 8 ? f.phase - 8 : f.phase);
  const std::uint32_t c = (q << 27) | (static_cast<std::uint32_t>(f.wavelength) << 24) |
                          (static_cast<std::uint32_t>(f.h + 128) << 16) |
                          (static_cast<std::uint32_t>(f.k + 128) << 8) |
                          static_cast<std::uint32_t>(f.l + 128);
  // q <= 8 keeps c below 2^31.
  code = f.phase > 8 ? -static_cast<std::int32_t>(c) : static_cast<std::int32_t>(c);
  return true;
}

Reflection_Code_Fields Decode_Reflection_Code(std::int32_t code) {
  const std::uint32_t c = code < 0 ? 0u - static_cast<std::uint32_t>(code) : static_cast<std::uint32_t>(code);
  Reflection_Code_Fields f;
  f.l = static_cast<int>(c & 255u) - 128;
  f.k = static_cast<int>((c >> 8) & 255u) - 128;
  f.h = static_cast<int>((c >> 16) & 255u) - 128;
  f.wavelength = static_cast<int>((c >> 24) & 7u);
  f.phase = static_cast<int>(c >> 27) + (code < 0 ? 8 : 0);
  return f;
}

}  // namespace rivano
