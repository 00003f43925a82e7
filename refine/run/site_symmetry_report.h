// The site symmetry of the atoms of a phase in the symmetry file (unit 3): the phase's
// group with all its operators, then per atom its multiplicity, the operators and elements
// of its site point group, the automatic constraints and its complete orbit. Magnetic
// phases of job 1 also get in the listing the group generated from their operators.
#pragma once

namespace rivano {

// Phase header of the symmetry file, before the phase's atom table (Sym = 1 only).
void Write_Phase_Site_Symmetry_Header(int p);
// The block of atom g (run-wide number) of phase p (Sym = 1 only).
void Write_Atom_Site_Symmetry(int p, int g);
// The generated group of a |Jbt| = 1 phase, to the listing.
void Write_Magnetic_Generated_Group(int p);

}  // namespace rivano
