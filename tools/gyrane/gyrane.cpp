// gyrane: the space-group symmetry calculator.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include "platform/kit/program_start.h"
#include "platform/os/command_line.h"
#include "tools/gyrane/gyrane_window.h"
#if defined(GYRANE_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

// Zero arguments agrees with the usage text, which lists options but no operands; change the two
// together.
const osys::Program_Usage kGyrane_Usage{
    .name = "gyrane",
    .text = R"(Usage: gyrane
       gyrane -h | --help | --version

The space-group symmetry calculator: a group by symbol, number or generators in a setting
of your own, its operators with their symmetry elements, Wyckoff positions, orbits and the
metrics of a cell, in its window.
)",
    .notes = kit::Windowed_Program_Notes,
    .max_arguments = 0,
};

}  // namespace

int main(int argc, char** argv) {
  // The test is whether a status is present, not its value: a held 0 still ends the program here,
  // before any screen is started.
  if (const auto status = osys::Standard_Options(argc, argv, kGyrane_Usage)) return *status;
#if defined(GYRANE_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  // Without GYRANE_WITH_QT the Qt header is not included, so this branch must not name kit::qt.
  const kit::Windows_Start windows = nullptr;
#endif
  // Here 0 means carry on, unlike the check above; any other value becomes the exit status and the
  // window code never runs.
  if (const int status = kit::Start_Windowed_Program(argc, argv, "gyrane", windows); status != 0) return status;
  return gyrane::Run_Gyrane();
}
