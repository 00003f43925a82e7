// Grafel's root window opened headless for a test or a benchmark: the kit on its headless
// backend, the program's resources, configuration and default preferences, the window with
// its menu and five status-bar parts, no profiles and the empty plot mode.
#pragma once

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "plot/state/plot_state.h"
#include "plot/state/resources.h"
#include "plot/start_up.h"

namespace grafel {

inline void Open_Test_Root_Window(int width = 800, int height = 500) {
  kit::headless::Use();
  kit::Kit_Init();
  Register_Resources();
  init_configure();
  Set_Default_Preferences();
  kit::WindowOpen({.title = "g", .width = width, .height = height, .menu = Menu_Root});
  kit::WStatusBarParts(5);
  Clear_All_Profiles();
  Set_PlotMode_None();
}

}  // namespace grafel
