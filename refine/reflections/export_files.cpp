#include "refine/reflections/export_files.h"

#include "platform/units/units.h"
#include "refine/base/message_sink.h"

namespace rivano {

bool Create_Export_File(int unit, const std::string& name) {
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  if (unit < 0 || units::Open(unit, name, o) != 0) {
    Write_Screen_Line(" => Error opening the file " + name);
    return false;
  }
  return true;
}

int Create_Export_File(const std::string& name) {
  const int u = units::Free_Unit(1, 499);
  return Create_Export_File(u, name) ? u : -1;
}

}  // namespace rivano
