// FIX, VARY and EQUAL lines on one molecule (its atoms' coordinates, B and occupancy, its
// centre and orientation), and EQUAL lines on the populations of magnetic domains.
#pragma once

#include <string_view>

#include "lib/io/structure_io.h"
#include "lib/magnetic/magnetic_structure_types.h"
#include "lib/molecules/molecule_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// Reads lines first..last (1-based): FIX and VARY act on the molecule, EQUAL lines go to
// Read_Equal_Line_Molecule, every other line is ignored. A "bani" group ends the reading.
void Read_Refinement_Codes_Molecule(const File_Line_List_Type& lines, int first, int last,
                                    Molecule_Type& molecule, const Space_Group_Type& spg);
// Option 1 xyz, 2 occ, 3 biso, 4 bani (refused), 5 all, 6 cent, 7 orie, 8 ther, 0 the
// field named by each label; key "fix" or "var".
void Read_Fix_Vary_Group_Molecule(int option, std::string_view key, std::string_view group,
                                  Molecule_Type& molecule, const Space_Group_Type& spg);
void Set_Refinement_Code_Molecule(int option, std::string_view key, int atom, int code_name, float lower,
                                  float upper, float step, int condition, Molecule_Type& molecule,
                                  const Space_Group_Type& spg);
// Removes parameter k from every coded field of the molecule, from the other registered
// code holders and from the vectors.
void Delete_Code_Molecule(int k, Molecule_Type& molecule);
// The renumbering of a molecule, for registration as a code holder.
bool Renumber_Molecule_Codes(int k, Molecule_Type& molecule);

// ------------------------------------------------------------------ molecular crystals
// Atoms are numbered 1..N_Free (free atoms), then molecule 1's atoms, molecule 2's ...
// Every FIX or VARY line names its selection in the word after the keyword: MOLm molecule
// m, MOL (or MOL and anything not a number) every molecule, any other word the free atoms.
// A molecule number above N_Mol (or below 0) is refused with its message.
void Read_Refinement_Codes_MolCrystal(const File_Line_List_Type& lines, int first, int last,
                                      Molecular_Crystal_Type& crystal);
// selector -1 free atoms, 0 every molecule, m molecule m.
void Read_Fix_Vary_Group_MolCrystal(int option, std::string_view key, std::string_view group,
                                    Molecular_Crystal_Type& crystal, int selector);
void Set_Refinement_Code_MolCrystal(int option, std::string_view key, int atom, int code_name, float lower,
                                    float upper, float step, int condition, Molecular_Crystal_Type& crystal,
                                    int selector);
void Delete_Code_MolCrystal(int k, Molecular_Crystal_Type& crystal);
bool Renumber_MolCrystal_Codes(int k, Molecular_Crystal_Type& crystal);
void Read_Equal_Line_MolCrystal(std::string_view text, Molecular_Crystal_Type& crystal);

// text is the EQUAL line without its keyword.
void Read_Equal_Line_Molecule(std::string_view text, Molecule_Type& molecule);
void Read_Equal_Line_Domains(std::string_view text, Magnetic_Domain_Type& domains);
// Removes parameter k from the domain populations (and the other registered holders) and
// from the vectors.
void Delete_Domain_Code(int k, Magnetic_Domain_Type& domains);
bool Renumber_Domain_Codes(int k, Magnetic_Domain_Type& domains);

}  // namespace gemlat
