// valora: the window front-end of valorac.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/kit/program_start.h"
#include "platform/os/command_line.h"
#include "tools/valora/valora_window.h"
#if defined(VALORA_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

// Standard_Options gets this record before a window is opened. One argument is the maximum because
// Run_Valora looks at args[0] and no further.
const osys::Program_Usage kValora_Usage{
    .name = "valora",
    .text = R"(Usage: valora [FILE.gmx]
       valora -h | --help | --version

The window of valorac: edits a structure file with its bond-valence instructions (see
tools/valorac/README.md), runs valorac on it, shows the results and starts VESTA on the map.

Arguments:
  FILE       the structure file to open

Files: reads and writes FILE.gmx; valorac writes CODE.bvs, CODE_sum.bvs, CODE_gen.cif and
the map files.
Environment: HOME, for ~/.rvs/trv.set (its line VESTA = /path/to/VESTA).
)",
    .notes = kit::Windowed_Program_Notes,
    .max_arguments = 1,
};

}  // namespace

int main(int argc, char** argv) {
  // The optional is tested for holding a value, not for being nonzero, so a held status of 0 also
  // ends the program here.
  if (const auto status = osys::Standard_Options(argc, argv, kValora_Usage)) return *status;
#if defined(VALORA_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  // Here a plain 0 means go on, unlike the optional above; another value becomes the exit status.
  if (const int status = kit::Start_Windowed_Program(argc, argv, "valora", windows); status != 0) return status;
  std::vector<std::string> args;
  // argv[0] is left out, so args[0] is FILE, and args is empty when valora starts without one.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  kit::Set_Arguments(argc, argv);
  return valora::Run_Valora(args);
}
