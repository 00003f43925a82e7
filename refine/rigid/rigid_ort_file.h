// The TLS betas of group atoms, and the orientation file (.ort) with the generated
// positions and betas of a rigid-body phase.
#pragma once

#include <array>
#include <string>

#include "lib/math/math_types.h"
#include "refine/rigid/tls_tensors.h"

namespace rivano {

// The TLS group whose tensors displace atom `row` (its own group with option 5, or the
// reference group of a satellite of such a group); 0 for any other atom.
int Rigid_Tls_Group_Of(int row);

// The Cartesian vector of atom `row` from the centre of its TLS group: its offset from its
// group's origin, plus for a satellite the offset of the satellite's reference atom, minus
// the centre of mass of the TLS group (zero when the group has no centre of mass).
gemlat::Vec3d Rigid_Tls_Vector(int row);

// The T, L and S tensors of TLS group t as one block, in the order of Tls_Block.
Tls_Block Group_Tls_Block(int t);

// The betas 11 22 33 12 13 23 of a TLS atom in the cell of `phase`.
std::array<double, 6> Rigid_Tls_Betas(int row, int phase);

// The orientation file's name: the run's code, the phase number (two digits from 10) and
// ".ort".
std::string Rigid_Ort_File_Name(int phase);

// While no orientation file has been written in this run, writes the file of the phase: two
// records per free atom and per TLS atom ("ATOM      ", the first two characters of the
// species, the atom number in the phase, x, y, z; "BETA      ", the same, the six betas).
// The file is written complete or not at all; a file that cannot be written is reported on
// the screen and not tried again in the run.
void Write_Rigid_Body_Ort_File(int phase, int n_atoms, int offset);

// The orientation file of the phase once more, from the final model, at the end of the run
// (when the run wrote one): it then holds the positions and betas the outputs show.
void Write_Final_Rigid_Body_Ort_File(int phase, int n_atoms, int offset);

}  // namespace rivano
