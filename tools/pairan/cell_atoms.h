// The atoms of a phase's unit cell or super-cell, generated from the asymmetric unit by
// the space group, with the operator and the asymmetric atom that produced each one.
#pragma once

#include "lib/cell/atom_types.h"
#include "lib/symmetry/space_group_types.h"
#include "tools/pairan/pdf_data.h"

namespace pairan {

// Fills cell_atoms (na*nb*nc*n atoms, n those of the unit cell) and the phase's rows of
// Atom_Op_Index and Atom_Parent_Index (phase_number from 1). Labels: asymmetric label +
// "_" + orbit index in three digits + "_" + ia ib ic in two digits each.
void Build_Cell_Atom_Arrays(int phase_number, const gemlat::Atom_List_Type& asym_atoms,
                            const gemlat::Space_Group_Type& space_group,
                            const PDF_Phase_Type& phase, gemlat::Atom_List_Type& cell_atoms);

}  // namespace pairan
