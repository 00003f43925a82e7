// Pairan: the pair distribution function G(r) of crystals of molecules.
#include <string>
#include <vector>

#include "platform/os/command_line.h"
#include "platform/units/units.h"
#include "tools/pairan/pairan_main.h"

namespace {

// The raw string keeps its line breaks and indentation as typed, so the layout here is the layout
// of the text. The limit of two arguments matches CODE plus one mode word.
const osys::Program_Usage kPairan_Usage{
    .name = "Pairan",
    .text = R"(Usage: Pairan CODE[.gmx] [calc | calcp | new]
       Pairan -h | --help | --version

Refines the structures of CODE.gmx against observed G(r) patterns (the refinement block:
tools/pairan/README.md), or calculates the G(r) of the model.

Arguments:
  CODE       the structure file CODE.gmx (an extension given is dropped). Without it the
             program asks at a terminal.
  calc       calculate the G(r) of the phases and do not refine (calcp: phase 1 only)
  new        refine, and keep a numbered copy of the refined file (CODE000.gmx, CODE001.gmx,
             ...: the first number free)

Files: reads CODE.gmx and the G(r) files it names; writes CODE_pdf.out (the listing) and
CODE.prf (the observed and calculated G(r); CODE_NP01.prf, ... with several patterns). A
refinement also writes CODE.cif (phase 1; CODE_ph02.cif, ... for the others), CODE.vesta
and CODE_new.gmx (the refined keyword file); a calculation (or a refinement with nothing to
refine) writes the pairs list CODE_pairs.lst, and calcp the calculated G(r) CODE_cmp_gr.dat.

Exit status: 0 when the run ends normally, 1 when it fails (the reason on standard error),
2 for a wrong command line.
)",
    .max_arguments = 2,
};

}  // namespace

int main(int argc, char** argv) {
  // A status returned here ends the program at once, before the input check, so the help and
  // version options work without a terminal or a structure file.
  if (const auto status = osys::Standard_Options(argc, argv, kPairan_Usage)) return *status;
  // Nothing to ask for without a terminal.
  if (argc < 2 && !osys::Terminal_Input()) return osys::Usage_Error("Pairan", "no input file given");
  // The program name is dropped, so CODE, when given, is args[0]. At a terminal the list may be
  // empty.
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = pairan::Run_Pairan(args);
  // Flushing precedes the final status, so the run's buffered records are written out before
  // Checked_End_Status turns the result into the exit code.
  units::Flush_All();
  return osys::Checked_End_Status(status);
}
