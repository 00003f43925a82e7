// Text reports of molecules, free-atom lists and molecular crystals.
#pragma once

#include <span>

#include "lib/cell/atom_types.h"
#include "lib/molecules/molecule_types.h"

namespace gemlat {

// Name, description, atom count, the placement block of a crystal molecule (centre,
// orientation, TLS tensors with their codes), the atom table, the geometric centre of a
// Cartesian or fractional molecule (the mean of the atoms it counts: dummy atoms, "ZE"
// in a crystal molecule and "DU" in a free one, are left out of sum and count alike),
// and the Euler matrix.
void Write_Molecule_Info(const Molecule_Type& molecule, int unit = 6);

// The first n atoms (at most the size of the array) with label, chemical symbol,
// fractional position, occupancy and Biso.
void Write_Free_Atoms_Info(std::span<const Atom_Type> atoms, int n, int unit = 6);

// Cell, space group (short form), free atoms and every molecule.
void Write_Molecular_Crystal_Info(const Molecular_Crystal_Type& crystal, int unit = 6);

}  // namespace gemlat
