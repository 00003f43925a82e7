// The end-of-run output of a refinement: the final calculation, the profile file, the
// updated control file and the other result files. work_bound sizes a work array.
#pragma once

namespace rivano {

void Finish_Refinement_Run(int work_bound);

}  // namespace rivano
