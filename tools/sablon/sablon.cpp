// sablon: the powder-pattern calculator.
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
#include "tools/sablon/sablon_window.h"
#if defined(SABLON_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

// max_arguments is 0 because the file is chosen in the dialog and not on the command line.
const osys::Program_Usage kSablon_Usage{
    .name = "sablon",
    .text = R"(Usage: sablon
       sablon -h | --help | --version

The powder-pattern calculator: the pattern of a structure (a .gmx or CIF file chosen in its
dialog), written as a data file and shown in grafel-2006.

Files: reads the job (CODE.gmx) or CIF file chosen; writes the calculated pattern
CODE_sablon.dat (or the POWFILE name of the job) and the listing CODE.powder, and with
File > Save the job file.
)",
    .notes = kit::Windowed_Program_Notes,
    .max_arguments = 0,
};

}  // namespace

int main(int argc, char** argv) {
  // A status here means that an option has been dealt with, so the program ends before any screen
  // is started.
  if (const auto status = osys::Standard_Options(argc, argv, kSablon_Usage)) return *status;
#if defined(SABLON_WITH_QT)
  // Passed as a function, so that the Qt code is named in builds with SABLON_WITH_QT alone; other
  // builds pass a null pointer.
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  // A status other than 0 becomes the exit code, and the calculator is not entered.
  if (const int status = kit::Start_Windowed_Program(argc, argv, "sablon", windows); status != 0)
    return status;
  std::vector<std::string> args;
  // Starts at 1 to leave out the program name.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return sablon::Run_Sablon(args);
}
