/*
 * Appends one notice to the listing on unit 7, and writes nothing while that unit is not open.
 */
#include "refine/base/not_written.h"

#include <string>

#include "platform/units/units.h"

namespace rivano {

void Report_Not_Written(std::string_view kind) {
  constexpr int listing = 7;
  if (!units::Inquire_Unit(listing).opened) return;
  units::Write_Record(listing, " => " + std::string(kind) + " file not written by this version");
}

}  // namespace rivano
