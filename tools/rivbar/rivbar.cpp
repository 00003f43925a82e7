// rivbar: the suite's toolbar.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include <string>
#include <vector>

#include "platform/kit/program_start.h"
#include "tools/rivbar/toolbar.h"
#if defined(RIVBAR_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

int main(int argc, char** argv) {
#if defined(RIVBAR_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  if (const int status = kit::Start_Windowed_Program(argc, argv, "rivbar", windows, "the toolbar"); status != 0)
    return status;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return rivbar::Toolbar_Main(args);
}
