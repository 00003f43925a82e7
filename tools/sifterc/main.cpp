// sifterc [code]: reduction of single-crystal integrated intensities.
#include <iostream>

#include "tools/sifterc/sifterc.h"

int main(int argc, char** argv) {
  return sifterc::Run_Sifterc(argc > 1 ? argv[1] : "", std::cin, std::cout);
}
