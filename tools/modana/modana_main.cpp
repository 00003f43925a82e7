// modana: representation analysis of a crystal structure for one propagation vector.
#include <string>
#include <vector>

#include "platform/os/command_line.h"
#include "platform/units/units.h"
#include "tools/modana/modana_state.h"

namespace {

// Command-line entry of the program: it settles the standard options and a missing file name
// first, then hands the arguments to Run_Modana and turns its result into the exit status.
const osys::Program_Usage kModana_Usage{
    .name = "modana",
    .text = R"(Usage: modana CODE[.gmx | .smb]
       modana -h | --help | --version

The representation analysis of the sites of a structure for one propagation vector: the
irreps of the little group (computed, or read from the file), the decomposition of the
magnetic or displacement representation of every site, the basis functions, and blocks of
lines for the control file (format: tools/modana/README.md; examples in examples/modana).

Arguments:
  CODE       the input file: CODE.gmx, or CODE.smb when there is no CODE.gmx; a name with an
             extension is taken as it is. Without it the program asks at a terminal.

Files: reads CODE.gmx or CODE.smb; writes CODE.mdo (the listing) and CODE.rv (the blocks
for the control file).

Exit status: 0 when the analysis is done, 1 when it fails (the reason on standard error),
2 for a wrong command line.
)",
    .max_arguments = 1,
};

}  // namespace

int main(int argc, char** argv) {
  // A value returned here ends the program with that status; an empty result means that the run
  // goes on.
  if (const auto status = osys::Standard_Options(argc, argv, kModana_Usage)) return *status;
  // Nothing to ask for without a terminal.
  if (argc < 2 && !osys::Terminal_Input()) return osys::Usage_Error("modana", "no input file given");
  // The program name is left out, so the list is empty when the file name is still to be asked
  // for.
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = modana::Run_Modana(args);
  // Flushing comes before the exit status is settled, so records still buffered are handed on
  // first.
  units::Flush_All();
  return osys::Checked_End_Status(status);
}
