// The refinement program's error state: a failing run stage sets the flag and the text,
// and every caller returns at once while the flag is set. The run driver clears it before
// each run. Beside it, the warnings a run repeats at its end.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

struct Run_Error_State {
  bool Run_Error_Flag = false;
  std::string Run_Error_Text;   // at most 512 characters
};

Run_Error_State& Run_Errors();
// Sets the flag with the text (cut to 512 characters).
void Set_Run_Error(std::string_view text);
void Clear_Run_Error();

// The first output of the run that could not be written whole (a full disk, a file-size
// limit): the control-file save notes its own, the units note every other file. The run
// ends with an error once its outputs are closed, and writes no control file after it.
void Note_Output_Failure(std::string_view text);
// The note, else the first failed write the units met since the run began; empty when
// every output so far was written.
std::string Output_Failure();
void Clear_Output_Failure();   // with the units' record of failed writes

// The last extinction warning of the run, repeated at its end.
struct Run_Warnings {
  bool Extinction_Warning = false;
  std::string Extinction_Warning_Text;   // at most 120 characters
};
Run_Warnings& Run_Warning_State();
void Note_Extinction_Warning(std::string_view text);

}  // namespace rivano
