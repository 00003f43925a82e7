// Filled by the run set-up: the cycle records it builds from the model are handed to the
// cycle driver here. Until then a run goes from the set-up straight to its end.
#include "refine/run/run_cycles.h"

namespace rivano {

Cycle_Summary& Last_Cycle_Summary() {
  static Cycle_Summary s;
  return s;
}

void Run_Refinement_Cycles(int& Abnormal_End, int) { Abnormal_End = 0; }

}  // namespace rivano
