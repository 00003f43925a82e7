// cardel: the editor of the refinement program's control files.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "editor/shell/editor_shell.h"
#include "platform/kit/program_start.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#if defined(CARDEL_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

int main(int argc, char** argv) {
#if defined(CARDEL_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  if (const int status = kit::Start_Windowed_Program(argc, argv, "cardel", windows, "the editor"); status != 0)
    return status;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return cardel::Editor_Main(args);
}
