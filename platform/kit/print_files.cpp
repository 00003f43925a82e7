// The kit's file information and printing: the size and local time of a file, a text file
// set as PostScript pages and handed to the print command by argument vector.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "platform/kit/backend.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"

namespace kit {

// Trailing blanks are cut from the name first. A missing file or a directory gives the default
// File_Info; if the time can't be converted, only the size is filled in.
File_Info IOsFileInfo(std::string_view file) {
  File_Info info;
  std::string name(file);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  const osys::File_Attributes a = osys::Get_Attributes(name);
  if (!a.exists || a.is_directory) return info;
  info.size = static_cast<long long>(a.size);
  // The attribute is in milliseconds and time_t in seconds; the fraction is dropped.
  const std::time_t t = static_cast<std::time_t>(a.modified_ms / 1000);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return info;
  info.year = tm.tm_year + 1900;
  info.month = tm.tm_mon + 1;
  info.day = tm.tm_mday;
  info.hour = tm.tm_hour;
  info.minute = tm.tm_min;
  info.second = tm.tm_sec;
  return info;
}

namespace {

struct Print_State {
  // Option 5 is the orientation (1 landscape, otherwise portrait) and option 101 the lines per
  // page.
  std::map<int, int> options{{5, 2}, {101, 66}};
  std::vector<std::string> command;   // empty: the default
};
Print_State& P() {
  static Print_State p;
  return p;
}

// A text for a PostScript string: backslashes and parentheses escaped, other bytes outside
// printable ASCII written as octal escapes.
std::string Ps_String(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\\' || c == '(' || c == ')') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "    ";
    } else if (c < 32 || c > 126) {
      char buf[8];
      // Always three octal digits, so that a digit following in the text isn't read as part of the
      // escape: byte 233 becomes \351.
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

// A refused option or value sets the error and leaves the earlier setting in force.
void WPrintOptions(int option, int value) {
  if (option == 5 && (value == 1 || value == 2)) P().options[5] = value;
  else if (option == 101 && value >= 20 && value <= 200) P().options[101] = value;
  else Kit_Set_Error(Err_Out_Of_Range);
}
int Print_Option(int option) {
  auto it = P().options.find(option);
  return it == P().options.end() ? 0 : it->second;
}
void Set_Print_Command(const std::vector<std::string>& argv) { P().command = argv; }
// A command given to Set_Print_Command comes first, then the words of RVS_PRINT_COMMAND, then lpr.
// Setting an empty command brings back the last two.
std::vector<std::string> Print_Command() {
  if (!P().command.empty()) return P().command;
  std::vector<std::string> words = Command_Words(IOsVariable("RVS_PRINT_COMMAND"));
  if (words.empty()) words = {"lpr"};
  return words;
}

std::string Text_To_PostScript(std::string_view text, std::string_view title, int lines_per_page,
                               bool landscape) {
  lines_per_page = std::clamp(lines_per_page, 20, 200);
  // A4 in points; the lines fill the height between margins of 36 points.
  const double page_w = landscape ? 842.0 : 595.0, page_h = landscape ? 595.0 : 842.0;
  // With 66 lines in portrait the line distance is 770 / 66 = 11.67 points and the font size
  // 10.14. The cap of 12 keeps the type from growing when there are few lines per page.
  const double lead = (page_h - 72.0) / lines_per_page;
  const double size = std::min(lead / 1.15, 12.0);
  std::vector<std::string> lines;
  {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view l = text.substr(start, end - start);
      // Files with CR LF line ends would otherwise print the CR as a character.
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      lines.emplace_back(l);
      start = end + 1;
      if (end == text.size()) break;
    }
    // A closing newline leaves one empty entry at the end, which would push a text of exactly 66
    // lines onto a second page. Only one is removed, so further blank lines at the end still
    // count.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
  }
  // Rounds up: 67 lines at 66 per page give 2 pages. An empty text still gives one blank page.
  const int pages = std::max<int>(1, (static_cast<int>(lines.size()) + lines_per_page - 1) / lines_per_page);
  std::ostringstream ps;
  ps << "%!PS-Adobe-3.0\n%%Title: " << Ps_String(title) << "\n%%Pages: " << pages
     << "\n%%DocumentMedia: A4 595 842 0 () ()\n%%Orientation: " << (landscape ? "Landscape" : "Portrait")
     << "\n%%EndComments\n";
  char buf[128];
  for (int p = 0; p < pages; ++p) {
    ps << "%%Page: " << p + 1 << " " << p + 1 << "\n";
    // Turns the page and shifts it back onto the sheet. It's repeated on each page, as is the
    // font, because showpage resets the graphics state.
    if (landscape) ps << "90 rotate 0 -595 translate\n";
    std::snprintf(buf, sizeof buf, "/Courier findfont %.2f scalefont setfont\n", size);
    ps << buf;
    for (int k = 0; k < lines_per_page; ++k) {
      const std::size_t i = static_cast<std::size_t>(p) * lines_per_page + k;
      if (i >= lines.size()) break;
      // The first baseline lies one line distance below the top margin and the last one on the
      // bottom margin: at 66 lines in portrait, 794.33 down to 36.
      std::snprintf(buf, sizeof buf, "36 %.2f moveto ", page_h - 36.0 - (k + 1) * lead);
      ps << buf << "(" << Ps_String(lines[i]) << ") show\n";
    }
    (void)page_w;
    ps << "showpage\n";
  }
  ps << "%%EOF\n";
  return ps.str();
}

bool Print_PostScript_File(std::string_view ps_file) {
  std::vector<std::string> argv = Print_Command();
  // The file goes in as one argument of its own, so blanks in its name don't split it.
  argv.emplace_back(ps_file);
  Note("print " + Quote(ps_file));
  // The status decides the result: 0 is success, a positive one sets Err_Command, and a negative
  // one returns false without setting an error here.
  const int status = IOsCommand(argv, Os_Wait);
  if (status != 0) {
    if (status > 0) Kit_Set_Error(Err_Command);
    return false;
  }
  return true;
}

// Reads the whole file, sets it as PostScript with the current options, writes that to a temporary
// file and prints it. The file's name without trailing blanks becomes the document title.
bool WPrintTextFile(std::string_view file) {
  std::string name(file);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    Kit_Set_Error(Err_File);
    Note("print " + Quote(name) + " -> cannot be read");
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const std::string ps = Text_To_PostScript(text.str(), name, Print_Option(101), Print_Option(5) == 1);
  std::string dir = IOsVariable("TMPDIR");
  if (dir.empty()) dir = "/tmp";
  static int serial = 0;
  // The process number and a counter keep the names apart between running programs and between
  // calls in one program.
  const std::string ps_file = dir + "/rvs-print-" + std::to_string(static_cast<long>(::getpid())) + "-" +
                              std::to_string(++serial) + ".ps";
  if (!osys::Write_File_Atomically(ps_file, ps)) {
    Kit_Set_Error(Err_File);
    return false;
  }
  const bool ok = Print_PostScript_File(ps_file);
  // Removed whether or not printing worked, as soon as the command has returned, so a print
  // command must have read or copied the file by then.
  osys::Delete_File(ps_file);
  return ok;
}

bool IGrHardcopyTextFile(std::string_view file) { return WPrintTextFile(file); }

}  // namespace kit
