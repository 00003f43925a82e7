// The console refinement program: the command line (or the code typed at its prompt), the
// banner, one refinement per problem through Run_Refinement, the list of the run's files,
// and the end line " => END". "seq ..." or "cyc ..." hands the line to the sequential mode.
#pragma once

#include "platform/os/command_line.h"

#include <string>
#include <string_view>
#include <vector>

namespace rivanoc {

// The console program's state between its steps.
struct Console_State {
  std::string Command_Line;      // at most 256 characters
  bool Prompt_At_End = false;    // "lprompt"
  bool Arguments_Given = false;
  int Sequential_Mode = 0;
  bool Sequential_Multi_Pattern = false;
  std::string Log_File;          // the log named on the command line, with ".log"
  bool Abnormal_Run = false;     // a run whose cycles ended abnormally (singular matrix, divergence)
};
Console_State& Console_Program_State();

// The arguments joined by single blanks, an argument holding a blank in double quotes,
// cut to 256 characters.
std::string Join_Arguments(const std::vector<std::string>& args);

// Splits a (non-sequential) command line into the control-file code, the data-file code
// and extension and the remainder (the third word and what follows).
struct Run_Codes {
  std::string Control_Code, Data_Code, Data_Extension, Remainder;
};
Run_Codes Split_Command_Line(std::string_view line);

// The command line of the program, as "rivanoc -h" / "--help" gives it.
const osys::Program_Usage& Usage();

// The banner lines, as handed to the screen writer.
std::vector<std::string> Banner_Lines();

// The whole program; it ends through the stop routine (status 0 after " => END").
[[noreturn]] void Run_Console_Program(const std::vector<std::string>& args);

}  // namespace rivanoc
