// Lines of text files and typed fields as std::string: blanks, tabs and a carriage return
// at the end are trimmed, leading blanks and tabs dropped (or blanks and tabs, and carriage
// returns, at both ends), columns taken safely; a text split into its lines.
#pragma once

#include <cctype>
#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace ftext {

// Without trailing blanks, tabs and carriage returns.
inline std::string Trim_Line(std::string_view s) {
  const auto e = s.find_last_not_of(" \t\r");
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}
// Without leading blanks and tabs.
inline std::string Left_Line(std::string_view s) {
  const auto p = s.find_first_not_of(" \t");
  return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}
// Without leading blanks and tabs and without trailing blanks, tabs and carriage returns:
// the text of a line, Left_Line(Trim_Line(s)).
inline std::string Trimmed_Line(std::string_view s) { return Left_Line(Trim_Line(s)); }
// Without leading and trailing blanks and tabs.
inline std::string Trimmed_Both_Tabs(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return std::string();
  return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}
// Without leading and trailing blanks, tabs and carriage returns.
inline std::string Trimmed_Both_Tabs_Cr(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return std::string();
  return std::string(s.substr(b, s.find_last_not_of(" \t\r") - b + 1));
}
// The first n characters (all of a shorter text).
inline std::string Cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }
// From 0-based column col to the end (empty past the end).
inline std::string From(std::string_view s, std::size_t col) {
  return s.size() > col ? std::string(s.substr(col)) : std::string();
}

// The UTF-8 byte-order mark (EF BB BF) that some editors write before the first line of a
// text file. It is no character of the line: a reader takes the first line without it.
inline constexpr std::string_view Byte_Order_Mark = "\xEF\xBB\xBF";
inline std::string_view Without_Byte_Order_Mark(std::string_view first_line) {
  return first_line.substr(0, Byte_Order_Mark.size()) == Byte_Order_Mark ? first_line.substr(Byte_Order_Mark.size())
                                                                        : first_line;
}

// A block of NUL bytes that ends a file: from a NUL byte to the end of the file nothing but
// NULs, blanks and line ends. Such a block is no text of the file (a crash during a write,
// or a file padded to its block size, leaves it): every reader takes the file as ending at
// its first NUL, the text of the line before it being the file's last line, and says so.
// The offset of the block's first NUL in the text, or npos when the text ends in no such block.
inline std::size_t Nul_Tail(std::string_view text) {
  std::size_t k = text.size();
  std::size_t first = std::string_view::npos;
  while (k > 0) {
    const char c = text[k - 1];
    if (c == '\0') first = k - 1;
    else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    --k;
  }
  return first;
}
// What a reader says of such a block: "line L of FILE begins a block of N NUL bytes that ends
// the file: it is passed over (the file may not have been written whole)".
inline std::string Nul_Tail_Note(std::string_view file, long long line, long long bytes) {
  return "line " + std::to_string(line) + " of " + std::string(file) + " begins a block of " + std::to_string(bytes) +
         " NUL bytes that ends the file: it is passed over (the file may not have been written whole)";
}

// A text as a message shows it: a tab as <TAB>, a NUL byte as <NUL>, any other control
// character as its code in angle brackets.
inline std::string Visible(std::string_view s) {
  std::string out;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) out += c;
    else if (c == '\t') out += "<TAB>";
    else if (b == 0) out += "<NUL>";
    else out += "<" + std::to_string(b) + ">";
  }
  return out;
}

// The column (1-based) of the first tab that stands among the fixed columns of a record:
// before its last character that is not a blank, a tab or a carriage return, and within its
// first `columns` columns; 0 when there is none. A tab is one character where it stands for
// several columns: the fields after it are no longer those of a fixed format, and the blank
// a format would make of it joins the numbers on both sides.
inline std::size_t Tab_Among_Columns(std::string_view s, std::size_t columns = std::string_view::npos) {
  const std::size_t last = s.find_last_not_of(" \t\r");
  if (last == std::string_view::npos) return 0;
  const std::size_t tab = s.find('\t');
  if (tab == std::string_view::npos || tab >= last || tab >= columns) return 0;
  return tab + 1;
}

// The lines of a text as the units read a file: each ends at LF, CR LF or a lone CR (a run
// of CRs before an LF is one line end); a last line without a line end counts, an empty
// text has none.
inline std::vector<std::string> Text_Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\n' && c != '\r') {
      ++i;
      continue;
    }
    lines.emplace_back(text.substr(start, i - start));
    std::size_t next = i + 1;
    if (c == '\r') {
      std::size_t q = i;
      while (q < text.size() && text[q] == '\r') ++q;
      if (q < text.size() && text[q] == '\n') next = q + 1;
    }
    start = i = next;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// The next line of a stream, as the units read a file and Text_Lines splits a text: it ends
// at LF, CR LF or a lone CR (a run of CRs before an LF is one line end, each of a run before
// anything else one), a last line without a line end counts. std::getline's contract
// otherwise: the stream fails when no character is left. consumed, when given, receives the
// count of bytes taken from the stream (the line and its end).
inline std::istream& Get_Line(std::istream& in, std::string& line, std::size_t* consumed = nullptr) {
  line.clear();
  struct Count {
    std::size_t* to;
    std::size_t n = 0;
    ~Count() {
      if (to) *to = n;
    }
  } taken{consumed};
  const std::istream::sentry ok(in, true);
  if (!ok) return in;
  using traits = std::istream::traits_type;
  std::streambuf* b = in.rdbuf();
  for (bool any = false;; any = true) {
    const auto c = b->sbumpc();
    if (traits::eq_int_type(c, traits::eof())) {
      in.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
      return in;
    }
    ++taken.n;
    if (c == '\n') return in;
    if (c == '\r') {
      int run = 1;
      while (b->sgetc() == '\r') {
        b->sbumpc();
        ++run;
        ++taken.n;
      }
      if (b->sgetc() == '\n') {
        b->sbumpc();
        ++taken.n;
      } else {
        // Lone CRs: each one ends a line; those after the first end the next (empty) lines.
        while (--run > 0 && !traits::eq_int_type(b->sputbackc('\r'), traits::eof())) --taken.n;
      }
      return in;
    }
    line.push_back(traits::to_char_type(c));
  }
}

}  // namespace ftext
