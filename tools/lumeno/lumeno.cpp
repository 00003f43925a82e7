// lumeno: the 3D structure viewer. One optional argument, the structure file (.lmv or the
// library's .gmx).
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include "platform/kit/program_start.h"
#include "tools/lumeno/viewer.h"
#if defined(LUMENO_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

int main(int argc, char** argv) {
#if defined(LUMENO_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  if (const int status = kit::Start_Windowed_Program(argc, argv, "lumeno", windows); status != 0) return status;
  return lumeno::Run_Lumeno();
}
