/*
 * Replaces a text file in one go: open, write the records, close. The result speaks of the open
 * alone; a write that fails afterwards still returns true, and is left to the units' own record of
 * failed writes.
 */
#include "refine/base/record_file.h"

#include "lib/text/text_utilities.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"

namespace rivano {

bool Write_Record_File(const std::string& name, const std::vector<std::string>& lines, std::string_view what) {
  int unit = 0;
  gemlat::Get_Free_Logical_Unit(unit);
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  // A unit of 0 or less counts as none free, and the open is then not tried.
  if (unit <= 0 || units::Open(unit, name, o) != 0) {
    Write_Screen_Line(" => The " + std::string(what) + " " + name + " cannot be opened: it is not written");
    return false;
  }
  units::Write_Records(unit, lines);
  units::Close(unit);
  return true;
}

bool Write_Record_File_On(int unit, const std::string& name, const std::vector<std::string>& lines,
                          std::string_view what) {
  int open_unit = -1;
  // A file already open under this name is closed on its own unit before it is replaced.
  if (units::Inquire_Name(name, open_unit) && open_unit > 0) unit = open_unit;
  units::Close(unit);
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  if (units::Open(unit, name, o) != 0) {
    Write_Screen_Line(" => The " + std::string(what) + " " + name + " cannot be opened: it is not written");
    return false;
  }
  units::Write_Records(unit, lines);
  units::Close(unit);
  return true;
}

}  // namespace rivano
