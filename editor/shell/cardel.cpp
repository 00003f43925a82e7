// cardel: the editor of the refinement program's control files.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "editor/shell/editor_shell.h"
#include "platform/kit/program_start.h"
#include "platform/os/command_line.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#if defined(CARDEL_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

// The limit of one argument matches the single optional CODE in the text, so the two change
// together.
const osys::Program_Usage kCardel_Usage{
    .name = "cardel",
    .text = R"(Usage: cardel [CODE[.pcr]]
       cardel -h | --help | --version

The editor of the refinement program's control files: every part of a control file in
dialogs, new files, imports from CIF, SHELX and keyword files, the instrumental resolution
file, and runs of rivanoc on the file.

Arguments:
  CODE       the control file to open (CODE.pcr); without it the editor starts empty

Files: reads and writes CODE.pcr (replaced whole), its settings ~/.rvs/cardel.set.
Environment: RIVANO, the folder of the suite's data (rivano.dim).
)",
    .notes = kit::Windowed_Program_Notes,
    .max_arguments = 1,
};

}  // namespace

int main(int argc, char** argv) {
  // A value here is the exit status of a start that ends at once; an empty one lets the program go
  // on to choose its screen.
  if (const auto status = osys::Standard_Options(argc, argv, kCardel_Usage)) return *status;
#if defined(CARDEL_WITH_QT)
  // The lambda only hands the Qt start over; nothing of Qt is called until it is invoked.
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  // Zero means go on; any other status becomes the program's own, and the editor is never entered.
  if (const int status = kit::Start_Windowed_Program(argc, argv, "cardel", windows, "the editor"); status != 0)
    return status;
  // The program name is left out: "cardel job.pcr" gives one element, "job.pcr", and a bare
  // "cardel" gives an empty list.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return cardel::Editor_Main(args);
}
