// The Selvane program: its dialog, the Browse and Run buttons and the start-up from the
// command line.
#pragma once

#include <string>
#include <vector>

#include "tools/selvane/selection_run.h"

namespace selvane {

// Registers dialog 102 with the kit.
void Register_Selvane_Resources();
// The whole program after the kit is chosen: start-up, the dialog until Exit or a close
// request. Returns the exit status.
int Run_Selvane(const std::vector<std::string>& args);
// The settings of the last session (for tests).
const Selection_Settings& Last_Settings();

}  // namespace selvane
