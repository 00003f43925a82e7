// selvane: the space groups that agree with the absences of a reflection list.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit/program_start.h"
#include "platform/os/command_line.h"
#include "platform/kit/kit.h"
#include "tools/selvane/selvane_dialog.h"
#if defined(SELVANE_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

// The limit of one argument matches Run_Selvane, which looks at args[0] alone. The extension rule
// told to the user is also carried out there: "quartz" is read as "quartz.gmx".
const osys::Program_Usage kSelvane_Usage{
    .name = "selvane",
    .text = R"(Usage: selvane [FILE]
       selvane -h | --help | --version

The space groups consistent with the absences of a list of single-crystal or powder
reflections of a cell, ranked.

Arguments:
  FILE       the input file (CODE, or CODE.ext; without an extension CODE.gmx); the program
             changes to its folder

Files: reads FILE and the reflection list and cell named in the dialog; writes the listing
of the selection, CODE.spg.
)",
    .notes = kit::Windowed_Program_Notes,
    .max_arguments = 1,
};

}  // namespace

int main(int argc, char** argv) {
  // A status that is set ends the program here, before any screen is started.
  if (const auto status = osys::Standard_Options(argc, argv, kSelvane_Usage)) return *status;
#if defined(SELVANE_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  // Without Qt the same constant exists as a null pointer, so the call below is written once for
  // both builds.
  const kit::Windows_Start windows = nullptr;
#endif
  if (const int status = kit::Start_Windowed_Program(argc, argv, "selvane", windows); status != 0)
    return status;
  std::vector<std::string> args;
  // Counting from 1 leaves out the program name, so args[0] is FILE and an empty list means a
  // start with default settings.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return selvane::Run_Selvane(args);
}
