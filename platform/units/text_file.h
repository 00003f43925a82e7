// A text file read whole through the units, for readers that take it as its lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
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

// A text file read one line at a time, as Read_Whole_Lines takes it but without holding the
// file: for the files that may be large (numors). The mark is taken off the first line; a
// line in which a block of NULs that ends the file begins is the last, cut at its first NUL
// (no line when the block begins it), the block being told once (tell false: not told, for
// a look at a file that a reader then reads).
class Text_Line_Reader {
 public:
  explicit Text_Line_Reader(std::string_view path, bool tell = true);
  // Whether the file could be opened.
  explicit operator bool() const { return opened_; }
  // The next line: false at the end of the text or when the file cannot be read further.
  bool Next(std::string& line);
  // The lines read so far.
  long long Lines() const { return lines_; }
  // The offset in the file of the text of the line last read (after the mark on the first).
  std::int64_t Line_Offset() const { return line_at_; }
  // The offset where the text ends: the first NUL of the block that ends the file, else -1.
  std::int64_t Nul_Block_At() const { return nul_at_; }

 private:
  bool Rest_Is_Blank(long long& nuls);
  std::string path_;
  std::ifstream in_;
  bool tell_ = true;
  bool opened_ = false;
  bool ended_ = false;
  long long lines_ = 0;
  std::int64_t next_at_ = 0;
  std::int64_t line_at_ = 0;
  std::int64_t nul_at_ = -1;
  std::int64_t text_ahead_ = -1;   // the offset of a character that is no NUL, blank or line end
};

}  // namespace units
