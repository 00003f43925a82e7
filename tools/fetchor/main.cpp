// fetchor directives | fetchor -fil file: retrieval of the numors of the institute's
// diffractometers into pattern files.
#include <iostream>
#include <string>
#include <vector>

#include "tools/fetchor/fetchor_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return fetchor::Run_Fetchor(args, std::cin, std::cout);
}
