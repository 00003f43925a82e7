// The stop routine: final message on unit 6, every unit flushed, exit status 0, 1 or 2.
#include "platform/os/stop.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/os/command_line.h"
#include "platform/os/os.h"
#include "platform/units/units.h"

namespace osys {
namespace {
std::function<void(int)>& Stop_Hook() {
  static std::function<void(int)> h;
  return h;
}
}  // namespace

std::function<void(int status)> Set_Stop_Hook(std::function<void(int status)> hook) {
  std::function<void(int)> before = std::move(Stop_Hook());
  Stop_Hook() = std::move(hook);
  return before;
}

void Stop_Program(std::string_view message, Stop_Kind kind) {
  int status = kind == Stop_Kind::Usage ? 2 : kind == Stop_Kind::Fatal ? 1 : 0;
  if (!message.empty()) units::Write_Record(units::STDOUT_UNIT, message);
  // A normal end whose files could not be written whole is a failed run.
  status = Checked_End_Status(status);
  // A replacement its owner did not complete is abandoned: the old file stays whole.
  Abandon_File_Replacements();
  std::fflush(nullptr);
  if (Stop_Hook()) {
    Stop_Hook()(status);
    // A hook that comes back must not let the program run on past its end.
    std::_Exit(status);
  }
  std::exit(status);
}
}  // namespace osys
