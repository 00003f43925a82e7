// The reflections of a phase in a pattern: generated from the phase's symmetry, read from
// a reflection file, or read as integrated intensities, as the run kind and the phase's
// Irf in the pattern choose, and the reflection listing of the phase.
#pragma once

namespace rivano {

// The reflections of phase p in pattern n, appended to the pattern's list after those of
// the earlier phases. With Cry 4 they are generated down to the phase's minimum d-spacing
// whatever Irf says. Otherwise Irf 0 and -1 generate them, 1, +-2 and +-3 read the phase's
// reflection file (both only when the pattern's flag on the NPATT line is 1), and +-4 read
// raw (Laue patterns) or integrated intensities. Any other Irf ends the run through the
// stop box (" Illegal IRF value ").
void Phase_Reflection_Input(int p, int n);

// The cell-dependent terms of the integrated-intensity reflections of every phase of
// pattern n (Refresh_Integrated_Cell_Terms) from the phase's cell in the pattern and its
// propagation vectors as they stand: called before each intensity pass of the cycles (a
// vector refined on a powder pattern of the run moves the satellites of the others).
void Refresh_Integrated_Phase_Terms(int n);

// The listing of the reflections of phase p in pattern n (numbered in the pattern's list),
// when the pattern's Ls1 is 1.
void Write_Reflection_Listing(int p, int n);

}  // namespace rivano
