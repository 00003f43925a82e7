// Stage of the run set-up: filled by the run set-up.
#include "refine/run/phase_profile_report.h"


namespace rivano {

void Write_Phase_Profile_Block(int p) {
  (void)p;
}

}  // namespace rivano
