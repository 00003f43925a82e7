// Conversions shared by formatted and list-directed input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fortio/fortio.h"

namespace fortio::detail {

enum class Parse_Result { Ok, Bad, Overflow };

// A decimal integer: optional sign, digits (no blanks). Empty text is Bad.
Parse_Result Parse_Integer(std::string_view text, std::int64_t& v);

// A number in base 2, 8 or 16 (digits only).
Parse_Result Parse_Based(std::string_view text, int base, std::int64_t& v);

// A real number in Fortran input form, blanks already removed or replaced:
//   [sign] [digits] [. digits] [exponent]   exponent = (E|D|Q)[sign]digits | sign digits
// or Inf, Infinity, NaN. Without a decimal point the digits carry `implied` decimals; without
// an exponent the value is divided by 10^scale. lenient: a sign alone or no digits at all
// give zero, as the run time accepts in a formatted field.
Parse_Result Parse_Real(std::string_view text, int implied, int scale, bool lenient, bool single,
                        double& v);

// Stores an integer into a target of its size; Overflow when it does not fit.
Parse_Result Store_Integer(Target& t, std::int64_t v);

// Stores the bits read by B, O or Z (bits holds them as Parse_Based gives them) into a
// target of its size, as the output editors write them: FFFFFFFF in a 32-bit integer is -1.
// Overflow when a bit beyond the target's width is set.
Parse_Result Store_Bits(Target& t, std::int64_t bits);

// Stores into a character target: cut or blank-padded to its length (length 0: as is).
void Store_Chars(Target& t, std::string_view value);

}  // namespace fortio::detail
