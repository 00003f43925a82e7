// kaleo: the reciprocal-space visualizer.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/kit/program_start.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "tools/kaleo/kaleo_program.h"
#if defined(KALEO_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

int main(int argc, char** argv) {
#if defined(KALEO_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  if (const int status = kit::Start_Windowed_Program(argc, argv, "kaleo", windows); status != 0)
    return status;
  return kaleo::Run_Kaleo();
}
