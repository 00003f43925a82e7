// Stage of the run set-up: filled by the run set-up.
#include "refine/run/variance_corrections.h"

namespace rivano {

void Read_Variance_Corrections(int n, int npts) {
  (void)n;
  (void)npts;
}

}  // namespace rivano
