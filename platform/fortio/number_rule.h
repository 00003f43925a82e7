// The one rule for a number in the files the suite reads, free-format or in fixed columns.
//
// A number is what Python's float() takes, a Fortran D exponent read as E:
//   [+|-] ( digits [ . [digits] ] | . digits ) [ (E|e|D|d) [+|-] digits ]
// and nothing else: no decimal comma, no second point or sign, no exponent without its
// digits (1E, 1.e, 1E-), no exponent without its letter (1+5), no Q exponent, no blank,
// tab or underscore inside, no hexadecimal. NaN and the infinities, which float() also
// takes, are no finite number; a value beyond the largest 4-byte real is too large for a
// field of that precision. A reader refuses a token that is not a Number, naming the file,
// the line (and the column in fixed columns) and the token.
//
// Whole numbers (counts, indices, codes) are the same without point or exponent.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/fortio/fortio.h"

namespace fortio {

enum class Number_Verdict : unsigned char {
  Number,         // a number by the rule, of the field's precision
  Not_A_Number,   // no number at all
  Not_Finite,     // NaN or an infinity
  Too_Large,      // a number beyond the largest value of the field's precision
};

// The form of the token alone (its value not formed): Number, Not_A_Number or Not_Finite
// (NaN, Inf, Infinity in any letter case, with or without a sign).
Number_Verdict Number_Form(std::string_view token);

// The token as a real of 4 bytes (single) or 8: the verdict, and v (correctly rounded to
// the precision) when it is a Number. A value that underflows reads as the zero or the
// subnormal of the precision, as float() gives it.
Number_Verdict Read_Real_Token(std::string_view token, bool single, double& v);

// The token as a whole number ([+|-] digits) of bytes 1, 2, 4 or 8: Too_Large when it does
// not fit them.
Number_Verdict Read_Integer_Token(std::string_view token, std::int64_t& v, int bytes = 4);

// What a read refused by the rule says beyond the run time's line: "'1E' is no number" for a
// free-format value, "columns 11-15, '  1,5', is no number" for a field of a format, "value 6
// is a null" for a read of a value for each variable (Read_List_Each); empty for any other
// status.
std::string_view Refusal_Detail(const Status& st);

// Whether the square of a value read is a finite 4-byte real. An intensity, a count or a
// deviation beyond about 1.8e19 is a number, but no sum of squares of a fit holds it (the
// chi-square of the first cycle would be no finite number): such a value is refused where it
// is read, with Square_Too_Large_Text.
bool Square_Fits(double v);
inline constexpr std::string_view Square_Too_Large_Text = "is too large: its square is beyond a 4-byte real";

// What a refusal says of the token: "is no number", "is no finite number", "is too large
// for a 4-byte real" (8-byte when single is false; "for an integer" when integer).
std::string_view Number_Verdict_Text(Number_Verdict verdict, bool single = true, bool integer = false);

}  // namespace fortio
