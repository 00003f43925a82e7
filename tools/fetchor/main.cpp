// fetchor directives | fetchor -fil file: retrieval of the numors of the institute's
// diffractometers into pattern files.
#include <iostream>
#include <string>
#include <vector>

#include "platform/os/command_line.h"
#include "tools/fetchor/fetchor_run.h"

namespace {

// Entry point of the program: the usage record describes the command line to the platform's option
// handling, and main passes what remains to Run_Fetchor. The standard options are looked at first
// and may end the program with their own status before any retrieval starts.
const osys::Program_Usage kFetchor_Usage{
    .name = "fetchor",
    .text = R"(Usage: fetchor -ins INSTRUMENT -dir FOLDER -num FIRST [LAST [STEP]] [DIRECTIVE ...]
       fetchor -fil FILE
       fetchor -h | --help | --version

The numors of the institute's powder and single-crystal diffractometers read, added and
written as pattern files (the directives: tools/fetchor/README.md, or fetchor alone).

Arguments:
  -ins, -dir, -num, ...   the directives of one retrieval (fetchor without arguments lists
                          them all)
  -fil FILE               a file of directives, one retrieval a line ('&' continues a line)

Files: reads the numors (plain or .Z) of FOLDER; writes a pattern file a numor, CODE_NNNNNN.xys
(CODE from -cod, default the instrument; NNNNNN the numor; CODE_GGGG for the groups of -add;
.dat with -fmt 0 or 2), fetchor.log, and with -inf info_data_INSTRUMENT.inf.
Environment: KESDATA, the root of the instrument data archive (for -yc).

Exit status: 0 when every retrieval is done, 1 when one fails (the reason on standard
error), 2 for a wrong command line.
)",
    .options = {"-ins", "-num", "-dir", "-mat", "-ver", "-inf", "-add", "-cal", "-zer", "-ang", "-prm", "-fmt", "-yc", "-dex", "-cex", "-cod", "-nor", "-tor", "-xmin", "-xmax", "-per", "-lab", "-det", "-fil"},
    .max_arguments = -1,
    .ignore_case = true,
};

}  // namespace

int main(int argc, char** argv) {
  // An empty result means that the run goes on; a value is the exit status and is returned at
  // once.
  if (const auto status = osys::Standard_Options(argc, argv, kFetchor_Usage)) return *status;
  // The program name is left out, as Run_Fetchor expects. With argc 1 the list is empty, which
  // leads to the usage text.
  std::vector<std::string> args(argv + 1, argv + argc);
  return osys::Checked_End_Status(fetchor::Run_Fetchor(args, osys::Console_Input(), std::cout));
}
