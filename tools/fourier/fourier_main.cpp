// fourier: Fourier maps, peaks and map files from an instruction file.
#include <string>
#include <vector>

#include "platform/units/units.h"
#include "tools/fourier/fourier_state.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = fourier::Run_Fourier(args);
  units::Flush_All();
  return status;
}
