// Stage of the run set-up: filled by the run set-up.
#include "refine/run/refinement_controls.h"

#include <cstdlib>

#include "refine/pcr/pcr_access.h"
#include "refine/run/observed_data.h"

namespace rivano {

void Write_Refinement_Controls() {}

void Setup_Pattern_Global_Parameters(int n) {
  const int job = std::abs(pcr::Pat(n).Job);
  if (job < 2 || pcr::Pat(n).Job == 4) Read_Observed_Data(n);
}

}  // namespace rivano
