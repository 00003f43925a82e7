// The console forms of the refinement program's screen services: lines go to the message
// unit (6, the terminal, or the log file of the run), prompts read the terminal, and the
// hooks that the windowed program uses between cycles (live plot, stop and finish
// requests) do nothing.
//
// A prompt never waits when standard input is not a terminal: it takes its default (a
// blank answer) at once, as it does at the end of input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "refine/base/message_sink.h"

namespace rivanoc {

class Console_Messages : public rivano::Message_Sink {
 public:
  // Interactive: prompts read standard input (a terminal, or a test's input source).
  bool Interactive = false;
  void Screen_Line(std::string_view text) override;
  std::string Input_Line() override;
  void Stop_Warning_Box(std::string_view text, bool stop) override;
  std::string Values_Line(std::string_view text, int ival, float rval, int mode) override;
  // The lines of a fatal stop, kept here while a series runs (its runs write to the log) so
  // that the series can show why a run stopped.
  std::vector<std::string>* Kept_Fatal_Lines = nullptr;
  void Fatal_Line(std::string_view text) override;
};

// The process's console sink, interactive when standard input is a terminal.
Console_Messages& Console();
// Installs the console sink and the empty hooks between cycles.
void Install_Console_Services();

// Writes a prompt (no line end) on the terminal and reads the answer: a blank text when
// input is not interactive or has ended.
std::string Prompt(std::string_view text);
// The prompt for the code of a run: its answer is the next line of standard input, a
// terminal or not (a pipe, a file); an end of input gives a blank text.
std::string Read_Code_Line(std::string_view text);
// A closing "press <Enter>" prompt: shown and waited for only when the console is
// interactive, so that nothing of it appears without a terminal.
void Press_Enter(std::string_view text);

}  // namespace rivanoc
