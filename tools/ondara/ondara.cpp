// ondara: Fourier maps.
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
#include "tools/ondara/ondara_window.h"
#if defined(ONDARA_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

// Handed to Standard_Options in main. The text lists the files this program reads and writes, so a
// change to those has to be repeated here. One argument is allowed because Run_Ondara looks at
// args[0] alone.
const osys::Program_Usage kOndara_Usage{
    .name = "ondara",
    .text = R"(Usage: ondara [FILE.inp]
       ondara -h | --help | --version

The Fourier-map window: prepares the input of fourier (see tools/fourier/README.md), runs
it and draws sections of the map as contour lines, filled bands and 3D contours.

Arguments:
  FILE       the fourier input file to open

Files: reads FILE.inp, the map files of fourier and ~/.rvs/ondara.set (the drawing
settings); writes FILE.inp and, at every exit, ~/.ondara_dir (the last folder), and
~/.rvs/ondara.set only when the settings were changed in the plot window and kept at exit;
fourier writes FILE.fout, FILE.bin, FILE.pks, FILE.vts, FILE.pgrid and FILE.pdb.
Environment: RIVANO (or ONDARA), the suite's folder.
)",
    .notes = kit::Windowed_Program_Notes,
    .max_arguments = 1,
};

}  // namespace

int main(int argc, char** argv) {
  // A result that holds a value is the exit status, returned before any windowing starts; an empty
  // one means carry on.
  if (const auto status = osys::Standard_Options(argc, argv, kOndara_Usage)) return *status;
#if defined(ONDARA_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  // This has to succeed before Run_Ondara opens its window. A status other than 0 ends the program
  // with that same status.
  if (const int status = kit::Start_Windowed_Program(argc, argv, "ondara", windows); status != 0)
    return status;
  std::vector<std::string> args;
  // Counting from 1 leaves out the program's own name, so args[0] is the file to open.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ondara::Run_Ondara(args);
}
