// kaleo: the reciprocal-space visualizer.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/kit/program_start.h"
#include "platform/os/command_line.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "tools/kaleo/kaleo_program.h"
#if defined(KALEO_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

// max_arguments has to agree with the single optional FILE that the usage text describes.
const osys::Program_Usage kKaleo_Usage{
    .name = "kaleo",
    .text = R"(Usage: kaleo [FILE]
       kaleo -h | --help | --version

The reciprocal-space viewer: layers and a 3D view of the reciprocal lattice of a structure
with its structure factors, reflection and electron-diffraction plane files, exports.

Arguments:
  FILE       a file of the folder to work in: the program changes to its folder, where
             File > Open then reads the structure file

Files: reads the structure and reflection files opened; writes the exports asked for and
~/.rvs/kaleo.set (its settings: the last folder).
Environment: RIVANO, the folder of the suite's data.
)",
    .notes = kit::Windowed_Program_Notes,
    .max_arguments = 1,
};

}  // namespace

// The order matters: the standard options come first and can end the program before a screen is
// set up, then the screen is started, and Run_Kaleo is entered only if that returned 0. Run_Kaleo
// takes no arguments, so the command line is dealt with entirely before it.
int main(int argc, char** argv) {
  if (const auto status = osys::Standard_Options(argc, argv, kKaleo_Usage)) return *status;
#if defined(KALEO_WITH_QT)
  // With Qt built in, the kit receives a function that starts the Qt backend; the other branch
  // passes a null one, so both builds share the call below.
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  if (const int status = kit::Start_Windowed_Program(argc, argv, "kaleo", windows); status != 0)
    return status;
  return kaleo::Run_Kaleo();
}
