// Kept apart from the report modules: the readers' header names the listing and summary
// units as the report blocks' header does, so the two do not meet in one source.
#include <algorithm>

#include "refine/patterns/pattern_state.h"

namespace rivano {

// Declared in cycle_results.h.
int Observed_Point_Count(int pattern);

int Observed_Point_Count(int pattern) {
  if (pattern < 1 || pattern > NPATT) return 0;
  return std::max(Pattern_Readers()(pattern).NPTS, 0);
}

}  // namespace rivano
