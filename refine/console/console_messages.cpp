#include "refine/console/console_messages.h"

#include "platform/fortio/fortio.h"
#include "platform/os/command_line.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/model/stop_request.h"

namespace rivanoc {
namespace {

bool Own_Prefix(std::string_view t) { return !t.empty() && (t[0] == '=' || (t.size() > 1 && t[1] == '=')); }

// One line of standard input; an end of input gives an empty line.
std::string Read_Line() {
  std::string answer;
  if (units::Read_Record(units::STDIN_UNIT, answer) != 0) answer.clear();
  return answer;
}

std::string Read_Answer() {
  if (!Console().Interactive) return std::string();
  return Read_Line();
}

}  // namespace

void Console_Messages::Screen_Line(std::string_view text) { units::Write_Record(units::STDOUT_UNIT, text); }

std::string Console_Messages::Input_Line() { return Read_Answer(); }

void Console_Messages::Stop_Warning_Box(std::string_view text, bool) {
  // The box is a line of the message unit, like every other line of the run.
  rivano::Write_Screen_Line(text);
}

void Console_Messages::Fatal_Line(std::string_view text) {
  if (Kept_Fatal_Lines != nullptr) Kept_Fatal_Lines->emplace_back(text);
}

std::string Console_Messages::Values_Line(std::string_view text, int ival, float rval, int mode) {
  std::string line = std::string(Own_Prefix(text) ? "" : " =>") + " " + std::string(ftext::Trim(text));
  if (mode == 1) line += fortio::Format("(I8)", ival);
  else if (mode == 2) line += fortio::Format("(F16.4)", rval);
  else if (mode == 3) line += fortio::Format("(I8,A,F16.4)", ival, " and ", rval);
  return line;
}

Console_Messages& Console() {
  static Console_Messages c = [] {
    Console_Messages m;
    m.Interactive = osys::Terminal_Input();
    return m;
  }();
  return c;
}

void Install_Console_Services() {
  rivano::Set_Message_Sink(&Console());
  rivano::Between_Cycles() = rivano::Between_Cycles_Hooks{nullptr, nullptr};
}

std::string Prompt(std::string_view text) {
  units::Write_Partial(units::STDOUT_UNIT, text);
  std::string answer = Read_Answer();
  // The answer ends the prompt's line when it was not typed on the terminal.
  if (!Console().Interactive) units::Write_Record(units::STDOUT_UNIT, "");
  return answer;
}

std::string Read_Code_Line(std::string_view text) {
  units::Write_Partial(units::STDOUT_UNIT, text);
  std::string answer = Read_Line();
  if (!Console().Interactive) units::Write_Record(units::STDOUT_UNIT, "");
  return answer;
}

void Press_Enter(std::string_view text) {
  if (Console().Interactive) Prompt(text);
}

}  // namespace rivanoc
