/*
 * Keeps a five-entry list in memory and as text, one entry per line; names pass through the same
 * cut on adding, writing and parsing, so they compare equal after a round trip.
 */
#include "plot/io/recent_files.h"

#include <fstream>
#include <iterator>

#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/text_file.h"

namespace grafel {

namespace {
std::string Cut(std::string_view s) {
  // The cut comes before the trim, so leading blanks count towards the 200 characters.
  s = ftext::Trim(s.substr(0, std::min<std::size_t>(s.size(), 200)));
  return std::string(s);
}
}  // namespace

void Add_Recent_File(Recent_List& list, std::string_view name) {
  const std::string n = Cut(name);
  int p = 0;
  // No break on a match: with a name at entries 1 and 3, p ends as 3 and the swap runs.
  for (int k = 0; k < 5; ++k)
    if (Cut(list[static_cast<std::size_t>(k)]) == n) p = k + 1;
  if (p == 1) return;
  if (p >= 2) {
    list[static_cast<std::size_t>(p - 1)] = list[0];
    list[0] = n;
    return;
  }
  // Runs from the bottom up so that no entry is overwritten before it is copied; the fifth drops
  // out.
  for (int k = 4; k >= 1; --k) list[static_cast<std::size_t>(k)] = list[static_cast<std::size_t>(k - 1)];
  list[0] = n;
}

bool Write_Recent_Files_List(const Recent_List& list, const std::string& path) {
  std::string text;
  for (const std::string& e : list) text += Cut(e) + "\n";
  return osys::Write_File_Atomically(path, text);
}

void Parse_Recent_Files(Recent_List& list, std::string_view text) {
  std::size_t a = 0;
  // A final newline adds no entry, but a blank line between others empties its slot.
  for (int i = 0; i < 5 && a < text.size(); ++i) {
    std::size_t e = text.find('\n', a);
    if (e == std::string_view::npos) e = text.size();
    std::string_view line = text.substr(a, e - a);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    list[static_cast<std::size_t>(i)] = Cut(line);
    a = e + 1;
  }
}

void Read_Recent_Files_List(Recent_List& list, const std::string& path) {
  if (!osys::File_Exists(path)) return;
  std::string text;
  if (!units::Read_Whole_Text(path, text)) return;
  Parse_Recent_Files(list, text);
}

}  // namespace grafel
