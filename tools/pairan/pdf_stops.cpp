/*
 * Ends a run that cannot go on. Both stop functions pass their message and their own closing line
 * to one routine, which writes to the console, to unit Lun_Out when that is open, and then to
 * standard error. Each unit is flushed before the wait for the Enter key, so the reason is already
 * out while the program waits.
 */
#include "tools/pairan/pdf_stops.h"

#include <string>

#include "platform/os/command_line.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/pairan/pdf_data.h"

namespace pairan {

namespace {

[[noreturn]] void Stop_With(std::string_view message, std::string_view closing) {
  units::Write_Record(units::STDOUT_UNIT, "");
  units::Write_Record(units::STDOUT_UNIT, " => " + ftext::Trimmed(message));
  units::Write_Record(units::STDOUT_UNIT, closing);
  units::Flush(units::STDOUT_UNIT);
  // The listing ends with the reason too, as standard error does.
  if (units::Inquire_Unit(Lun_Out).opened) {
    units::Write_Record(Lun_Out, "");
    units::Write_Record(Lun_Out, " => " + ftext::Trimmed(message));
    units::Write_Record(Lun_Out, closing);
    units::Flush(Lun_Out);
  }
  std::string what = ftext::Trimmed(message);
  // With nothing but blanks in the message the search gives npos, and erase then empties the
  // string.
  what.erase(0, what.find_first_not_of(' '));
  osys::Error_Line("Pairan", what);
  Wait_For_Enter();
  osys::Stop_Program({}, osys::Stop_Kind::Fatal);
}

}  // namespace

void Wait_For_Enter() {
  if (!osys::Terminal_Input()) return;
  units::Write_Record(units::STDOUT_UNIT, "");
  osys::Wait_For_Enter(" => Press <enter> to finish ");
  units::Write_Record(units::STDOUT_UNIT, "");
}

void Abort_Program(std::string_view message) { Stop_With(message, " => Pairan aborted! "); }

void Terminate_With_Message(std::string_view message) {
  Stop_With(message, " => Program terminated! ");
}

}  // namespace pairan
