#include "tools/pairan/pdf_stops.h"

#include <string>

#include "platform/os/stop.h"
#include "platform/units/units.h"

namespace pairan {

namespace {

std::string Trimmed(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

[[noreturn]] void Stop_With(std::string_view message, std::string_view closing) {
  units::Write_Record(units::STDOUT_UNIT, "");
  units::Write_Record(units::STDOUT_UNIT, " => " + Trimmed(message));
  units::Write_Record(units::STDOUT_UNIT, closing);
  Wait_For_Enter();
  osys::Stop_Program({}, osys::Stop_Kind::Fatal);
}

}  // namespace

void Wait_For_Enter() {
  units::Write_Record(units::STDOUT_UNIT, "");
  units::Write_Partial(units::STDOUT_UNIT, " => Press <enter> to finish ");
  units::Flush(units::STDOUT_UNIT);
  std::string answer;
  units::Read_Record(units::STDIN_UNIT, answer);   // end of input returns at once
  units::Write_Record(units::STDOUT_UNIT, "");
}

void Abort_Program(std::string_view message) { Stop_With(message, " => Pairan aborted! "); }

void Terminate_With_Message(std::string_view message) {
  Stop_With(message, " => Program terminated! ");
}

}  // namespace pairan
