// Stage of the run set-up: filled by the run set-up.
#include "refine/run/phase_symmetry_info.h"

namespace rivano {

void Write_Phase_Symmetry_Info(int p, int unit) {
  (void)p;
  (void)unit;
}

}  // namespace rivano
