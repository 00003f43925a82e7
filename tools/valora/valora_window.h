// The Valora program: the window front-end of valorac. One dialog edits a structure file
// with its bond-valence instructions; the menus save it, run valorac on it, show the
// result files, start VESTA on the project file and import a CIF.
#pragma once

#include <string>
#include <vector>

#include "tools/valora/valora_model.h"

namespace valora {

void Register_Valora_Resources();
// The whole program after the kit is chosen; args are the command-line arguments.
int Run_Valora(const std::vector<std::string>& args);
// The model and the current code as the program left them (for tests).
const Input_Model& Model();
const std::string& Current_Code();

}  // namespace valora
