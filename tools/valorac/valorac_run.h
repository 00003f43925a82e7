// The run of the bond-valence console program: structure, electro-neutrality, distances,
// bond-valence sums or a map of a test ion, percolation energies, listing code.bvs.
#pragma once

#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace valorac {

// args: the command-line arguments after the program name. Ends through the stop routine:
// status 0 at a normal end, non-zero after a fatal error.
[[noreturn]] void Valorac_Main(const std::vector<std::string>& args);

// The most distances up to the distance limit a run computes (each is kept, and listed).
inline constexpr double Max_Distances = 2.5e7;
// About how many distances up to dmax the atoms of the asymmetric unit have with the atoms
// of the cell, from their number and their density in the cell; in_cell receives the atoms
// of the cell (the site multiplicities summed).
double Expected_Distances(const gemlat::Cell_Type& cell, const gemlat::Space_Group_Type& spg,
                          const gemlat::Atom_List_Type& atoms, float dmax, double* in_cell = nullptr);

}  // namespace valorac
