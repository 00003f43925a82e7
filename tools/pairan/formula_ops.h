// Composition, densities and super-cell of an atom list as operations of their own.
#pragma once

#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "tools/pairan/pdf_data.h"

namespace pairan {

// Species in order of appearance with their counts occupancy x mult ("C6.000H6.000").
void Get_Chemical_Formula(const gemlat::Atom_List_Type& atoms, int mult, std::string& formula);
// Atoms per A^3 and g/cm^3 of the list (occupancies x mult) in the volume; a volume that is
// not positive gives 0 for both.
void Calc_Densities(const gemlat::Atom_List_Type& atoms, int mult, float volume, float& number_density,
                    float& mass_density);
// The na x nb x nc super-cell of per-atom arrays (labels + "_" + ia ib ic in two digits);
// the count made.
struct Supercell_Source {
  std::vector<std::string> Labels, Chem_Symbols, Sfac_Symbols, Th_Types;
  std::vector<float> Occ, Biso;
  std::vector<gemlat::Vec3f> X;
  std::vector<std::array<float, 6>> U;
  std::vector<int> Op_Index;
};
int Build_Supercell_Atoms(int phase_index, const Supercell_Source& src, int n, const PDF_Phase_Type& phase,
                          gemlat::Atom_List_Type& atoms_out);
void Deallocate_PDF_Pattern_Arrays(PDF_Pattern& pat);

}  // namespace pairan
