// corvex [input file [output file]]: molecules to rigid-body blocks.
#include <iostream>

#include "tools/corvex/corvex.h"

int main(int argc, char** argv) {
  return corvex::Run_Corvex(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout);
}
