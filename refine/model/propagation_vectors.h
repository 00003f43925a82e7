// The propagation vectors of a phase (with the test whether each k is equivalent to -k)
// and its soft constraints on distances, angles and magnetic moments, in the run report.
#pragma once

#include <vector>

namespace rivano {

// Writes the vector block of phase p to the listing, sets the phase's k ~ -k flags, then
// the distance, angle and moment constraints of the phase to the listing and the summary.
void Write_Propagation_Vectors(int p);

// The constraint blocks alone (called by Write_Propagation_Vectors).
void Write_Soft_Constraints(int p);

// Per vector j (index j - 1) of phase p: 1 when k is equivalent to -k, 0 otherwise. Set at
// each run set-up for every phase with vectors; read by the magnetic structure factors.
std::vector<int>& K_Equiv_Minus_K_Flags(int p);

}  // namespace rivano
