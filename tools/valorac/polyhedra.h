// Report sections of the bond-valence listing: the coordination polyhedra with their
// distortion indices, and the bond-length distributions per pair of species. Both read
// the coordination tables of the last distance calculation.
#pragma once

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/geometry/bond_valence.h"
#include "lib/symmetry/space_group_types.h"

namespace valorac {

void Calc_Polyhedra_Distortion(const gemlat::BVS_Atom_Set_Type& set, const gemlat::Space_Group_Type& spg,
                               const gemlat::Cell_Type& cell, int lun = 6);
void Calc_Bonds_Distribution(const gemlat::Atom_List_Type& atoms, float dmax, int lun);

}  // namespace valorac
