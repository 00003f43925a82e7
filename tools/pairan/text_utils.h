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
// The trimmed piece inserted before position (1-based); the length of the text is kept, the
// characters pushed past its end are lost.
void Insert_Text(std::string& text, const std::string& piece, int position);
// Removes the trimmed length of piece where piece (trailing blanks included) is first found.
void Delete_First_Substring(std::string& text, const std::string& piece);
// Repeats the removal while piece is found; a piece of blanks only removes nothing and stops.
void Delete_All_Substrings(std::string& text, const std::string& piece);
// Case changes that spare the text between a quote and the next quote of the same kind.
void Upper_Outside_Quotes(const std::string& text, std::string& result);
void Lower_Outside_Quotes(const std::string& text, std::string& result);
// The 1-based position of the partner of the delimiter at position ( [ { < ) ] } >; the
// message on the screen and match unchanged for another character or no partner.
void Find_Matching_Delimiter(const std::string& text, int position, int& match);
// The value written with "(" + descriptor + ")" and left-adjusted. A descriptor that does not
// parse or does not fit the value gives false and a blank text.
bool Format_Real8(double value, std::string& text, const std::string& descriptor);
bool Format_Real4(float value, std::string& text, const std::string& descriptor);
bool Format_Int8(std::int64_t value, std::string& text, const std::string& descriptor);
bool Format_Int4(std::int32_t value, std::string& text, const std::string& descriptor);
// One record on the unit: name, " = " and the value in a 32-character field with its
// trailing zeros trimmed.
void Write_Named_Real8(int unit, const std::string& name, double value, const std::string& descriptor);
void Write_Named_Real4(int unit, const std::string& name, float value, const std::string& descriptor);
void Write_Named_Int8(int unit, const std::string& name, std::int64_t value, const std::string& descriptor);
void Write_Named_Int4(int unit, const std::string& name, std::int32_t value, const std::string& descriptor);
// The next line of the unit that holds something before its first "!" (comment lines and
// blank lines skipped), as read; code is the read status (non-zero at the end of the file).
void Read_Data_Line(int unit, std::string& line, int& code);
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
