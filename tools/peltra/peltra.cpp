// Peltra: a control file of the refinement program from CIF or other structure files.
#include <string>
#include <vector>

#include "platform/units/units.h"
#include "tools/peltra/peltra_main.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = peltra::Run_Peltra(args);
  units::Flush_All();
  return status;
}
