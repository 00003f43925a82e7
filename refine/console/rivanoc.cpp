// rivanoc: the console refinement program.
#include <string>
#include <vector>

#include "refine/console/console_program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  rivanoc::Run_Console_Program(args);
}
