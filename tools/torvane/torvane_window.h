// The Torvane program: the magnetic symmetry calculator's window, its dialog, the actions
// of its buttons and the log file Magdot.txt.
#pragma once

#include <string>

#include "lib/symmetry/magnetic_group_types.h"

namespace torvane {

// Registers dialogs 102 and 103 with the kit.
void Register_Torvane_Resources();
// The whole program after the kit is chosen: start-up, the message loop until Exit or a
// close request. Returns the exit status (non-zero when the database cannot be read).
int Run_Torvane();
// The current group and the text shown last (for tests).
const gemlat::Magnetic_Space_Group_Type& Current_Group();
const std::string& Output_Text();

}  // namespace torvane
