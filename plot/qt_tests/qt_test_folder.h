// A folder of its own for a run of the plotting program in the test's process: emptied, with
// HOME in it and the default preferences file in HOME's settings folder, so that no box
// waits for a user at start.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "plot/state/plot_state.h"
#include "plot/state/preferences_file.h"
#include "plot/start_up.h"

namespace grafel_qt_test {

inline void Fresh_Folder_With_Preferences(const std::filesystem::path& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "home/.rvs");
  setenv("HOME", (dir / "home").c_str(), 1);
  grafel::init_configure();
  grafel::Set_Default_Preferences();
  std::ofstream out(dir / "home/.rvs/grafe050.set");
  out << grafel::Preferences_Text();
}

}  // namespace grafel_qt_test
