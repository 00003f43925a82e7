/*
 * Formats messages with a " => " prefix and writes them as records to the given unit, or to
 * standard output.
 */
#include "lib/text/console_messages.h"

#include <string>

#include "platform/os/command_line.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

void Info_Message_Console(std::string_view text, std::optional<int> unit) {
  units::Write_Record(unit.value_or(units::STDOUT_UNIT), " => " + std::string(text));
}

void Error_Message_Console(std::string_view text, std::optional<int> unit, std::optional<std::string_view> routine,
                           std::optional<bool> fatal) {
  const int u = unit.value_or(units::STDOUT_UNIT);
  if (routine) units::Write_Record(u, " => Error in Subroutine: " + std::string(ftext::Trim(*routine)));
  units::Write_Record(u, " => Message Error: " + std::string(ftext::Trim(text)));
  // An absent flag counts as not fatal. The prompt precedes the stop, so that a user can read the
  // message before the program ends.
  if (fatal && *fatal) {
    units::Write_Record(u, " => Fatal error: the program stops here.");
    osys::Wait_For_Enter(" => Press <enter> to finish ");
    osys::Stop_Program({}, osys::Stop_Kind::Fatal);
  }
}

}  // namespace gemlat
