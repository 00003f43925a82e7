// Refined values written back into the model: every coded field becomes multiplier x
// value (mode "v") or takes multiplier x shift on top of itself (mode "s", the default),
// and its standard deviation multiplier x sigma.
#pragma once

#include <string_view>

#include "lib/cell/atom_types.h"
#include "lib/codes/refinement_vectors.h"
#include "lib/magnetic/magnetic_structure_types.h"
#include "lib/molecules/molecule_types.h"

namespace gemlat {

// A code above Ref_Count sets "Number of Refinable parameters is wrong"; the codes are
// checked before anything is written, so the model is then left as it was.
void Apply_Refined_Values_Atoms(Atom_List_Type& atoms, std::string_view mode = "s");
void Apply_Refined_Values_NonAtomic(NonAtomic_Parameter_List_Type& list,
                                    std::string_view mode = "s");

// A molecule: per atom its coordinates, B and occupancy, then the centre, orientation and
// the T, L and S tensors; a molecular crystal: its free atoms as an atom list, then each
// molecule. No standard deviation is written.
void Apply_Refined_Values_Molecule(Molecule_Type& molecule, std::string_view mode = "s");
void Apply_Refined_Values_MolCrystal(Molecular_Crystal_Type& crystal, std::string_view mode = "s");

// Magnetic atoms: in the slot of each atom's last propagation vector (the slot its codes
// were read for), the Fourier components (their spherical form when the structure's frame
// is "Spherical_Frame"), the phase and the twelve basis-function coefficients, with their
// standard deviations; then the domain populations.
void Apply_Refined_Values_Magnetic(Magnetic_Atom_List_Type& atoms, std::string_view mode,
                                   const Magnetic_Structure_Type& structure, Magnetic_Domain_Type& domains);

}  // namespace gemlat
