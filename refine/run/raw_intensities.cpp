// Filled by the run set-up of the Laue patterns.
#include "refine/run/raw_intensities.h"

namespace rivano {

void Read_Raw_Intensities(int p, int ph) {
  (void)p;
  (void)ph;
}

}  // namespace rivano
