// Listings of the refinable parameters, the constraint relations, the restraints and
// their costs, on an output unit (6, the standard output, by default).
#pragma once

#include "lib/cell/atom_types.h"
#include "lib/codes/refinement_vectors.h"
#include "lib/magnetic/magnetic_structure_types.h"
#include "lib/molecules/molecule_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// The restraints of one structure in the common restraint lists: Count entries of each kind
// from First (from 0); a Count below 0 takes every entry from First on. A program that keeps
// the restraints of several structures in the lists gives each listing its own.
struct Restraint_Range {
  int Dist_First = 0, Dist_Count = -1;
  int Angle_First = 0, Angle_Count = -1;
  int Torsion_First = 0, Torsion_Count = -1;
};

void Write_Refinable_Parameters(const Atom_List_Type& atoms, const Space_Group_Type& spg,
                                int unit = 6, const Restraint_Range& range = {});
// The variants for the other model kinds: parameter and constraint sections of a molecular
// crystal and of a molecule, the parameter section of a magnetic structure.
void Write_Refinable_Parameters_MolCrystal(const Molecular_Crystal_Type& crystal, int unit = 6);
void Write_Refinable_Parameters_Molecule(const Molecule_Type& molecule, int unit = 6);
void Write_Refinable_Parameters_Magnetic(const Magnetic_Atom_List_Type& atoms, const Magnetic_Domain_Type& domains,
                                         const Magnetic_Structure_Type& structure, int unit = 6);
void Write_NonAtomic_Refinable_Parameters(const NonAtomic_Parameter_List_Type& list,
                                          int unit = 6);
void Write_Refinement_Vectors(int unit = 6);
void Write_Restraints_Costs(const Atom_List_Type& atoms, int unit = 6, const Restraint_Range& range = {});

}  // namespace gemlat
