// Text files read whole through the units.
#include "platform/units/text_file.h"

#include <fstream>
#include <iterator>

#include "platform/text/line_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"

namespace units {

bool Read_Text_File(std::string_view path, std::vector<std::string>& lines, std::string& why,
                    std::size_t max_lines) {
  lines.clear();
  why.clear();
  const int unit = Free_Unit(500, 999);
  if (unit < 0) {
    why = "No unit is free to read the file " + std::string(path);
    return false;
  }
  if (Open(unit, path, {.status = "old", .action = "read"}) != 0) {
    why = Last_Message();
    return false;
  }
  std::string record;
  int rc = 0;
  while (lines.size() < max_lines && (rc = Read_Record(unit, record)) == 0) lines.push_back(record);
  if (rc > 0) why = Unreadable_Line(unit);
  Close(unit);
  return rc <= 0;
}

namespace {

// The line (1-based) of the character at offset at, its line ends those of ftext::Text_Lines.
long long Line_Of_Offset(std::string_view text, std::size_t at) {
  long long line = 1;
  std::size_t i = 0;
  while (i < at) {
    const char c = text[i];
    if (c != '\n' && c != '\r') {
      ++i;
      continue;
    }
    ++line;
    std::size_t next = i + 1;
    if (c == '\r') {   // a run of CRs before an LF is one line end, a lone CR one
      std::size_t q = i;
      while (q < text.size() && text[q] == '\r') ++q;
      if (q < text.size() && text[q] == '\n') next = q + 1;
    }
    i = next;
  }
  return line;
}

bool Slurp(std::string_view path, std::string& text) {
  text.clear();
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    text.clear();
    return false;
  }
  return true;
}

}  // namespace

void Take_Text_Ends(std::string_view file, std::string& text, bool tell) {
  if (text.compare(0, ftext::Byte_Order_Mark.size(), ftext::Byte_Order_Mark) == 0)
    text.erase(0, ftext::Byte_Order_Mark.size());
  const std::size_t nul = ftext::Nul_Tail(text);
  if (nul == std::string::npos) return;
  long long nuls = 0;
  for (std::size_t i = nul; i < text.size(); ++i) nuls += text[i] == '\0';
  const long long line = Line_Of_Offset(text, nul);
  text.resize(nul);
  if (tell) Report_Nul_Tail(std::string(file), line, nuls);
}

bool Read_Whole_Text(std::string_view path, std::string& text) {
  if (!Slurp(path, text)) return false;
  Take_Text_Ends(path, text);
  return true;
}

bool Peek_Whole_Text(std::string_view path, std::string& text) {
  if (!Slurp(path, text)) return false;
  Take_Text_Ends(path, text, false);
  return true;
}

bool Read_Whole_Lines(std::string_view path, std::vector<std::string>& lines) {
  lines.clear();
  std::string text;
  if (!Read_Whole_Text(path, text)) return false;
  lines = ftext::Text_Lines(text);
  return true;
}

Text_Line_Reader::Text_Line_Reader(std::string_view path, bool tell)
    : path_(path), in_(path_, std::ios::binary), tell_(tell), opened_(static_cast<bool>(in_)) {}

namespace {
bool Blank_Or_Nul(char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

// Whether the stream holds from where it stands to its end nothing but NULs, blanks and line
// ends (nuls receives the NULs' count); when it does not, it is left where it stood, and
// the text found ahead is kept so that the lines before it are not looked past again.
bool Text_Line_Reader::Rest_Is_Blank(long long& nuls) {
  if (next_at_ < text_ahead_) return false;
  std::streambuf* b = in_.rdbuf();
  using traits = std::istream::traits_type;
  std::int64_t at = next_at_;
  for (auto c = b->sbumpc(); !traits::eq_int_type(c, traits::eof()); c = b->sbumpc(), ++at) {
    const char ch = traits::to_char_type(c);
    if (!Blank_Or_Nul(ch)) {
      text_ahead_ = at;
      in_.clear();
      in_.seekg(next_at_);
      return false;
    }
    nuls += ch == '\0';
  }
  return true;
}

bool Text_Line_Reader::Next(std::string& line) {
  line.clear();
  if (ended_ || !opened_) return false;
  std::size_t taken = 0;
  if (!ftext::Get_Line(in_, line, &taken)) {
    ended_ = true;
    return false;
  }
  line_at_ = next_at_;
  next_at_ += static_cast<std::int64_t>(taken);
  if (lines_ == 0 && ftext::Without_Byte_Order_Mark(line).size() != line.size()) {
    line.erase(0, ftext::Byte_Order_Mark.size());
    line_at_ += static_cast<std::int64_t>(ftext::Byte_Order_Mark.size());
  }
  ++lines_;
  const std::size_t nul = line.find('\0');
  if (nul == std::string::npos) return true;
  long long nuls = 0;
  for (std::size_t i = nul; i < line.size(); ++i) {
    if (!Blank_Or_Nul(line[i])) return true;
    nuls += line[i] == '\0';
  }
  if (!Rest_Is_Blank(nuls)) return true;
  // A block of NULs ends the file: the text ends at its first NUL.
  ended_ = true;
  nul_at_ = line_at_ + static_cast<std::int64_t>(nul);
  if (tell_) Report_Nul_Tail(path_, lines_, nuls);
  line.resize(nul);
  if (nul > 0) return true;
  --lines_;
  return false;
}

}  // namespace units
