// sifter [file.red]: the window program of the single-crystal data reduction.
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include <string>
#include <vector>

#include "platform/kit/program_start.h"
#include "platform/os/command_line.h"
#include "tools/sifter/sifter.h"
#if defined(SIFTER_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

// Run_Sifter looks at args[0] alone, so raising max_arguments would admit names it ignores.
const osys::Program_Usage kSifter_Usage{
    .name = "sifter",
    .text = R"(Usage: sifter [FILE.red]
       sifter -h | --help | --version

The window of the single-crystal data reduction: edits a .red instruction file (see
tools/sifterc/README.md) and runs sifterc on it.

Arguments:
  FILE       the .red file to open

Files: reads and writes FILE.red (replaced whole); sifterc writes OUT.out (the listing),
OUT.int (the reduced reflections) and OUT.rej (the rejected ones), OUT being the output code
of the .red file (its OUTFIL line).
)",
    .notes = kit::Windowed_Program_Notes,
    .max_arguments = 1,
};

}  // namespace

int main(int argc, char** argv) {
  // The test is whether a status is present, not its value: a status of 0 also ends the program
  // here, before any window start.
  if (const auto status = osys::Standard_Options(argc, argv, kSifter_Usage)) return *status;
#if defined(SIFTER_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  // Without the Qt build there is no backend function to hand over, so the start call gets null.
  const kit::Windows_Start windows = nullptr;
#endif
  if (const int status = kit::Start_Windowed_Program(argc, argv, "sifter", windows); status != 0)
    return status;
  // Skips argv[0], the program's name: "sifter data/a.red" gives {"data/a.red"}, which Run_Sifter
  // splits at the last separator. An empty list opens an empty document.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return sifter::Run_Sifter(args);
}
