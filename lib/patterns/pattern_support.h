// Pieces shared by the pattern readers and tools of Diffraction_Patterns.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "lib/patterns/diffraction_patterns.h"
#include "platform/fortio/fortio.h"

namespace gemlat::patterns_detail {

// Largest point count a record is sized for: a count beyond it is refused with a message
// instead of an allocation the machine cannot give.
constexpr int Max_Pattern_Points = 10'000'000;

// The next record of unit cut to len characters; the iostat (0, -1 end of file, > 0 error).
int Next_Line(int unit, std::string& line, std::size_t len);
// Columns a to b (1-based, inclusive); blank-padded when the line is shorter.
std::string Cols(std::string_view line, int a, int b);
// The text with leading blanks removed (length kept as trimmed text).
std::string Left(std::string_view s);
bool Starts(std::string_view line, std::string_view key);
bool Contains(std::string_view line, std::string_view key);

inline bool Finite_Value(float v) { return std::isfinite(v); }
inline bool Finite_Value(int) { return true; }
inline bool Finite_Value(std::string&) { return true; }

// Free-format (list-directed) values from a text; false when they cannot all be read or
// one of them is not finite.
template <class... A>
bool Free_Values(std::string_view text, A&... a) {
  fortio::Status st = fortio::Read_List(text, a...);
  if (!st.ok()) return false;
  bool finite = true;
  ((finite = finite && Finite_Value(a)), ...);
  return finite;
}

// The same read, why telling the value when they cannot all be read ("value 2 is a null",
// "'x' is no number").
template <class... A>
bool Free_Values_Why(std::string_view text, std::string& why, A&... a) {
  fortio::Status st = fortio::Read_List(text, a...);
  if (!st.ok()) {
    why = fortio::List_Failure_Why(st);
    return false;
  }
  bool finite = true;
  ((finite = finite && Finite_Value(a)), ...);
  if (!finite) why = "a value is beyond a 4-byte real";
  return finite;
}

// A line of the unit's file from which `read` values were read list-directed and whose rest
// is passed over: when it holds more numbers, the reader's warning (Patterns_Warning) tells it.
void Warn_Extra_Values(int unit, std::string_view line, std::size_t read);
// The range line of a count format: xmin, step and xmax read list-directed from the next
// lines of the unit; a rest of the last line that holds numbers is told as above. False when
// they cannot be read.
// On failure the error is refusal, then the line of the file and why it cannot be read.
bool Read_Range_Line(int unit, Diffraction_Pattern_Type& pat, std::string_view refusal);

// INT and NINT of a real, with a value out of the integer range (or not a number) given as
// the nearest safe count: the callers test the result against 0 and Max_Pattern_Points.
int Int_Of(float v);
int Nint_Of(float v);

// x(i) = xmin + (i-1)*step for points 1..n (the product first, in single precision).
void Constant_Abscissae(Diffraction_Pattern_Type& pat, int n);
// ymin, ymax over y(1..n): the largest real and its negative when n < 1.
void Y_Extremes(Diffraction_Pattern_Type& pat, int n);
// True when n is within Max_Pattern_Points; false after the message otherwise.
bool Within_Point_Limit(long long n);
// Allocation with the count checked against Max_Pattern_Points; false after a failure.
bool Allocate_Checked(Diffraction_Pattern_Type& pat, int n);
// A point count from a file's header, for data of at most per_line points a line: false
// after the message naming the file when the rest of the file has too few lines for it
// (every line holds at least its end), so that no count sizes more than the file can hold.
bool Count_Fits_File(int unit, long long points, int per_line);
// The name of the unit's file without its directories, for a message of a line.
std::string File_Name_Of(int unit);
// True, after the message " Error in Intensity file: line L of FILE holds a tab at column C,
// among the fixed columns of its format", when the line of the unit just read holds a
// tab among its first `columns` columns (all by default): the columns after a tab are not
// those of the format.
bool Tab_Refused(int unit, std::string_view line, std::size_t columns = std::string_view::npos);
// The most lines the rest of the unit's file can hold (its bytes left, plus one); -1 when
// its size is not known.
long long Lines_Room(int unit);
// Zero temperatures, scale and monitor (the entry step of most readers).
void Clear_Conditions(Diffraction_Pattern_Type& pat);
// Stores text into a fixed field (cut or padded to its length).
void Put(std::string& field, std::string_view text);
// A unit open for reading on an existing file; -1 after the message " The file <name> doesn't
// exist" or open_error followed by the name.
int Open_Old_File(const std::string& fname, std::string_view open_error);

}  // namespace gemlat::patterns_detail
