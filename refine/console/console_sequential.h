// The console sequential mode: the settings from the argument line or from prompts, the
// console's own screen lines around the series; the series itself (numbering, log, runs and
// copies) is the engine's shared sequential mode.
#pragma once

#include <string>
#include <string_view>

#include "refine/drive/sequential_mode.h"

namespace rivanoc {

using rivano::Sequential_Data_Code;
using rivano::Sequential_Settings;

// Reads the argument line (after "seq ") in the console's form, where the character after
// the five options answers the closing prompt; false with the text not yet consumed in
// rest_out when it lacks the two codes or the two numbers.
inline bool Parse_Sequential_Line(std::string_view line, Sequential_Settings& s, std::string& rest_out) {
  return rivano::Parse_Sequential_Line(line, s, rest_out, true);
}

// Runs the whole series; ends the program itself only on a command-line error.
void Run_Sequential_Mode_Console(std::string_view line);

}  // namespace rivanoc
