// FIX, VARY and EQUAL lines on a magnetic structure: the Fourier components of the moments
// (crystal or spherical form), magnetic phases and basis-function coefficients of every
// magnetic atom's last propagation vector, and the populations of the magnetic domains.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/io/structure_io.h"
#include "lib/magnetic/magnetic_structure_types.h"

namespace gemlat {

// The 25 code names (six characters, blank-padded); entry k is [k - 1].
extern const std::array<std::string, 25> Magnetic_Code_Names;

// An EQUAL line ties domain populations when the group before it in the same call began
// with "magd", atom fields otherwise. An atom without a propagation vector cannot be named.
void Read_Magnetic_Refinement_Codes(const File_Line_List_Type& lines, int first, int last,
                                    Magnetic_Atom_List_Type& atoms, Magnetic_Domain_Type& domains);
void Split_Magnetic_Option_Groups(std::string_view line, int& count, std::vector<std::string>& groups);
// Option 1 rxyz, 2 ixyz, 3 mxyz, 0 the field of each label; action "fix" or "var".
void Read_Magnetic_Fix_Vary_Group(int option, std::string_view action, std::string_view group,
                                  Magnetic_Atom_List_Type& atoms);
void Set_Magnetic_Atom_Code(int option, std::string_view action, int atom, int code_name, float lower,
                            float upper, float step, int condition, Magnetic_Atom_List_Type& atoms);
void Read_Domain_Fix_Vary_Group(int option, std::string_view action, std::string_view group,
                                Magnetic_Domain_Type& domains);
void Set_Domain_Code(int option, std::string_view action, int domain, int chirality, float lower,
                     float upper, float step, int condition, Magnetic_Domain_Type& domains);
void Read_Equal_Line_Magnetic(std::string_view line, Magnetic_Atom_List_Type& atoms);
// Removes parameter n from the atom list (and the other registered holders) and from the
// vectors.
void Delete_Magnetic_Atom_Code(int n, Magnetic_Atom_List_Type& atoms);
bool Renumber_Magnetic_Codes(int n, Magnetic_Atom_List_Type& atoms);

}  // namespace gemlat
