#include "plot/io/control_files.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"

namespace grafel {

namespace {

// The text after the last path separator (either kind).
std::string File_Part(const std::string& f) {
  const std::size_t p = f.find_last_of("/\\");
  return p == std::string::npos ? f : f.substr(p + 1);
}

}  // namespace

bool Needs_No_Data_File(const std::string& pcr, std::string* note) {
  if (note) note->clear();
  // A look at the file: the run that reads it tells a block of NULs that ends it.
  std::string whole;
  units::Peek_Whole_Text(pcr, whole);
  std::vector<std::string> lines = ftext::Text_Lines(whole);
  if (lines.size() > 7) lines.resize(7);
  for (std::size_t i = 0; i < std::min<std::size_t>(4, lines.size()); ++i)
    if (lines[i].find("NPATT") != std::string::npos) return true;
  for (std::size_t i = 0; i < std::min<std::size_t>(6, lines.size()); ++i) {
    if (lines[i].find("!Job") == std::string::npos) continue;
    if (i + 1 >= lines.size()) return false;
    // The first value of the line, list-directed ("1*2" is 2, "2,5" is 2).
    int job = 0;
    fortio::Targets t(job);
    fortio::String_Source src(lines[i + 1]);
    fortio::List_Rest rest;
    fortio::List_Given given;
    const fortio::Status st = fortio::Read_List_Records(src, t.view(), rest, given);
    if (st.ok() && given.given[0]) return job == 2 || job == -2 || job == 3 || job == -3;
    if (note)
      *note = "line " + std::to_string(i + 2) + " of " + File_Part(pcr) + ", the job code after !Job: " +
              (st.ok() ? fortio::No_Value_Why(given, 0) : fortio::List_Failure_Why(st)) +
              ": the run is taken as needing a data file";
    return false;
  }
  return false;
}

}  // namespace grafel
