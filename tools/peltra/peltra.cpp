// Peltra: a control file of the refinement program from CIF or other structure files.
#include <string>
#include <vector>

#include "platform/os/command_line.h"
#include "platform/units/units.h"
#include "tools/peltra/peltra_main.h"

namespace {

// The limit of three arguments matches FILE, RES and IRF of the usage text; a new argument needs
// both changed, and the reading of args in Run_Peltra too.
const osys::Program_Usage kPeltra_Usage{
    .name = "Peltra",
    .text = R"(Usage: Peltra FILE.cif [RES [IRF]]
       Peltra FILE.buf [RES [IRF]]
       Peltra -h | --help | --version

Writes a control file of the refinement program for the phases of a CIF file, or of the
structure files (.cif, .gmx, .pcr, .ins, .res) listed one a line in a buffer file .buf.

Arguments:
  FILE       the CIF or buffer file; the control file is FILE.pcr beside it
  RES        the resolution code of the control file's Res flag (default 0: the built-in
             U, V, W, X of a laboratory diffractometer)
  IRF        the instrumental resolution file that RES refers to

Files: reads FILE.cif or FILE.buf and the files it lists, rivano.dim when present; writes
FILE.pcr (replaced whole; nothing is written when a phase cannot be read).
Environment: RIVANO, the folder of the default rivano.dim.

Exit status: 0 when the control file is written, 1 when it is not (the reason on standard
error), 2 for a wrong command line.
)",
    .max_arguments = 3,
};

}  // namespace

int main(int argc, char** argv) {
  // A status returned here ends the run before any conversion; an empty result lets it go on.
  if (const auto status = osys::Standard_Options(argc, argv, kPeltra_Usage)) return *status;
  if (argc < 2) return osys::Usage_Error("Peltra", "no CIF or buffer file given");
  // The program name is left out, as Run_Peltra expects the file as args[0].
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = peltra::Run_Peltra(args);
  // The units are flushed before the end status is settled, so that records still held in them are
  // handed on by then.
  units::Flush_All();
  return osys::Checked_End_Status(status);
}
