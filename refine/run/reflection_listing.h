// The listing of a phase's reflections in a pattern (output option Ls1 = 1).
#pragma once

namespace rivano {

// Reflections first..last of pattern p's list (numbered in that list, phase 1 first), which
// belong to phase j. Nothing when Ls1 of the pattern is not 1 or last < first; the range is
// kept within the arrays. The column header comes before every reflection whose number
// less one is a multiple of 60.
void Write_Reflection_Listing(int j, int p, int first, int last);

}  // namespace rivano
