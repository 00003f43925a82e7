// Text_Utilities: the string, number and text-file layer of the library.
//
//   - case, blanks, words, separators and substrings, file-name pieces, string sets;
//   - numbers in text: GETNUM, value(sigma) reading and writing, short numeric texts;
//   - text files held as arrays of lines, keyword search in them, free logical units;
//   - the free-format line reader FindFMT and its error channel;
//   - fractions, triplets of linear expressions and setting transformations.
//
// Texts are fixed-length and blank-padded (Fortran character variables); a blank is the
// space character only. A routine that writes a text into a caller's std::string keeps
// that string's length, cutting or blank-padding the result to it; a string of length 0
// receives the whole result without trailing blanks (a variable-length text). Positions
// count from 1.
//
// Failures are reported through Strings_Error / Strings_Error_Message; which routines
// clear them on entry is noted at each routine. FindFMT has its own channel
// (FindFMT_Error_Code, FindFMT_Line_Number, FindFMT_Messages).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

// ============================================================== module error state
extern bool Strings_Error;
extern std::string Strings_Error_Message;   // 150 characters, blank after a reset

// Strings_Error false, Strings_Error_Message all blanks.
void Reset_Strings_Error();

// ============================================================== case, blanks, words
// Copies of the text (same length) with the letters converted up to its trimmed length.
std::string To_Upper_Case(std::string_view text);
std::string To_Lower_Case(std::string_view text);
void Convert_To_Upper(std::string& text);
void Convert_To_Lower(std::string& text);

// The text without any blank, blank-padded to the text's trimmed length.
std::string Remove_Blanks(std::string_view text);

// Removes the first word (blank-separated; a tab is a blank) from text, which is
// left-adjusted afterwards (its tabs made blanks).
// Optional: rest_len = trimmed length of what is left, word = the word (cut to the length
// of the caller's string unless that is 0), word_len = the word's length in the text.
void Cut_First_Word(std::string& text, int* rest_len = nullptr, std::string* word = nullptr,
                    int* word_len = nullptr);

// Words of the line, double-quoted groups kept whole. Clears the error state; fails with
// "Non balanced quotes!" or "Dimension of DIRE exceeded" (count then one more than the
// array holds). Nothing is ever written beyond the array.
void Split_Words_Quoted(std::string_view line, std::span<std::string> words, int& count);

// Positions of the separator outside double-quoted groups, and every starting position of
// the trimmed substring. The count is every position found; only the positions that fit
// the array are stored, and a count larger than the array sets Strings_Error.
void Get_Separator_Positions(std::string_view line, char separator, std::span<int> positions,
                             int& count);
void Get_Substring_Positions(std::string_view line, std::string_view substring,
                             std::span<int> positions, int& count);

// Occurrences of the trimmed substring (overlapping); 0 for a blank substring.
int Count_Substring(std::string_view text, std::string_view substring);

// Replaces every occurrence of search by replacement in text (text keeps its length unless
// it is 0). warning is set to blanks, or to the long-piece warning.
void Replace_Substring(std::string& text, std::string_view search, std::string_view replacement,
                       std::string& warning);

// The text before the last occurrence of the trimmed substring (length: trimmed text).
std::string Get_Text_Before_Last(std::string_view text, std::string_view substring);
// The text after the first character of the last occurrence of the trimmed substring.
void Get_Text_After_Last(std::string_view text, std::string_view substring, std::string& result);

// The path before its last directory separator ("/" or "\"); the whole path without one.
void Get_Directory_Part(std::string_view path, std::string& result);
// The extension from the last dot, with the dot unless with_dot is false; blanks without one.
void Get_Extension(std::string_view filename, std::string& result, bool with_dot = true);

// True when every string of the first set equals (trailing blanks ignored) some string of
// the second one; false when the counts or the element lengths differ.
bool Compare_String_Sets(std::span<const std::string> set1, int n1,
                         std::span<const std::string> set2, int n2);

// ============================================================== numbers in text
// The blank-separated numbers of the line, each as a real and as an integer (the digits
// before the point). Clears the error state; stops at the first word that is not a number.
// The count tells every number found; only those that fit the arrays are stored.
void GETNUM(std::string_view line, std::span<float> reals, std::span<int> ints, int& count);

