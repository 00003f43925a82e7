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

// The flags of phase p from its propagation vectors as they stand (the cycles refine them,
// and a vector refined off a half of a lattice vector is no longer its own opposite): true
// when a flag changed. Called by the set-up and wherever the structure factors or the
// moments' shifts take the flags.
bool Refresh_K_Equiv_Flags(int p);

// True for a magnetic phase (|Jbt| 1) whose one vector was given with a positive Nvk and is
// its own opposite: the control file takes a single vector given so only when it is, so
// the cycles keep it where it is (refined off the half of a lattice vector, it would be
// written in a file that no run reads back).
bool Holds_Single_Own_Opposite_Vector(int p);

}  // namespace rivano
