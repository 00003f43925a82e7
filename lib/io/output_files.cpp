// Whole-file writer of the structure writers.
#include "lib/io/output_files.h"

#include "lib/io/structure_io.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat::io_detail {

bool Write_Text_File(std::string_view filename, const std::vector<std::string>& lines) {
  const std::string name(ftext::Trim(filename));
  int unit = -1;
  // A file already open gives up its unit, and that number is used again below.
  if (units::Inquire_Name(name, unit) && unit > 0) {
    units::Close(unit);
  } else {
    Get_Free_Logical_Unit(unit);
  }
  if (unit < 0) {
    Set_Structure_IO_Error(" No free logical unit to write the file " + name);
    return false;
  }
  if (units::Open_Replacement(unit, name, {.action = "write"}) != 0) {
    Set_Structure_IO_Error(" The file " + name + " cannot be written: " + units::Last_Message());
    return false;
  }
  bool ok = true;
  // After the first failed record the remaining lines are skipped.
  for (const std::string& l : lines) ok = ok && units::Write_Record(unit, l) == 0;
  // Close stands first in the test so that it runs even after a failed write. A failing close
  // counts as a failed write too, since the file is not complete before it.
  if (units::Close(unit) != 0 || !ok) {
    Set_Structure_IO_Error(" Error writing the file " + name);
    return false;
  }
  return true;
}

}  // namespace gemlat::io_detail
