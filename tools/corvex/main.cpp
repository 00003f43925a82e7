// corvex [input file [output file]]: molecules to rigid-body blocks.
#include <iostream>

#include "platform/os/command_line.h"
#include "tools/corvex/corvex.h"

namespace {

// The limit of two arguments has to agree with Get_File_Names, which refuses three or more, and
// the text with the extensions set there.
const osys::Program_Usage kCorvex_Usage{
    .name = "corvex",
    .text = R"(Usage: corvex INPUT[.gmx] [OUTPUT[.tpcr]]
       corvex -h | --help | --version

Rigid-body blocks of a control file from the molecules of a structure file (the molecule
block: tools/corvex/README.md).

Arguments:
  INPUT      the structure file with the molecules (INPUT.gmx when it has no extension).
             Without it the program asks for both names at a terminal.
  OUTPUT     the output file (default INPUT.tpcr; its extension is always .tpcr)

Files: reads INPUT.gmx; writes OUTPUT.tpcr (whole, or not at all).

Exit status: 0 when the blocks are written, 1 when they are not (the reason on standard
error), 2 for a wrong command line.
)",
    .max_arguments = 2,
};

}  // namespace

int main(int argc, char** argv) {
  // A returned status means that the options have settled the run, so main ends with it before any
  // file is touched.
  if (const auto status = osys::Standard_Options(argc, argv, kCorvex_Usage)) return *status;
  // Nothing to ask for without a terminal.
  if (argc < 2 && !osys::Terminal_Input()) return osys::Usage_Error("corvex", "no input file given");
  // The program name is left out. With no arguments the list is empty, which makes Get_File_Names
  // ask for both names on the console.
  return osys::Checked_End_Status(
      corvex::Run_Corvex(std::vector<std::string>(argv + 1, argv + argc), osys::Console_Input(), std::cout));
}
