// torvane: the magnetic symmetry calculator.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include "platform/kit/program_start.h"
#include "platform/os/command_line.h"
#include "tools/torvane/torvane_window.h"
#if defined(TORVANE_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

// No positional arguments are accepted.
const osys::Program_Usage kTorvane_Usage{
    .name = "torvane",
    .text = R"(Usage: torvane
       torvane -h | --help | --version

The magnetic symmetry calculator: a magnetic space group by symbol or number, its operators,
Wyckoff positions and orbits with moments (listings can go to Magdot.txt).

Files: reads the magnetic space-group database RIVANO/Docs/magnetic_data.txt (without
RIVANO, the Docs/ installed beside the programs); writes Magdot.txt when asked.
Environment: RIVANO, the folder that holds Docs/magnetic_data.txt.
)",
    .notes = kit::Windowed_Program_Notes,
    .max_arguments = 0,
};

}  // namespace

int main(int argc, char** argv) {
  // A returned status means that the options settled the run, so the program ends before any
  // screen is started.
  if (const auto status = osys::Standard_Options(argc, argv, kTorvane_Usage)) return *status;
#if defined(TORVANE_WITH_QT)
  // The lambda without captures gives the Qt start the plain two-argument form that the starter
  // takes.
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  // A build without Qt passes null here, and the starter receives no window system to call.
  const kit::Windows_Start windows = nullptr;
#endif
  // The screen must be started before the calculator runs; a non-zero status becomes the exit code
  // and no window is opened.
  if (const int status = kit::Start_Windowed_Program(argc, argv, "torvane", windows); status != 0) return status;
  return torvane::Run_Torvane();
}