// The numbers of the line with their standard deviations, written value(sigma): 1.234(5)
// gives 1.234 and 0.005. Text from the first "!" (else "#") on is a comment. Clears the
// error state. Count and storage as for GETNUM.
void Get_Values_Sigma(std::string_view line, std::span<float> values, std::span<float> sigmas,
                      int& count);

// value(sigma) text, such as " 1.235(2)" or "-0.50(5)"; cut to the length of text (40 when
// text is empty, the result then without trailing blanks).
void Format_Value_Sigma(float value, float sigma, std::string& text);
// The same, for a file read again: a value written alone takes the digits that read back as
// it when its eight-column form loses some (1/48 is 0.020833334, not 0.02083); one that
// rounding at its deviation leaves with fewer than five decimals that do not give it back
// keeps five (or fewer that do), its deviation counted in their units (0.235 with 1.448 is
// 0.235(1448), not 0.2(14)). A deviation that would leave no blank in text (past 20
// characters when text is empty) is left out; the value is never cut.
void Format_Value_Sigma_Exact(float value, float sigma, std::string& text);

// The shortest decimal text that reads back as the single-precision value ("0.1", "1e-05",
// "0.020833334"); "NaN" and "Infinity" or "-Infinity" for the others.
std::string Shortest_Real_Text(float value);

// 40 characters holding the value right-aligned in its first n positions (n from 3 to 10).
std::string Real_To_Text(float value, int n);

// Signed integer, one-digit fraction or decimal text without blanks: "+1/2", "-2", "0",
// "+0.123", "-0.1234".
void Real_To_Signed_Fraction(float value, std::string& text);

// Number of columns of a record written with a numeric format such as "(3F12.5,2X,I5)".
// Sets the error state for a format without usable fields; does not clear it.
void NumCol_from_NumFmt(std::string_view format, int& ncol);

// ============================================================== text files and keywords
// First unit from 1 to 499 that is not open; -1 when all are.
void Get_Free_Logical_Unit(int& unit);

// Lines of the file (0 when it does not exist), or the lines before the first one that
// begins (after its blanks, in any case) with the stop text. A line that cannot be read
// (longer than the units read, an error of the device) is counted and ends the count, so
// that Read_File_Lines meets it and says so.
void Count_File_Lines(std::string_view filename, int& count,
                      std::optional<std::string_view> stop = std::nullopt);

// The first n lines of the file into lines (each cut or padded to its element, a whole
// line for an empty element). Clears the error state; a missing file sets it and leaves
// the array untouched. Lines beyond the end of a shorter file are blanked. A line that
// cannot be read sets the error state naming the file and the line (it and the lines after
// it are blanked): a file is never taken as ending there. The lines are those Count_File_Lines
// counted: a block of NULs that ends the file, which the count has told, is not told again.
void Read_File_Lines(std::string_view filename, int n, std::span<std::string> lines);

// Keyword search in lines first..last (1-based, bounded by the array): the first line that
// is not blank, not a comment ("!" or the comment character as its first non-blank) and
// holds the keyword (case-insensitive, anywhere) gives what follows the word holding it.
// On success first becomes the number of that line (for the value readers: only when the
// numbers read without error).
void Read_Key_String(std::span<const std::string> lines, int& first, int last,
                     std::string_view keyword, std::string& text, char comment = ' ');
// The line of a keyword that stands first on its line, as in the keyword files (.gmx, SHELX,
// the programs' inputs): the first line of first..last whose left-adjusted text begins with
// the keyword (in any case; it may begin a longer word), 0 when none. Read_Key_String and its
// kin given that one line as their range find the keyword there, never the same word inside a
// title, a comment or a REM.
int Keyword_First_Line(std::span<const std::string> lines, int first, int last, std::string_view keyword);
// As Read_Key_String; with count given, the numbers of the rest are read by GETNUM.
void Read_Key_String_Values(std::span<const std::string> lines, int& first, int last,
                            std::string_view keyword, std::string& text,
                            std::span<float> reals = {}, std::span<int> ints = {},
                            int* count = nullptr, char comment = ' ');
// The numbers after the keyword (GETNUM); text, when given, receives the rest in lower case.
void Read_Key_Values(std::span<const std::string> lines, int& first, int last,
                     std::string_view keyword, std::span<float> reals, std::span<int> ints,
                     int& count, char comment = ' ', std::string* text = nullptr);
