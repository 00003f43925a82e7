// modanaw: the window front-end of the representation analysis.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include <string>
#include <vector>

#include "platform/kit/program_start.h"
#include "tools/modanaw/modanaw_window.h"
#if defined(MODANAW_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

int main(int argc, char** argv) {
#if defined(MODANAW_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  if (const int status = kit::Start_Windowed_Program(argc, argv, "modanaw", windows); status != 0) return status;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return modanaw::Run_Modanaw(args);
}
