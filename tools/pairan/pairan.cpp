// Pairan: the pair distribution function G(r) of crystals of molecules.
#include <string>
#include <vector>

#include "platform/units/units.h"
#include "tools/pairan/pairan_main.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = pairan::Run_Pairan(args);
  units::Flush_All();
  return status;
}
