// FindFMT: checks one free-format data line against a pattern of field kinds and builds the
// column format that reads exactly those fields; a faulty line is reported in up to five
// message lines that quote it, point at the faulty character and give its line number.
#include "lib/text/findfmt.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "lib/text/text_internal.h"
#include "lib/text/text_utilities.h"
#include "platform/units/units.h"

namespace gemlat {

int FindFMT_Error_Code = 0;
int FindFMT_Line_Number = 0;
int FindFMT_Field_Number = 0;
Error_Lines_Type FindFMT_Messages;

namespace {

constexpr int kLineLength = 132;

// Texts of the codes -2 to 12 (48 characters each in the table, given here trimmed).
const std::array<std::string_view, 15> kMessages = {
    "FindFMT: data line FORTRAN read error nber:",
    "FindFMT: End of file !",
    "FindFMT: no error",
    "FindFMT: empty format descriptor (0 field) !",
    "FindFMT: data string, read error !",
    "FindFMT: integer field found real !",
    "FindFMT: doubled dot, sign or 'e' character !",
    "FindFMT: invalid character in an integer field !",
    "FindFMT: invalid field in format descriptor !",
    "FindFMT: invalid character in a numeric field !",
    "FindFMT: 0 character in current field !",
    "FindFMT: format string length exceeded !",
    "FindFMT: separator missing !",
    "FindFMT: incomplete E or D format !",
    "FindFMT: incomplete number !",
};

std::string_view Message_Text(int code) { return kMessages[static_cast<std::size_t>(code + 2)]; }

// v right-aligned in w columns, or w asterisks when it does not fit (as Iw output).
std::string Int_Field(long long v, int w) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// Sets message line n (1 to 5) to text, cut or padded to 132 columns.
void Set_Line(int n, std::string_view text) {
  FindFMT_Messages.Lines[static_cast<std::size_t>(n - 1)] = ftext::Fixed(text, kLineLength);
}

// Appends one line after those in use; when all five are taken the last one is replaced,
// so the record never holds more than five lines.
void Append_Line(std::string_view text) {
  if (FindFMT_Messages.Count < 0) FindFMT_Messages.Count = 0;
  if (FindFMT_Messages.Count < 5) ++FindFMT_Messages.Count;
  Set_Line(FindFMT_Messages.Count, text);
}

void Error_Report(std::string_view line, int pos) {
  Compose_FindFMT_Error(line, pos);
  Append_Line(std::string(" => Please check your input file at line: ") +
              Int_Field(FindFMT_Line_Number, 6) + " !");
}

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
bool Is_Exponent_Letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
bool Is_Sign(char c) { return c == '+' || c == '-'; }

}  // namespace

void Init_FindFMT(int start_line) {
  FindFMT_Line_Number = start_line;
  FindFMT_Messages.Count = 0;
  for (auto& l : FindFMT_Messages.Lines) l.assign(kLineLength, ' ');
}

void Advance_Line_Counter(int n) { FindFMT_Line_Number += n; }

std::vector<std::string> FindFMT_User_Lines(std::string_view file) {
  std::vector<std::string> out;
  for (int k = 0; k < FindFMT_Messages.Count && k < 5; ++k) {
    std::string l = FindFMT_Messages.Lines[static_cast<std::size_t>(k)];
    while (!l.empty() && l.back() == ' ') l.pop_back();
    // the routine's name at the head of a line gives way to the file's
    const std::size_t at = l.find("FindFMT: ");
    if (at != std::string::npos && l.find_first_not_of(' ') == at)
      l = l.substr(0, at) + (file.empty() ? std::string() : std::string(file) + ": ") + l.substr(at + 9);
    out.push_back(l);
  }
  return out;
}

void Compose_FindFMT_Error(std::string_view line, int p) {
  const int code = FindFMT_Error_Code;
  if (code == -1 || code == 0) return;
  std::string l1;
  if (code < -1) {
    l1 = " " + std::string(Message_Text(-2)) + Int_Field(-static_cast<long long>(code) - 100, 4);
  } else if (code <= 12) {
    l1 = " " + std::string(Message_Text(code));
  } else {
    l1 = " FMT decode error number:" + Int_Field(code, 2);
  }
  FindFMT_Messages.Count = 1;
  Set_Line(1, l1);

  int lt = text_detail::Len_Trim(line);
  if (lt < 1) lt = 1;
  const bool short_form = lt <= 129;
  std::string l2;
  if (short_form) {
    l2 = " '" + ftext::Fixed(line, static_cast<std::size_t>(lt)) + "'";
  } else {
    l2 = " " + std::string(line);
  }
  FindFMT_Messages.Count = 2;
  Set_Line(2, l2);

  if (p <= 0) return;
  std::string l3;
  if (short_form) {
    l3 = p == 1 ? std::string("   ^----") : " " + std::string(static_cast<std::size_t>(p), '-') + "^";
  } else {
    l3 = " " + std::string(static_cast<std::size_t>(p - 1), '-') + "^";
  }
  FindFMT_Messages.Count = 3;
  Set_Line(3, l3);   // cut at 132 columns
}

void Get_FindFMT_Field_Code(int& code, std::string_view pattern, int& pos, int nfields) {
  ++pos;
  code = 0;
  if (pos > nfields || pos > static_cast<int>(pattern.size())) return;
  const char c = pattern[static_cast<std::size_t>(pos - 1)];
  if (c == 'I') {
    code = -1;
  } else if (c == 'F') {
    code = -2;
  } else if (c >= '1' && c <= '9') {
    code = c;   // 49 to 57
  } else if (c >= 'A' && c <= 'E') {
    code = 58 + (c - 'A');
  } else {
    FindFMT_Error_Code = 6;
  }
}

void Scan_FindFMT_Text_Field(int& code, std::string_view line, int L, int& pos, int& N) {
  FindFMT_Error_Code = 0;
  N = 0;
  const int wmax = code - 48;
  auto at = [&](int k) { return line[static_cast<std::size_t>(k - 1)]; };   // k-th character
  if (pos >= L) return;   // used up: the whole field width, no skip
  if (pos > 1) {
    const char c = at(pos + 1);
    ++pos;
    if (c != ' ' && c != '\t') {
      FindFMT_Error_Code = 10;
      return;
    }
    ++N;
  }
  while (pos < L && at(pos + 1) == ' ') {
    ++pos;
    ++N;
  }
  if (pos >= L) return;
  int J = 0;
  while (J < wmax && pos < L && at(pos + 1) != ' ' && at(pos + 1) != '\t') {
    ++pos;
    ++J;
  }
  if (J == 0) {
    FindFMT_Error_Code = 8;
    ++pos;   // the tab where the word should begin
    return;
  }
  code = 48 + J;
}

void Scan_FindFMT_Number_Field(int code, std::string& line, int L, int& pos, int& W) {
  FindFMT_Error_Code = 0;
  W = 0;
  const bool real = code == -2;
  const int P0 = pos;
  bool sign = false, dot = false;
  auto fail = [&](int e) { FindFMT_Error_Code = e; };

  // leading blanks and sign
  char c0 = 0;
  for (;;) {
    // The field ends; W = 0 is turned into error 8 by the caller. A sign alone is no number.
    if (pos >= L) return sign ? fail(12) : void();
    ++pos;
    ++W;
    char& c = line[static_cast<std::size_t>(pos - 1)];
    if (c == '\t') {
      if (W == 1 && pos != 1) {
        c = ' ';
        continue;
      }
      if (sign) return fail(12);
      --pos;
      --W;
      return;
    }
    if (Is_Sign(c)) {
      if (sign) return fail(4);
      sign = true;
      continue;
    }
    if (c == ' ') {
      if (sign) return fail(12);
      continue;
    }
    c0 = c;
    break;
  }

  // the first significant character
  if (P0 > 1 && W == 1) return fail(10);
  // Whether the mantissa holds a digit: a point and a sign without one ("-.", ".", "-.E1")
  // are no number, which the column read would take as zero.
  bool digit = Is_Digit(c0);
  const auto end_of_field = [&] {
    if (!digit) fail(12);
  };
  if (c0 == '.') {
    if (!real) return fail(3);
    dot = true;
  } else if (Is_Exponent_Letter(c0)) {
    return fail(real ? 11 : 5);
  } else if (!Is_Digit(c0)) {
    return fail(7);
  }

  // the body
  char prev = c0;
  bool exponent = false;
  for (;;) {
    if (pos >= L) return end_of_field();
    const char c = line[static_cast<std::size_t>(pos)];
    ++pos;
    ++W;
    if (c == '.') {
      if (dot) return fail(4);
      if (!real) return fail(3);
      dot = true;
    } else if (c == ' ' || c == '\t') {
      if (Is_Sign(prev)) return fail(12);
      --pos;
      --W;
      return end_of_field();
    } else if (Is_Sign(c)) {
      if (Is_Sign(prev)) return fail(4);
      if (!(real && Is_Exponent_Letter(prev))) {
        --pos;
        --W;
        return end_of_field();   // the sign starts the next field
      }
    } else if (Is_Exponent_Letter(c)) {
      if (!real) return fail(5);
      if (Is_Sign(prev)) return fail(11);
      if (prev == c) return fail(4);
      if (!digit) return fail(12);
      exponent = true;
    } else if (!Is_Digit(c)) {
      return fail(7);
    } else if (!exponent) {
      digit = true;
    }
    prev = c;
  }
}

void Add_FindFMT_Field(int code, int& W, int& p, std::string& format) {
  const int len = static_cast<int>(format.size());
  auto put = [&](char c) {
    ++p;
    if (p > len) {
      FindFMT_Error_Code = 9;
      return false;
    }
    format[static_cast<std::size_t>(p - 1)] = c;
    return true;
  };
  auto put_text = [&](std::string_view s) {
    for (char c : s)
      if (!put(c)) return false;
    return true;
  };
  // The decimal digits of v, as std::to_string writes them, without a string made for them.
  char digits[16];
  auto decimal = [&](int v) {
    const char* const end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    return std::string_view(digits, static_cast<std::size_t>(end - digits));
  };
  if (code < 0) {
    // all digits of the width, so that widths of 100 to 109 (and beyond 999) stay right
    if (!put(code == -1 ? 'i' : 'f') || !put_text(decimal(W))) return;
    if (code == -2 && !put_text(".0")) return;
  } else {
    if (W == 0) {
      if (!put('a')) return;
    } else {
      if (!put_text("tr") || !put_text(decimal(W)) || !put_text(",a")) return;
      p = text_detail::Len_Trim(format);
    }
    if (!put_text(decimal(code - 48))) return;
  }
  put(',');
}

void FindFMT(int unit, std::string& line, std::string_view pattern, std::string& format,
             std::optional<int> echo_unit) {
  if (format.empty()) format.assign(512, ' ');
  if (line.empty()) line.assign(512, ' ');
  ftext::Assign(format, "()");
  int fpos = 1;
  FindFMT_Error_Code = 0;
  FindFMT_Field_Number = 0;
  const int nfields = text_detail::Len_Trim(pattern);
  ++FindFMT_Line_Number;

  if (nfields == 0) {
    FindFMT_Error_Code = 1;
    Error_Report(line, 0);
    return;
  }
  const std::string pat = ftext::Upper(pattern);

  int L = 0;
  if (unit > 0) {
    // The record is read into a buffer of the thread's, which keeps its room from one line to
    // the next.
    thread_local std::string record;
    for (;;) {
      const int st = units::Read_Record(unit, record);
      if (st == -1) {
        FindFMT_Error_Code = -1;
        Append_Line(std::string(" => Non FATAL End of file !,  logical unit: ") + Int_Field(unit, 4));
        return;
      }
      if (st != 0) {
        FindFMT_Error_Code = -100 - st;
        Error_Report(line, 0);
        // Why the unit could not give the line (too long for any format, a fault of the device).
        Append_Line(" => " + units::Last_Message());
        return;
      }
      ftext::Assign(line, record);
      // Left-adjusted in place (as Adjustl, without a new string of the line's length).
      const std::size_t lead = line.find_first_not_of(' ');
      if (lead != std::string::npos && lead > 0) {
        std::memmove(line.data(), line.data() + lead, line.size() - lead);
        std::memset(line.data() + line.size() - lead, ' ', lead);
      }
      // Its trimmed length, from the record (the line is the record cut or padded with blanks
      // and moved lead columns left), not from the blanks that pad it.
      L = lead == std::string::npos
              ? 0
              : text_detail::Len_Trim(std::string_view(record).substr(0, std::min(record.size(), line.size()))) -
                    static_cast<int>(lead);
      if (echo_unit && *echo_unit > 0) units::Write_Record(*echo_unit, ftext::Trim(line));
      if (line[0] == '!' || line[0] == '#' || L == 0) {
        ++FindFMT_Line_Number;
        continue;
      }
      break;
    }
  } else {
    L = text_detail::Len_Trim(line);
  }

  int pos = 0;    // characters of the line consumed
  int ppos = 0;   // pattern position
  bool used_up = false;
  for (int field = 1; field <= nfields; ++field) {
    FindFMT_Field_Number = field;
    int code = 0;
    Get_FindFMT_Field_Code(code, pat, ppos, nfields);
    if (FindFMT_Error_Code != 0) {
      Error_Report(line, pos);
      return;
    }
    int W = 0;
    if (used_up) {
      W = 1;   // columns beyond the line read as zero or blanks
    } else if (code < 0) {
      Scan_FindFMT_Number_Field(code, line, L, pos, W);
      if (FindFMT_Error_Code != 0) {
        Error_Report(line, pos);
        return;
      }
      if (W == 0) {
        FindFMT_Error_Code = 8;   // nothing at all for the field: the code alone
        return;
      }
    } else {
      Scan_FindFMT_Text_Field(code, line, L, pos, W);
      if (FindFMT_Error_Code != 0) {
        Error_Report(line, pos);
        return;
      }
    }
    Add_FindFMT_Field(code, W, fpos, format);
    if (FindFMT_Error_Code != 0) {
      Error_Report(line, pos);
      return;
    }
    if (pos >= L) used_up = true;
  }
  // The last comma becomes the closing parenthesis. Every field ends with its comma, the
  // last one at fpos, with blanks after it (the format is 512 characters long, mostly
  // blanks): no search for it.
  const std::size_t end = static_cast<std::size_t>(fpos);
  if (fpos >= 1 && end <= format.size() && format[end - 1] == ',' &&
      ftext::Len_Trim(std::string_view(format).substr(end)) == 0) {
    format[end - 1] = ')';
    return;
  }
  const std::size_t last_comma = format.rfind(',');
  if (last_comma != std::string::npos) format[last_comma] = ')';
}

}  // namespace gemlat
