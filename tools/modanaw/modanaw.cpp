// modanaw: the window front-end of the representation analysis.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include <string>
#include <vector>

#include "platform/kit/program_start.h"
#include "platform/os/command_line.h"
#include "tools/modanaw/modanaw_window.h"
#if defined(MODANAW_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

const osys::Program_Usage kModanaw_Usage{
    .name = "modanaw",
    .text = R"(Usage: modanaw [FILE.smb]
       modanaw -h | --help | --version

The form of the representation analysis: writes the symbol file of modana (with the irreps
of the published tables PIR_data.txt put in the suite's folder, see tools/modanaw/README.md),
runs modana on it and shows its output.

Arguments:
  FILE       the symbol file to open (CODE.smb)

Files: reads and writes CODE.smb; modana writes CODE.mdo and CODE.rv.
Environment: RIVANO, the folder that holds PIR_data.txt.
)",
    .notes = kit::Windowed_Program_Notes,
    .max_arguments = 1,
};

}  // namespace

int main(int argc, char** argv) {
  // A value here is the exit status of a standard option already dealt with, so the program ends
  // before any window system is chosen.
  if (const auto status = osys::Standard_Options(argc, argv, kModanaw_Usage)) return *status;
#if defined(MODANAW_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  // A nonzero status ends the program before the form is set up. The argument list is built after
  // this call, so it holds what the call leaves in argv.
  if (const int status = kit::Start_Windowed_Program(argc, argv, "modanaw", windows); status != 0) return status;
  std::vector<std::string> args;
  // Counting from 1 leaves out the program name, so args[0] in Run_Modanaw is the symbol file, and
  // an empty list means that none was named.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return modanaw::Run_Modanaw(args);
}
