// valorac [code[.gmx|.cif]]: distances, bond-valence sums, maps and percolation energies.
#include <string>
#include <vector>

#include "platform/os/command_line.h"
#include "tools/valorac/valorac_run.h"

namespace {

const osys::Program_Usage kValorac_Usage{
    .name = "valorac",
    .text = R"(Usage: valorac CODE[.gmx | .cif]
       valorac -h | --help | --version

Distances, angles, bond-valence sums and bond-valence energy maps with their percolation
analysis, from a structure file and its instructions (tools/valorac/README.md).

Arguments:
  CODE       the structure file CODE.gmx, or CODE.cif when there is no CODE.gmx. Without it
             the program asks at a terminal.

Files: reads CODE.gmx or CODE.cif; writes CODE.bvs (the listing), CODE_sum.bvs (the sums),
CODE_gen.cif (the structure), and as the instructions ask the maps CODE.map, CODE_bvs.pgrid or CODE_bvel.pgrid and CODE_str.vesta;
from a CIF file also GMX_file.gmx.

Exit status: 0 when the calculation is done, 1 when it fails (the reason on standard
error), 2 for a wrong command line.
)",
    .max_arguments = 1,
};

}  // namespace

// An empty args vector tells Valorac_Main to ask for the code at the terminal, so main lets that
// case through when a terminal is there to answer.
int main(int argc, char** argv) {
  // A status held here ends the program before any work is done; an empty one means the run goes
  // on.
  if (const auto status = osys::Standard_Options(argc, argv, kValorac_Usage)) return *status;
  // Nothing to ask for without a terminal.
  if (argc < 2 && !osys::Terminal_Input()) return osys::Usage_Error("valorac", "no input file given");
  std::vector<std::string> args;
  // Starts at 1 to leave out the program name, so args[0] is the code.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  // Valorac_Main does not return: the exit status comes from the stop routine it ends with.
  valorac::Valorac_Main(args);
}
