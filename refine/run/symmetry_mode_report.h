// The symmetry-mode lists of a phase described by modes (Jbt 6 or -6) in the run report:
// polarisation vectors and amplitudes of the structural modes and, for Jbt -6, the basis
// vectors and amplitudes of the magnetic modes, with the check that every vector names
// an atom of the phase.
#pragma once

namespace rivano {

// Phase p, its first atom being atom first_atom_offset + 1 of the run's list.
void Write_Symmetry_Mode_Report(int p, int first_atom_offset);

}  // namespace rivano
