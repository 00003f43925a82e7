// Raw integrated intensities of a phase in a Laue pattern (Uni 10).
#pragma once

namespace rivano {

// Reads the raw Laue intensities of phase ph in pattern p into the pattern's reflection
// arrays. Filled by the run set-up of the Laue patterns.
void Read_Raw_Intensities(int p, int ph);

}  // namespace rivano
