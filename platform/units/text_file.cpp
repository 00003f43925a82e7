// Text files read whole through the units.
#include "platform/units/text_file.h"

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

}  // namespace units
