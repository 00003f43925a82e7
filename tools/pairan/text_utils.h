// Pairan's own text helpers: squeezing, number reading with an error code, shifting,
// trailing zeros, and splitting text into words at separator characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pairan {

// Code for a value out of range of the target kind.
inline constexpr int kReadOutOfRange = 15;
// Code for a text holding an exponent letter but not ending in a digit.
inline constexpr int kReadBadExponent = 3;
// Code for a text that is not a number (read status).
inline constexpr int kReadNotNumber = 1;

// Left-adjusted; runs of blanks and tabs become one blank; other control characters dropped.
void Squeeze_Blanks(std::string& text);
// Only the characters above the blank are kept.
void Remove_Blanks(std::string& text);
void Keep_Letters(std::string& text);
// Numbers from text; code 0 on success (value unusable otherwise). NaN and infinities are
// refused as not a number; integer kinds round halves away from zero and refuse magnitudes
// that do not fit (2^63 included).
void Read_Real8_Value(const std::string& text, double& value, int& code);
void Read_Real4_Value(const std::string& text, float& value, int& code);
void Read_Int8_Value(const std::string& text, std::int64_t& value, int& code);
void Read_Int4_Value(const std::string& text, std::int32_t& value, int& code);
// n > 0 moves right (blanks enter on the left), n < 0 left; the length is kept.
void Shift_Text(std::string& text, int n);
// 1.500 -> 1.5, 10.000 -> 10.0, 2.500E+02 -> 2.5E+02; a text without a point is unchanged.
void Trim_Trailing_Zeros(std::string& text);
bool Is_Letter_Char(char c);
bool Is_Digit_Char(char c);
// Drops every backslash, the escaped character stays.
void Remove_Backslashes(std::string& text);
// The word up to the first separator (a backslash escapes); the text keeps what follows.
void Split_First_Word(std::string& text, const std::string& separators, std::string& word,
                      char* separator_found = nullptr);
// Every word of the text is counted, at most words.size() are stored (the others blanked
// first), so the caller can compare the count with its capacity.
void Split_Words_At(const std::string& text, const std::string& separators, std::vector<std::string>& words,
                    int& count);

}  // namespace pairan
