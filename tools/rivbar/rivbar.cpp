// rivbar: the suite's toolbar.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include <string>
#include <vector>

#include "platform/kit/program_start.h"
#include "platform/os/command_line.h"
#include "tools/rivbar/toolbar.h"
#if defined(RIVBAR_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

// Sets up the toolbar process in three steps, each of which may end it: the standard options, the
// choice of screen, and Toolbar_Main, whose result becomes the exit status.
const osys::Program_Usage kRivbar_Usage{
    .name = "rivbar",
    .text = R"(Usage: rivbar [FILE]
       rivbar -h | --help | --version

The suite's toolbar: a current file in a working folder, and the programs of the suite
started on the files of its code.

Arguments:
  FILE       the current file (its folder becomes the working folder)

Files: keeps its settings in ~/.rvs/trv.set and writes rivano.dim.
Environment: RIVANO, the suite's folder; HOME.
)",
    .notes = kit::Windowed_Program_Notes,
    .max_arguments = 2,
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = osys::Standard_Options(argc, argv, kRivbar_Usage)) return *status;
#if defined(RIVBAR_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  // This has to come before Toolbar_Main, which needs a screen for its window; a status other than
  // 0 ends the program with that status.
  if (const int status = kit::Start_Windowed_Program(argc, argv, "rivbar", windows, "the toolbar"); status != 0)
    return status;
  std::vector<std::string> args;
  // The program name is left out, so args[0] is FILE, as Read_Command_Line expects.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return rivbar::Toolbar_Main(args);
}
