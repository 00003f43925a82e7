// torvane: the magnetic symmetry calculator.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include "platform/kit/program_start.h"
#include "tools/torvane/torvane_window.h"
#if defined(TORVANE_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

int main(int argc, char** argv) {
#if defined(TORVANE_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  if (const int status = kit::Start_Windowed_Program(argc, argv, "torvane", windows); status != 0) return status;
  return torvane::Run_Torvane();
}
