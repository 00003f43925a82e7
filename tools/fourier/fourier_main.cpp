// fourier: Fourier maps, peaks and map files from an instruction file.
#include <string>
#include <vector>

#include "platform/os/command_line.h"
#include "platform/units/units.h"
#include "tools/fourier/fourier_state.h"

namespace {

// Starts the program and turns the result of the run into its exit status. The usage record gives
// Standard_Options the help text and the limit of two arguments. When that call returns a status
// the program ends before any work; otherwise Run_Fourier gets the arguments without the program
// name.
const osys::Program_Usage kFourier_Usage{
    .name = "fourier",
    .text = R"(Usage: fourier [CODE[.inp] [LISTING[.fout]]]
       fourier -h | --help | --version

Fourier, difference and Patterson maps of a structure and the peaks of the map, from the
instruction file CODE.inp (its keywords: tools/fourier/README.md).

Arguments:
  CODE       the instruction file, CODE.inp when it has no extension; without it the program
             asks for both names at a terminal
  LISTING    the listing file (default CODE.fout)

Files: reads CODE.inp and the reflection file it names (CODE.fou by default) and the atoms
(CODE.atm, or ATOM lines); writes CODE.fout (the listing), CODE.pks (the peaks, with SCAN),
CODE.bin (the binary map, with FILE BIN; FILE BIN NAME names it), CODE.vts and CODE.pgrid
(the map for VTK and VESTA) and CODE.pdb (the atoms).

Exit status: 0 when the run ends normally, 1 when it fails (the reason on standard error
and in the listing), 2 for a wrong command line.
)",
    .max_arguments = 2,
};

}  // namespace

int main(int argc, char** argv) {
  // An empty result means that no option settled the run, and the program goes on.
  if (const auto status = osys::Standard_Options(argc, argv, kFourier_Usage)) return *status;
  // Nothing to ask for without a terminal.
  if (argc < 2 && !osys::Terminal_Input()) return osys::Usage_Error("fourier", "no instruction file given");
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = fourier::Run_Fourier(args);
  // Flushing comes before the end status is formed, so records still held in the units are passed
  // on first.
  units::Flush_All();
  return osys::Checked_End_Status(status);
}
