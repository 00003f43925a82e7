// The shifts of the magnetic values of a phase in a cycle: the populations of its magnetic
// domains (renormalised to add up to 1) and the moment values of its magnetic atoms
// (components, angles, Fourier parts, basis-function coefficients, magnetic phases or the
// user model's parameters), kept in their ranges, with the helix condition when the phase
// asks for it. Part of the shift pass of the cycle (shift_application.h); the magnetic
// report block reads what it leaves.
#pragma once

#include <array>
#include <vector>

#include "refine/lsq/shift_application.h"

namespace rivano {

// What the run set-up settles for a magnetic phase beyond the control-file model.
struct Magnetic_Phase_Flags {
  std::vector<unsigned char> Vector_Self_Opposite;   // vector v at [v - 1]: k equivalent to -k
  bool Modes = false;                // Jbt -6 with magnetic modes: moments built from them
  bool Mode_Block = false;           // a symmetry-mode block was read
  bool Magnetic_Space_Group = false;
};
// Phase 1..16; Reset_Magnetic_Flags clears all of them.
Magnetic_Phase_Flags& Magnetic_Flags(int phase);
void Reset_Magnetic_Flags();
// The flags of every phase from the model once the run is set up: the vectors equivalent to
// their opposites (propagation_vectors.h), the symmetry-mode block and the magnetic modes
// of a Jbt -6 phase, the magnetic space group.
void Set_Magnetic_Flags_From_Model();
// The vectors of the phase equivalent to their opposites from its vectors as they stand
// (Refresh_K_Equiv_Flags): the shift pass calls it once it moved the vectors.
void Refresh_Magnetic_Vector_Flags(int phase);

struct Magnetic_Atom_Shifts {
  int Atom = 0;             // in the list of all atoms (1-based)
  int Counted = 0;          // the phase's magnetic-atom number
  bool Real_Only = false;   // its propagation vector is equivalent to its opposite
  Slot_Shifts<15> Slots;    // slots 6..15
};

struct Magnetic_Shifts {
  std::vector<std::array<float, 2>> Domain_Shift, Domain_Deviation;   // [d - 1][chirality]
  int Last_Slot = 12;
  std::vector<Magnetic_Atom_Shifts> Atoms;   // the magnetic atoms of the phase, in order
};

// The magnetic description of a phase for the report and the shifts, first that holds.
enum class Moment_Description { User, Basis, Modes, Cartesian, Helix, Spherical };
Moment_Description Magnetic_Description(int phase, int spherical);

// The domains (R_pr; their deviation keeps the multiplier's sign), then, unless the
// moments come from symmetry modes, every magnetic atom's slots 6..Last_Slot (R_at) with
// the range rules, and the helix condition of the Cartesian and spherical descriptions.
// A slot already moved in this cycle (by the displacement block) is not moved again.
void Shift_Magnetic_Parameters(Cycle_Shift_Pass& pass, int phase, int spherical, Magnetic_Shifts& out);

// The cell angles (alpha, beta, gamma) of the phase in the first active pattern it
// contributes to, or those of its cell when there is none.
std::array<float, 3> Magnetic_Phase_Angles(int phase);

// The helix conditions. Cartesian: Iz that makes the imaginary part perpendicular to the
// real part in the metric of cos alpha, cos beta, cos gamma; false (values kept) when the
// real part leaves Iz undetermined. Spherical: Iphi (and Itheta) from Rphi, Rtheta and
// Itheta; false when the angles leave Iphi undetermined.
bool Helix_Cartesian(const std::array<float, 6>& r, float ca, float cb, float cg, float& iz);
bool Helix_Spherical(float rphi, float rtheta, float& iphi, float& itheta);

}  // namespace rivano
