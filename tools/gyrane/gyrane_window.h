// The Gyrane program: the space-group symmetry calculator's window, its dialog and the
// actions of its buttons.
#pragma once

#include <string>
#include <vector>

#include "lib/symmetry/space_group_types.h"

namespace gyrane {

// Registers dialog 102 with the kit.
void Register_Gyrane_Resources();
// The whole program after the kit is chosen; returns the exit status.
int Run_Gyrane();
// The current group and the text shown last (for tests).
const gemlat::Space_Group_Type& Current_Group();
const std::string& Output_Text();
// The operator grid as shown last: per row its label, its text and the state of its cell.
struct Grid_Row {
  std::string label, text;
  int state = 0;
};
const std::vector<Grid_Row>& Grid_Shown();

}  // namespace gyrane
