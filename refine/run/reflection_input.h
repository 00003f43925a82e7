// The reflections of a phase in a pattern: generated from the phase's symmetry, read from
// a reflection file, or read as integrated intensities, as the phase's Irf in the pattern
// chooses, and the reflection listing.
#pragma once

namespace rivano {

void Phase_Reflection_Input(int p, int n);
void Write_Reflection_Listing(int p, int n);

}  // namespace rivano
