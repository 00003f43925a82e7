// valorac [code[.gmx|.cif]]: distances, bond-valence sums, maps and percolation energies.
#include <string>
#include <vector>

#include "tools/valorac/valorac_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  valorac::Valorac_Main(args);
}
