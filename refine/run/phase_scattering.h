// The per-pattern preparation of a phase after its report (half-width slots, reflections,
// working range, scattering species, multiplicity weighting) and the closing of the
// phase loop of the run set-up.
#pragma once

namespace rivano {

void Setup_Phase_Scattering(int p);

// Laue wavelengths and the second decoding of the refinement codes. False (after the
// warning line) when the codes could not be rebuilt: the set-up then ends at once.
bool Close_Phase_Setup();

}  // namespace rivano
