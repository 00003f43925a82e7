// The Qt windows of rivanow, loaded by the program only when it opens them: a run driven
// by an event script (tests, CI) then starts without loading the Qt libraries. The module
// takes the kit itself from the program that loads it.
#include "platform/kit/qt/qt_backend.h"

extern "C" __attribute__((visibility("default"))) int rivanow_qt_use(int argc, char** argv) {
  return kit::qt::Use(argc, argv) ? 1 : 0;
}
