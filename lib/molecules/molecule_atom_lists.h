// Molecules and molecular crystals as plain atom lists, and the chemical formula and
// weight of atom lists, molecules and molecular crystals.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/molecules/molecule_types.h"

namespace gemlat {

// The atoms of the molecule in the description `type` asks for (its first non-blank
// character: "C", "F", "S" or "Z"; "F" when absent), converted on a private copy by the
// one conversion that joins the molecule's own description to it. A pair with "F" on
// either side needs the cell ("You need the Cell_Type on this routine"); a conversion
// that fails leaves its own message. Any other letter, or a molecule whose type is none
// of the four, gives the coordinates as stored. Every atom gets multiplicity 1, the
// active flag, its label, species, chemical symbol, position, Biso, occupancy and their
// codes; the list stays empty on every failure. The molecule is never changed.
void Molecule_to_Atom_List(const Molecule_Type& molecule, Atom_List_Type& atoms,
                           std::optional<std::string_view> type = std::nullopt,
                           const Cell_Type* cell = nullptr);

// The free atoms followed by the atoms of every molecule placed in the crystal
// (Crystal_Info, with atoms), in fractional coordinates of the crystal's cell. A
// molecule whose conversion fails ends the filling there: the rest of the list keeps
// blank atoms and the error state tells why.
void Molecular_Crystal_to_Atom_List(const Molecular_Crystal_Type& crystal, Atom_List_Type& atoms);

// Chemical formula (element symbol and count for every element present, in the order of
// the element table, no separators: water is "H2O1") and formula weight. The formula
// keeps the caller's length (cut or blank-padded; an empty string receives the whole
// formula). Atoms whose symbol is no element of the table are left out silently.
// Calc_Formula_Atom_List takes each atom's chemical symbol, Calc_Formula_Molecule the
// chemical symbol of each Atom_Species, Calc_Formula_Molecular_Crystal the chemical
// symbols of the free atoms and the first two characters of the molecules' species.
void Calc_Formula_Atom_List(const Atom_List_Type& atoms, std::string& formula, float* weight = nullptr);
void Calc_Formula_Molecule(const Molecule_Type& molecule, std::string& formula, float* weight = nullptr);
void Calc_Formula_Molecular_Crystal(const Molecular_Crystal_Type& crystal, std::string& formula,
                                    float* weight = nullptr);

}  // namespace gemlat
