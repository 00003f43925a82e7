// The check of the initial magnetic form factors that the run set-up writes to the listing
// for the atoms of a phase with a density model (MULT, DIPO, QUAD, HXAP, DISP, MPOL): 100
// values of the real part at sin(theta)/lambda = 0.01 ... 1.00.
#pragma once

namespace rivano {

// Writes the block of every such atom of phase p for pattern n (the pattern's scattering
// tables give the MPOL expansions and tabulated radial functions). The aspherical models
// are evaluated with the scattering vector along the third axis of the atom's local frame.
void Write_Initial_Magnetic_Form_Factors(int p, int n);

}  // namespace rivano
