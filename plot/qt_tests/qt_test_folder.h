// A folder of its own for a run of the plotting program in the test's process: emptied, with
// HOME in it and the default preferences file in HOME's settings folder, so that no box
// waits for a user at start; and the search of a drawing in the picture of its window.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/kit/graphics.h"
#include "platform/kit/picture.h"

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

// Whether the picture of a window holds the drawing somewhere (under its menu and tool bar),
// within the tolerance of a picture drawn twice.
inline bool Window_Holds(const kit::Image& win, const kit::Image& drawing) {
  for (int oy = 0; oy + drawing.height <= win.height; ++oy)
    for (int ox = 0; ox + drawing.width <= win.width; ++ox) {
      if (win.Pixel(ox + 5, oy + 5) != drawing.Pixel(5, 5) ||
          win.Pixel(ox + drawing.width / 2, oy + drawing.height / 2) != drawing.Pixel(drawing.width / 2, drawing.height / 2))
        continue;
      kit::Image part;
      part.width = drawing.width;
      part.height = drawing.height;
      for (int y = 0; y < drawing.height; ++y)
        for (int x = 0; x < drawing.width; ++x) {
          const std::uint32_t p = win.Pixel(ox + x, oy + y);
          part.rgb.push_back(static_cast<std::uint8_t>(p >> 16));
          part.rgb.push_back(static_cast<std::uint8_t>(p >> 8));
          part.rgb.push_back(static_cast<std::uint8_t>(p));
        }
      if (kit::Compare_Images(part, drawing, 8).Agrees(0.01)) return true;
    }
  return false;
}

}  // namespace grafel_qt_test
