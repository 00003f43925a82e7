// grafel-2006: the plotting program.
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
#include "plot/start_up.h"
#if defined(GRAFEL_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

// The limit of one argument mirrors the single optional FILE in the usage text, so a change to
// either belongs in both.
const osys::Program_Usage kGrafel2006_Usage{
    .name = "grafel-2006",
    .text = R"(Usage: grafel-2006 [FILE]
       grafel-2006 -h | --help | --version

The plotting program: profile files of the refinement program (.prf), measured patterns
and series of them as 2D graphs, contour maps and 3D views, peak search and fitting, and
exports (PostScript, SVG, PNG, DXF, CGM).

Arguments:
  FILE       a profile or pattern file to draw at once (CODE.prf, a data file, a .gdf chart)

Files: reads the files opened; writes the exports asked for, its preferences
~/.rvs/grafe050.set, ~/.rvs/grafel.dir (the last folder) and grafel.mlf (the files opened
last) in the working folder.
Environment: RIVANO, the folder of the suite's data.
)",
    .notes = kit::Windowed_Program_Notes,
    .max_arguments = 1,
};

}  // namespace

int main(int argc, char** argv) {
  // Comes before the screen is started, so a run that ends here opens no window. The test is
  // whether a status is present, not its value: a status of 0 ends the program too.
  if (const auto status = osys::Standard_Options(argc, argv, kGrafel2006_Usage)) return *status;
#if defined(GRAFEL_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  // Without GRAFEL_WITH_QT neither the Qt header nor kit::qt::Use is named, so the start gets a
  // null pointer in its place.
  const kit::Windows_Start windows = nullptr;
#endif
  // Here 0 means carry on; any other value becomes the exit code and Run_Grafel is not reached.
  if (const int status = kit::Start_Windowed_Program(argc, argv, "grafel-2006", windows); status != 0)
    return status;
  std::vector<std::string> args;
  // Index 0, the program's name, is skipped: "grafel-2006 a.prf" gives {"a.prf"}, and no argument
  // gives an empty list.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return grafel::Run_Grafel(args);
}
