// The atom table of a phase in the conditions report, by the phase's model: magnetic
// structures (four headers and the cone model), nuclear and magnetic, modulated and
// rigid-body phases. On the way it fixes the site multiplicities, the normalised
// occupations, the propagation vectors in use and, for rigid groups, the angles in radians.
#pragma once

namespace rivano {

enum class Atom_Table_Kind { None, Default, Rigid_Body, Nuclear_Magnetic, Modulated, Magnetic };

// The table phase p gets, tested in order: none (|Jbt| 3, |Jbt| 2 without atoms), the
// default nuclear table, rigid body, nuclear-and-magnetic or modulated, magnetic.
Atom_Table_Kind Atom_Table_Of_Phase(int p);

// Writes the table of phase p to the listing when it is not the default one (the default
// table is the phase header's), then the multiple-cell lines when |Jdi| = 2. An atom whose
// propagation vector lies outside the vectors of its phase stops the run.
void Write_Atom_Table(int p);

// " => Transformation Matrix for Multiple Cell coordinate calculations: " and the matrix
// of phase p, when |Jdi| = 2.
void Write_Multiple_Cell_Transformation(int p);

}  // namespace rivano
