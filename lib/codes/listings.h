// Listings of the refinable parameters, the constraint relations, the restraints and
// their costs, on an output unit (6, the standard output, by default).
#pragma once

#include "lib/cell/atom_types.h"
#include "lib/codes/refinement_vectors.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

void Write_Refinable_Parameters(const Atom_List_Type& atoms, const Space_Group_Type& spg,
                                int unit = 6);
void Write_NonAtomic_Refinable_Parameters(const NonAtomic_Parameter_List_Type& list,
                                          int unit = 6);
void Write_Refinement_Vectors(int unit = 6);
void Write_Restraints_Costs(const Atom_List_Type& atoms, int unit = 6);

}  // namespace gemlat
