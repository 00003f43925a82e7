/*
 * Packs a reflection's indices, wavelength and phase into one integer and unpacks them again,
 * using the same shifts and offset both ways.
 */
#include "refine/reflections/reflection_code.h"

namespace rivano {

namespace {
constexpr std::uint64_t Index_Offset = 32768;
constexpr int Phase_Shift = 51, Wavelength_Shift = 48;
}  // namespace

bool Reflection_Indices_Fit(int h, int k, int l) {
  auto fits = [](int v) { return v >= Reflection_Index_Min && v <= Reflection_Index_Max; };
  return fits(h) && fits(k) && fits(l);
}

bool Encode_Reflection_Code(const Reflection_Code_Fields& f, Reflection_Code& code, bool reduced) {
  if (f.phase < 1 || f.phase > 16 || f.wavelength < 0 || f.wavelength > 7 ||
      !Reflection_Indices_Fit(f.h, f.k, f.l))
    return false;
  // Phase 12 is stored as 4 with the code negated; phases 1 to 8 look the same in both forms.
  const bool negate = reduced && f.phase > 8;
  const std::uint64_t q = static_cast<std::uint64_t>(negate ? f.phase - 8 : f.phase);
  // The offset makes each index non-negative, so the fields can be joined without touching their
  // neighbours: h = -3 is stored as 32765.
  const std::uint64_t c = (q << Phase_Shift) |
                          (static_cast<std::uint64_t>(f.wavelength) << Wavelength_Shift) |
                          ((static_cast<std::uint64_t>(f.h + 32768)) << 32) |
                          ((static_cast<std::uint64_t>(f.k + 32768)) << 16) |
                          static_cast<std::uint64_t>(f.l + 32768);
  // q <= 16 keeps c below 2^56.
  code = negate ? -static_cast<Reflection_Code>(c) : static_cast<Reflection_Code>(c);
  return true;
}

Reflection_Code_Fields Decode_Reflection_Code(Reflection_Code code) {
  // Negating in unsigned arithmetic gives the magnitude without signed overflow.
  const std::uint64_t c =
      code < 0 ? 0u - static_cast<std::uint64_t>(code) : static_cast<std::uint64_t>(code);
  Reflection_Code_Fields f;
  f.l = static_cast<int>(c & 0xFFFFu) - static_cast<int>(Index_Offset);
  f.k = static_cast<int>((c >> 16) & 0xFFFFu) - static_cast<int>(Index_Offset);
  f.h = static_cast<int>((c >> 32) & 0xFFFFu) - static_cast<int>(Index_Offset);
  f.wavelength = static_cast<int>((c >> Wavelength_Shift) & 7u);
  // Five bits are needed because an unreduced phase can be 16.
  f.phase = static_cast<int>((c >> Phase_Shift) & 31u) + (code < 0 ? 8 : 0);
  return f;
}

}  // namespace rivano
