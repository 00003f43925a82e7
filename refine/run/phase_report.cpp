// Stage of the run set-up: filled by the run set-up.
#include "refine/run/phase_report.h"


namespace rivano {

void Write_Phase_Report(int p) {
  (void)p;
}

}  // namespace rivano