// The values with standard deviations after the keyword (as Get_Values_Sigma).
void Read_Key_Values_Sigma(std::span<const std::string> lines, int& first, int last,
                           std::string_view keyword, std::span<float> values,
                           std::span<float> sigmas, int& count, char comment = ' ');

// ============================================================== fractions and triplets
// Symbols of a triplet, matched exactly (case-sensitive), e.g. {'x','y','z'} or {'a','b','c'}.
using Triplet_Symbols = std::array<char, 3>;

// x as "+2", "0", "-3", a fraction "+1/2", "-13/24" (numerator 1-24, denominator 2-24), or a
// decimal "+0.1234"; without blanks, left-aligned in text.
void Real_To_Fraction_Text(float x, std::string& text);

// "(1/2,0,-1/4)": the components as by Real_To_Fraction_Text without "+" signs.
void Get_Fraction_Vector_Text(const Vec3f& v, std::string& text);
// "(1/2,0.123,-1)": the components with one-digit fractions, as Real_To_Signed_Fraction.
void Get_Fraction_Triplet_Text(const Vec3f& v, std::string& text);

// The rows of m as linear expressions in the symbols, separated by commas: "a+b,-a+b,2c".
void Get_Triplet_From_Matrix(const Mat3f& m, std::string& text, const Triplet_Symbols& symbols);

// The number a coefficient text stands for: "" and "+" 1, "-" -1, "1/2" 0.5, "0.25" 0.25.
// Sets the error state on failure (value 0); does not clear it.
void Read_Fraction_Value(std::string_view text, float& value);

// The coefficients of the symbols in one linear expression ("-x/2+y" gives (-0.5, 1, 0));
// constant terms are ignored. A text with more than three sign characters is not read
// (all coefficients 0). A repeated symbol sets the error state; does not clear it.
void Read_Linear_Expression(std::string_view text, Vec3f& coeffs, const Triplet_Symbols& symbols);

// The matrix whose row i is expression i of the triplet. Clears the error state.
void Get_Matrix_From_Triplet(std::string_view text, Mat3f& m, const Triplet_Symbols& symbols);

// Matrix and origin of a setting transformation "a-b,a+b,c;1/2,0,0" (either part first);
// code gives the three symbols and the separator. Clears the error state.
void Get_Setting_Transformation(std::string_view text, Mat3f& m, Vec3f& origin,
                                const std::array<char, 4>& code = {'a', 'b', 'c', ';'});

// ============================================================== free-format line reader
// Message lines of the last FindFMT failure (the control-file reader appends its own):
// Count lines in use (0 to 5), each line 132 characters, blank-filled.
struct Error_Lines_Type {
  int Count = 0;
  std::array<std::string, 5> Lines = {std::string(132, ' '), std::string(132, ' '),
                                      std::string(132, ' '), std::string(132, ' '),
                                      std::string(132, ' ')};
};

extern int FindFMT_Error_Code;            // 0 after a successful call
extern int FindFMT_Line_Number;           // number of the line last consumed
extern int FindFMT_Field_Number;          // field of the pattern a refused line stopped at (0: none)
extern Error_Lines_Type FindFMT_Messages;

// Starts a section: the line counter (0 when absent) and an empty message record.
void Init_FindFMT(int start_line = 0);

// Reads the next data line from unit (skipping comment lines starting with "!" or "#" and
// blank lines; each record read is echoed to echo_unit when given and > 0), or analyses
// the line given when unit <= 0, checks its fields against the pattern (I integer, F real,
// 1-9 and A-E character fields of at most 1-9 and 10-14 characters) and returns the column
// format that reads them. The line and format keep their lengths (512 when empty).
void FindFMT(int unit, std::string& line, std::string_view pattern, std::string& format,
             std::optional<int> echo_unit = std::nullopt);

// Adds n lines read by the caller itself to the line counter.
void Advance_Line_Counter(int n);

// The message lines of the last failure as a window shows them to a user: the file named
// where the reader's own name heads a line ("rutile.pcr: invalid character in a numeric
// field !"), the echoed line, its pointer and the line number as they are, trailing blanks
// cut; at most five lines.
std::vector<std::string> FindFMT_User_Lines(std::string_view file);

}  // namespace gemlat
