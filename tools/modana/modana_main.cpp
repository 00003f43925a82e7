// modana: representation analysis of a crystal structure for one propagation vector.
#include <string>
#include <vector>

#include "platform/units/units.h"
#include "tools/modana/modana_state.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = modana::Run_Modana(args);
  units::Flush_All();
  return status;
}
