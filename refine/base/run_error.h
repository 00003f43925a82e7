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

// The last extinction warning of the run, repeated at its end.
struct Run_Warnings {
  bool Extinction_Warning = false;
  std::string Extinction_Warning_Text;   // at most 120 characters
  // Noted since the last pass showed it, and the text that pass showed.
  bool Extinction_Warning_New = false;
  std::string Extinction_Warning_Shown;
};
Run_Warnings& Run_Warning_State();
void Note_Extinction_Warning(std::string_view text);
// The extinction warning a pass of intensities shows after its reflections: the last one
// noted since the pass before, where it differs from the one shown then (a cycle that gives
// the same warning as the cycle before says nothing again); empty otherwise.
std::string Extinction_Warning_Of_Pass();

// The cycle whose patterns the run is computing, for a stop of that calculation to name it; 0
// outside the cycles and in a calculation, which has none.
int& Cycle_Of_Pass();

}  // namespace rivano
