// The mass of the unit-cell content of a phase from its atoms: site multiplicities,
// occupations relative to the first site, and the atomic masses of the elements; the
// mass scaled by the square of the first site's occupation is the phase's ATZ.
#pragma once

#include <array>
#include <string>

#include "refine/pcr/pcr_model.h"

namespace rivano {

// What the cell-mass routines keep per atom and per phase for the later stages.
struct Site_Occupation_State {
  Per_Atom_Table<int> Mult;                           // site multiplicity of each atom
  Per_Atom_Table<float> Occupation;                   // occupation relative to the first site
  std::array<float, lim::NPHT> First_Site{};      // normalisation factor f of each phase
};
Site_Occupation_State& Site_Occupations();

// The element symbol (2 upper-case characters, a second character outside A-Z as a
// blank) and the mass factor of atom a (1..NATS), by its form-factor kind N_t: 1 takes
// characters 2-3 of the scattering type (MFE3 gives FE), 4 the first two of the label with
// the atom's slot 20 as factor unless the type is MULT, anything else the first two of
// the scattering type.
std::string Atom_Element(int a, float& mass_factor);

// Cell mass M of phase p and f^2 * M, f the occupation of the first site. The end-of-run
// driver passes three arguments; the fourth is accepted and not used. A phase without
// atoms gives 0 for both.
void Write_Atomic_Masses(int& p, float& cell_mass, float& scaled_mass, int* unused = nullptr);

}  // namespace rivano
