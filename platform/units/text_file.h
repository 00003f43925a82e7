// A text file read whole through the units, for readers that take it as its lines.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace units {

// The lines of the text file at path as the units read it: LF, CR LF and a lone CR end a
// line alike (a run of CRs before an LF is one line end), a last line without its end
// counts. At most max_lines are read. False when the file cannot be opened (why: the units'
// message) or a line cannot be read (why: "Line N of the file NAME cannot be read: ...", a
// line longer than Max_Record_Length or a fault of the device), with the lines before it in
// lines: a file is never taken as ending there.
bool Read_Text_File(std::string_view path, std::vector<std::string>& lines, std::string& why,
                    std::size_t max_lines = std::numeric_limits<std::size_t>::max());

// A text file read whole as every reader of the suite takes one, the reader that does not go
// through the units reading it as they read records: the UTF-8 byte-order mark before its
// first line is no character of it, and a block of NUL bytes that ends it (ftext::Nul_Tail)
// ends the text at its first NUL, the reporter of the units' NUL blocks
// (Set_Nul_Tail_Reporter) being told once, naming the file and the line. False when the
// file cannot be opened or read (text empty). Peek_Whole_Text takes the same text and tells
// nothing: for a look at a file that a reader then reads (its kind told by its first lines),
// which tells the block itself.
bool Read_Whole_Text(std::string_view path, std::string& text);
bool Peek_Whole_Text(std::string_view path, std::string& text);
// The same for the lines of the file (split as ftext::Text_Lines splits a text).
bool Read_Whole_Lines(std::string_view path, std::vector<std::string>& lines);
// The rule on a text already read whole from the file named file: the mark taken off, the
// text cut at its NUL block and the block told (tell false: not told).
void Take_Text_Ends(std::string_view file, std::string& text, bool tell = true);

}  // namespace units
