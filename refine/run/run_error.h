// The refinement program's error state: a failing run stage sets the flag and the text,
// and every caller returns at once while the flag is set. The run driver clears it before
// each run.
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

}  // namespace rivano
