// sifterc [code]: reduction of single-crystal integrated intensities.
#include <iostream>

#include "platform/os/command_line.h"
#include "tools/sifterc/sifterc.h"

namespace {

// Handed to osys::Standard_Options and printed as it stands, so its line breaks and columns count.
// The limit of one argument fits main, which reads nothing past argv[1].
const osys::Program_Usage kSifterc_Usage{
    .name = "sifterc",
    .text = R"(Usage: sifterc CODE[.red]
       sifterc -h | --help | --version

Reduction of single-crystal integrated intensities (re-indexing, absences, averaging of
equivalents, twin laws, propagation vectors) of ten reflection-file kinds, driven by the
instruction file CODE.red (its keywords: tools/sifterc/README.md).

Arguments:
  CODE       the instruction file, CODE.red when it has no extension ".red". Without it the
             program asks its questions at a terminal.

Files: reads CODE.red and the reflection file it names; writes OUT.out (the listing), OUT.int
(the reduced reflections) and OUT.rej (the rejected ones), OUT being the output code of the
.red file.

Exit status: 0 when the reduction is done, 1 when it fails (the reason on standard error),
2 for a wrong command line.
)",
    .max_arguments = 1,
};

}  // namespace

int main(int argc, char** argv) {
  // A status here means the command line is already dealt with; testing it first keeps an option
  // from being taken for the name of an instruction file.
  if (const auto status = osys::Standard_Options(argc, argv, kSifterc_Usage)) return *status;
  // Nothing to ask for without a terminal.
  if (argc < 2 && !osys::Terminal_Input()) return osys::Usage_Error("sifterc", "no instruction file given");
  // The empty code stands for a missing argument and gets here only with a terminal to answer the
  // questions.
  return osys::Checked_End_Status(sifterc::Run_Sifterc(argc > 1 ? argv[1] : "", osys::Console_Input(), std::cout));
}
