// The .pl1 and .pl2 plot files of pattern n, in free, integer and real layout.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Plot_Pair_Free(int n, int reflections, float smallest_background, float largest);
void Write_Plot_Pair_Integer(int n, int reflections, float smallest_background, float largest);
void Write_Plot_Pair_Real(int n, int reflections, float smallest_background, float largest);

}  // namespace rivano
