// The Modanaw program: the form of the symbol file in the main window, its menu and tool
// bar, saving the file with the irreps block of the tables, running modana on it and
// showing its output files.
#pragma once

#include <string>
#include <vector>

#include "tools/irreps/smb_file.h"

namespace modanaw {

void Register_Modanaw_Resources();
// The whole program after the kit is chosen; args are the command-line arguments.
int Run_Modanaw(const std::vector<std::string>& args);
// The input state as the program left it (for tests).
const Smb_Input_Type& Input_State();

}  // namespace modanaw
