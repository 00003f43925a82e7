/*
 * Keeps one error flag and text for the whole process in a static that every caller shares.
 */
#include "refine/run/run_error.h"

namespace rivano {

Run_Error_State& Run_Errors() {
  static Run_Error_State state;
  return state;
}

void Set_Run_Error(std::string_view text) {
  Run_Errors().Run_Error_Flag = true;
  Run_Errors().Run_Error_Text = std::string(text.substr(0, 512));
}

void Clear_Run_Error() { Run_Errors() = Run_Error_State{}; }

}  // namespace rivano
