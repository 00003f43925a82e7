// The reflection code of an entry of the reflection arrays (IREFS), one 64-bit integer:
//
//   c = q * 2^51 + w * 2^48 + (h + 32768) * 2^32 + (k + 32768) * 2^16 + (l + 32768)
//
// with w the wavelength number (three bits) and h, k, l sixteen bits each with an offset
// of 32768, so that the indices of large cells at short wavelengths fit. The phase field
// q holds the phase reduced to 1..8 and the whole code is negated for phases 9 to 16;
// the d-min generation writes the phase unreduced (1..16) and never negates. Both read
// back the same phase: a positive code carries its phase in q, a negative one q + 8.
#pragma once

#include <cstdint>

namespace rivano {

using Reflection_Code = std::int64_t;

inline constexpr int Reflection_Index_Min = -32768;
inline constexpr int Reflection_Index_Max = 32767;

struct Reflection_Code_Fields {
  int h = 0, k = 0, l = 0;
  int wavelength = 0;
  int phase = 0;   // 1..16
};

// True when h, k and l fit the code.
bool Reflection_Indices_Fit(int h, int k, int l);

// False (code untouched) when a field does not fit: phase outside 1..16, wavelength
// outside 0..7, or an index outside Reflection_Index_Min..Reflection_Index_Max.
// reduced: the phase reduced to 1..8 and the code negated for phases 9 to 16 (the code
// of generated, read and integrated-intensity entries); otherwise the phase is stored
// unreduced and the code is positive.
bool Encode_Reflection_Code(const Reflection_Code_Fields& f, Reflection_Code& code,
                            bool reduced = true);
Reflection_Code_Fields Decode_Reflection_Code(Reflection_Code code);

}  // namespace rivano
