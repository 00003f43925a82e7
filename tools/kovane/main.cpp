// kovane [file name or code]: the propagation-vector search.
#include <iostream>

#include "platform/os/command_line.h"
#include "tools/kovane/kovane.h"

namespace {

// The limit of one argument matches main, which looks no further than argv[1].
const osys::Program_Usage kKovane_Usage{
    .name = "kovane",
    .text = R"(Usage: kovane CODE[.sat]
       kovane -h | --help | --version

The propagation vector of a magnetic structure from the positions of its satellite
reflections (the .sat format: tools/kovane/README.md).

Arguments:
  CODE       the satellite file, CODE.sat when it has no extension. Without it the program
             asks for the input and output names at a terminal (defaults kovane.sat and
             kovane.kup); with no terminal it takes those defaults.

Files: reads CODE.sat; writes CODE.kup (the listing of the search).

Exit status: 0 when the search is done, 1 when it fails (the reason on standard error), 2
for a wrong command line.
)",
    .max_arguments = 1,
};

}  // namespace

int main(int argc, char** argv) {
  // The condition tests whether a status is present, not its value, so a status of 0 also ends the
  // program here, before any file is read.
  if (const auto status = osys::Standard_Options(argc, argv, kKovane_Usage)) return *status;
  // Without an argument the empty string selects the prompt or the default names; "run7" gives
  // run7.sat and run7.kup.
  return osys::Checked_End_Status(kovane::Run_Kovane(argc > 1 ? argv[1] : "", osys::Console_Input(), std::cout));
}
