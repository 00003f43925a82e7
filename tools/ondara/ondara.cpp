// ondara: Fourier maps.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit/program_start.h"
#include "platform/kit/kit.h"
#include "tools/ondara/ondara_window.h"
#if defined(ONDARA_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

int main(int argc, char** argv) {
#if defined(ONDARA_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  if (const int status = kit::Start_Windowed_Program(argc, argv, "ondara", windows); status != 0)
    return status;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ondara::Run_Ondara(args);
}
