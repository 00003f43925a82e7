// Filled by the run set-up: until its stages are in, a run reads the control file and
// goes straight to the end of the run.
#include "refine/run/run_setup.h"

namespace rivano {

void Setup_Run_Conditions() {}

void Run_Refinement_Cycles(int& Abnormal_End, int) { Abnormal_End = 0; }

}  // namespace rivano
