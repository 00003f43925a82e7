// Output editing of single values: integers, reals, logicals and characters.
#pragma once

#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "platform/fortio/format_program.h"
#include "platform/fortio/fortio.h"

namespace fortio::detail {

enum class Sign_Mode : std::uint8_t { Default, Plus, Suppress };

struct Real_Spec {
  Op op = Op::F;      // F, E, EN, ES, D or G
  int w = 0;
  int d = -1;
  int e = -1;
  int scale = 0;      // kP
  Sign_Mode sign = Sign_Mode::Default;
  int kind = 8;       // 4 or 8: the default digits of G0
};

// Appends the edited field of a real value. False (and *error set) when the descriptor
// cannot be applied (a scale factor out of range).
bool Edit_Real(std::string& out, double v, const Real_Spec& f, std::string* error);
// The same edit with every digit taken from std::to_chars: what the exact integer paths of
// Edit_Real must reproduce byte for byte (the tests compare the two).
bool Edit_Real_General(std::string& out, double v, const Real_Spec& f, std::string* error);

// Fw.d without a scale factor through the exact integer path: false, with nothing written,
// where that path does not apply (Edit_Real then gives the same field the general way).
bool Edit_Fixed_Fast(std::string& out, double v, int w, int d, Sign_Mode s);

// The same edit written over the w characters at field.
bool Edit_Fixed_Into(char* field, double v, int w, int d, Sign_Mode s);

// The same edit of a single-precision value written over the w characters at field, for
// 0 <= d <= 9: false, with nothing written, where it does not apply. blank: the field holds
// blanks already, and the blanks in front of the number are not written again.
bool Edit_Fixed_Float(char* field, float v, int w, int d, bool blank = false, Sign_Mode s = Sign_Mode::Default);

// Iw.m (and Bw.m Ow.m Zw.m).
void Edit_Integer(std::string& out, std::int64_t v, Op op, int w, int m, Sign_Mode sign);

// The default list-directed form of a real of kind 4 or 8 (without the separator).
// complex_part: a part of a complex value, whose exponent form keeps one more digit.
void Edit_List_Real(std::string& out, double v, int kind, bool complex_part = false);

// Write_Records with the format walked through its groups and counts for every statement,
// never through the list of its steps kept for a format met again: what that list must give
// byte for byte (the tests compare the two).
std::vector<std::string> Write_Records_Walked(std::string_view fmt, std::span<const Item> items,
                                              Status* status = nullptr, bool* no_advance = nullptr);

}  // namespace fortio::detail
