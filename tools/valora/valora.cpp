// valora: the window front-end of valorac.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/kit/program_start.h"
#include "tools/valora/valora_window.h"
#if defined(VALORA_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

int main(int argc, char** argv) {
#if defined(VALORA_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  if (const int status = kit::Start_Windowed_Program(argc, argv, "valora", windows); status != 0) return status;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  kit::Set_Arguments(argc, argv);
  return valora::Run_Valora(args);
}
