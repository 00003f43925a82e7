// Filled by the end-of-run output.
#include "refine/output/end_of_run.h"

namespace rivano {

void Finish_Refinement_Run(int) {}

}  // namespace rivano
