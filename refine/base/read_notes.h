// What a reader says of a line it did not take as written: a line that holds more values
// than its read takes (the rest is passed over; a decimal comma, "1,5" for 1.5, is the
// likely cause), and a value that the reading's rule takes where the line does not give it
// (a default, or the value kept from before). Each note names the file and the line, so
// that a value the user did not write is never taken without a word; it goes to the screen
// and to the listing (when it is open).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/fortio/fortio.h"

namespace rivano {

// Why a list-directed read of a line failed: what the rule refused in it ("'x' is no
// number"), or "it holds fewer than N values: value K is missing" when the line ended first.
std::string Read_Failure_Why(const fortio::Status& st, std::size_t wanted);

// Where a read met the end of a file before it had its values: "the file FILE is empty" when
// the file holds no line, "the file FILE ends after its line N" otherwise (N its last line).
std::string File_Ends(std::string_view file, long long last_line);

// The place and the reason of a failed read whose values may run over lines, for the words
// "WHERE: what cannot be read (WHY)": where the read met the end of the file, File_Ends and
// "it ends before value K" (the line it stopped on holds all it had); otherwise "line L of
// FILE" (L the line it stopped on) and Read_Failure_Why. last_line is the count of lines the
// file gave.
struct Read_Failure_Place {
  std::string where, why;
};
Read_Failure_Place Read_Failure_At(std::string_view file, long long line, long long last_line, const fortio::Status& st,
                                   std::size_t wanted);

// " => WARNING: " and the text, on the screen and in the listing.
void Report_Read_Note(std::string_view text);

// When the text (what the read of the line took its values from) holds more numbers than
// the read takes, the note "line L of FILE holds 9 values where 6 are read: is a decimal
// comma meant?" (or "...: the rest is not used" for a line without a comma between digits);
// true when it was given.
bool Note_Extra_Values(std::string_view file, long long line, std::string_view text, std::size_t read);

// The same for a read that ran over several lines: when the rest of its last line (line L)
// holds numbers, that line is told with the numbers it held and those read from it.
bool Note_List_Rest(std::string_view file, long long line, const fortio::List_Rest& rest);

// The notes of the lines of one file that hold more values than their reads take: the
// first few are told (on the screen and in the listing); Finish then tells how many more
// there were, and the last of them.
class Extra_Values_Notes : public fortio::Extra_Value_Lines {
 public:
  explicit Extra_Values_Notes(std::string file)
      : Extra_Value_Lines(std::move(file), [](const std::string& note) { Report_Read_Note(note); }) {}
};

// Every file the run reads that ends in a block of NUL bytes (ftext::Nul_Tail, which the
// units pass over) is told, with its file and the line where the block begins.
void Report_Nul_Tails();

// The note of a value the reading took because the line did not give it: "line L of FILE:
// " and what (which values, why, and what was taken: "the weights of the W_PAT line cannot
// all be read ('x' is no number): every weight is taken as 1.0").
void Note_Value_Taken(std::string_view file, long long line, std::string_view what);

// The notes of the values a list-directed read of line L left as they were (a null, a value
// after a slash): for each, "line L of FILE: " what ", value K (name) is a null: " and what
// it keeps (kept(k)); name(k), when given, names value k. Returns how many were told.
int Note_Values_Kept(std::string_view file, long long line, std::string_view what, const fortio::List_Given& given,
                     const std::function<std::string(std::size_t)>& name, const std::function<std::string(std::size_t)>& kept);

}  // namespace rivano
