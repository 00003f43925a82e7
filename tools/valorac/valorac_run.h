// The run of the bond-valence console program: structure, electro-neutrality, distances,
// bond-valence sums or a map of a test ion, percolation energies, listing code.bvs.
#pragma once

#include <string>
#include <vector>

namespace valorac {

// args: the command-line arguments after the program name. Ends through the stop routine:
// status 0 at a normal end, non-zero after a fatal error.
[[noreturn]] void Valorac_Main(const std::vector<std::string>& args);

}  // namespace valorac
